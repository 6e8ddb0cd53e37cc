/*
 * Returns the one process-wide AppSession, created on first call, after a main-queue check.
 */
#include "TOLVEN/signin/AppSession.h"

#include "platform/foundation/MainQueueCheck.h"

namespace tolven {

AppSession& AppSession::shared()
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    static AppSession* session = new AppSession();
    return *session;
}

} // namespace tolven
