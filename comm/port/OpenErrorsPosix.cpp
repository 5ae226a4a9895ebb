/*
 * Turns the errno of a failed device open into the seam's OpenError with a message. Missing
 * devices, permission errors and busy devices each get their own kind; anything else is Other with
 * the system's text. A permission error gets advice built from the device's group and mode.
 */
#include "comm/port/OpenErrorsPosix.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ktr::comm {

namespace {

// Joining the device's group helps only when that group may read and write it, and the root
// group is never the answer.
std::string PermissionHint(const std::string &device) {
    std::string hint = device + ": permission denied.";
    struct stat st {};
    // If the device cannot be inspected, only the bare sentence is returned.
    if (::stat(device.c_str(), &st) != 0) return hint;
    const struct group *g = ::getgrgid(st.st_gid);
    const std::string name = g ? g->gr_name : std::to_string(st.st_gid);
    // The group must be able to both read and write; either bit alone is not enough.
    const bool groupMayUse = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (groupMayUse && st.st_gid != 0)
        return hint + " The device belongs to group '" + name +
               "': add your user to it (sudo usermod -aG " + name + " $USER) and log in again.";
    char mode[8];
    // Shows four octal digits with the special bits included, for example 0600.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return hint + " No group that you could join may use it (mode " + mode + ", group '" + name +
           "'). Give it to the group dialout with a udev rule (GROUP=\"dialout\", MODE=\"0660\"), "
           "or until it is plugged in again: sudo chgrp dialout " +
           device + " && sudo chmod 660 " + device +
           "; then join dialout (sudo usermod -aG dialout $USER) "
           "and log in again.";
}

} // namespace

OpenResult OpenFailure(int error, const std::string &device) {
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
        return {OpenError::NotFound, device + ": " + std::strerror(error)};
    case EACCES:
    case EPERM:
        return {OpenError::PermissionDenied, PermissionHint(device)};
    case EBUSY:
    case EWOULDBLOCK:
        return {OpenError::Busy, device + ": in use by another program"};
    // Keeps the system's own wording for errors that have no kind of their own.
    default:
        return {OpenError::Other, device + ": " + std::strerror(error)};
    }
}

} // namespace ktr::comm
