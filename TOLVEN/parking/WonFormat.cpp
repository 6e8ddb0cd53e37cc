/*
 * Formats won amounts with ko_KR grouping, either through one shared formatter or a fresh one per
 * call.
 */
#include "TOLVEN/parking/WonFormat.h"

namespace tolven {

namespace {

constexpr const char* wonLocale = "ko_KR";

} // namespace

const platform::NumberFormatter& wonFormatter()
{
    // A function-local static is initialised once even when first calls race; the heap formatter
    // is never deleted.
    static const platform::NumberFormatter* formatter = [] {
        auto* made = new platform::NumberFormatter(wonLocale, platform::NumberFormatterStyle::decimal);
        made->setMaximumFractionDigits(0);
        return made;
    }();
    return *formatter;
}

std::string wonString(std::optional<std::int64_t> value)
{
    return wonFormatter().string(value.value_or(0)).value_or("0");
}

std::string formatWon(std::int64_t value)
{
    return platform::NumberFormatter(wonLocale, platform::NumberFormatterStyle::decimal).string(value).value_or("0");
}

} // namespace tolven
