// Paths that cannot hold firmware are refused by the one loader, for every family, before anything
// is read from a device or sent: devices, FIFOs, huge files, binary files, text without data.
#include <sys/stat.h>

#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "codec/FirmwareFile.h"
#include "update/FirmwareInput.h"

namespace ktr::update::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct NotFirmwareCase {
    const char *name;
    const char *fileName; // routes to a family
    std::function<void(const fs::path &)> make;
    FileError error;
    const char *messageStart;
};

void WriteBytes(const std::string &bytes, const fs::path &p) {
    std::ofstream(p, std::ios::binary) << bytes;
}

const std::string kHeaderAndEnd = "S00600004844521B\r\nS9030000FC\r\n";
const std::string kWithNul = "S00600004844521B\r\nS1130100000102030405060708090A0B0C0D0E0F73\r\n"
                             "\0\r\nS9030000FC\r\n"s;

class NotFirmware : public testing::TestWithParam<NotFirmwareCase> {};

TEST_P(NotFirmware, IsRefusedWithItsMessage) {
    const NotFirmwareCase &c = GetParam();
    TestDir dir;
    const fs::path path = dir.path() / c.fileName;
    c.make(path);

    const auto started = std::chrono::steady_clock::now();
    const auto result = LoadFirmwareInput(path);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)); // never hangs

    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.message.rfind(c.messageStart, 0), 0u) << result.message;
    EXPECT_NE(result.message.find(path.string()), std::string::npos) << result.message;
    EXPECT_TRUE(result.input.sentLines.empty());
}

const NotFirmwareCase kNotFirmwareCases[] = {
#ifndef _WIN32
    {"link_to_dev_zero", "KLR880V_1.scn",
     [](const fs::path &p) { fs::create_symlink("/dev/zero", p); }, FileError::NotAFile,
     "The firmware file is not a regular file"},
    {"fifo", "MX410K_1.scn", [](const fs::path &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
     FileError::NotAFile, "The firmware file is not a regular file"},
#endif
    {"one_byte_over_the_bound", "KLR880V_1.mot",
     [](const fs::path &p) {
         WriteBytes(kHeaderAndEnd, p); // sparse: no 64 MiB written to disk
         fs::resize_file(p, codec::kMaxFirmwareFileBytes + 1);
     },
     FileError::TooLarge, "The firmware file is larger than 64 MiB"},
    {"nul_sent_as_stored_880", "KLR880V_1.mot", std::bind_front(WriteBytes, kWithNul),
     FileError::NotText, "The firmware file holds NUL bytes"},
    {"nul_converted_410", "MX410K_1.scn", std::bind_front(WriteBytes, kWithNul), FileError::NotText,
     "The firmware file holds NUL bytes"},
    {"no_data_line_stored_880", "KLR880V_1.mot", std::bind_front(WriteBytes, kHeaderAndEnd),
     FileError::NoData, "The firmware file holds no S-record data line"},
    {"text_converted_640", "MX-QK52_1.scn", std::bind_front(WriteBytes, "Release notes\r\n\r\n"s),
     FileError::NoData, "The firmware file holds no S-record data line"},
};

INSTANTIATE_TEST_SUITE_P(Paths, NotFirmware, testing::ValuesIn(kNotFirmwareCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace ktr::update::test
