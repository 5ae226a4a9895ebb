/* Test tooling for running the Windows build under Wine against bootsim (never part of the
 * product). A pseudo-terminal has no modem lines: the modem-control ioctls fail with ENOTTY, and
 * Wine's serial layer then fails WaitCommEvent. Loaded with LD_PRELOAD into Wine, this answers
 * them for pseudo-terminal slaves as a port with DSR, CTS and DCD on whose DTR and RTS follow
 * what the program sets; every other call goes to the C library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>

/* Unix98 pty slaves: majors 136 to 143. */
static int is_pty_slave(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 &&
           major(st.st_rdev) <= 143;
}

static int lines = TIOCM_DTR | TIOCM_RTS; /* one port per process is enough for the tests */

int ioctl(int fd, unsigned long request, ...) {
    static int (*real_ioctl)(int, unsigned long, void *);
    va_list ap;
    va_start(ap, request);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    if (!real_ioctl) real_ioctl = (int (*)(int, unsigned long, void *))dlsym(RTLD_NEXT, "ioctl");

    if ((request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS ||
         request == TIOCMBIC || request == TIOCMIWAIT) &&
        is_pty_slave(fd)) {
        int *bits = (int *)arg;
        switch (request) {
        case TIOCMGET:
            *bits = lines | TIOCM_DSR | TIOCM_CTS | TIOCM_CD;
            return 0;
        case TIOCMSET:
            lines = *bits & (TIOCM_DTR | TIOCM_RTS);
            return 0;
        case TIOCMBIS:
            lines |= *bits & (TIOCM_DTR | TIOCM_RTS);
            return 0;
        case TIOCMBIC:
            lines &= ~*bits;
            return 0;
        default: {
            /* The input lines never change: a waiter sleeps until it is interrupted. */
            struct timespec t = {3600, 0};
            nanosleep(&t, 0);
            errno = EINTR;
            return -1;
        }
        }
    }
    return real_ioctl(fd, request, arg);
}
