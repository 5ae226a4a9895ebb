#pragma once
// Before a COM port is opened on Windows: is another copy of the loader on it? Windows opens a
// port for one program at a time, but Wine does not hold to that on a pseudo-terminal, and a
// second loader writing into an update would wreck it. So each open port is also claimed by a
// named object of the session, made from the port's name; the claim goes with the last handle
// to it, so a loader that dies leaves none behind.
#include <windows.h>

#include <string>

namespace ktr::comm {

// The claim's name for a device: "Local\ktr_ldr.port.COM5" for "\\.\COM5", "\\.\com5" and
// "COM5" alike.
std::wstring PortClaimName(const std::string &device);

class PortClaim {
public:
    enum class Result { Taken, Held, Unavailable };

    PortClaim() = default;
    ~PortClaim() { Release(); }
    PortClaim(const PortClaim &) = delete;
    PortClaim &operator=(const PortClaim &) = delete;

    // Held: another port object, in this process or another, has it. Unavailable: the system
    // made no claim (nothing refused).
    Result Take(const std::string &device);
    void Release();

private:
    HANDLE claim_ = nullptr;
};

} // namespace ktr::comm
