// A 200-row table filling the screen, scrolled down by one screen a frame:
// the rows that leave give their cells to the rows that enter, which are
// configured and laid out, and the screen is drawn at the main screen's scale
// of 3. The target is a median of at most 8 ms per frame.

#include "bench/uilayout/FullScreen.h"
#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/render/Renderer.h"

#include <benchmark/benchmark.h>

namespace {

using namespace platform::ui;

void BM_ScrollA200RowTableByOneScreenAtScale3(benchmark::State& state)
{
    platform::TestEnvironment env;
    auto rows = std::make_shared<Rows>(200);
    auto window = std::make_shared<Window>();
    window->setRootViewController(std::make_shared<ViewController>());
    window->makeKeyAndVisible();
    View& root = *window->rootViewController()->view();
    root.setBackgroundColor(Color::white());
    auto table = makeRowTable(rows);
    table->setFrame(root.bounds());
    table->setAutoresizingMask(View::flexibleWidth | View::flexibleHeight);
    root.addSubview(table);
    window->layoutIfNeeded();

    const Renderer renderer(3);
    const double page = table->bounds().height();
    for (auto _ : state) {
        double next = table->contentOffset().y + page;
        if (next + page > table->contentSize().height)
            next = 0;
        table->setContentOffset({ 0, next });
        window->layoutIfNeeded();
        benchmark::DoNotOptimize(renderer.renderScreen());
    }
    state.counters["rows"] = static_cast<double>(table->visibleCells().size());
}
BENCHMARK(BM_ScrollA200RowTableByOneScreenAtScale3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
