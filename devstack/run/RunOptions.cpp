/*
 * Turns the launcher's arguments into RunOptions. On the first bad argument it fills problem with
 * a message and returns nothing. Options that take a value consume the argument after them, and a
 * repeated one keeps its last value. Flags only set a field, so repeating one changes nothing.
 */
#include "devstack/run/RunOptions.h"

#include "devstack/run/RunUsage.h"

#include <charconv>

namespace devstack {

namespace {

std::optional<int> portBaseFrom(const std::string& text)
{
    int value = 0;
    // Rejects text from_chars cannot read, trailing characters such as "80x", and values outside 1
    // to 65533; so "65533" passes and "65534" does not.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Three consecutive ports must fit below 65536.
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 65533)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<RunOptions> RunOptions::parse(const std::vector<std::string>& arguments, std::string& problem)
{
    RunOptions options;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const auto& argument = arguments[index];
        auto nextValue = [&]() -> std::optional<std::string> {
            // An empty next argument counts as missing, so "--data" followed by "" fails the same
            // way as "--data" at the end.
            if (index + 1 >= arguments.size() || arguments[index + 1].empty()) {
                problem = argument + " needs a value";
                return std::nullopt;
            }
            // Advancing index here makes the loop's own increment step past the value.
            return arguments[++index];
        };
        if (argument == "--data") {
            auto value = nextValue();
            if (!value)
                return std::nullopt;
            // absolute resolves a relative path against the current directory at parse time.
            options.dataFolder = std::filesystem::absolute(*value);
        } else if (argument == "--port-base") {
            auto value = nextValue();
            if (!value)
                return std::nullopt;
            auto base = portBaseFrom(*value);
            if (!base) {
                problem = "--port-base needs a port from 1 to 65533, not \"" + *value + "\"";
                return std::nullopt;
            }
            options.portBase = *base;
        } else if (argument == "--adapter") {
            auto value = nextValue();
            if (!value)
                return std::nullopt;
            options.adapter = *value;
        } else if (argument == "--keep") {
            options.keep = true;
        } else if (argument == "--serve") {
            options.serve = true;
        } else if (argument == "--gui") {
            options.gui = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else {
            problem = "unknown argument \"" + argument + "\"";
            return std::nullopt;
        }
    }
    // Checked after the loop, so the order of --serve and --gui makes no difference.
    if (options.serve && options.gui) {
        problem = "--serve and --gui cannot go together";
        return std::nullopt;
    }
    return options;
}

const char* RunOptions::usage()
{
    return kRunUsage;
}

} // namespace devstack
