/*
 * Lists the system's present COM ports with what the device manager knows of each. The setupapi
 * functions are looked up once, through the static in Api, and nothing is listed unless all five
 * were found. SystemPortDetails walks the devices of the Ports setup class and keeps those whose
 * hardware key names a usable COM number. It fills each entry from the device's registry
 * properties and parses the USB ids from the hardware id.
 */
#include "app/win32/PortDetails.h"

#include <windows.h>

#include <setupapi.h>

#include <cwchar>
#include <string>

#include "app/win32/WideText.h"
#include "comm/port/PortNames.h"

namespace ktr::app::win32 {
namespace {

// The set-up functions are looked up when needed, so the program links no further library.
struct SetupApi {
    decltype(&::SetupDiGetClassDevsW) getClassDevs = nullptr;
    decltype(&::SetupDiEnumDeviceInfo) enumDeviceInfo = nullptr;
    decltype(&::SetupDiGetDeviceRegistryPropertyW) getProperty = nullptr;
    decltype(&::SetupDiOpenDevRegKey) openDevRegKey = nullptr;
    decltype(&::SetupDiDestroyDeviceInfoList) destroyList = nullptr;

    SetupApi() {
        HMODULE module = ::LoadLibraryW(L"setupapi.dll");
        if (!module) return;
        Find(module, getClassDevs, "SetupDiGetClassDevsW");
        Find(module, enumDeviceInfo, "SetupDiEnumDeviceInfo");
        Find(module, getProperty, "SetupDiGetDeviceRegistryPropertyW");
        Find(module, openDevRegKey, "SetupDiOpenDevRegKey");
        Find(module, destroyList, "SetupDiDestroyDeviceInfoList");
    }
    bool Usable() const {
        return getClassDevs && enumDeviceInfo && getProperty && openDevRegKey && destroyList;
    }
    template <typename F> static void Find(HMODULE module, F &fn, const char *name) {
        fn = reinterpret_cast<F>(reinterpret_cast<void *>(::GetProcAddress(module, name)));
    }
};

const SetupApi &Api() {
    static const SetupApi api;
    return api;
}

// {4D36E978-E325-11CE-BFC1-08002BE10318}: ports (COM and LPT).
constexpr GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

std::wstring Property(HDEVINFO set, SP_DEVINFO_DATA &device, DWORD property) {
    wchar_t text[512] = {};
    DWORD type = 0;
    // The size passed is one character short of the zeroed buffer, so the last character always
    // ends the text; a value that does not fit makes the call fail and gives empty text.
    if (!Api().getProperty(set, &device, property, &type, reinterpret_cast<BYTE *>(text),
                           sizeof text - sizeof(wchar_t), nullptr))
        return {};
    // For REG_MULTI_SZ the wstring stops at the first terminator, so only the first string counts:
    // of the list "USB\VID_0403&PID_6001&REV_0600", "USB\VID_0403&PID_6001", only the first is
    // kept.
    return type == REG_SZ || type == REG_MULTI_SZ ? std::wstring(text) : std::wstring();
}

// The "COMn" a device was given, from its hardware key; 0 when it has none.
int PortNumber(HDEVINFO set, SP_DEVINFO_DATA &device) {
    HKEY key = Api().openDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) return 0;
    wchar_t name[64] = {};
    DWORD size = sizeof name - sizeof(wchar_t), type = 0;
    const LONG status =
        ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE *>(name), &size);
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ || _wcsnicmp(name, L"COM", 3) != 0) return 0;
    wchar_t *end = nullptr;
    const long n = std::wcstol(name + 3, &end, 10);
    // After "COM" the rest must be decimal digits to the very end, and the number must be at least
    // 1 and below kPortCount: "COM12" gives 12, while "COM0", "COM3x" and "LPT1" give 0.
    return end != name + 3 && *end == L'\0' && n > 0 && n < comm::kPortCount ? int(n) : 0;
}

// "USB\VID_0403&PID_6001..." gives the USB ids.
void UsbIds(const std::wstring &hardwareId, PortDetails &details) {
    auto hex = [&](const wchar_t *tag) -> std::optional<std::uint16_t> {
        const auto at = hardwareId.find(tag);
        if (at == std::wstring::npos) return std::nullopt;
        // wcstoul stops at the first character that is not hex, so "VID_0403&PID_6001" gives
        // 0x0403 for the vendor and 0x6001 for the product; an id without the tag leaves that
        // field empty.
        return static_cast<std::uint16_t>(
            std::wcstoul(hardwareId.c_str() + at + std::wcslen(tag), nullptr, 16));
    };
    details.vendorId = hex(L"VID_");
    details.productId = hex(L"PID_");
}

} // namespace

std::vector<PortDetails> SystemPortDetails() {
    std::vector<PortDetails> all;
    if (!Api().Usable()) return all;
    HDEVINFO set = Api().getClassDevs(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return all;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; Api().enumDeviceInfo(set, i, &device); ++i) {
        const int portNo = PortNumber(set, device);
        // Devices with no COM number, such as printer ports of the same class, are skipped.
        if (portNo == 0) continue;
        PortDetails details;
        details.device = comm::PortDisplayName(portNo);
        details.description = Utf8(Property(set, device, SPDRP_FRIENDLYNAME));
        if (details.description.empty())
            details.description = Utf8(Property(set, device, SPDRP_DEVICEDESC));
        details.manufacturer = Utf8(Property(set, device, SPDRP_MFG));
        UsbIds(Property(set, device, SPDRP_HARDWAREID), details);
        all.push_back(std::move(details));
    }
    Api().destroyList(set);
    return all;
}

} // namespace ktr::app::win32
