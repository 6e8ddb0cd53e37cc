// Reading a notice's HTML body, as the notice screen does on the main thread
// while it loads. A body at the input bound must be read within a second,
// whatever its markup; an ordinary notice within a millisecond.

#include "TOLVEN/home/HtmlText.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A word processor's paste: list markers, conditional comments, a few
// paragraphs with their styles.
std::string pastedNotice()
{
    std::string html = "<!--[if gte mso 9]><xml><o:OfficeDocumentSettings/></xml><![endif]-->";
    for (int i = 1; i <= 20; ++i) {
        html += "<p class=MsoListParagraph style='margin-left:20pt;mso-list:l0 level1 lfo1'><![if !supportLists]>"
            + std::to_string(i) + ".<![endif]>주차 정산은 매월 말일까지 <b>모바일 사원증</b>에서 결제해 주세요.</p>";
    }
    return html;
}

// One start tag with as many distinct attributes as fit in the input bound.
std::string oneTagOfManyAttributes()
{
    std::string html = "<p";
    for (std::size_t i = 0; html.size() + 16 < tolven::kMaxHtmlInputBytes; ++i)
        html += " a" + std::to_string(i);
    return html + ">본문</p>";
}

void readBody(benchmark::State& state, const std::string& html)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tolven::htmlToAttributedString(html));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}

void BM_PastedNotice(benchmark::State& state)
{
    readBody(state, pastedNotice());
}
BENCHMARK(BM_PastedNotice)->Unit(benchmark::kMicrosecond);

void BM_OneTagOfManyAttributes(benchmark::State& state)
{
    readBody(state, oneTagOfManyAttributes());
}
BENCHMARK(BM_OneTagOfManyAttributes)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
