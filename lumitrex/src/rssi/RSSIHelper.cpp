/*
 * Keeps per-reader signal histories in memory and in UserDefaults under one key. The history is a
 * list of entries, each mapping reader text to a list of integers, plus a template list whose
 * first value is the latest saved value. The constructor loads the stored history or writes a
 * default. saveRssiHistory clamps a value, shifts it into a known reader's lists or appends a new
 * entry built from the template, limits the entry count, then stores. thresholdFor averages a
 * reader's list. It may also add an entry, which reaches storage only at the next save.
 */
#include "rssi/RSSIHelper.h"

#include "platform/foundation/UserDefaults.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

namespace lumitrex {

namespace {

constexpr const char* storageKey = "rsscheck";
// Fills the ten-value template at construction; saves only ever change its first value.
constexpr std::int64_t defaultValue = 70;
// The template length, and also thresholdFor's fixed divisor, whatever a list's length.
constexpr std::size_t listLength = 10;
constexpr std::int64_t unknownReaderThreshold = 70;
// Returned only when the history is empty.
constexpr std::int64_t emptyHistoryThreshold = 60;

// The stored history, if it has the shape the library writes: an array of
// dictionaries from text to arrays of integers.
std::optional<std::vector<RSSIHelper::Entry>> decodeHistory(const platform::PlistValue& stored)
{
    // Any element of the wrong type, at any level, rejects the whole history, so one bad entry
    // among good ones replaces all of it.
    const auto* array = stored.get<platform::PlistValue::Array>();
    if (!array)
        return std::nullopt;
    std::vector<RSSIHelper::Entry> history;
    for (const auto& element : *array) {
        const auto* dictionary = element.get<platform::PlistValue::Dictionary>();
        if (!dictionary)
            return std::nullopt;
        RSSIHelper::Entry entry;
        for (const auto& [reader, value] : *dictionary) {
            const auto* values = value.get<platform::PlistValue::Array>();
            if (!values)
                return std::nullopt;
            // The list is created before values are read, so an empty stored array decodes to an
            // empty list.
            auto& list = entry[reader];
            for (const auto& number : *values) {
                const auto* integer = number.get<std::int64_t>();
                if (!integer)
                    return std::nullopt;
                list.push_back(*integer);
            }
        }
        history.push_back(std::move(entry));
    }
    return history;
}

platform::PlistValue encodeHistory(const std::vector<RSSIHelper::Entry>& history)
{
    platform::PlistValue::Array array;
    for (const auto& entry : history) {
        platform::PlistValue::Dictionary dictionary;
        for (const auto& [reader, values] : entry)
            dictionary.emplace(reader, platform::PlistValue::Array(values.begin(), values.end()));
        array.emplace_back(std::move(dictionary));
    }
    return array;
}

} // namespace

RSSIHelper::RSSIHelper()
    : tuneduuid_(listLength, defaultValue)
{
    auto stored = platform::UserDefaults::standard().objectForKey(storageKey);
    // A missing or rejected value falls through to the default. An empty array decodes fine and is
    // kept.
    if (auto history = stored ? decodeHistory(*stored) : std::nullopt) {
        rssArr_ = std::move(*history);
        return;
    }
    // Storing at once overwrites a rejected stored value.
    rssArr_ = { Entry { { "0", tuneduuid_ } } };
    store();
}

std::int64_t RSSIHelper::thresholdFor(const std::string& reader)
{
    // An empty history learns the asked reader with the template and returns 60. Nothing is stored
    // here.
    if (rssArr_.empty()) {
        rssArr_.push_back(Entry { { reader, tuneduuid_ } });
        return emptyHistoryThreshold;
    }
    for (const auto& entry : rssArr_) {
        auto found = entry.find(reader);
        if (found == entry.end())
            continue;
        // The first entry in history order that holds the reader decides; later entries for it are
        // ignored.
        const auto& values = found->second;
        // Only tables written elsewhere hold empty lists; such a reader is
        // treated as one the history does not know.
        if (values.empty())
            return unknownReaderThreshold;
        // Stored values may be anything; a wide sum cannot overflow.
        __int128 sum = std::accumulate(values.begin(), values.end(), __int128 { 0 });
        // Division truncates toward zero: 695 gives 69, a one-value list {75} gives 7, and -75
        // with nine zeros gives -7. The clamp keeps the result within int64 when enough large
        // values sum past it.
        __int128 average = sum / static_cast<__int128>(listLength);
        return static_cast<std::int64_t>(std::clamp<__int128>(
            average, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()));
    }
    return unknownReaderThreshold;
}

bool RSSIHelper::hasReader(const std::string& reader) const
{
    // True if any entry holds the reader, not just the first.
    return std::any_of(rssArr_.begin(), rssArr_.end(), [&](const Entry& entry) { return entry.contains(reader); });
}

void RSSIHelper::addRssi(const std::string& reader, std::int64_t value)
{
    for (auto& entry : rssArr_) {
        auto found = entry.find(reader);
        if (found == entry.end())
            continue;
        // Inserting at the front and dropping the last keeps the length: {66, 67} with 75 becomes
        // {75, 66}, and an empty list stays empty. Every entry holding the reader is changed, and
        // nothing is stored here.
        auto values = std::move(found->second);
        if (!values.empty()) {
            values.insert(values.begin(), value);
            values.pop_back();
        }
        // The entry is rebuilt with this reader alone.
        entry = Entry { { reader, std::move(values) } };
    }
}

void RSSIHelper::saveRssiHistory(const std::string& reader, std::int64_t value)
{
    auto clamped = std::clamp(value, minRssi, maxRssi);
    // New readers start from this template, so their list starts with the latest clamped value and
    // then the defaults.
    tuneduuid_[0] = clamped;
    bool known = hasReader(reader);
    // In the tests the history grows to 51 entries. Past that a new reader drops the oldest entry
    // first, while a known reader never changes the count.
    if (rssArr_.size() <= arrayMaxCnt) {
        if (known)
            addRssi(reader, clamped);
        else
            rssArr_.push_back(Entry { { reader, tuneduuid_ } });
    } else if (known) {
        addRssi(reader, clamped);
    } else {
        rssArr_.erase(rssArr_.begin());
        rssArr_.push_back(Entry { { reader, tuneduuid_ } });
    }
    store();
}

void RSSIHelper::store() const
{
    // Each store replaces the whole stored value.
    platform::UserDefaults::standard().setObject(storageKey, encodeHistory(rssArr_));
}

} // namespace lumitrex
