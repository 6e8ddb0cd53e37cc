/*
 * Connects TokenManager to CheckBeforeLogin so that each new gateway token is written to the
 * server key with AppSession's app token as the device identifier, sent on the API session.
 */
#include "TOLVEN/signin/SignInWiring.h"

#include "TOLVEN/signin/APISession.h"
#include "TOLVEN/signin/AppSession.h"
#include "TOLVEN/signin/CheckBeforeLogin.h"
#include "TOLVEN/signin/TokenManager.h"

namespace tolven {

void connectGatewayTokenReports()
{
    TokenManager::shared().setNewGatewayTokenHandler([](const std::string& gatewayToken,
                                                         const std::string& refreshToken) {
        // Runs once per exchanged token, on the queue the token manager reports on.
        CheckBeforeLogin::shared().setCheck(AppSession::shared().appToken, refreshToken, gatewayToken, apiSession());
    });
}

} // namespace tolven
