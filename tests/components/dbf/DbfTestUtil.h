#pragma once
// Shared by the reader's tests: the fixture folder, a scratch folder that removes itself, a
// writer of small hand-made tables for header and field cases, and a recorder of reports.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#ifdef _WIN32
#include <windows.h>

#include "base/win32/WideText.h"
#endif

#include "components/Zudbf.h"
#include "tests/support/DbfBytes.h"
#include "tests/support/Files.h"

namespace ktr::dbftest {

using testsupport::FieldSpec;
using testsupport::Le;
using testsupport::TableBytes;

inline std::string Fixture(const std::string &name) {
    return std::string(KTR_TEST_DATA_DIR) + "/dbf/" + name;
}

// The system's text for a Windows error code as the reader reports it: on Windows the system's
// own (Wine words some differently), elsewhere the reader's copies of the Windows texts.
inline std::string SystemText(unsigned code) {
#ifdef _WIN32
    return ktr::SystemErrorText(code);
#else
    switch (code) {
    case 2:
        return "The system cannot find the file specified.";
    case 3:
        return "The system cannot find the path specified.";
    case 5:
        return "Access is denied.";
    default:
        return "unknown code " + std::to_string(code);
    }
#endif
}

// The directory delimiter that the reader adds to a search path.
#ifdef _WIN32
inline constexpr char kDirDelimiter = '\\';
#else
inline constexpr char kDirDelimiter = '/';
#endif

inline std::string ReadBytes(const std::string &path) {
    return ktr::testsupport::ReadFile(path);
}

inline void WriteBytes(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

class TempDir {
public:
    TempDir() {
        static int serial = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("ktr_dbf_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string operator/(const std::string &name) const { return (path_ / name).string(); }
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Records what the reader reports through its events and its message box.
struct Reports : dbf::DbfDialogs {
    std::vector<std::string> events; // "OnNoExists:msg:file"
    std::vector<std::string> boxes;
    std::vector<std::vector<std::string>> structures;

    void ShowMessage(const std::string &text) override { boxes.push_back(text); }
    void ShowStructure(const std::vector<std::string> &lines) override {
        structures.push_back(lines);
    }

    void Attach(components::TZuDbf &t) {
        t.SetDialogs(this);
        auto file = [this](const char *name) {
            return [this, name](components::TZuDbf &, const std::string &m, const std::string &f) {
                events.push_back(std::string(name) + ":" + m + ":" + f);
            };
        };
        auto plain = [this](const char *name) {
            return [this, name](components::TZuDbf &, const std::string &m) {
                events.push_back(std::string(name) + ":" + m);
            };
        };
        t.OnInvalidNdx = file("OnInvalidNdx");
        t.OnNoExists = file("OnNoExists");
        t.OnNoShared = file("OnNoShared");
        t.OnNoInit = file("OnNoInit");
        t.OnNoRead = file("OnNoRead");
        t.OnClosed = plain("OnClosed");
        t.OnInvalidKey = plain("OnInvalidKey");
        t.OnNotFound = plain("OnNotFound");
        t.OnOutOfRangeRec = plain("OnOutOfRangeRec");
    }
};

// The records of a python3-dbf listing (RADIO.txt, SMALL.txt): tab-separated columns.
inline std::vector<std::vector<std::string>> Listing(const std::string &name) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(Fixture(name));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cols;
        std::size_t start = 0;
        for (;;) {
            auto tab = line.find('\t', start);
            cols.push_back(line.substr(start, tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        rows.push_back(std::move(cols));
    }
    return rows;
}

} // namespace ktr::dbftest
