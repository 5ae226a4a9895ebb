#pragma once
// A terminal's settings as tests compare them (POSIX only): a pseudo-terminal put in a state of
// the test's own, as a user's serial port might be before the loader opens it, and the settings
// written out so that a difference shows which word changed.
#include <termios.h>

#include <cstdio>
#include <string>

namespace ktr::testsupport {

// What a terminal has before anyone makes it raw: line editing, echo, CR and NL translation,
// here at a rate that no family of the loader uses.
inline termios CookedAt(termios settings, speed_t speed) {
    settings.c_iflag = ICRNL | IXON | BRKINT;
    settings.c_oflag = OPOST | ONLCR;
    settings.c_cflag = (settings.c_cflag & ~(CSIZE | PARENB | CSTOPB)) | CS8 | CREAD;
    settings.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    return settings;
}

// "speed code 12/12 iflag 0x... oflag 0x... cflag 0x... lflag 0x... cc 03 1c ...".
inline std::string Describe(const termios &t) {
    char words[160];
    std::snprintf(
        words, sizeof words, "speed code %u/%u iflag 0x%x oflag 0x%x cflag 0x%x lflag 0x%x cc",
        static_cast<unsigned>(::cfgetispeed(&t)), static_cast<unsigned>(::cfgetospeed(&t)),
        static_cast<unsigned>(t.c_iflag), static_cast<unsigned>(t.c_oflag),
        static_cast<unsigned>(t.c_cflag), static_cast<unsigned>(t.c_lflag));
    std::string text = words;
    for (const cc_t c : t.c_cc) {
        char byte[4];
        std::snprintf(byte, sizeof byte, " %02x", static_cast<unsigned>(c));
        text += byte;
    }
    return text;
}

} // namespace ktr::testsupport
