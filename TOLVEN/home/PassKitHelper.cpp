/*
 * Asks the platform pass library to stop presenting passes automatically, and later to end that
 * request. The request's token is kept in one function-local static, so the ending call can hand
 * back the token that the asking call received.
 */
#include "TOLVEN/home/PassKitHelper.h"

#include "platform/foundation/Console.h"

namespace tolven {

using platform::AutomaticPassPresentationSuppressionResult;
using platform::PassLibrary;

std::optional<platform::PassLibraryRequestToken>& PassKitHelper::suppressionRequestToken()
{
    // Written and read on the main thread only.
    static std::optional<platform::PassLibraryRequestToken> token;
    return token;
}

void PassKitHelper::suppressAutomaticPassPresentation()
{
    // Nothing happens when the library is unavailable or a suppression is already running, so a
    // second call does not replace the kept token.
    if (!PassLibrary::isPassLibraryAvailable() || PassLibrary::isSuppressingAutomaticPassPresentation())
        return;
    suppressionRequestToken() = PassLibrary::requestAutomaticPassPresentationSuppression(
        [](AutomaticPassPresentationSuppressionResult result) {
            if (result == AutomaticPassPresentationSuppressionResult::success)
                platform::console("애플페이 : Automatic Pass Presentation suppressed");
            else
                platform::console("애플페이 : Could not suppress Automatic Pass Presentation");
        });
}

void PassKitHelper::endAutomaticPassPresentationSuppression()
{
    if (!PassLibrary::isPassLibraryAvailable() || !PassLibrary::isSuppressingAutomaticPassPresentation())
        return;
    auto token = suppressionRequestToken();
    // Suppression can be active with no token kept here; in that case nothing is ended.
    if (!token)
        return;
    PassLibrary::endAutomaticPassPresentationSuppression(*token);
    platform::console("애플페이 : Automatic Pass Presentation enabled");
}

} // namespace tolven
