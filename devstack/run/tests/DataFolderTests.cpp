#include "devstack/run/DataFolder.h"
#include "devstack/run/DevstackServices.h"

#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/net/CertificateAuthorities.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>

#include <stdexcept>
#include <string>

namespace {

TEST(DataFolder, ASecondRunOnTheSameFolderNamesTheProcessThatHoldsItAndStops)
{
    platform::TestEnvironment env;
    const auto folder = env.dataFolder() / "run";
    {
        devstack::DataFolder first(folder, false);
        try {
            devstack::DataFolder second(folder, false);
            ADD_FAILURE() << "a second run took the folder in use";
        } catch (const std::runtime_error& error) {
            std::string message = error.what();
            EXPECT_NE(message.find(folder.string()), std::string::npos) << message;
            EXPECT_NE(message.find("process " + std::to_string(::getpid())), std::string::npos) << message;
        }
    }
    // Free again once the first run has ended.
    EXPECT_NO_THROW(devstack::DataFolder again(folder, false));
}

// The application keeps the ID token it signed in with and exchanges it at
// the gateway on its next start, which may be a new run on the same folder.
TEST(DevstackServices, ASecondRunOnTheSameFolderStillTakesTheIdTokensOfTheFirst)
{
    platform::TestEnvironment env;
    std::string idToken;
    {
        devstack::DevstackServices first(env.dataFolder(), 0);
        auto now = std::chrono::duration_cast<std::chrono::seconds>(env.manualClock().now().time_since_epoch()).count();
        idToken = first.identity().signer().sign(nlohmann::json { { "iss", first.identity().issuer() },
            { "aud", devstack::IdentityProvider::defaultClientId }, { "email", "kim.minsu@brantwick.com" },
            { "iat", now }, { "exp", now + 3600 } });
    }
    devstack::DevstackServices second(env.dataFolder(), 0);
    httplib::Client client(second.gateway().baseUrl());
    client.set_ca_cert_path(platform::extraCertificateAuthorityFile()->string());
    auto answer = client.Post("/oauth2/v1/token",
        httplib::Headers { { "Authorization", "Basic MG9hMWJyYW50d2lja3RvbHZlbjE6MG9hMWJyYW50d2lja3RvbHZlbjE=" } },
        httplib::Params { { "grant_type", "okta_id_token" }, { "okta_id_token", idToken } });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << answer->body;
}

} // namespace
