// The sign-in pages come from the identity provider, or whatever answers in
// its place: the headless browser parses each page for the form that asks
// for a password, then fills it and posts it to the form's action.
#include "platform/foundation/URLComponents.h"
#include "platform/net/ParameterEncoding.h"
#include "platform/web/headless/SignInForm.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string page(reinterpret_cast<const char*>(data), size);
    const std::string address = "https://id.example/login/form?step=1";
    auto form = platform::findSignInForm(page, address);
    if (!form)
        return 0;
    // A form is found for its password field, which it submits; any name field is submitted too.
    if (form->passwordField.empty() || !form->fields.contains(form->passwordField))
        std::abort();
    if (!form->usernameField.empty() && !form->fields.contains(form->usernameField))
        std::abort();
    if (form->method.empty()
        || std::any_of(form->method.begin(), form->method.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        std::abort();
    // What the browser then does with it.
    form->fields[form->passwordField] = "pw";
    platform::formEncode(form->fields);
    platform::percentEscapedQueryItems(form->fields);
    if (auto action = platform::URLComponents::resolve(form->action, address))
        platform::URLComponents::parse(*action);
    return 0;
}
