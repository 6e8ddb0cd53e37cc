#pragma once

#include "platform/net/ParameterEncoding.h"

#include <optional>
#include <string>

namespace platform {

// A sign-in form as the headless browser submits it: what its controls would
// send, and which of its fields take the user's name and password.
struct SignInForm {
    std::string action;
    // Lower-cased; "get" when the form names none.
    std::string method;
    Parameters fields;
    std::string passwordField;
    // Empty when the form asks for no name.
    std::string usernameField;
};

// The first form of the page `html`, loaded from `address`, that asks for a
// password, read by libxml2's HTML parser as a browser reads it: recovering
// from broken markup, nothing fetched from the network. The page is whatever
// the server sent; a page too large for a sign-in page has no form.
std::optional<SignInForm> findSignInForm(const std::string& html, const std::string& address);

} // namespace platform
