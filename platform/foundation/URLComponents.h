#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// One item of a query: "name=value", or "name" alone, which has no value.
struct URLQueryItem {
    std::string name;
    std::optional<std::string> value;
    bool operator==(const URLQueryItem&) const = default;
};

// The parts of an absolute address (RFC 3986, parsed by GLib's GUri), shaped
// like the platform's URL components: the address is not resolved against a
// base, its path loses "." and ".." segments, and its escapes are normalised
// (an escaped letter, digit or "-._~" is decoded, the hex digits of the rest
// upper-cased); otherwise the parts are kept as written, apart from the
// scheme's case.
class URLComponents {
public:
    // Nothing when `address` is not an absolute address (no scheme, bad
    // percent-encoding, a malformed host).
    static std::optional<URLComponents> parse(std::string_view address);

    // `reference` (absolute, or relative as a link or a redirect's Location
    // may be) resolved against the absolute address `base`, with "." and ".."
    // segments removed; nothing when either cannot be parsed.
    static std::optional<std::string> resolve(std::string_view reference, std::string_view base);

    // Lower case.
    const std::string& scheme() const { return scheme_; }
    // Absent when the address names no host or an empty one.
    const std::optional<std::string>& host() const { return host_; }
    // Absent when the address gives none.
    std::optional<int> port() const { return port_ < 0 ? std::nullopt : std::optional<int>(port_); }
    // As parsed; "" when there is none.
    const std::string& percentEncodedPath() const { return path_; }
    const std::optional<std::string>& percentEncodedQuery() const { return query_; }
    const std::optional<std::string>& percentEncodedFragment() const { return fragment_; }
    // The caller escapes what it sets: the text goes into the address as it is.
    void setPercentEncodedQuery(std::optional<std::string> query) { query_ = std::move(query); }
    void setPercentEncodedFragment(std::optional<std::string> fragment) { fragment_ = std::move(fragment); }

    // The query's items in order, names and values percent-decoded; a "+"
    // stays a "+". A part that does not decode to UTF-8 is kept as written
    // for a name and counts as no value. Empty without a query.
    std::vector<URLQueryItem> queryItems() const;

    // Replaces the query with `items`, each name and value percent-escaped
    // (everything but letters, digits and "-._~").
    void setQueryItems(const std::vector<URLQueryItem>& items);

    // The query's items as parsed, split at each "&" and at an item's first
    // "="; joining them again gives the query back byte for byte.
    std::vector<URLQueryItem> percentEncodedQueryItems() const;
    // Replaces the query with `items`, which the caller has escaped.
    void setPercentEncodedQueryItems(const std::vector<URLQueryItem>& items);
    // Adds `items`, which the caller has escaped, after the query's own: an
    // address without a query gets one, and a query that is empty or ends in
    // "&" takes them without another "&". No items leave the address as it is.
    void appendPercentEncodedQueryItems(const std::vector<URLQueryItem>& items);

    // The address again.
    std::string string() const;

private:
    std::string scheme_;
    std::optional<std::string> userinfo_;
    std::optional<std::string> host_;
    int port_ = -1;
    bool hasAuthority_ = false;
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

} // namespace platform
