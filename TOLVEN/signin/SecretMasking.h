#pragma once

#include "platform/net/HttpHeaderList.h"

#include <string>
#include <string_view>

namespace tolven {

// Console lines keep their shape but never carry a usable secret: a secret
// is shown as its first four characters followed by "…".
std::string maskSecret(std::string_view secret);

// The body with the values of "access_token", "refresh_token" and
// "id_token" masked wherever they appear as JSON string fields, however the
// server escaped their names or values.
std::string maskTokenFields(std::string_view body);

// A device-key answer (or any body carrying server keys in its "content"
// list) with the token words of each key masked; the device identifier, the
// first word, stays readable. Token fields are masked as well.
std::string maskServerKeys(std::string_view body);

// A payment order answer with the gateway's "encryptData" masked wherever it
// appears as a JSON string field: the signature would let anyone who reads
// the console send the same order form.
std::string maskPaymentOrder(std::string_view body);

// A web address with the values of its credential query and fragment
// parameters ("token", "code", ...) and of the payment gateway's "Signature"
// and "EncryptData" masked; an address that cannot be parsed is masked whole.
std::string maskAddressSecrets(std::string_view address);

// "name: value" per header, one per line, with the credential headers
// ("Authorization" after its scheme, "User-Token", "login-token", ...) masked.
std::string describeHeadersMasked(const platform::HttpHeaderList& headers);

} // namespace tolven
