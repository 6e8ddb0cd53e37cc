/*
 * Wraps GLib's GUri to split an absolute address into owned parts, resolve references and rebuild
 * the text; each GUri call here uses encoded mode, so escapes pass through as written. Queries
 * have two layers. The percent-encoded items are split and joined byte for byte, and the decoded
 * items are built on them by unescaping after the split or escaping before the join. string()
 * builds a fresh GUri from the stored parts on every call.
 */
#include "platform/foundation/URLComponents.h"

#include "platform/foundation/Utf8.h"

#include <glib.h>

#include <memory>

namespace platform {

namespace {

// GLib's null for an absent part becomes nullopt; a present empty part stays "".
std::optional<std::string> ownedText(const char* text)
{
    if (!text)
        return std::nullopt;
    return std::string(text);
}

// Percent-decodes `text`; nothing when the result is not UTF-8 or holds a
// NUL, which the values' readers could not carry whole.
std::optional<std::string> decoded(std::string_view text)
{
    // Null on a malformed escape such as "%G1"; the unique_ptr releases the GBytes on every
    // return.
    std::unique_ptr<GBytes, decltype(&g_bytes_unref)> bytes(
        g_uri_unescape_bytes(text.data(), static_cast<gssize>(text.size()), nullptr, nullptr), g_bytes_unref);
    if (!bytes)
        return std::nullopt;
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
    // The explicit size keeps any decoded NUL for the check below; data may be null when the
    // result is empty.
    std::string value(data ? data : "", size);
    if (!isValidUtf8(value) || value.find('\0') != std::string::npos)
        return std::nullopt;
    return value;
}

std::string escaped(const std::string& text)
{
    // Every byte outside letters, digits and "-._~" is escaped, UTF-8 included: "a b&c" becomes
    // "a%20b%26c".
    std::unique_ptr<char, decltype(&g_free)> result(g_uri_escape_string(text.c_str(), nullptr, FALSE), g_free);
    return result ? result.get() : "";
}

} // namespace

std::optional<URLComponents> URLComponents::parse(std::string_view address)
{
    std::string text(address);
    GError* error = nullptr;
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, &error);
    if (!uri) {
        g_clear_error(&error);
        return std::nullopt;
    }
    URLComponents components;
    components.scheme_ = g_uri_get_scheme(uri);
    components.userinfo_ = ownedText(g_uri_get_userinfo(uri));
    const char* host = g_uri_get_host(uri);
    components.hasAuthority_ = host != nullptr;
    if (host && *host)
        components.host_ = host;
    components.port_ = g_uri_get_port(uri);
    components.path_ = g_uri_get_path(uri);
    components.query_ = ownedText(g_uri_get_query(uri));
    components.fragment_ = ownedText(g_uri_get_fragment(uri));
    g_uri_unref(uri);
    return components;
}

std::optional<std::string> URLComponents::resolve(std::string_view reference, std::string_view base)
{
    std::string baseText(base);
    std::string referenceText(reference);
    GError* error = nullptr;
    std::unique_ptr<char, decltype(&g_free)> resolved(
        g_uri_resolve_relative(baseText.c_str(), referenceText.c_str(), G_URI_FLAGS_ENCODED, &error), g_free);
    if (!resolved) {
        g_clear_error(&error);
        return std::nullopt;
    }
    return std::string(resolved.get());
}

std::vector<URLQueryItem> URLComponents::percentEncodedQueryItems() const
{
    std::vector<URLQueryItem> items;
    if (!query_)
        return items;
    std::string_view rest = *query_;
    // Each "&" ends an item: "" gives one empty item, and "a&" gives "a" and an empty one, so
    // rejoining restores the text.
    while (true) {
        auto end = rest.find('&');
        auto part = rest.substr(0, end);
        auto equals = part.find('=');
        URLQueryItem item { std::string(part.substr(0, equals)), std::nullopt };
        if (equals != std::string_view::npos)
            item.value = std::string(part.substr(equals + 1));
        items.push_back(std::move(item));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return items;
}

void URLComponents::setPercentEncodedQueryItems(const std::vector<URLQueryItem>& items)
{
    std::string query;
    for (const auto& item : items) {
        // Compares addresses, so an item equal to the first still gets its "&".
        if (&item != &items.front())
            query += '&';
        query += item.name;
        if (item.value)
            query += '=' + *item.value;
    }
    query_ = std::move(query);
}

void URLComponents::appendPercentEncodedQueryItems(const std::vector<URLQueryItem>& items)
{
    if (items.empty())
        return;
    // E.g. "a=1&" splits into {a,1} and an empty item, which is dropped, so appending {b,2} gives
    // "a=1&b=2".
    auto all = percentEncodedQueryItems();
    // An empty query, or the empty item after a final "&", is no item to keep apart.
    if (!all.empty() && all.back() == URLQueryItem {})
        all.pop_back();
    all.insert(all.end(), items.begin(), items.end());
    setPercentEncodedQueryItems(all);
}

std::vector<URLQueryItem> URLComponents::queryItems() const
{
    auto items = percentEncodedQueryItems();
    for (auto& item : items) {
        // "caf%C3%A9" decodes to "café"; "%FF" is not UTF-8 and "a%00b" holds a NUL, so those
        // fail.
        item.name = decoded(item.name).value_or(item.name);
        if (item.value)
            item.value = decoded(*item.value);
    }
    return items;
}

void URLComponents::setQueryItems(const std::vector<URLQueryItem>& items)
{
    std::vector<URLQueryItem> escapedItems;
    escapedItems.reserve(items.size());
    // Escaping each part on its own keeps a "&" or "=" inside a name or value from splitting the
    // item.
    for (const auto& item : items)
        escapedItems.push_back({ escaped(item.name), item.value ? std::optional(escaped(*item.value)) : std::nullopt });
    setPercentEncodedQueryItems(escapedItems);
}

std::string URLComponents::string() const
{
    // Without an authority, a path that begins "//" would be read back as one
    // (GLib refuses to write it): parsing "x:/.//y" removes the dot segment
    // and leaves such a path, so it is written with "/." in front, as browsers
    // write it.
    const std::string path = !hasAuthority_ && path_.starts_with("//") ? "/." + path_ : path_;
    std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(
        g_uri_build(G_URI_FLAGS_ENCODED, scheme_.c_str(), userinfo_ ? userinfo_->c_str() : nullptr,
            hasAuthority_ ? (host_ ? host_->c_str() : "") : nullptr, port_, path.c_str(),
            query_ ? query_->c_str() : nullptr, fragment_ ? fragment_->c_str() : nullptr),
        g_uri_unref);
    std::unique_ptr<char, decltype(&g_free)> text(g_uri_to_string(uri.get()), g_free);
    return text ? text.get() : "";
}

} // namespace platform
