// Conversion speed of a 1 MiB scrambled firmware file (text in, the lines a family sends out).
#include <benchmark/benchmark.h>

#include "codec/FirmwareFile.h"
#include "tools/mkfirmware/Generator.h"

namespace {

std::string SampleText(const std::string &model) {
    ktr::mkfirmware::Options o;
    o.model = model;
    o.recordBytes = 32;
    o.dataBytes = 0;
    std::string text;
    // Grow the image until the stored file is 1 MiB.
    for (o.dataBytes = 400 * 1024; text.size() < (1u << 20); o.dataBytes += 4096) {
        text.clear();
        for (const auto &line : ktr::mkfirmware::Generate(o).lines)
            text += line + "\r\n";
    }
    return text;
}

void ConvertFile(benchmark::State &state, const std::string &model, ktr::codec::Variant variant,
                 int keyRow) {
    const std::string text = SampleText(model);
    for (auto _ : state) {
        auto lines = ktr::codec::SplitTextLines(text);
        auto converted = ktr::codec::ConvertLines(lines, variant, keyRow);
        benchmark::DoNotOptimize(converted);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["file_bytes"] = static_cast<double>(text.size());
}

void BM_ConvertVariantA(benchmark::State &state) {
    ConvertFile(state, "MX410K", ktr::codec::Variant::A, 2);
}
void BM_ConvertVariantB(benchmark::State &state) {
    ConvertFile(state, "MX-QK52", ktr::codec::Variant::BNoLineFeed, 0);
}

BENCHMARK(BM_ConvertVariantA)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertVariantB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
