#pragma once
// A private folder for firmware files, removed with everything in it at the end of a test, and a
// snapshot of its contents so a test can prove that a run left no file behind and changed none.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/PathText.h"
#include "tests/support/Files.h"

namespace ktr::update::test {

// A small firmware image: S0 header, S1, S2 and S3 data records, S9 termination.
inline const std::vector<std::string> kSampleLines = {
    "S00600004844521B",
    "S1130100000102030405060708090A0B0C0D0E0F73",
    "S214010000101112131415161718191A1B1C1D1E1F72",
    "S30D000200002021222324252627D4",
    "S9030000FC",
};
// Characters L-5..L-2 of the header line.
inline const std::string kSampleSum = "4452";

class TestDir {
public:
    TestDir() : path_(ktr::testsupport::MakeTempDir("ktr-update-")) {}
    ~TestDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path &path() const { return path_; }

    std::string Write(const std::string &name, const std::string &bytes) const {
        std::ofstream(path_ / ToPath(name), std::ios::binary) << bytes;
        return PathString(path_ / ToPath(name));
    }
    std::string WriteLines(const std::string &name, const std::vector<std::string> &lines) const {
        std::string bytes;
        for (const auto &line : lines)
            bytes += line + "\r\n";
        return Write(name, bytes);
    }
    // File name -> content.
    std::map<std::string, std::string> Snapshot() const {
        return ktr::testsupport::FolderSnapshot(path_);
    }

private:
    std::filesystem::path path_;
};

} // namespace ktr::update::test
