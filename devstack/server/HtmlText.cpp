/*
 * Replaces each of & < > " ' with its character reference and copies every other byte unchanged,
 * so "a<b" becomes "a&lt;b".
 */
#include "devstack/server/HtmlText.h"

namespace devstack {

std::string htmlEscaped(std::string_view text)
{
    std::string html;
    html.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': html += "&amp;"; break;
        case '<': html += "&lt;"; break;
        case '>': html += "&gt;"; break;
        case '"': html += "&quot;"; break;
        case '\'': html += "&#39;"; break;
        default: html += c;
        }
    }
    return html;
}

} // namespace devstack
