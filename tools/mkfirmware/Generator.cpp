/*
 * Builds a reproducible synthetic S-record firmware sample. Generate checks the options, looks up
 * the model's family plan, and spreads the requested bytes over fixed segment starts. Each data
 * record is emitted twice: once plain and once in its stored, possibly scrambled form. The data
 * bytes come from a std::mt19937 seeded from the options. They are summed into plainSum, which the
 * S0 header then carries, and both line lists get the same header and termination.
 */
#include "tools/mkfirmware/Generator.h"

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

#include "codec/Scramble.h"
#include "update/FirmwarePlan.h"
#include "update/Routing.h"

namespace ktr::mkfirmware {
namespace {

using codec::TSRecord;

// Where runs of data start: around the low boundary of every key range of both variants (so that
// records straddle it), below the lowest range and across the top of the highest one.
std::vector<std::uint32_t> SegmentStarts(int width, int recordBytes) {
    // With width 1, every start lies below 64 KiB, so the 16-bit addresses of S1 records can hold
    // them.
    if (width == 1) return {0x0100, 0x4000, 0x8000, 0xC000};
    std::vector<std::uint32_t> lows = {0x0100,  0x7F000, 0x80000, 0x90000, 0xA0000, 0xB0000,
                                       0xC0000, 0xD0000, 0xE0000, 0xF0000, 0xF8000, 0xFA000,
                                       0xFC000, 0xFE000, 0xFF000, 0xFFF80};
    // Each start moves down by half a record so that the first record straddles its boundary: with
    // 32-byte records, 0x80000 becomes 0x7FFF0 and 0x0100 becomes 0x00F0.
    for (auto &low : lows)
        low -= static_cast<std::uint32_t>(recordBytes / 2);
    return lows;
}

std::uint8_t RecordType(int width, std::uint32_t address, std::size_t segment) {
    // In a mixed file, addresses up to 0xFFFF get S1; above that, every fourth segment (indexes 3,
    // 7, 11, 15) gets S3 and the others get S2.
    if (width != 0) return static_cast<std::uint8_t>(width);
    if (address <= 0xFFFF) return 1;
    return segment % 4 == 3 ? 3 : 2;
}

TSRecord MakeRecord(std::uint8_t type, std::uint32_t address, const std::uint8_t *bytes, int n) {
    TSRecord rec;
    rec.type = type;
    rec.address = address;
    // The count covers the address bytes (half the address digits), the data and one checksum
    // byte: with 6 address digits, 32 data bytes give 36.
    rec.count = static_cast<std::uint8_t>(n + codec::AddressDigits(type) / 2 + 1);
    rec.dataLength = static_cast<std::uint8_t>(n);
    // With n equal to 0, as in Termination, nothing is read from the null pointer.
    std::copy(bytes, bytes + n, rec.data.begin());
    return rec;
}

std::string Line(const TSRecord &rec) {
    return codec::FormatRecord(rec, codec::RecordChecksum(rec));
}

// The stored form of a plain data record, as the family's conversion expects to find it.
std::string StoredLine(TSRecord rec, const update::FirmwarePlan &plan) {
    // rec arrives as a copy, so scrambling never touches the record the caller puts in the plain
    // list.
    if (!plan.convert) return Line(rec);
    if (plan.variant == codec::Variant::A)
        codec::ScrambleA(rec, plan.keyRow);
    else
        codec::ScrambleB(rec);
    return Line(rec);
}

TSRecord Header(const std::string &model, std::uint16_t sum) {
    // The model is cut to 64 characters; "KLR880V" gives 19 text bytes, plus the two sum bytes for
    // 21.
    std::string text = "KTR sample " + model.substr(0, 64) + " ";
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(static_cast<std::uint8_t>(sum >> 8));
    bytes.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    return MakeRecord(0, 0, bytes.data(), static_cast<int>(bytes.size()));
}

TSRecord Termination(int width) {
    // Width 1 ends with S9, width 3 with S7, and both width 2 and the mixed width 0 with S8.
    const std::uint8_t type = width == 1 ? 9 : width == 3 ? 7 : 8;
    return MakeRecord(type, 0, nullptr, 0);
}

} // namespace

Sample Generate(const Options &options) {
    if (options.recordBytes < 1 || options.recordBytes > 250)
        throw std::invalid_argument("record size must be 1 to 250 bytes");
    if (options.addressWidth < 0 || options.addressWidth > 3)
        throw std::invalid_argument("address width must be 0 (mixed), 1, 2 or 3");
    if (options.addressWidth == 1 && options.dataBytes > 0xF000)
        throw std::invalid_argument("S1 records address at most 64 KiB");

    const auto family = update::RouteModel(options.model).family;
    const auto plan = update::PlanFor(family, options.model, SampleFileName(options));
    const auto starts = SegmentStarts(options.addressWidth, options.recordBytes);
    std::mt19937 random(options.seed);

    Sample sample;
    codec::Lines stored, plain;
    std::size_t left = options.dataBytes;
    for (std::size_t s = 0; s < starts.size() && left > 0; ++s) {
        const bool last = s + 1 == starts.size();
        // room is the gap to the next start, so segments never overlap, and the last segment takes
        // all that is left. Each earlier share is capped near an even split: 8192 bytes over 16
        // starts give 513 to each of the first 15 and 497 to the last.
        const std::size_t room = last ? left : starts[s + 1] - starts[s];
        std::size_t share =
            last ? left : std::min({left, room, options.dataBytes / starts.size() + 1});
        left -= share;
        for (std::uint32_t address = starts[s]; share > 0;) {
            // Full records of recordBytes, then a shorter one for the rest: 513 bytes at 32 per
            // record give 16 full records and one of a single byte.
            const int n = static_cast<int>(std::min<std::size_t>(share, options.recordBytes));
            std::uint8_t bytes[256];
            for (int i = 0; i < n; ++i) {
                // One generator draw per byte, in a fixed order, so the same seed always gives the
                // same bytes.
                bytes[i] = static_cast<std::uint8_t>(random() & 0xFF);
                // The sum wraps modulo 65536.
                sample.plainSum = static_cast<std::uint16_t>(sample.plainSum + bytes[i]);
            }
            const TSRecord rec =
                MakeRecord(RecordType(options.addressWidth, address, s), address, bytes, n);
            plain.push_back(Line(rec));
            stored.push_back(StoredLine(rec, plan));
            address += static_cast<std::uint32_t>(n);
            share -= static_cast<std::size_t>(n);
            sample.dataBytes += static_cast<std::size_t>(n);
        }
    }

    // The header is built only after the data because it carries the finished sum.
    const std::string header = Line(Header(options.model, sample.plainSum));
    const std::string end = Line(Termination(options.addressWidth));
    sample.lines.push_back(header);
    sample.plainLines.push_back(header);
    sample.lines.insert(sample.lines.end(), stored.begin(), stored.end());
    sample.plainLines.insert(sample.plainLines.end(), plain.begin(), plain.end());
    sample.lines.push_back(end);
    sample.plainLines.push_back(end);
    return sample;
}

std::string SampleFileName(const Options &options) {
    // The scrambled flag affects only the extension here.
    return options.model + "_V1_00" + (options.scrambled ? ".scn" : ".mot");
}

} // namespace ktr::mkfirmware
