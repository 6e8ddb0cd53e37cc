#pragma once

#include "platform/net/HttpClientError.h"
#include "platform/net/HttpRequest.h"

#include <string_view>

namespace platform {

// Whether `url` is an "https" address. Nothing is ever sent, or followed by a
// redirect, to any other kind of address.
bool isHttpsAddress(std::string_view url);

// The error of a request or redirect to an address that is not https.
TransportError plainAddressRefused();

// Whether the header `name` carries a credential: such a header is shown only
// masked and never follows a redirect to another host.
bool isSecretHeader(std::string_view name);

// Whether a URL-form parameter or a JSON member named `name` carries a
// credential ("token", "refresh_token", "okta_id_token", "password", ...).
bool isCredentialName(std::string_view name);

// Whether the body of `request` carries a credential: the request says its
// body is one, or a URL-form pair or a JSON member (at any depth) has a
// credential name. Such a body is never re-sent by a redirect to another origin.
bool bodyCarriesCredential(const HttpRequest& request);

} // namespace platform
