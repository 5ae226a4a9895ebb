// Paths that cannot hold firmware are refused by the one loader, for every family, before anything
// is read from a device or sent: devices, FIFOs, huge files, binary files, lines longer than any
// S-record, text without data.
#include <sys/stat.h>

#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "codec/FirmwareFile.h"
#include "codec/SRecord.h"
#include "update/FirmwareInput.h"
#include "update/FirmwareSource.h"
#include "update/Messages.h"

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
    // Lines 2 and 4 are too long, the last one by far and without a line end: it is never held
    // whole, and no other check hides it.
    {"overlong_lines", "KLR880V_1.mot",
     std::bind_front(WriteBytes, "Release notes\r\n" + std::string(515, '-') +
                                     "\r\nS9030000FC\r\nS3" + std::string(200'000, '0')),
     FileError::LineTooLong,
     "The firmware file cannot be sent: line 2 is longer than 514 characters, more than an "
     "S-record can hold (2 such lines)."},
    {"no_data_line_stored_880", "KLR880V_1.mot", std::bind_front(WriteBytes, kHeaderAndEnd),
     FileError::NoData, "The firmware file holds no S-record data line"},
    {"text_converted_640", "MX-QK52_1.scn", std::bind_front(WriteBytes, "Release notes\r\n\r\n"s),
     FileError::NoData, "The firmware file holds no S-record data line"},
};

INSTANTIATE_TEST_SUITE_P(Paths, NotFirmware, testing::ValuesIn(kNotFirmwareCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The longest line an S-record can be: S3, count FF, address 0, 250 zero bytes, checksum 00.
const std::string kLongestRecord = "S3FF" + std::string(510, '0');

struct BoundCase {
    const char *name;
    const char *model;
    const char *extension;
    bool converted; // how the family treats this file
};

class LineBound : public testing::TestWithParam<BoundCase> {};

// The one loader of the front ends, and the worker's reading of the same file with its plan.
TEST_P(LineBound, TheLongestRecordIsSentAndOneCharacterMoreRefusedByItsLineNumber) {
    const BoundCase &c = GetParam();
    TestDir dir;
    const auto write = [&](const char *tag, const std::string &third) {
        return ToPath(dir.WriteLines(std::string(c.model) + "_" + tag + c.extension,
                                     {kSampleLines[0], kSampleLines[1], third, "S9030000FC"}));
    };
    const fs::path longest = write("514", kLongestRecord);
    // One character after the checksum: conversion would drop it, but the line as stored counts.
    const fs::path over = write("515", kLongestRecord + "0");

    const auto ok = LoadFirmwareInput(longest);
    ASSERT_TRUE(ok.ok()) << ok.message;
    EXPECT_EQ(ok.input.plan.convert, c.converted);
    EXPECT_EQ(ok.input.fileLines[2], kLongestRecord);
    EXPECT_EQ(ok.input.sentLines[2].size(), codec::kMaxRecordLine);
    const auto sent = LoadFirmwareLines(ok.input.plan, longest);
    ASSERT_TRUE(sent.ok) << sent.message;
    EXPECT_EQ(sent.lines[2], ok.input.sentLines[2]);

    const std::string refusal = "The firmware file cannot be sent: line 3 is longer than 514 "
                                "characters, more than an S-record can hold.\n" +
                                PathString(over);
    const auto refused = LoadFirmwareInput(over);
    EXPECT_EQ(refused.error, FileError::LineTooLong);
    EXPECT_EQ(refused.message, refusal);
    const auto notSent = LoadFirmwareLines(ok.input.plan, over);
    EXPECT_FALSE(notSent.ok);
    EXPECT_EQ(notSent.message, refusal + std::string(msg::kNothingSent));
}

const BoundCase kBoundCases[] = {
    {"converted_410", "MX410K", ".scn", true},  {"converted_508", "LTX-508", ".scn", true},
    {"converted_317", "MR-317V", ".scn", true}, {"stored_508_mot", "TX-508", ".mot", false},
    {"converted_640", "MX-QK52", ".scn", true}, {"stored_640_mot", "MX-QK52", ".MOT", false},
    {"stored_880", "KLR880V", ".scn", false},
};

INSTANTIATE_TEST_SUITE_P(Families, LineBound, testing::ValuesIn(kBoundCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace ktr::update::test
