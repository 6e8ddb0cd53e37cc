#include "devstack/run/StopSignalWatcher.h"

#include <csignal>
#include <pthread.h>

namespace devstack {

namespace {

sigset_t stopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

pthread_t watcherThread;

// On a thread that has the signals unblocked: hand them to the watcher,
// which waits for them. pthread_kill is safe in a handler.
void handToWatcher(int signal)
{
    pthread_kill(watcherThread, signal);
}

// A signal that the starting shell has the program ignore stays ignored.
void setHandler(void (*handler)(int))
{
    for (int signal : { SIGINT, SIGTERM }) {
        struct sigaction current { };
        sigaction(signal, nullptr, &current);
        if (current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action { };
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

} // namespace

StopSignalWatcher::StopSignalWatcher(std::function<void()> onStopSignal)
    : onStopSignal_(std::move(onStopSignal))
{
    auto signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    thread_ = std::thread([this] { watch(); });
    watcherThread = thread_.native_handle();
    setHandler(handToWatcher);
}

StopSignalWatcher::~StopSignalWatcher()
{
    setHandler(SIG_DFL);
    closing_ = true;
    // Wakes the watcher out of sigwait; it sees `closing_` and ends.
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
}

void StopSignalWatcher::watch()
{
    auto signals = stopSignals();
    while (true) {
        int received = 0;
        if (sigwait(&signals, &received) != 0 || closing_)
            return;
        signalled_ = true;
        onStopSignal_();
    }
}

} // namespace devstack
