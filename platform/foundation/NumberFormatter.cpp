/*
 * Wraps an ICU localized number formatter behind a private struct. The constructor builds the
 * formatter from a canonicalized locale. setMaximumFractionDigits replaces it with a copy that
 * carries the new precision. string() formats an integer and converts the result to UTF-8.
 */
#include "platform/foundation/NumberFormatter.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

namespace platform {

struct NumberFormatter::Icu {
    icu::number::LocalizedNumberFormatter format;
};

NumberFormatter::NumberFormatter(std::string localeIdentifier, NumberFormatterStyle style)
{
    auto settings = icu::number::NumberFormatter::withLocale(icu::Locale::createCanonical(localeIdentifier.c_str()));
    // Only the none style changes the settings; decimal keeps the locale's default grouping.
    if (style == NumberFormatterStyle::none)
        settings = settings.grouping(UNUM_GROUPING_OFF);
    icu_ = std::make_unique<Icu>(Icu { std::move(settings) });
}

NumberFormatter::~NumberFormatter() = default;

void NumberFormatter::setMaximumFractionDigits(int digits)
{
    // The chained ICU call returns a new formatter, so the setting takes effect only through this
    // reassignment.
    icu_->format = icu_->format.precision(icu::number::Precision::maxFraction(digits));
}

std::optional<std::string> NumberFormatter::string(std::int64_t value) const
{
    UErrorCode status = U_ZERO_ERROR;
    auto formatted = icu_->format.formatInt(value, status);
    if (U_FAILURE(status))
        return std::nullopt;
    auto text = formatted.toString(status);
    if (U_FAILURE(status))
        return std::nullopt;
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

} // namespace platform
