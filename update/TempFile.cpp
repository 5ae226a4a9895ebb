#include "update/TempFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace ktr::update {
namespace {

// Creates path only when no file of that name exists; errno tells why not.
bool CreateExclusive(const std::filesystem::path &path) {
#ifdef _WIN32
    int fd = _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return false;
    _close(fd);
#else
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
#endif
    return true;
}

std::string RandomTag() {
    static thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<unsigned> digit(0, 35);
    std::string tag;
    for (int i = 0; i < 8; ++i)
        tag += "0123456789abcdefghijklmnopqrstuvwxyz"[digit(generator)];
    return tag;
}

} // namespace

TempFile::TempFile(const std::filesystem::path &besideFile, const std::string &extension) {
    const auto folder = besideFile.parent_path();
    const auto stem = besideFile.stem().string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = folder / (stem + ".ktr-" + RandomTag() + extension);
        if (CreateExclusive(candidate)) {
            path_ = std::move(candidate);
            return;
        }
        if (errno != EEXIST) {
            error_ = std::strerror(errno);
            return;
        }
    }
    error_ = "no free temporary file name";
}

TempFile::~TempFile() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

} // namespace ktr::update
