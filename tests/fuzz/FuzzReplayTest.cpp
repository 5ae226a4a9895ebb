// Replays saved inputs through the fuzz targets' entry points, under the sanitizers of this
// build: the inputs that once broke a parser (tests/fuzz/regressions/TARGET/), the committed
// seeds (fuzz/seeds/TARGET/) and the dBase fixtures the dBase targets start from. A target
// aborts on a crash or a broken property; the last "replaying" line names the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/FuzzTargets.h"
#include "tests/support/Files.h"

namespace {

namespace fs = std::filesystem;

struct Target {
    const char *name;
    int (*entry)(const std::uint8_t *, std::size_t);
};

std::ostream &operator<<(std::ostream &os, const Target &t) {
    return os << t.name;
}

#define KTR_FUZZ_ROW(name, function) Target{#name, &ktr::fuzz::function},
const Target kTargets[] = {KTR_FUZZ_TARGETS(KTR_FUZZ_ROW)};
#undef KTR_FUZZ_ROW

// The files of folder whose names end in suffix (any when it is empty).
std::vector<fs::path> Inputs(const fs::path &folder, const std::string &suffix = {}) {
    std::vector<fs::path> files;
    if (!fs::is_directory(folder)) return files;
    for (const auto &entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().string().ends_with(suffix))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

class Replay : public ::testing::TestWithParam<Target> {};

TEST_P(Replay, SavedInputs) {
    const std::string name = GetParam().name;
    const fs::path source = KTR_SOURCE_DIR;
    std::vector<fs::path> inputs = Inputs(source / "tests/fuzz/regressions" / name);
    const std::size_t regressions = inputs.size();
    for (const auto &f : Inputs(source / "fuzz/seeds" / name))
        inputs.push_back(f);
    const fs::path fixtures = source / "tests/data/dbf";
    const std::string fixtureSuffix = name == "dbf_table"  ? ".DBF"
                                      : name == "dbf_memo" ? ".DBT"
                                      : name == "dbf_ndx"  ? ".NDX"
                                                           : "";
    if (!fixtureSuffix.empty())
        for (const auto &f : Inputs(fixtures, fixtureSuffix))
            inputs.push_back(f);
    ASSERT_FALSE(inputs.empty()) << "no saved inputs for " << name;

    for (const auto &path : inputs) {
        const std::string bytes = ktr::testsupport::ReadFile(path);
        std::fprintf(stderr, "replaying %s\n", path.c_str());
        EXPECT_EQ(
            GetParam().entry(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()),
            0);
    }
    std::fprintf(stderr, "%s: %zu inputs, %zu of them regressions\n", name.c_str(), inputs.size(),
                 regressions);
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Replay, ::testing::ValuesIn(kTargets),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
