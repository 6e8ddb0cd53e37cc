// Decoding SVG photos with text, as a hostile profile photo would hold: the
// longest text the decoder lays out, and one far longer that it refuses. The
// photo is decoded on the main thread at launch, so the target is at most
// 1 s for each.

#include "platform/ui/graphics/Image.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string>

namespace {

using platform::ui::Image;

std::string photoWithText(std::size_t length)
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="130"><text x="1" y="20" font-size="8">)"
        + std::string(length, 'W') + "</text></svg>";
}

void decode(benchmark::State& state, std::size_t length)
{
    const std::string svg = photoWithText(length);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Image::fromData(std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()), 3));
}

void BM_DecodeTheLongestTextDrawn(benchmark::State& state)
{
    decode(state, 1'000);
}
BENCHMARK(BM_DecodeTheLongestTextDrawn)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_RefuseTwoHundredKilobytesOfText(benchmark::State& state)
{
    decode(state, 208'000);
}
BENCHMARK(BM_RefuseTwoHundredKilobytesOfText)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
