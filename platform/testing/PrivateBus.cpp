/*
 * Runs a dbus-daemon of its own on a socket in a fresh temporary folder, and starts test programs
 * that see it as their system or session bus. The constructor writes the bus configuration, starts
 * the daemon and reads its address. spawn(), connection() and waitForName() work only once that
 * address is known. Every started process is recorded in processes_, with the daemon first.
 * pause() and resume() stop and continue that first entry, and the destructor ends all of them and
 * then removes the folder.
 */
#include "platform/testing/PrivateBus.h"

#include <glib/gstdio.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace platform::testing {

namespace {

// A process of ours ends with the test process, also one killed mid-test.
void endWithParent(gpointer)
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// The pointers borrow each string's buffer, so `strings` must outlive the list. The trailing null
// ends the list as an argv that GLib expects.
std::vector<gchar*> cStrings(const std::vector<std::string>& strings)
{
    std::vector<gchar*> list;
    for (const auto& text : strings)
        list.push_back(const_cast<gchar*>(text.c_str()));
    list.push_back(nullptr);
    return list;
}

} // namespace

// Each early return leaves address_ empty, so available() is false and problem_ says why. The
// folder is kept from the start, so the destructor removes it even when the daemon never starts.
PrivateBus::PrivateBus(Kind kind, std::string extraPolicy)
    : kind_(kind)
{
    gchar* made = g_dir_make_tmp("tolven-bus-XXXXXX", nullptr);
    if (!made) {
        problem_ = "no temporary folder";
        return;
    }
    folder_ = made;
    g_free(made);
    gchar* daemon = g_find_program_in_path("dbus-daemon");
    if (!daemon) {
        problem_ = "dbus-daemon is not installed";
        return;
    }
    std::string daemonPath = daemon;
    g_free(daemon);

    // The daemon listens in the test's own folder, and its default policy allows every send,
    // eavesdrop and owner before extraPolicy.
    auto config = folder_ + "/bus.conf";
    std::ofstream(config) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" << folder_
                          << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
    )" << extraPolicy << R"(
  </policy>
</busconfig>
)";

    // --print-address=1 makes the daemon write its address to standard output, which becomes the
    // pipe `out`.
    std::vector<std::string> argv { daemonPath, "--config-file=" + config, "--nofork", "--print-address=1" };
    auto args = cStrings(argv);
    GPid pid = 0;
    gint out = -1;
    GError* error = nullptr;
    // Its complaints (it cannot raise its file limit as root) are no test's business.
    auto flags = static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDERR_TO_DEV_NULL);
    if (!g_spawn_async_with_pipes(
            nullptr, args.data(), nullptr, flags, endWithParent, nullptr, &pid, nullptr, &out, nullptr, &error)) {
        problem_ = std::string("dbus-daemon does not start: ") + error->message;
        g_error_free(error);
        return;
    }
    // The daemon is recorded before its address is read, so it is ended even when no address
    // comes.
    processes_.push_back(pid);
    std::string line;
    char byte = 0;
    // Only the first line is read, one byte at a time, so nothing past the newline is taken from
    // the pipe. End of file or a read error ends it early.
    while (::read(out, &byte, 1) == 1 && byte != '\n')
        line.push_back(byte);
    ::close(out);
    if (line.empty())
        problem_ = "dbus-daemon printed no address";
    else
        address_ = line;
}

PrivateBus::~PrivateBus()
{
    // A stopped daemon would not act on SIGTERM until continued, so waitpid below would never
    // return.
    resume();
    if (connection_) {
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }
    // The bus last, so that its clients see it go rather than each other.
    for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
        ::kill(*it, SIGTERM);
        ::waitpid(*it, nullptr, 0);
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

void PrivateBus::pause()
{
    // paused_ is only set when the signal was delivered, so a failed stop is never undone by
    // resume().
    if (!processes_.empty() && !paused_)
        paused_ = ::kill(processes_.front(), SIGSTOP) == 0;
}

void PrivateBus::resume()
{
    // The flag is cleared even when nothing was paused, so a second resume() sends nothing.
    if (paused_)
        ::kill(processes_.front(), SIGCONT);
    paused_ = false;
}

bool PrivateBus::spawn(
    const std::vector<std::string>& argv, const std::vector<std::string>& environment, const std::string& input)
{
    // A bus without an address cannot be handed to the child.
    if (!available())
        return false;
    gchar** env = g_get_environ();
    env = g_environ_setenv(
        env, kind_ == Kind::system ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS", address_.c_str(), TRUE);
    // These entries are applied after the bus variable and overwrite it, so an entry with the same
    // name replaces the private address.
    for (const auto& entry : environment) {
        auto equals = entry.find('=');
        env = g_environ_setenv(env, entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), TRUE);
    }
    auto args = cStrings(argv);
    GPid pid = 0;
    gint in = -1;
    GError* error = nullptr;
    // SEARCH_PATH lets argv[0] be a bare program name. The child runs in the bus folder.
    auto flags = static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH);
    bool started = g_spawn_async_with_pipes(
        folder_.c_str(), args.data(), env, flags, endWithParent, nullptr, &pid, &in, nullptr, nullptr, &error);
    g_strfreev(env);
    if (!started) {
        problem_ = argv.front() + " does not start: " + error->message;
        g_error_free(error);
        return false;
    }
    // Recorded so that the destructor ends it before the daemon.
    processes_.push_back(pid);
    if (!input.empty()) [[maybe_unused]]
        auto written = ::write(in, input.data(), input.size());
    ::close(in);
    return true;
}

GDBusConnection* PrivateBus::connection()
{
    // Made on the first call only. After a failed attempt connection_ stays null and the next call
    // tries again.
    if (!connection_ && available()) {
        auto flags = static_cast<GDBusConnectionFlags>(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        connection_ = g_dbus_connection_new_for_address_sync(address_.c_str(), flags, nullptr, nullptr, nullptr);
        // Keeps a bus that goes away from ending the test process.
        if (connection_)
            g_dbus_connection_set_exit_on_close(connection_, FALSE);
    }
    return connection_;
}

bool PrivateBus::waitForName(const std::string& name, std::chrono::milliseconds limit)
{
    auto* bus = connection();
    if (!bus)
        return false;
    // A context of our own, turned until the name appears or the limit passes.
    GMainContext* context = g_main_context_new();
    // Made the thread default so that the name watcher's callbacks are dispatched in `context` and
    // not in the caller's.
    g_main_context_push_thread_default(context);
    struct Watch {
        bool owned = false;
        bool expired = false;
    } watch;
    guint watcher = g_bus_watch_name_on_connection(
        bus, name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, gpointer data) { static_cast<Watch*>(data)->owned = true; },
        nullptr, &watch, nullptr);
    // For example, the default limit of 10 seconds gives a 10000 ms timeout.
    GSource* timeout = g_timeout_source_new(static_cast<guint>(limit.count()));
    g_source_set_callback(
        timeout,
        [](gpointer data) -> gboolean {
            static_cast<Watch*>(data)->expired = true;
            return G_SOURCE_REMOVE;
        },
        &watch, nullptr);
    g_source_attach(timeout, context);
    while (!watch.owned && !watch.expired)
        g_main_context_iteration(context, TRUE);
    // The watch and the timeout are removed before `watch`, which lives on this stack, goes out of
    // scope.
    g_bus_unwatch_name(watcher);
    g_source_destroy(timeout);
    g_source_unref(timeout);
    // Let the watcher's clean-up run in the context it belongs to.
    while (g_main_context_iteration(context, FALSE)) { }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    if (!watch.owned)
        problem_ = name + " did not appear on the bus";
    return watch.owned;
}

// True only when the interpreter exists and `import module` exits normally with status 0.
bool systemPythonHas(const std::string& module)
{
    if (!g_file_test("/usr/bin/python3", G_FILE_TEST_IS_EXECUTABLE))
        return false;
    std::string script = "import " + module;
    const gchar* argv[] = { "/usr/bin/python3", "-c", script.c_str(), nullptr };
    gint status = 0;
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
            static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr,
            nullptr, nullptr, &status, nullptr))
        return false;
    return g_spawn_check_wait_status(status, nullptr);
}

} // namespace platform::testing
