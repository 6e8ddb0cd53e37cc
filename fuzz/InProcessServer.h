#pragma once

// Conversations with a devstack service's handlers, answered in-process.
#include "devstack/server/testing/InProcessServer.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzzing {

using devstack::testing::InProcessServer;

// Runs a conversation: the input holds requests separated by the line
// "~~~", and a placeholder "@NAME@" in a request is replaced by the last value
// an earlier answer gave for that name, so that seeds can follow a sign-in or
// a token from one request into the next. A seed's Content-Length is that of
// its body as written; it is moved with the body's length.
class Conversation {
public:
    // `pattern`'s first group, found in an answer, is the value of "@name@".
    void capture(std::string name, const char* pattern)
    {
        captures_.push_back({ std::move(name), std::regex(pattern) });
    }

    void run(InProcessServer& server, std::string_view input)
    {
        // Nothing is kept from one input to the next.
        struct Forget {
            std::map<std::string, std::string>& values;
            ~Forget() { values.clear(); }
        } forget { values_ };
        static constexpr std::string_view separator = "\n~~~\n";
        while (true) {
            auto end = input.find(separator);
            auto answer = server.answer(substituted(input.substr(0, end)));
            for (const auto& [name, pattern] : captures_) {
                std::smatch match;
                if (std::regex_search(answer, match, pattern))
                    values_[name] = match[1].str();
            }
            if (end == std::string_view::npos)
                return;
            input.remove_prefix(end + separator.size());
        }
    }

private:
    // `text` with its placeholders replaced. A request whose body changes
    // length has its Content-Length moved by as much, so that seeds state the
    // length of their bodies as written, whatever the length of the values.
    std::string substituted(std::string_view text) const
    {
        std::string result;
        while (!text.empty()) {
            auto headEnd = text.find("\r\n\r\n");
            if (headEnd == std::string_view::npos) {
                result += replaced(std::string(text));
                break;
            }
            auto head = text.substr(0, headEnd + 4);
            auto stated = contentLength(head);
            auto body = text.substr(head.size(), std::min<std::size_t>(stated.value_or(0), text.size() - head.size()));
            auto newHead = replaced(std::string(head));
            auto newBody = replaced(std::string(body));
            if (stated && newBody.size() != body.size())
                restate(
                    newHead, *stated + static_cast<long long>(newBody.size()) - static_cast<long long>(body.size()));
            result += newHead + newBody;
            text.remove_prefix(head.size() + body.size());
        }
        return result;
    }

    std::string replaced(std::string text) const
    {
        for (const auto& [name, value] : values_) {
            auto placeholder = "@" + name + "@";
            for (auto at = text.find(placeholder); at != std::string::npos;
                 at = text.find(placeholder, at + value.size()))
                text.replace(at, placeholder.size(), value);
        }
        return text;
    }

    // Where the value of `head`'s first Content-Length starts and ends.
    static std::optional<std::pair<std::size_t, std::size_t>> lengthDigits(std::string_view head)
    {
        std::string lower(head);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        auto at = lower.find("\r\ncontent-length:");
        if (at == std::string::npos)
            return std::nullopt;
        auto start = lower.find_first_not_of(" \t", at + 17);
        auto end = lower.find_first_not_of("0123456789", start);
        // At most 18 digits, which fit a long long.
        if (start == std::string::npos || end == start || end - start > 18)
            return std::nullopt;
        return std::pair { start, end };
    }

    static std::optional<long long> contentLength(std::string_view head)
    {
        auto digits = lengthDigits(head);
        if (!digits)
            return std::nullopt;
        return std::stoll(std::string(head.substr(digits->first, digits->second - digits->first)));
    }

    static void restate(std::string& head, long long length)
    {
        auto digits = lengthDigits(head);
        if (digits && length >= 0)
            head.replace(digits->first, digits->second - digits->first, std::to_string(length));
    }

    std::vector<std::pair<std::string, std::regex>> captures_;
    std::map<std::string, std::string> values_;
};

} // namespace fuzzing
