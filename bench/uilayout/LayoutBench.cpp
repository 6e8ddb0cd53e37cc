// Layout passes of a full screen (FullScreen.h). Targets, as medians: at most
// 0.2 ms for a pass with every view dirty, 30 us for a pass after one label's
// text changed, and 2 us for a pass with nothing to do. The window resizing
// and the table scrolling by a row are measured for reference.

#include "bench/uilayout/FullScreen.h"
#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/Label.h"

#include <benchmark/benchmark.h>

namespace {

using namespace platform::ui;

template<typename T> T* firstOf(View& root)
{
    T* found = nullptr;
    forEachView(root, [&](View& view) {
        if (!found)
            found = dynamic_cast<T*>(&view);
    });
    return found;
}

void BM_LayoutPassWithEveryViewDirty(benchmark::State& state)
{
    platform::TestEnvironment env;
    FullScreenWindow screen;
    auto& window = screen.window;
    window->layoutIfNeeded();
    for (auto _ : state) {
        forEachView(*window, [](View& v) { v.setNeedsLayout(); });
        window->layoutIfNeeded();
    }
}
BENCHMARK(BM_LayoutPassWithEveryViewDirty)->Unit(benchmark::kMicrosecond);

void BM_LayoutPassAfterOneLabelChanges(benchmark::State& state)
{
    platform::TestEnvironment env;
    FullScreenWindow screen;
    screen.window->layoutIfNeeded();
    // A line of a card face, which grows and shrinks with its text.
    Label* line = nullptr;
    forEachView(screen.root(), [&](View& view) {
        auto* label = dynamic_cast<Label*>(&view);
        if (!line && label && label->text() == "홍길동 Hong Gildong")
            line = label;
    });
    const char* texts[] = { "김철수 Kim Cheolsu Manager", "홍길동 Hong Gildong" };
    int turn = 0;
    for (auto _ : state) {
        line->setText(texts[turn++ % 2]);
        screen.window->layoutIfNeeded();
    }
}
BENCHMARK(BM_LayoutPassAfterOneLabelChanges)->Unit(benchmark::kMicrosecond);

void BM_LayoutPassWithNothingDirty(benchmark::State& state)
{
    platform::TestEnvironment env;
    FullScreenWindow screen;
    screen.window->layoutIfNeeded();
    for (auto _ : state)
        screen.window->layoutIfNeeded();
}
BENCHMARK(BM_LayoutPassWithNothingDirty)->Unit(benchmark::kMicrosecond);

void BM_LayoutPassAfterTheWindowResizes(benchmark::State& state)
{
    platform::TestEnvironment env;
    FullScreenWindow screen;
    screen.window->layoutIfNeeded();
    const Rect frames[] = { { 0, 0, 375, 812 }, { 0, 0, 390, 844 } };
    int turn = 0;
    for (auto _ : state) {
        screen.window->setFrame(frames[turn++ % 2]);
        screen.window->layoutIfNeeded();
    }
}
BENCHMARK(BM_LayoutPassAfterTheWindowResizes)->Unit(benchmark::kMicrosecond);

void BM_LayoutPassAfterTheTableScrollsByARow(benchmark::State& state)
{
    platform::TestEnvironment env;
    FullScreenWindow screen;
    screen.window->layoutIfNeeded();
    auto* table = firstOf<TableView>(screen.root());
    // Down and back up, so that a row enters at one edge each time.
    const double offsets[] = { 68, 136, 204, 136, 68, 0 };
    int turn = 0;
    for (auto _ : state) {
        table->setContentOffset({ 0, offsets[turn++ % 6] });
        screen.window->layoutIfNeeded();
    }
}
BENCHMARK(BM_LayoutPassAfterTheTableScrollsByARow)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
