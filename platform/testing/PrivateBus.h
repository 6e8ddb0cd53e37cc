#pragma once

#include <gio/gio.h>

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace platform::testing {

// A message bus of a test's own: a dbus-daemon with a permissive policy on a
// socket in a temporary folder, and the processes the test starts on it.
// Everything it started ends with it. Without dbus-daemon it is not
// available, and says why in problem().
class PrivateBus {
public:
    enum class Kind { system, session };

    // `extraPolicy` goes into the bus's default policy after the rules that
    // allow everything, so a <deny> there refuses what it names.
    explicit PrivateBus(Kind kind, std::string extraPolicy = {});
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool available() const { return !address_.empty(); }
    const std::string& problem() const { return problem_; }
    const std::string& address() const { return address_; }
    const std::string& folder() const { return folder_; }

    // Starts `argv` with this bus as its system or session bus and
    // `environment` ("NAME=value") added; `input` is written to its standard
    // input, which is then closed. False, with problem() set, when it cannot start.
    bool spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
        const std::string& input = {});
    // Waits up to `limit` of real time until `name` has an owner.
    bool waitForName(const std::string& name, std::chrono::milliseconds limit = std::chrono::seconds(10));

    // A connection of the test's own, for synchronous calls.
    GDBusConnection* connection();

    // Stops the bus daemon until resume(), so that a test sees its clients
    // wait for a bus that reads nothing; it resumes before the bus ends.
    void pause();
    void resume();

private:
    Kind kind_;
    std::string folder_;
    std::string address_;
    std::string problem_;
    std::vector<pid_t> processes_;
    GDBusConnection* connection_ = nullptr;
    bool paused_ = false;
};

// Whether /usr/bin/python3 can import `module` (Debian's python packages live there).
bool systemPythonHas(const std::string& module);

} // namespace platform::testing
