/*
 * Keeps a string with attribute runs that cover it in order. Appending and adding attributes split
 * runs at range edges and then merge equal neighbours.
 */
#include "platform/ui/AttributedString.h"

#include <algorithm>

namespace platform::ui {

AttributedString::AttributedString(std::string string, TextAttributes attributes)
    : string_(std::move(string))
{
    // An empty string gets no run, so the runs cover exactly the string's bytes.
    if (!string_.empty())
        runs_.push_back({ 0, string_.size(), std::move(attributes) });
}

void AttributedString::append(const AttributedString& other)
{
    const std::size_t offset = string_.size();
    string_ += other.string_;
    for (Run run : other.runs_) {
        run.location += offset;
        // Appending "cd" to "ab" with equal attributes shifts the run to location 2, then joins it
        // into one run at 0 of length 4.
        if (!runs_.empty() && runs_.back().attributes == run.attributes)
            runs_.back().length += run.length;
        else
            runs_.push_back(std::move(run));
    }
}

void AttributedString::splitAt(std::size_t location)
{
    auto it = std::find_if(runs_.begin(), runs_.end(),
        [&](const Run& r) { return r.location < location && location < r.location + r.length; });
    if (it == runs_.end())
        return;
    Run tail { location, it->location + it->length - location, it->attributes };
    it->length = location - it->location;
    runs_.insert(it + 1, std::move(tail));
}

void AttributedString::addAttributes(const TextAttributes& attributes, std::size_t location, std::size_t length)
{
    location = std::min(location, string_.size());
    // Clamping the length to what remains keeps end inside the string without overflow: in a
    // 5-byte string, location 3 and length 10 give end 5.
    const std::size_t end = location + std::min(length, string_.size() - location);
    if (location == end)
        return;
    splitAt(location);
    splitAt(end);
    for (Run& run : runs_) {
        // After both splits, the runs in range are exactly those starting inside it.
        if (run.location < location || run.location >= end)
            continue;
        if (attributes.font)
            run.attributes.font = attributes.font;
        if (attributes.foregroundColor)
            run.attributes.foregroundColor = attributes.foregroundColor;
        if (attributes.paragraphStyle)
            run.attributes.paragraphStyle = attributes.paragraphStyle;
    }
    // Neighbours that now agree become one run again.
    std::vector<Run> merged;
    for (Run& run : runs_) {
        if (!merged.empty() && merged.back().attributes == run.attributes)
            merged.back().length += run.length;
        else
            merged.push_back(std::move(run));
    }
    runs_ = std::move(merged);
}

} // namespace platform::ui
