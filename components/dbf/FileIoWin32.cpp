// Win32 side of the file interface: CreateFile with the share mode, ReadFile at an offset,
// GetLastError codes passed through with the system's text.
#include "components/dbf/FileIo.h"

#include <windows.h>

#include "base/win32/WideText.h"

#include <algorithm>

namespace ktr::dbf {
namespace {

class Win32File final : public RandomFile {
public:
    Win32File(HANDLE h, std::uint64_t size) : h_(h), size_(size) {}
    ~Win32File() override { CloseHandle(h_); }
    Win32File(const Win32File &) = delete;
    Win32File &operator=(const Win32File &) = delete;

    std::uint64_t Size() const override { return size_; }

    // Same bounds test as the size taken at open. Reads go in chunks of at most 1u<<30 bytes,
    // since ReadFile takes a DWORD count. On this synchronous handle, the OVERLAPPED offset sets
    // where each read starts.
    bool ReadAt(std::uint64_t offset, std::size_t count, std::string &out) override {
        readError_ = {};
        if (offset > size_ || count > size_ - offset) return false;
        std::string buf(count, '\0');
        std::size_t done = 0;
        while (done < count) {
            OVERLAPPED ov{};
            std::uint64_t at = offset + done;
            // The 64-bit offset is split into the low and high halves OVERLAPPED holds.
            ov.Offset = static_cast<DWORD>(at);
            ov.OffsetHigh = static_cast<DWORD>(at >> 32);
            DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
            DWORD got = 0;
            if (!ReadFile(h_, buf.data() + done, chunk, &got, &ov)) {
                const DWORD code = GetLastError();
                // The end came early (the file became shorter since it was opened).
                if (code != ERROR_HANDLE_EOF)
                    readError_ = {static_cast<int>(code), SystemErrorText(code)};
                return false;
            }
            // A successful read of zero bytes also means the file got shorter; readError_ keeps
            // code 0.
            if (got == 0) return false;
            done += got;
        }
        out = std::move(buf);
        return true;
    }

private:
    HANDLE h_;
    std::uint64_t size_;
};

class Win32FileSystem final : public FileSystem {
public:
    std::unique_ptr<RandomFile> Open(const std::string &path, bool exclusive,
                                     OsError &error) override {
        // Exclusive passes share mode 0, so the open fails with a sharing violation while any
        // other handle is open, and later opens fail while this one is. Shared opens let others
        // read and write.
        HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                               exclusive ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        LARGE_INTEGER size{};
        // CloseHandle may change the last error, so the size query's code is put back and reported
        // by the branch below.
        if (h != INVALID_HANDLE_VALUE && !GetFileSizeEx(h, &size)) {
            DWORD code = GetLastError();
            CloseHandle(h);
            SetLastError(code);
            h = INVALID_HANDLE_VALUE;
        }
        if (h == INVALID_HANDLE_VALUE) {
            DWORD code = GetLastError();
            error = {static_cast<int>(code), SystemErrorText(code)};
            return nullptr;
        }
        return std::make_unique<Win32File>(h, static_cast<std::uint64_t>(size.QuadPart));
    }
};

} // namespace

// One instance serves the whole program.
FileSystem &SystemFiles() {
    static Win32FileSystem files;
    return files;
}

} // namespace ktr::dbf
