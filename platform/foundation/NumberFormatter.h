#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

enum class NumberFormatterStyle {
    // Plain digits.
    none,
    // Digits grouped as the locale groups them ("1,234,567" in ko_KR).
    decimal,
};

// Formats numbers for a locale (ICU). Settings are made before the first use;
// formatting is then safe from any thread.
class NumberFormatter {
public:
    explicit NumberFormatter(std::string localeIdentifier, NumberFormatterStyle style = NumberFormatterStyle::decimal);
    ~NumberFormatter();
    NumberFormatter(const NumberFormatter&) = delete;
    NumberFormatter& operator=(const NumberFormatter&) = delete;

    void setMaximumFractionDigits(int digits);

    // Nothing when the formatter cannot format it.
    std::optional<std::string> string(std::int64_t value) const;

private:
    struct Icu;
    std::unique_ptr<Icu> icu_;
};

} // namespace platform
