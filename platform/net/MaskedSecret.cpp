/*
 * Builds the log forms of secrets: a secret cut to its first four UTF-8 characters plus an
 * ellipsis, an authorization header that keeps its scheme word, and a form body whose credential
 * values are masked while staying percent-escaped.
 */
#include "platform/net/MaskedSecret.h"

#include "platform/net/HttpHeaderList.h"
#include "platform/net/ParameterEncoding.h"
#include "platform/net/TransportSecurity.h"

namespace platform {

namespace {

// The first characters stay escaped as they were sent; the ellipsis stays readable.
std::string maskedFormValue(std::string_view encoded)
{
    std::string value = formDecode(encoded);
    if (value.empty())
        return {};
    std::string shown = maskedSecret(value);
    constexpr std::string_view ellipsis = "…";
    // The ellipsis is the same mark maskedSecret appends, so only it is dropped before
    // re-escaping; "abc%2Bdef" masks to "abc+…" and is written "abc%2B…".
    return percentEscape(std::string_view(shown).substr(0, shown.size() - ellipsis.size())) + std::string(ellipsis);
}

} // namespace

std::string maskedSecret(std::string_view secret)
{
    if (secret.empty())
        return {};
    // Cut on a character boundary so a masked UTF-8 text stays valid.
    std::size_t cut = 0;
    for (int characters = 0; cut < secret.size() && characters < 4; ++characters) {
        ++cut;
        // Bytes of the form 10xxxxxx continue a character, so "héllo" is cut after five bytes to
        // "héll…"; a secret of four characters or fewer is kept whole.
        while (cut < secret.size() && (static_cast<unsigned char>(secret[cut]) & 0xC0) == 0x80)
            ++cut;
    }
    return std::string(secret.substr(0, cut)) + "…";
}

std::string maskedHeaderValue(std::string_view name, std::string_view value)
{
    if (!isSecretHeader(name))
        return std::string(value);
    auto space = value.find(' ');
    // Only the two authorization headers keep the word before the first space: "Bearer abcdefgh"
    // becomes "Bearer abcd…".
    bool hasScheme = space != std::string_view::npos
        && (equalsIgnoringCase(name, "Authorization") || equalsIgnoringCase(name, "Proxy-Authorization"));
    if (!hasScheme)
        return maskedSecret(value);
    return std::string(value.substr(0, space + 1)) + maskedSecret(value.substr(space + 1));
}

std::string maskedFormBody(std::string_view body)
{
    std::string masked;
    while (true) {
        auto end = body.find('&');
        std::string_view pair = body.substr(0, end);
        auto equals = pair.find('=');
        // A pair without "=" is copied unmasked; the name is decoded only for the test and written
        // as sent.
        if (equals != std::string_view::npos && isCredentialName(formDecode(pair.substr(0, equals))))
            masked += std::string(pair.substr(0, equals + 1)) + maskedFormValue(pair.substr(equals + 1));
        else
            masked += pair;
        if (end == std::string_view::npos)
            return masked;
        masked += '&';
        body.remove_prefix(end + 1);
    }
}

} // namespace platform
