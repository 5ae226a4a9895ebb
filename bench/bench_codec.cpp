// Conversion speed: a 1 MiB scrambled firmware file converted in memory, and a file of about
// 10 MB converted file to file as `ktr_ldr_cli convert` does it, against a `tr`-like pass over
// the same file (large reads, a 256-entry table, large writes). The last lines give the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <vector>

#include "base/OutputFile.h"
#include "codec/FirmwareFile.h"
#include "tools/mkfirmware/Generator.h"
#include "update/FirmwareInput.h"

namespace {

namespace fs = std::filesystem;

std::string SampleText(const std::string &model, std::size_t fileBytes) {
    ktr::mkfirmware::Options o;
    o.model = model;
    o.recordBytes = 32;
    // A line of 32 data bytes takes 76 to 80 characters with its CR LF.
    o.dataBytes = fileBytes * 32 / 78;
    std::string text;
    for (const auto &line : ktr::mkfirmware::Generate(o).lines)
        text.append(line).append("\r\n");
    return text;
}

void ConvertText(benchmark::State &state, const std::string &model, ktr::codec::Variant variant,
                 int keyRow) {
    const std::string text = SampleText(model, 1 << 20);
    for (auto _ : state) {
        auto lines = ktr::codec::SplitTextLines(text);
        auto converted = ktr::codec::ConvertLines(lines, variant, keyRow);
        benchmark::DoNotOptimize(converted);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["file_bytes"] = static_cast<double>(text.size());
}

void BM_ConvertVariantA(benchmark::State &state) {
    ConvertText(state, "MX410K", ktr::codec::Variant::A, 2);
}
void BM_ConvertVariantB(benchmark::State &state) {
    ConvertText(state, "MX-QK52", ktr::codec::Variant::BNoLineFeed, 0);
}

BENCHMARK(BM_ConvertVariantA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertVariantB)->Unit(benchmark::kMillisecond);

// A folder of its own for the large files, removed at the end of the run.
class Scratch {
public:
    Scratch() {
        std::random_device random;
        dir_ = fs::temp_directory_path() / ("bench_codec_" + std::to_string(random()));
        fs::create_directories(dir_);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The firmware file of a model, named as its family's files are, written on first use.
    fs::path File(const std::string &model) {
        const fs::path path = dir_ / (model + "_V1_00.scn");
        if (!fs::exists(path))
            std::ofstream(path, std::ios::binary) << SampleText(model, 10'000'000);
        return path;
    }
    fs::path Out() const { return dir_ / "out"; }

private:
    fs::path dir_;
};

Scratch &Files() {
    static Scratch scratch;
    return scratch;
}

// The fastest iteration of each large-file pass, for the ratios at the end.
std::map<std::string, double> &Best() {
    static std::map<std::string, double> best;
    return best;
}

template <typename Pass>
void TimeFilePass(benchmark::State &state, const std::string &name, const fs::path &in, Pass pass) {
    double &best = Best().try_emplace(name, 1e9).first->second;
    for (auto _ : state) {
        // Each pass writes a new file: truncating the last one would wait for its write-back.
        state.PauseTiming();
        fs::remove(Files().Out());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        pass();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    const double bytes = static_cast<double>(fs::file_size(in));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["file_bytes"] = bytes;
}

// What `tr a-z A-Z <in >out` does: 1 MiB blocks in, each byte through a table, out again.
void TrLikePass(const fs::path &in, std::ostream &out) {
    std::array<char, 256> table;
    for (int c = 0; c < 256; ++c)
        table[c] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    std::FILE *from = std::fopen(in.string().c_str(), "rb");
    if (!from) throw std::runtime_error("cannot open the file");
    std::vector<char> block(1 << 20);
    for (std::size_t n; (n = std::fread(block.data(), 1, block.size(), from)) > 0;) {
        for (std::size_t i = 0; i < n; ++i)
            block[i] = table[static_cast<unsigned char>(block[i])];
        out.write(block.data(), static_cast<std::streamsize>(n));
    }
    std::fclose(from);
    if (!out.flush()) throw std::runtime_error("cannot write the file");
}

void BM_TrLikePass(benchmark::State &state) {
    const fs::path in = Files().File("MX410K");
    TimeFilePass(state, "tr-like pass", in, [&] {
        std::ofstream out(Files().Out(), std::ios::binary | std::ios::trunc);
        TrLikePass(in, out);
    });
}

// The same pass into a file written as `convert -o` writes one (below), so that the sync and
// the rename count on both sides of that ratio.
void BM_TrLikePassCommitted(benchmark::State &state) {
    const fs::path in = Files().File("MX410K");
    TimeFilePass(state, "tr-like pass, committed", in, [&] {
        ktr::OutputFile out(Files().Out());
        TrLikePass(in, out.Stream());
        if (!out.Commit()) throw std::runtime_error("cannot write the file");
    });
}

// The conversion `convert -o` runs (the same function), into a plain file as tr writes one.
void ConvertFile(benchmark::State &state, const std::string &model) {
    const fs::path in = Files().File(model);
    TimeFilePass(state, "convert " + model, in, [&] {
        std::ofstream out(Files().Out(), std::ios::binary | std::ios::trunc);
        if (!ktr::update::WriteSentLines(in, out).ok() || !out.flush())
            throw std::runtime_error("conversion failed");
    });
}

// The same through the file `convert -o` writes: beside the target, synced to the disk and
// renamed into place, so that a failure never leaves half a file.
void ConvertFileCommitted(benchmark::State &state, const std::string &model) {
    const fs::path in = Files().File(model);
    TimeFilePass(state, "convert " + model + ", committed", in, [&] {
        ktr::OutputFile out(Files().Out());
        if (!ktr::update::WriteSentLines(in, out.Stream()).ok() || !out.Commit())
            throw std::runtime_error("conversion failed");
    });
}

void BM_ConvertFileA(benchmark::State &state) {
    ConvertFile(state, "MX410K");
}
void BM_ConvertFileB(benchmark::State &state) {
    ConvertFile(state, "MX-QK52");
}
void BM_ConvertFileACommitted(benchmark::State &state) {
    ConvertFileCommitted(state, "MX410K");
}

BENCHMARK(BM_TrLikePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertFileA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertFileB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrLikePassCommitted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertFileACommitted)->Unit(benchmark::kMillisecond);

void PrintRatios() {
    const auto &best = Best();
    const auto tr = best.find("tr-like pass");
    if (tr == best.end()) return;
    std::printf("\nfastest pass over the same %.1f MB file: tr-like %.1f ms\n",
                static_cast<double>(fs::file_size(Files().File("MX410K"))) / 1e6, tr->second * 1e3);
    const auto trCommitted = best.find("tr-like pass, committed");
    for (const auto &[name, seconds] : best) {
        if (name.starts_with("tr-like")) continue;
        // A committed conversion against the committed tr-like pass, when there is one.
        const bool committed = name.ends_with(", committed") && trCommitted != best.end();
        const double floor = committed ? trCommitted->second : tr->second;
        std::printf("  %-26s %5.1f ms  %.2f x the tr-like pass%s (%.1f ms)\n", name.c_str(),
                    seconds * 1e3, seconds / floor, committed ? ", committed" : "", floor * 1e3);
    }
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    PrintRatios();
    benchmark::Shutdown();
    return 0;
}
