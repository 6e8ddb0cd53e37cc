#include "platform/ui/gtk/BroadwayDisplay.h"

#include <glib.h>

#include <csignal>
#include <pthread.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::ui {

namespace {

constexpr int displaysTried = 40;
constexpr int startWaitSteps = 250;
constexpr gulong startWaitStepMicroseconds = 20'000;
constexpr gulong settleMicroseconds = 100'000;

// The daemon ends with the process that started it, also one that is killed,
// and only then: a terminal's Ctrl-C reaches the process alone (the daemon
// has a process group of its own), which closes its window before the
// display goes. It takes signals whatever the starting thread blocks (a
// process that waits for its own signals on a thread blocks them everywhere).
void endWithParent(gpointer)
{
    sigset_t none;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// GDK's Broadway client finds display N through this socket.
std::filesystem::path socketOf(int display)
{
    return std::filesystem::path(g_get_user_runtime_dir()) / ("broadway" + std::to_string(display + 1) + ".socket");
}

// The process that listens on the socket; 0 when none does (a daemon that
// ended leaves its socket behind).
pid_t listenerOf(const std::filesystem::path& socketPath)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath.string();
    if (path.size() >= sizeof(address.sun_path))
        return 0;
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    ucred peer {};
    socklen_t size = sizeof(peer);
    pid_t pid = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0
        && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0)
        pid = peer.pid;
    ::close(fd);
    return pid;
}

bool portAnswers(int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answers = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0)
        ::close(fd);
    return answers;
}

bool exited(int pid)
{
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

} // namespace

bool BroadwayDisplay::environmentHasDisplay()
{
    for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "BROADWAY_DISPLAY" }) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

std::unique_ptr<BroadwayDisplay> BroadwayDisplay::start(std::string& whyNot, int firstDisplay)
{
    g_autofree char* daemon = g_find_program_in_path("gtk4-broadwayd");
    if (!daemon) {
        whyNot = "gtk4-broadwayd is not installed (Debian's libgtk-4-bin).";
        return nullptr;
    }
    for (int display = firstDisplay; display < firstDisplay + displaysTried; ++display) {
        std::error_code ignored;
        if (std::filesystem::exists(socketOf(display), ignored)) {
            // Another daemon holds this number.
            if (listenerOf(socketOf(display)))
                continue;
            std::filesystem::remove(socketOf(display), ignored);
        }
        if (portAnswers(8080 + display))
            continue;
        const std::string port = std::to_string(8080 + display);
        const std::string name = ":" + std::to_string(display);
        const char* argv[] = { daemon, "--address", "127.0.0.1", "--port", port.c_str(), name.c_str(), nullptr };
        GPid pid = 0;
        GError* error = nullptr;
        const auto flags = static_cast<GSpawnFlags>(
            G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
        if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, flags, endWithParent, nullptr, &pid, &error)) {
            whyNot = std::string("gtk4-broadwayd could not be started: ") + (error ? error->message : "unknown error");
            g_clear_error(&error);
            return nullptr;
        }
        // The daemon listens on its socket first and then takes the port; it
        // ends when another has the port, taking the socket's file with it,
        // also when the other is a daemon for the same display started beside
        // it. Ours is the one that serves both and is still there a moment later.
        auto serving = [&] { return listenerOf(socketOf(display)) == pid && portAnswers(8080 + display); };
        for (int step = 0; step < startWaitSteps; ++step) {
            bool settled = false;
            if (serving()) {
                g_usleep(settleMicroseconds);
                settled = !exited(pid) && serving();
            }
            if (settled) {
                g_setenv("GDK_BACKEND", "broadway", TRUE);
                g_setenv("BROADWAY_DISPLAY", name.c_str(), TRUE);
                // Nothing on a Broadway display offers an accessibility bus; without these GTK warns at start.
                g_setenv("GTK_A11Y", "none", TRUE);
                g_setenv("NO_AT_BRIDGE", "1", TRUE);
                return std::unique_ptr<BroadwayDisplay>(new BroadwayDisplay(display, pid));
            }
            if (exited(pid))
                break;
            g_usleep(startWaitStepMicroseconds);
        }
        if (!exited(pid)) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    whyNot = "gtk4-broadwayd found no free display from :" + std::to_string(firstDisplay) + " on.";
    return nullptr;
}

BroadwayDisplay::~BroadwayDisplay()
{
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    // The daemon leaves its socket behind; the next start may take the number again.
    std::error_code ignored;
    std::filesystem::remove(socketOf(display_), ignored);
}

std::string BroadwayDisplay::address() const
{
    return "http://127.0.0.1:" + std::to_string(port()) + "/";
}

} // namespace platform::ui
