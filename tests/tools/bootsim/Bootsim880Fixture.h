#pragma once
// Tests that run family 880 updates: a small plain sample firmware, a report in a temporary
// folder, and bootsim's arguments for both.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BootsimHarness.h"
#include "tools/mkfirmware/Generator.h"

namespace ktr::bootsim::test {

class Bootsim880Test : public ::testing::Test {
protected:
    Bootsim880Test() {
        mkfirmware::Options fw;
        fw.dataBytes = 400;
        fw.scrambled = false;
        sample = mkfirmware::Generate(fw);
    }

    std::vector<std::string> Args(const std::vector<std::string> &more = {}) const {
        std::vector<std::string> args{"--family", "880",      "--model",
                                      "KLR880V",  "--report", report.string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    mkfirmware::Sample sample;
    TempDir dir;
    std::filesystem::path report = dir.Path() / "report.json";
};

} // namespace ktr::bootsim::test
