/*
 * Simulates a wallet behind PassLibrary, driven by tests through PassLibrarySimulation. All state
 * lives in one mutex-guarded State shared by the backend and the control functions. A suppression
 * request takes its token and answer at once, and the grant takes effect later on the main queue,
 * just before the handler is called.
 */
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Mutex.h"
#include "platform/passkit/PassLibrary.h"
#include "platform/passkit/sim/PassLibrarySimulation.h"

#include <optional>

namespace platform {

namespace {

struct State {
    bool available = true;
    AutomaticPassPresentationSuppressionResult answer = AutomaticPassPresentationSuppressionResult::success;
    // Tokens are pre-incremented, so the first request gets token 1.
    PassLibraryRequestToken lastToken = 0;
    // The token of the request whose suppression is in force.
    std::optional<PassLibraryRequestToken> granted;
    // Counts every request, including those answered with something other than success.
    int requests = 0;
};

Mutex mutex;
State state GUARDED_BY(mutex);

class SimWallet final : public PassLibraryBackend {
public:
    bool isPassLibraryAvailable() override
    {
        MutexLock lock(mutex);
        return state.available;
    }

    bool isSuppressingAutomaticPassPresentation() override
    {
        MutexLock lock(mutex);
        return state.granted.has_value();
    }

    PassLibraryRequestToken requestAutomaticPassPresentationSuppression(
        std::function<void(AutomaticPassPresentationSuppressionResult)> responseHandler) override
    {
        MutexLock lock(mutex);
        auto token = ++state.lastToken;
        ++state.requests;
        // An unavailable wallet answers notSupported whatever answer has been configured.
        auto answer = state.available ? state.answer : AutomaticPassPresentationSuppressionResult::notSupported;
        // The grant is recorded on the main queue, so isSuppressingAutomaticPassPresentation stays
        // false until then. A later successful request replaces an earlier grant. The lock is
        // released before the handler runs, so the handler may call back into the library.
        DispatchQueue::main().async([token, answer, handler = std::move(responseHandler)] {
            {
                MutexLock lock(mutex);
                if (answer == AutomaticPassPresentationSuppressionResult::success)
                    state.granted = token;
            }
            if (handler)
                handler(answer);
        });
        return token;
    }

    void endAutomaticPassPresentationSuppression(PassLibraryRequestToken token) override
    {
        MutexLock lock(mutex);
        // Only the token currently granted ends the suppression; an older or unknown token is
        // ignored.
        if (state.granted == token)
            state.granted.reset();
    }
};

// A single instance for the whole process, so the pointer given to PassLibrary::install stays
// valid.
SimWallet simWallet;

} // namespace

void PassLibrarySimulation::install()
{
    PassLibrary::install(&simWallet);
}

void PassLibrarySimulation::setAvailable(bool available)
{
    MutexLock lock(mutex);
    state.available = available;
}

void PassLibrarySimulation::setAnswer(AutomaticPassPresentationSuppressionResult answer)
{
    MutexLock lock(mutex);
    state.answer = answer;
}

int PassLibrarySimulation::requestCount()
{
    MutexLock lock(mutex);
    return state.requests;
}

void PassLibrarySimulation::reset()
{
    {
        MutexLock lock(mutex);
        // Restores the defaults: available, answering success, no grant, and counters back at
        // zero.
        state = State();
    }
    install();
}

} // namespace platform
