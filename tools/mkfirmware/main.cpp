// mkfirmware: writes a synthetic firmware file for a scanner model (see Generator.h).
#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "base/ConsoleText.h"
#include "base/PathText.h"
#include "codec/FirmwareFile.h"
#include "tools/mkfirmware/Generator.h"

int main(int argc, char **argv) {
    ktr::UseConsoleText();
    ktr::CommandLine arguments(argc, argv);
    ktr::mkfirmware::Options options;
    // Without -o or -d, the file lands in the current directory.
    std::string outText, dirText = ".";
    bool mot = false;

    CLI::App app{"mkfirmware - synthetic scanner firmware files for tests and demos"};
    app.add_option("--model", options.model, "model name (decides family and scrambling)")
        ->required();
    app.add_option("--seed", options.seed, "seed of the data bytes");
    app.add_option("--bytes", options.dataBytes, "plain data bytes in all");
    app.add_option("--record-bytes", options.recordBytes, "data bytes per record")
        ->check(CLI::Range(1, 250));
    app.add_option("--width", options.addressWidth, "0: mixed S1/S2/S3, or only 1, 2 or 3")
        ->check(CLI::Range(0, 3));
    app.add_flag("--mot", mot, "write a .mot file instead of .scn");
    app.add_option("-o,--output", outText, "output file (default: DIR/<model>_V1_00.scn|.mot)");
    app.add_option("-d,--dir", dirText, "output folder when -o is not given");
    // The macro returns from main itself on --help or a parse error.
    CLI11_PARSE(app, arguments.Count(), arguments.Values());
    std::filesystem::path out = ktr::ToPath(outText);

    // scrambled is set before SampleFileName runs so that the default name gets the matching
    // extension.
    options.scrambled = !mot;
    if (out.empty()) out = ktr::ToPath(dirText) / ktr::mkfirmware::SampleFileName(options);
    // An existing file is never replaced; the run ends with exit code 1 before anything is
    // generated.
    if (std::filesystem::exists(out)) {
        std::cerr << "mkfirmware: " << ktr::ShownPath(out) << " exists; not overwritten\n";
        return 1;
    }
    try {
        const auto sample = ktr::mkfirmware::Generate(options);
        std::string why;
        if (!ktr::codec::SaveCrLfLines(out, sample.lines, &why)) {
            std::cerr << "mkfirmware: cannot write " << ktr::ShownPath(out) << ": " << why << "\n";
            // A partly written file is deleted, so that the next run is not refused by the
            // existence check.
            std::filesystem::remove(out);
            return 1;
        }
    } catch (const std::invalid_argument &e) {
        std::cerr << "mkfirmware: " << e.what() << "\n";
        // Options that Generate rejects end with 64, the sysexits usage code, unlike the write
        // failures above, which end with 1.
        return 64;
    }
    std::cout << ktr::PathString(out) << "\n"; // as given: scripts read it
    return 0;
}
