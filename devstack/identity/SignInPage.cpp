#include "devstack/identity/SignInPage.h"

#include "devstack/server/HtmlText.h"

namespace devstack {

std::string signInPage(const std::string& transaction, const std::string& message)
{
    std::string html
        = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Brantwick sign-in</title></head><body>\n"
          "<h1>Sign in to Brantwick</h1>\n";
    if (!message.empty())
        html += "<p class=\"error\">" + htmlEscaped(message) + "</p>\n";
    html += "<form method=\"post\" action=\"/oauth2/v1/authorize/signin\">\n"
            "<input type=\"hidden\" name=\"transaction\" value=\""
        + htmlEscaped(transaction)
        + "\">\n"
          "<label>Username <input type=\"text\" name=\"username\" autocomplete=\"username\"></label>\n"
          "<label>Password <input type=\"password\" name=\"password\" autocomplete=\"current-password\"></label>\n"
          "<input type=\"submit\" value=\"Sign in\">\n"
          "</form>\n</body></html>\n";
    return html;
}

std::string messagePage(const std::string& title, const std::string& message)
{
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + htmlEscaped(title)
        + "</title></head><body>\n<h1>" + htmlEscaped(title) + "</h1>\n<p>" + htmlEscaped(message)
        + "</p>\n</body></html>\n";
}

} // namespace devstack
