/*
 * Turns text values of an interface file into colours, fonts and text alignments, on top of
 * InterfaceObject's typed getters. A wrong JSON type throws through those getters, while a
 * well-typed value that names nothing known gives nothing rather than an error.
 */
#include "platform/ui/interface/InterfaceValues.h"

#include <map>
#include <string>

namespace platform::ui {

namespace {

// Font sizes go to Pango in integer units.
constexpr double maxFontSize = 1000;

} // namespace

std::optional<Color> decodeColor(const InterfaceObject& spec, const char* key)
{
    auto value = spec.string(key);
    if (!value)
        return std::nullopt;
    const std::string& text = *value;
    // Hex form: each pair of digits becomes a channel in 0...1; "#ff8000" gives red 1.0, green
    // 128/255 ≈ 0.502, blue 0 and, with no fourth pair, alpha 1.0.
    if (!text.empty() && text[0] == '#') {
        std::string digits = text.substr(1);
        // Length and digit checks come before std::stoi, so the parse below cannot throw; "#fff"
        // or "#ggg000" gives nothing.
        if ((digits.size() != 6 && digits.size() != 8)
            || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return std::nullopt;
        auto byte = [&](std::size_t i) { return std::stoi(digits.substr(i, 2), nullptr, 16) / 255.0; };
        return Color { byte(0), byte(2), byte(4), digits.size() == 8 ? byte(6) : 1.0 };
    }
    static const std::map<std::string, Color (*)()> names { { "clear", Color::clear }, { "black", Color::black },
        { "white", Color::white }, { "gray", Color::gray }, { "lightGray", Color::lightGray },
        { "darkGray", Color::darkGray }, { "systemBlue", Color::systemBlue }, { "systemRed", Color::systemRed },
        { "systemGray", Color::systemGray }, { "systemGray2", Color::systemGray2 },
        { "systemGray3", Color::systemGray3 }, { "systemGray4", Color::systemGray4 },
        { "systemGray5", Color::systemGray5 }, { "systemGray6", Color::systemGray6 },
        { "systemBackground", Color::systemBackground }, { "label", Color::label },
        { "secondaryLabel", Color::secondaryLabel }, { "separator", Color::separator } };
    // Lookup is exact and case-sensitive: "White" gives nothing.
    auto it = names.find(text);
    if (it == names.end())
        return std::nullopt;
    return it->second();
}

std::optional<Font> decodeFont(const InterfaceObject& spec)
{
    auto font = spec.object("font");
    if (!font)
        return std::nullopt;
    // A size outside 0...1000 throws; a missing one becomes 17.
    double size = font->number("size", 0, maxFontSize).value_or(17.0);
    // A name wins, and "bold" is then not read.
    if (auto name = font->string("name"))
        return Font::named(*name, size);
    return Font::systemFont(size, font->flag("bold").value_or(false) ? FontWeight::bold : FontWeight::regular);
}

std::optional<TextAlignment> decodeTextAlignment(const InterfaceObject& spec)
{
    static const std::map<std::string, TextAlignment> names { { "natural", TextAlignment::natural },
        { "left", TextAlignment::left }, { "center", TextAlignment::center }, { "right", TextAlignment::right } };
    auto name = spec.string("textAlignment");
    // An unknown name gives nothing; a non-text value has already thrown inside string().
    if (!name || !names.count(*name))
        return std::nullopt;
    return names.at(*name);
}

} // namespace platform::ui
