/*
 * Turns an errno from opening a serial device into an OpenResult: the error kind plus a message
 * naming the device, and for a permission failure a hint naming the group that owns the device.
 */
#include "comm/port/PosixOpenErrors.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace ktr::comm {

namespace {

std::string PermissionHint(const std::string &device) {
    std::string hint = device + ": permission denied.";
    struct stat st {};
    if (::stat(device.c_str(), &st) == 0) {
        const struct group *g = ::getgrgid(st.st_gid);
        // When getgrgid finds no entry the numeric group id is shown; if stat fails, the hint ends
        // after "permission denied."
        const std::string name = g ? g->gr_name : std::to_string(st.st_gid);
        hint += " The device belongs to group '" + name + "': add your user to it (sudo usermod " +
                "-aG " + name + " $USER) and log in again.";
    }
    return hint;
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
    default:
        return {OpenError::Other, device + ": " + std::strerror(error)};
    }
}

} // namespace ktr::comm
