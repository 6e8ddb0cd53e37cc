// One backend request through the shared session (interceptor, cached
// gateway token) against the same request on the plain session, both to the
// local gateway on loopback. The interceptor's share should stay within 10 %.

#include "TOLVEN/signin/APISession.h"
#include "TOLVEN/signin/AppSession.h"
#include "TOLVEN/signin/GatewayConfiguration.h"
#include "TOLVEN/signin/TokenManager.h"
#include "TOLVEN/signin/URLList.h"
#include "TOLVEN/testing/SignInTesting.h"

#include "devstack/gateway/ApiGateway.h"
#include "devstack/server/testing/RunningService.h"
#include "platform/foundation/testing/TestEnvironment.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <optional>

namespace {

using namespace tolven;

// Runs an identity provider and an API gateway in process on virtual time, signs in once, and
// keeps the resulting gateway token and request URL for both benchmarks.
struct Loopback {
    Loopback()
    {
        // Points the sign-in code at this gateway before the shared sign-in state is reset and the
        // credential is installed.
        env.setInfoValue(GatewayConfiguration::gatewayHostKey, gateway->hostAndPort());
        testing::resetSigninSharedState();
        platform::Token token;
        token.id = "bench";
        token.accessToken = "AT";
        // iat and exp come from the manual clock, which is also what the gateway's now reads. With
        // now = N, the token is valid until N + 3600 in virtual time.
        auto now = std::chrono::duration_cast<std::chrono::seconds>(env.manualClock().now().time_since_epoch()).count();
        token.idToken = identity->signer().sign(nlohmann::json { { "aud", TokenManager::clientID },
            { "email", "kim.minsu@brantwick.com" }, { "iat", now }, { "exp", now + 3600 } });
        TokenManager::shared().setCredential(std::make_shared<platform::Credential>(token));
        std::optional<GatewayTokenResult> result;
        // The token arrives through a callback, so runUntil pumps the environment until it fires.
        // std::get throws if the result holds something other than a string, which ends setup
        // before any benchmark runs.
        TokenManager::shared().withValidGatewayToken([&](const GatewayTokenResult& value) { result = value; });
        env.runUntil([&] { return result.has_value(); });
        gatewayToken = std::get<std::string>(*result);
        url = URLList().baseURL + URLList().getNoti;
    }

    // Called from gateway's member initializer. It relies on env and identity being declared above
    // gateway, so reordering these members would use them before they are constructed.
    devstack::ApiGatewayOptions options()
    {
        devstack::ApiGatewayOptions options;
        options.now = [this] { return env.manualClock().now(); };
        options.verifyIdToken = devstack::ApiGateway::verifierFor(*identity);
        return options;
    }

    // Sends one notice-list request on `session` and waits for its answer.
    void roundTrip(benchmark::State& state, platform::HttpSession& session, platform::HttpHeaderList headers)
    {
        // The callback writes these by reference, so roundTrip must not return before the callback
        // has run; runUntil waits for done to guarantee that.
        bool done = false;
        bool ok = false;
        session
            .requestWithParameters(url, platform::HttpMethod::get(), platform::Parameters { { "type", "MOBILE" } },
                platform::UrlEncoding::queryString, std::move(headers))
            ->validateStatus()
            .onDataResponse(platform::DispatchQueue::main(), [&](const platform::DataResponse<std::string>& response) {
                ok = response.result.isSuccess();
                done = true;
            });
        env.runUntil([&] { return done; });
        // Marks the run as errored; the caller's benchmark loop stops at its next check.
        if (!ok)
            state.SkipWithError("the request failed");
    }

    platform::TestEnvironment env;
    devstack::testing::RunningService<devstack::IdentityProvider> identity;
    devstack::testing::RunningService<devstack::ApiGateway> gateway { options() };
    std::string gatewayToken;
    std::string url;
};

// Set only while main's Loopback is alive, so the benchmarks may dereference it only between
// RunSpecifiedBenchmarks and the reset.
Loopback* loopback = nullptr;

void BM_PlainSessionRequest(benchmark::State& state)
{
    // A fresh session per run, given the bearer gateway token and other headers by hand; the only
    // difference between the pairs is who supplies them.
    platform::HttpSession plain;
    for (auto _ : state) {
        loopback->roundTrip(state, plain,
            { { "Accept", "application/json" }, { "Authorization", "Bearer " + loopback->gatewayToken },
                { "User-Agent", "brantwickMcard" } });
    }
}

void BM_ApiSessionRequestWithCachedToken(benchmark::State& state)
{
    // Only Accept is passed here, so anything else the server needs must be added by the shared
    // session itself.
    for (auto _ : state)
        loopback->roundTrip(state, *apiSession(), { { "Accept", "application/json" } });
}

// Registered twice, alternating, so that drift of a noisy machine shows up
// as a difference between the two pairs rather than as overhead.
BENCHMARK(BM_PlainSessionRequest)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ApiSessionRequestWithCachedToken)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_PlainSessionRequest)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ApiSessionRequestWithCachedToken)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Built after flags are parsed and before any run, so sign-in and the token fetch stay out of
    // every timed loop.
    Loopback setUp;
    loopback = &setUp;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    loopback = nullptr;
    return 0;
}
