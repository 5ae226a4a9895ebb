#include "update/TempFile.h"

#include "base/PathText.h"
#include "base/SignalCleanup.h"
#include "base/TempName.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

} // namespace

TempFile::TempFile(const std::filesystem::path &besideFile, const std::string &extension) {
    const auto folder = besideFile.parent_path();
    const auto stem = PathString(besideFile.stem());
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A stem near the name limit gives way, not the tag or the extension.
        tried_ = folder / ToPath(FittingTempName(stem, ".ktr-" + RandomTag() + extension));
        if (CreateExclusive(tried_)) {
            path_ = tried_;
            cleanup_ = std::make_unique<RemovedOnSignal>(path_);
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
