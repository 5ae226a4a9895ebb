// A whole firmware file: cut into lines, converted as each family does, and loaded from disk
// through the one loader the front ends and workers use.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "codec/FirmwareFile.h"
#include "codec/SRecord.h"
#include "codec/Scramble.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTargets.h"
#include "update/FirmwareInput.h"
#include "update/FirmwarePlan.h"

namespace ktr::fuzz {
namespace {

namespace fs = std::filesystem;
using namespace ktr::codec;
using namespace ktr::update;

// A folder of this process's own for the file under test, removed at exit.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "ktr_fuzz_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path &Path() const { return path_; }

private:
    fs::path path_;
};

void CheckSplit(const Lines &lines) {
    std::string joined;
    for (const auto &line : lines) {
        KTR_FUZZ_REQUIRE(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
        joined += line + "\r\n";
    }
    // Every line end style cuts the same lines.
    KTR_FUZZ_REQUIRE(SplitTextLines(joined) == lines);
}

void CheckConverted(const Lines &lines, const ConvertedLines &converted, Variant variant,
                    int keyRow) {
    KTR_FUZZ_REQUIRE(converted.lines.size() == lines.size());
    std::vector<std::size_t> malformed;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (IsDataRecordLine(lines[i]) && !IsConvertible(lines[i])) malformed.push_back(i);
        if (variant == Variant::A) {
            KTR_FUZZ_REQUIRE(converted.lines[i] == ConvertLineA(lines[i], keyRow));
        } else {
            KTR_FUZZ_REQUIRE(converted.lines[i].find('\n') == std::string::npos);
        }
    }
    KTR_FUZZ_REQUIRE(converted.malformed == malformed);
}

} // namespace

int FirmwareFile(const std::uint8_t *data, std::size_t size) {
    const std::string_view text = AsText(data, size);
    const Lines lines = SplitTextLines(text);
    CheckSplit(lines);
    for (int row : {kKeyRowMR317V, kKeyRow508, kKeyRow410})
        CheckConverted(lines, ConvertLines(lines, Variant::A, row), Variant::A, row);
    CheckConverted(lines, ConvertLines(lines, Variant::BNoLineFeed), Variant::BNoLineFeed, 0);

    static const ScratchFolder folder;
    const fs::path file = folder.Path() / "MX410K_V1_00.scn";
    // A fresh file each time: rewriting one in place makes some file systems flush it.
    std::error_code ec;
    fs::remove(file, ec);
    std::ofstream(file, std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
    // The plans of every family, as their file names would choose them.
    const FirmwarePlan plans[] = {
        PlanFor(Family::F410, "MX410K", "MX410K_V1.scn"),
        PlanFor(Family::F508, "MR-317V", "MR-317V_V1.scn"),
        PlanFor(Family::F508, "LTX-508", "LTX-508_V1.scn"),
        PlanFor(Family::F508, "LTX-508", "LTX-508_V1.MOT"),
        PlanFor(Family::F640, "MX-QK52", "MX-QK52_V1.scn"),
        PlanFor(Family::F880, "KLR880V", "KLR880V_V1.scn"),
    };
    for (const FirmwarePlan &plan : plans) {
        const FirmwareInputResult result = LoadFirmwareInput(file, plan);
        if (!result.ok()) {
            KTR_FUZZ_REQUIRE(!result.message.empty());
            continue;
        }
        KTR_FUZZ_REQUIRE(!result.input.sentLines.empty());
        KTR_FUZZ_REQUIRE(result.input.sentLines.size() == result.input.fileLines.size());
        // What is accepted is the whole file, and no line the family sends is longer than a
        // record can be.
        KTR_FUZZ_REQUIRE(result.input.fileLines == lines);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            KTR_FUZZ_REQUIRE(lines[i].size() <= kMaxRecordLine);
            KTR_FUZZ_REQUIRE(result.input.sentLines[i].size() <= lines[i].size());
        }
        (void)ExpectedSumOf(result.input.sentLines.front());
    }
    (void)LoadFirmwareInput(file);
    return 0;
}

} // namespace ktr::fuzz
