// One line through the S-record parser and both converters, with every key row.
#include "base/Text.h"
#include "codec/SRecord.h"
#include "codec/Scramble.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTargets.h"

namespace ktr::fuzz {
namespace {

using namespace ktr::codec;

// A converted line is a well-formed record of the same type, count and address whose data,
// scrambled again, gives back the data that was read.
template <typename Scramble>
void CheckConverted(std::string_view out, const TSRecord &read, Scramble scramble) {
    KTR_FUZZ_REQUIRE(out.size() <= kMaxRecordLine);
    std::string why;
    auto rec = ReadRecordStrict(out, &why);
    KTR_FUZZ_REQUIRE(rec.has_value());
    KTR_FUZZ_REQUIRE(rec->type == read.type && rec->count == read.count &&
                     rec->address == read.address && rec->dataLength == read.dataLength);
    scramble(*rec);
    for (unsigned i = 0; i < rec->dataLength; ++i)
        KTR_FUZZ_REQUIRE(rec->data[i] == read.data[i]);
}

} // namespace

int CodecLine(const std::uint8_t *data, std::size_t size) {
    const std::string_view line = AsText(data, size);

    TSRecord read;
    const bool isData = ParseRecord(line, read);
    KTR_FUZZ_REQUIRE(isData == (read.type >= 1 && read.type <= 3));
    if (isData) KTR_FUZZ_REQUIRE(read.dataLength == DataLength(read));
    const bool convertible = IsConvertible(line);
    KTR_FUZZ_REQUIRE(!convertible || (isData && IsDataRecordLine(line)));

    for (int row = 0; row < 4; ++row) {
        const std::string out = ConvertLineA(line, row);
        if (!convertible) {
            KTR_FUZZ_REQUIRE(out == line);
            continue;
        }
        CheckConverted(out, read, [row](TSRecord &rec) { ScrambleA(rec, row); });
    }
    // Rows no family selects must still stay inside the key table.
    (void)ConvertLineA(line, -1);
    (void)ConvertLineA(line, 4);

    std::string outB = ConvertLineB(line);
    if (!convertible) {
        KTR_FUZZ_REQUIRE(outB == line);
    } else {
        KTR_FUZZ_REQUIRE(!outB.empty() && outB.back() == '\n');
        outB.pop_back();
        CheckConverted(outB, read, [](TSRecord &rec) { ScrambleB(rec); });
    }

    // What the strict reader accepts, the formatter writes back as it was (in upper case).
    if (auto strict = ReadRecordStrict(line))
        KTR_FUZZ_REQUIRE(FormatRecord(*strict, strict->checksum) == UpperAscii(line));
    (void)HexToInt(line);
    return 0;
}

} // namespace ktr::fuzz
