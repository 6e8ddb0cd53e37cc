/*
 * Measures plain text by laying it out with Pango and keeps the results in a function-local cache
 * keyed by every input that `measureText` puts into the key. A lookup in `find` also records the
 * key, and `store` moves that recorded key into the map. So each `store` must follow the `find`
 * that missed for the same text. Attributed text is laid out afresh on each call and is not
 * cached.
 */
#include "platform/ui/graphics/TextMeasurement.h"

#include "platform/ui/AttributedString.h"

#include "platform/ui/graphics/FontBackend.h"
#include "platform/ui/graphics/TextLayout.h"

#include <optional>
#include <string>
#include <unordered_map>

namespace platform::ui {

namespace {

// Layout passes measure the same labels again and again; Pango takes tens of
// microseconds per text, a lookup far less. The cache forgets everything when
// it is full or when the font configuration changes.
class MeasurementCache {
public:
    // A new Pango context pointer drops every entry before the lookup, so results from an earlier
    // font configuration are never returned.
    std::optional<TextMeasurement> find(std::string_view text, const Font& font, const TextOptions& options)
    {
        if (context_ != pangoContext()) {
            entries_.clear();
            context_ = pangoContext();
        }
        // The key is kept in `key_` so that `store` after a miss need not build it again.
        key_ = keyFor(text, font, options);
        auto found = entries_.find(key_);
        if (found == entries_.end())
            return std::nullopt;
        return found->second;
    }

    void store(const TextMeasurement& measurement)
    {
        // The whole map is dropped at capacity rather than evicting single entries, so a 4097th
        // distinct text starts an empty cache.
        if (entries_.size() >= capacity)
            entries_.clear();
        entries_.emplace(std::move(key_), measurement);
    }

private:
    static constexpr std::size_t capacity = 4096;

    // The font name ends in a NUL, the numbers go in as fixed-width raw bytes, and the text of any
    // length comes last. No field's bytes can therefore be mistaken for a neighbour's.
    static std::string keyFor(std::string_view text, const Font& font, const TextOptions& options)
    {
        std::string key;
        // 96 bytes leave room for the NUL and the fixed-width numbers.
        key.reserve(text.size() + font.name.size() + 96);
        key.append(font.name).push_back('\0');
        for (double number : { font.pointSize, options.widthLimit, options.minimumScaleFactor })
            key.append(reinterpret_cast<const char*>(&number), sizeof number);
        for (int flag : { static_cast<int>(font.weight), options.numberOfLines, static_cast<int>(options.lineBreakMode),
                 static_cast<int>(options.adjustsFontSizeToFitWidth) })
            key.append(reinterpret_cast<const char*>(&flag), sizeof flag);
        key.append(text);
        return key;
    }

    std::unordered_map<std::string, TextMeasurement> entries_;
    std::string key_;
    PangoContext* context_ = nullptr;
};

} // namespace

TextMeasurement measureText(std::string_view text, const Font& font, const TextOptions& options)
{
    static MeasurementCache cache;
    if (auto known = cache.find(text, font, options))
        return *known;
    // On a miss the text is laid out exactly as it would be drawn, and only the measurement is
    // kept.
    auto measurement = layOutText(text, font, options).measurement;
    cache.store(measurement);
    return measurement;
}

Size measureAttributedText(const AttributedString& text, const TextAttributes& defaults, double widthLimit)
{
    return layOutAttributedText(text, defaults, widthLimit).size;
}

} // namespace platform::ui
