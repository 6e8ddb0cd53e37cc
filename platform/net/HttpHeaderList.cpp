/*
 * Keeps headers in a vector in insertion order and compares names with an ASCII-only case fold.
 * Every writer goes through update, which overwrites the first entry whose name matches in any
 * case or else appends, so each name stays unique. addMissing, the lookups and toMap rely on that
 * uniqueness and scan the list linearly.
 */
#include "platform/net/HttpHeaderList.h"

#include <algorithm>

namespace platform {

namespace {

char lower(char c)
{
    // Folds only ASCII A to Z with no locale, so the bytes of UTF-8 names pass through unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // The size test comes first because std::equal with three iterators reads as many characters
    // of b as a has.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

HttpHeaderList::HttpHeaderList(std::initializer_list<HttpHeader> headers)
{
    for (const auto& header : headers)
        update(header.name, header.value);
}

HttpHeaderList::HttpHeaderList(const std::map<std::string, std::string>& map)
{
    // std::map orders keys case-sensitively, so "Accept" comes before "accept"; from {Accept: x,
    // accept: y} the result is one entry spelled "Accept" with value y.
    for (const auto& [name, value] : map)
        update(name, value);
}

void HttpHeaderList::update(std::string_view name, std::string value)
{
    auto existing = std::find_if(headers_.begin(), headers_.end(),
        [&](const HttpHeader& header) { return equalsIgnoringCase(header.name, name); });
    if (existing != headers_.end())
        existing->value = std::move(value);
    else
        headers_.push_back(HttpHeader { std::string(name), std::move(value) });
}

void HttpHeaderList::remove(std::string_view name)
{
    std::erase_if(headers_, [&](const HttpHeader& header) { return equalsIgnoringCase(header.name, name); });
}

void HttpHeaderList::addMissing(const HttpHeaderList& defaults)
{
    headers_.reserve(headers_.size() + defaults.size());
    const std::size_t own = headers_.size();
    for (const auto& header : defaults) {
        // Only the first `own` entries are searched: those appended during the loop come from
        // defaults, which already holds each name once.
        bool present = std::any_of(headers_.begin(), headers_.begin() + static_cast<std::ptrdiff_t>(own),
            [&](const HttpHeader& candidate) { return equalsIgnoringCase(candidate.name, header.name); });
        if (!present)
            headers_.push_back(header);
    }
}

const HttpHeader* HttpHeaderList::find(std::string_view name) const
{
    for (const auto& header : headers_) {
        if (equalsIgnoringCase(header.name, name))
            return &header;
    }
    return nullptr;
}

std::optional<std::string> HttpHeaderList::value(std::string_view name) const
{
    if (const HttpHeader* header = find(name))
        return header->value;
    return std::nullopt;
}

std::map<std::string, std::string> HttpHeaderList::toMap() const
{
    std::map<std::string, std::string> map;
    for (const auto& header : headers_)
        map.insert_or_assign(header.name, header.value);
    return map;
}

} // namespace platform
