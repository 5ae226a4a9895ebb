#pragma once
// Synthetic firmware files for tests, demos and benchmarks. Nothing here comes from a real
// firmware: the data bytes are pseudo-random from a seed, so the same options give the same file.
//
// Layout: an S0 header whose last two data bytes hold the 16-bit sum of every plain data byte
// (high byte first), data records covering the scrambling key ranges (and some addresses outside
// them), then a termination record of the matching width.
#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/FirmwareFile.h"

namespace ktr::mkfirmware {

struct Options {
    std::string model = "KLR880V"; // decides the family and so the scrambling
    bool scrambled = true;         // ".scn": scrambled as the family's conversion expects
    std::uint32_t seed = 1;
    std::size_t dataBytes = 8192; // plain data bytes in all
    int recordBytes = 32;         // data bytes per record (1..250)
    int addressWidth = 0;         // 0: a mix of S1, S2 and S3 records; 1, 2 or 3: only that type
};

struct Sample {
    codec::Lines lines;         // the file's lines, as stored
    codec::Lines plainLines;    // the lines the scanner must receive (descrambled)
    std::uint16_t plainSum = 0; // 16-bit sum of the plain data bytes
    std::size_t dataBytes = 0;
};

Sample Generate(const Options &options);

// "KLR880V" + options -> a file name such as "KLR880V_V1_00.scn" (".mot" when not scrambled).
std::string SampleFileName(const Options &options);

} // namespace ktr::mkfirmware
