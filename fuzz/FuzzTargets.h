#pragma once
// The fuzz targets' entry points. Each takes one input as libFuzzer hands it over; the fuzzers
// (fuzz/CMakeLists.txt) and the replay of saved inputs in the normal test suite
// (tests/fuzz/) call the same functions, so a saved crash replays exactly.
#include <cstddef>
#include <cstdint>

// One row per fuzzer: its name (the executable and its corpus folder) and its entry function.
#define KTR_FUZZ_TARGETS(X)                                                                        \
    X(codec_line, CodecLine)                                                                       \
    X(firmware_file, FirmwareFile)                                                                 \
    X(reply_lines, ReplyLinesAppend)                                                               \
    X(bootsim_lines, BootsimLines)                                                                 \
    X(tokenizer, Tokenizer)                                                                        \
    X(dbf_table, DbfTable)                                                                         \
    X(dbf_memo, DbfMemo)                                                                           \
    X(dbf_ndx, DbfNdx)                                                                             \
    X(inifile, IniFileText)

namespace ktr::fuzz {

#define KTR_FUZZ_DECLARE(name, function) int function(const std::uint8_t *data, std::size_t size);
KTR_FUZZ_TARGETS(KTR_FUZZ_DECLARE)
#undef KTR_FUZZ_DECLARE

} // namespace ktr::fuzz
