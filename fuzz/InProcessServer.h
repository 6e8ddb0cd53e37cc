#pragma once

// Conversations with a devstack service's handlers, answered in-process.
#include "devstack/server/testing/InProcessServer.h"

#include <map>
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
// a token from one request into the next.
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
    std::string substituted(std::string_view request) const
    {
        std::string text(request);
        for (const auto& [name, value] : values_) {
            auto placeholder = "@" + name + "@";
            for (auto at = text.find(placeholder); at != std::string::npos;
                 at = text.find(placeholder, at + value.size()))
                text.replace(at, placeholder.size(), value);
        }
        return text;
    }

    std::vector<std::pair<std::string, std::regex>> captures_;
    std::map<std::string, std::string> values_;
};

} // namespace fuzzing
