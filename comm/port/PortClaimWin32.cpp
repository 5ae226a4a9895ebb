#include "comm/port/PortClaimWin32.h"

#include "base/win32/WideText.h"

namespace ktr::comm {

std::wstring PortClaimName(const std::string &device) {
    std::string name = device;
    for (const char *prefix : {"\\\\.\\", "\\\\?\\"})
        if (name.rfind(prefix, 0) == 0) name.erase(0, 4);
    for (char &c : name) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == '\\') c = '/'; // a backslash would name a namespace
    }
    return L"Local\\ktr_ldr.port." + Wide(name);
}

// The claim is the object's being there, not a mutex's owner: an owner is a thread, and a
// port may be closed on another thread than the one that opened it.
PortClaim::Result PortClaim::Take(const std::string &device) {
    Release();
    HANDLE claim = ::CreateMutexW(nullptr, FALSE, PortClaimName(device).c_str());
    if (!claim) return Result::Unavailable;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(claim);
        return Result::Held;
    }
    claim_ = claim;
    return Result::Taken;
}

void PortClaim::Release() {
    if (claim_) ::CloseHandle(claim_);
    claim_ = nullptr;
}

} // namespace ktr::comm
