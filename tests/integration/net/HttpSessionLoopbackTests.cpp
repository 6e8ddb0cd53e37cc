/*
 * Integration tests that run HttpSession against a scripted loopback service and check what the
 * session accepts, decodes, sends and saves. Each test scripts replies on `server`, makes requests
 * through the fixture's `session` or a session with its own configuration, and blocks in `await`
 * until a completion handler on the main queue fills a local optional. `server.requestLog()` then
 * shows what actually reached the service. `env` supplies the data folder and lets the time-out
 * test run the loop until idle and move its clock forward. The areas covered are status and
 * content-type validation, string, JSON and record decoding, where parameters and encodable values
 * are written, downloads to files, the time-out, certificate authorities and many requests in
 * flight at once.
 */
#include "LoopbackFixture.h"

#include "platform/net/CertificateAuthorities.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace platform {
namespace {

// Reads the whole file in binary mode, so a zero byte inside a downloaded body is kept and its
// length can be compared.
std::string contentsOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class HttpSessionTest : public LoopbackTest {
protected:
    // Sends a parameterless request with the given headers and waits for the string response.
    // `validate` turns on the default status and content-type check. The handler captures `answer`
    // by reference, which only works because `await` returns after the handler has run and before
    // this frame ends.
    std::optional<DataResponse<std::string>> get(const std::string& path, HttpHeaderList headers, bool validate)
    {
        std::optional<DataResponse<std::string>> answer;
        auto request = session.requestWithParameters(
            url(path), HttpMethod::get(), std::nullopt, UrlEncoding::methodDependent, std::move(headers));
        if (validate)
            request->validateStatus();
        request->onDataResponse(DispatchQueue::main(), [&](const auto& response) { answer = response; });
        await(answer);
        return answer;
    }

    // One session with default configuration, shared by every request in a test; tests that need
    // another configuration build their own.
    HttpSession session;
};

TEST_F(HttpSessionTest, DefaultValidationChecksStatusAndContentTypeAgainstAccept)
{
    // A case counts as accepted unless the session reports validationFailed. Example: "empty body
    // skips the type" has status 200 and an empty body, so it fails decoding (see
    // EmptyBodyIsDataOnlyFor204), but its kind is decodingFailed, which still counts as accepted.
    struct Case {
        const char* name;
        int status;
        const char* body;
        const char* contentType;
        const char* accept; // nullptr: no "Accept" header
        bool accepted;
    };
    const Case cases[] = {
        { "json for json", 200, "{}", "application/json; charset=utf-8", "application/json", true },
        { "html for json", 200, "<html/>", "text/html", "application/json", false },
        { "wildcard subtype", 200, "{}", "application/problem+json", "application/*", true },
        { "one of a list", 200, "x", "text/plain", "application/json, text/plain;q=0.5", true },
        { "no accept header", 200, "<html/>", "text/html", nullptr, true },
        { "empty body skips the type", 200, "", "text/html", "application/json", true },
        { "status 500", 500, "{}", "application/json", "application/json", false },
        { "status 400", 400, "{}", "application/json", nullptr, false },
        { "status 300", 300, "{}", "application/json", nullptr, false },
        { "status 299", 299, "{}", "application/json", nullptr, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is scripted again on each pass, so each case reads its own status, body
        // and type.
        server->reply("GET", "/v", c.status, c.body, c.contentType);
        HttpHeaderList headers;
        if (c.accept)
            headers.update("Accept", c.accept);
        auto answer = get("/v", headers, true);
        // Only validationFailed counts as a rejection; any other error, such as decoding an empty
        // body, still counts as accepted.
        bool accepted
            = answer->result.isSuccess() || answer->result.error().kind() != HttpClientError::Kind::validationFailed;
        EXPECT_EQ(accepted, c.accepted) << (answer->result.isSuccess() ? "" : answer->result.error().description());
    }
}

// validateStatus(200, 499) checks the status alone. 404 lies inside the range, and the text/html
// body is delivered even though the request only accepts application/json.
TEST_F(HttpSessionTest, GivenStatusRangeChecksTheStatusOnly)
{
    server->reply("GET", "/v", 404, "<html/>", "text/html");
    std::optional<DataResponse<std::string>> answer;
    session
        .requestWithParameters(url("/v"), HttpMethod::get(), std::nullopt, UrlEncoding::methodDependent,
            { { "Accept", "application/json" } })
        ->validateStatus(200, 499)
        .onDataResponse(DispatchQueue::main(), [&](const auto& response) { answer = response; });
    await(answer);
    ASSERT_TRUE(answer->result.isSuccess());
    EXPECT_EQ(answer->result.value(), "<html/>");
}

// Validation is off, so only decoding decides the outcome. An empty 200 body is decodingFailed,
// while an empty 204 body is a successful empty string.
TEST_F(HttpSessionTest, EmptyBodyIsDataOnlyFor204)
{
    server->reply("GET", "/empty", 200, "", "");
    server->reply("GET", "/none", 204, "", "");
    auto empty = get("/empty", {}, false);
    ASSERT_FALSE(empty->result.isSuccess());
    EXPECT_EQ(empty->result.error().kind(), HttpClientError::Kind::decodingFailed);
    auto none = get("/none", {}, false);
    ASSERT_TRUE(none->result.isSuccess());
    EXPECT_EQ(none->result.value(), "");
}

struct Badge {
    std::string name;
    int level = 0;
};

// `at` throws on a missing key and `get_to` throws on a wrong type, so "level":"3" and a top-level
// array both fail here. The session reports these throws as decodingFailed.
void from_json(const nlohmann::json& json, Badge& badge)
{
    json.at("name").get_to(badge.name);
    json.at("level").get_to(badge.level);
}

TEST_F(HttpSessionTest, BodiesThatAreNotUtf8OrNotJsonOrNotTheRecordFailDecoding)
{
    struct Case {
        const char* name;
        std::string body;
        bool decodes;
    };
    // Only the first case is a complete record with the right field types; every other case must
    // fail decoding.
    const Case cases[] = {
        { "record", R"({"name":"kim","level":3})", true },
        { "ill-formed UTF-8 in a string", "{\"name\":\"\xC3\x28\",\"level\":3}", false },
        { "not JSON", "<html>oops</html>", false },
        { "truncated", R"({"name":"kim",)", false },
        { "wrong field type", R"({"name":"kim","level":"3"})", false },
        { "top-level array", R"([1,2])", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->reply("GET", "/badge", 200, c.body);
        std::optional<DataResponse<Badge>> answer;
        session.requestWithParameters(url("/badge"))
            ->onDecodedResponse<Badge>(DispatchQueue::main(), [&](const auto& response) { answer = response; });
        await(answer);
        EXPECT_EQ(answer->result.isSuccess(), c.decodes);
        if (c.decodes)
            EXPECT_EQ(answer->result.value().level, 3);
        else
            EXPECT_EQ(answer->result.error().kind(), HttpClientError::Kind::decodingFailed);
    }
}

// A bare JSON string is a complete document; onJSONResponse returns it as a json string value
// rather than requiring an object or array.
TEST_F(HttpSessionTest, JsonResponseAllowsTopLevelFragments)
{
    server->reply("GET", "/fragment", 200, R"("just text")");
    std::optional<DataResponse<nlohmann::json>> answer;
    session.requestWithParameters(url("/fragment"))->onJSONResponse(DispatchQueue::main(), [&](const auto& response) {
        answer = response;
    });
    await(answer);
    ASSERT_TRUE(answer->result.isSuccess());
    EXPECT_EQ(answer->result.value(), "just text");
}

TEST_F(HttpSessionTest, DeeplyNestedJsonFailsDecodingInsteadOfExhaustingTheStack)
{
    // 100000 opening brackets and 100000 closing brackets inside an otherwise valid object. The
    // check is that decoding reports decodingFailed and the test process survives.
    std::string deep = R"({"header":)" + std::string(100000, '[') + std::string(100000, ']') + R"(,"body":{}})";
    server->reply("GET", "/deep", 200, deep);
    std::optional<DataResponse<nlohmann::json>> answer;
    session.requestWithParameters(url("/deep"))->onJSONResponse(DispatchQueue::main(), [&](const auto& response) {
        answer = response;
    });
    await(answer);
    ASSERT_FALSE(answer->result.isSuccess());
    EXPECT_EQ(answer->result.error().kind(), HttpClientError::Kind::decodingFailed);
}

TEST_F(HttpSessionTest, ParametersGoToTheQueryOrTheFormBodyEscaped)
{
    server->reply("GET", "/q", 200, "{}");
    server->reply("POST", "/q", 200, "{}");
    // The expected text shows the encoding. Keys are sorted (name, text, type). Space becomes %20,
    // & becomes %26, = becomes %3D, ? becomes %3F and + becomes %2B, while / is left as it is.
    // Each byte of the last value becomes its own percent escape.
    const Parameters parameters { { "type", "MOBILE" }, { "text", "a b&c=d/e?f+g" }, { "name", "\xEA\xB9\x80" } };
    const std::string encoded = "name=%EA%B9%80&text=a%20b%26c%3Dd/e%3Ff%2Bg&type=MOBILE";

    std::optional<RawResponse> answer;
    // Clears the previous answer before each send, so `await` waits for this request. It returns
    // the log entry for the request that just reached the service.
    auto send = [&](HttpMethod method, UrlEncoding encoding, const std::string& path) {
        answer.reset();
        session.requestWithParameters(url(path), method, parameters, encoding)
            ->onRawResponse(DispatchQueue::main(), [&](const RawResponse& raw) { answer = raw; });
        await(answer);
        return *server.requestLog().last();
    };

    // With methodDependent, a GET puts the parameters in the query, and the service decodes "text"
    // back to its original value.
    auto get = send(HttpMethod::get(), UrlEncoding::methodDependent, "/q");
    EXPECT_EQ(get.query, encoded);
    EXPECT_EQ(get.param("text"), "a b&c=d/e?f+g");

    // With methodDependent, a POST moves the same text into a form body with a charset in its
    // Content-Type, and leaves the query empty.
    auto form = send(HttpMethod::post(), UrlEncoding::methodDependent, "/q");
    EXPECT_EQ(form.query, "");
    EXPECT_EQ(form.body, encoded);
    EXPECT_EQ(form.header("Content-Type"), "application/x-www-form-urlencoded; charset=utf-8");

    // queryString forces the query even for a POST, with no body and so no Content-Type.
    auto forcedQuery = send(HttpMethod::post(), UrlEncoding::queryString, "/q");
    EXPECT_EQ(forcedQuery.query, encoded);
    EXPECT_EQ(forcedQuery.body, "");
    EXPECT_FALSE(forcedQuery.header("Content-Type"));

    // Parameters are appended after a query already in the URL, so "id=7" stays first and "x=1"
    // follows it.
    answer.reset();
    session.requestWithParameters(url("/q?id=7"), HttpMethod::get(), Parameters { { "x", "1" } })
        ->onRawResponse(DispatchQueue::main(), [&](const RawResponse& raw) { answer = raw; });
    await(answer);
    EXPECT_EQ(server.requestLog().last()->query, "id=7&x=1");
}

TEST_F(HttpSessionTest, EncodableValuesAsJsonOrAlphabeticalForm)
{
    server->reply("POST", "/e", 200, "{}");
    // The keys are given out of order, so the form test shows that they are sorted. The number 2
    // and the + inside a value also show how values are written.
    const nlohmann::json value { { "okta_id_token", "a.b+c" }, { "grant_type", "okta_id_token" }, { "count", 2 } };

    std::optional<RawResponse> answer;
    session.requestWithEncodable(url("/e"), HttpMethod::post(), value, ParameterEncoder::urlForm)
        ->onRawResponse(DispatchQueue::main(), [&](const RawResponse& raw) { answer = raw; });
    await(answer);
    auto form = *server.requestLog().last();
    // Keys are written alphabetically. The number becomes "2". The + is escaped as %2B while the
    // dots stay.
    EXPECT_EQ(form.body, "count=2&grant_type=okta_id_token&okta_id_token=a.b%2Bc");

    answer.reset();
    session.requestWithEncodable(url("/e"), HttpMethod::post(), value, ParameterEncoder::json)
        ->onRawResponse(DispatchQueue::main(), [&](const RawResponse& raw) { answer = raw; });
    await(answer);
    auto json = *server.requestLog().last();
    EXPECT_EQ(nlohmann::json::parse(json.body), value);
    // The JSON body parses back to the same value, and its Content-Type has no charset, unlike the
    // form.
    EXPECT_EQ(json.header("Content-Type"), "application/json");
}

TEST_F(HttpSessionTest, EachRequestGoesOutWithItsOwnMethodBodyAndHeadersWhateverWentBefore)
{
    // The transport keeps a connection's set-up from one request to the next
    // like it: each step follows one like it or one that differs in method,
    // body or headers.
    for (const char* method : { "GET", "HEAD", "POST", "PUT", "PATCH", "DELETE" })
        server->reply(method, "/m", 200, method == std::string("HEAD") ? "" : "{}");
    struct Step {
        HttpMethod method;
        std::optional<nlohmann::json> body;
        HttpHeaderList headers;
    };
    // The first two steps are identical. Later steps drop a header, then switch method, body or
    // header value. Any header or body carried over from the previous step would fail one of the
    // checks below.
    const std::vector<Step> steps {
        { HttpMethod::get(), std::nullopt, { { "X-Step", "a" } } },
        { HttpMethod::get(), std::nullopt, { { "X-Step", "a" } } },
        { HttpMethod::get(), std::nullopt, {} },
        { HttpMethod::post(), nlohmann::json { { "n", 1 } }, {} },
        { HttpMethod::post(), nlohmann::json { { "n", 22 } }, { { "X-Step", "b" } } },
        { HttpMethod::get(), std::nullopt, { { "X-Step", "b" } } },
        { HttpMethod::head(), std::nullopt, {} },
        { HttpMethod::patch(), nlohmann::json { { "n", 3 } }, {} },
        { HttpMethod::put(), nlohmann::json { { "n", 4 } }, {} },
        { HttpMethod::delete_(), std::nullopt, {} },
        { HttpMethod::get(), std::nullopt, {} },
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        std::optional<RawResponse> answer;
        // Steps with a body go through the JSON encoder; the others send no parameters at all.
        auto request = step.body
            ? session.requestWithEncodable(url("/m"), step.method, *step.body, ParameterEncoder::json, step.headers)
            : session.requestWithParameters(
                url("/m"), step.method, std::nullopt, UrlEncoding::methodDependent, step.headers);
        request->onRawResponse(DispatchQueue::main(), [&](const RawResponse& raw) { answer = raw; });
        await(answer);
        // ASSERT stops at the first step without a 200, because the log checks below would then
        // read an older request. Zero stands for no response.
        ASSERT_EQ(answer->response ? answer->response->statusCode : 0, 200) << i;
        auto seen = *server.requestLog().last();
        EXPECT_EQ(seen.method, step.method.rawValue) << i;
        // The body must equal the compact `dump()` of the value, so the JSON encoder writes
        // exactly that form.
        EXPECT_EQ(seen.body, step.body ? step.body->dump() : "") << i;
        EXPECT_EQ(seen.header("X-Step"), step.headers.value("X-Step")) << i;
        // Content-Type is present exactly when the step has a body; a GET, HEAD or DELETE with
        // none must not carry one.
        EXPECT_EQ(seen.header("Content-Type").has_value(), step.body.has_value()) << i;
    }
}

TEST_F(HttpSessionTest, ValuesThatCannotBeWrittenFailWithoutBeingSent)
{
    std::optional<RawResponse> answer;
    // The JSON writer rejects this string value, so the request ends in encodingFailed before
    // anything is sent.
    session
        .requestWithEncodable(
            url("/e"), HttpMethod::post(), nlohmann::json { { "name", "\xFF\xFE" } }, ParameterEncoder::json)
        ->onRawResponse(DispatchQueue::main(), [&](const RawResponse& raw) { answer = raw; });
    await(answer);
    ASSERT_TRUE(answer->error);
    EXPECT_EQ(answer->error->kind(), HttpClientError::Kind::encodingFailed);

    answer.reset();
    // A form needs named fields, so a top-level array cannot be written as one.
    session
        .requestWithEncodable(url("/e"), HttpMethod::post(), nlohmann::json::array({ 1, 2 }), ParameterEncoder::urlForm)
        ->onRawResponse(DispatchQueue::main(), [&](const RawResponse& raw) { answer = raw; });
    await(answer);
    EXPECT_EQ(answer->error->kind(), HttpClientError::Kind::encodingFailed);
    // A count of zero after both attempts shows that neither failed encoding reached the service.
    EXPECT_EQ(server.requestLog().count(), 0u);
}

TEST_F(HttpSessionTest, CurlDescriptionQuotesEveryArgumentForTheShell)
{
    server->reply("POST", "/c", 200, "{}");
    HttpSessionConfiguration configuration;
    // A session built from a default-constructed configuration rather than the fixture's session.
    HttpSession plain(configuration);
    std::string description;
    std::optional<RawResponse> answer;
    plain
        .requestWithParameters(url("/c"), HttpMethod::post(), Parameters { { "who", "O'Neil $HOME" } },
            UrlEncoding::httpBody, { { "Accept", "application/json" } })
        ->curlDescription([&](const std::string& text) { description = text; })
        .onRawResponse(DispatchQueue::main(), [&](const RawResponse& raw) { answer = raw; });
    await(answer);

    // Each argument is single-quoted and ends with a backslash, newline and tab. The ' and $ in
    // the value were already percent-escaped by form encoding (%27 and %24), so the quoted body
    // contains neither.
    EXPECT_EQ(description,
        "$ curl -v \\\n\t-X POST \\\n\t-H 'Accept: application/json' \\\n\t"
        "-H 'Content-Type: application/x-www-form-urlencoded; charset=utf-8' \\\n\t"
        "-d 'who=O%27Neil%20%24HOME' \\\n\t'"
            + url("/c") + "'");
}

TEST_F(HttpSessionTest, DownloadReplacesTheOldFileAndCreatesMissingFolders)
{
    // The body contains a zero byte, so both strings are built with an explicit length of 9.
    server->reply("GET", "/photo", 200, std::string("\x89PNG\0data", 9), "image/png");
    auto destination = env.dataFolder() / "Documents" / "photos" / "me.png";
    std::filesystem::create_directories(destination.parent_path());
    // The old file is longer than the download; the exact 9-byte result shows it was replaced
    // rather than overwritten in place.
    std::ofstream(destination) << "an older and much longer photo";

    std::optional<DownloadResponse> answer;
    session.downloadToFile(url("/photo"), destination, HttpMethod::get(), Parameters { { "id", "77" } })
        ->onDownloadResponse(DispatchQueue::main(), [&](const auto& response) { answer = response; });
    await(answer);

    ASSERT_FALSE(answer->error) << answer->error->description();
    EXPECT_EQ(answer->fileUrl, destination);
    EXPECT_EQ(contentsOf(destination), std::string("\x89PNG\0data", 9));
    // Parameters of a GET download go to the query.
    EXPECT_EQ(server.requestLog().last()->query, "id=77");

    // Neither "new" nor "deeper" exists yet, so the download itself must create both folders.
    auto fresh = env.dataFolder() / "new" / "deeper" / "me.png";
    answer.reset();
    session.downloadToFile(url("/photo"), fresh)->onDownloadResponse(DispatchQueue::main(), [&](const auto& response) {
        answer = response;
    });
    await(answer);
    EXPECT_EQ(contentsOf(fresh).size(), 9u);
    // Only the destination is left behind: no temporary files beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fresh.parent_path()), {}), 1);
}

TEST_F(HttpSessionTest, RejectedOrImpossibleDownloadsLeaveExistingFilesAlone)
{
    server->reply("GET", "/photo", 500, R"({"error":1})");
    auto destination = env.dataFolder() / "me.png";
    std::ofstream(destination) << "kept";

    std::optional<DownloadResponse> answer;
    // With validateStatus, a 500 yields an error carrying the status and no file URL, and the
    // existing file keeps its contents.
    session.downloadToFile(url("/photo"), destination)
        ->validateStatus()
        .onDownloadResponse(DispatchQueue::main(), [&](const auto& response) { answer = response; });
    await(answer);
    ASSERT_TRUE(answer->error);
    EXPECT_EQ(answer->error->responseCode(), 500);
    EXPECT_FALSE(answer->fileUrl);
    EXPECT_EQ(contentsOf(destination), "kept");
    // Exactly two entries show that the failed download left no partial or temporary file in the
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(env.dataFolder()), {}), 2); // me.png and devstack/

    // The destination is an existing folder with content. The download must fail and leave the
    // folder and its subfolder in place.
    auto folder = env.dataFolder() / "a-folder";
    std::filesystem::create_directories(folder / "inside");
    answer.reset();
    session.downloadToFile(url("/photo"), folder)->onDownloadResponse(DispatchQueue::main(), [&](const auto& response) {
        answer = response;
    });
    await(answer);
    ASSERT_TRUE(answer->error);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
}

TEST_F(HttpSessionTest, SilentServerFailsWithTheTransportTimeOut)
{
    server->staySilent("GET", "/slow");
    server->reply("GET", "/ping", 200, R"({})");
    // Only the per-request time-out is changed, to 30 seconds; the rest of the default
    // configuration stays.
    HttpSessionConfiguration configuration = HttpSessionConfiguration::defaultConfiguration();
    configuration.timeoutIntervalForRequest = std::chrono::seconds(30);
    HttpSession impatient(configuration);

    std::optional<DataResponse<std::string>> answer;
    impatient.requestWithParameters(url("/slow"))
        ->validateStatus()
        .onDataResponse(DispatchQueue::main(), [&](const auto& response) { answer = response; });
    // Lets the slow request reach the silent service before the clock moves, so the 30 seconds
    // count from its sending.
    env.runUntilIdle();
    env.fastForwardBy(std::chrono::seconds(29));
    // A second request on the same session passes through the transport's idle
    // check at 29 s and reaches us after any answer to the first, so its
    // arrival proves the first one has not timed out early.
    std::optional<DataResponse<std::string>> probe;
    impatient.requestWithParameters(url("/ping"))->onDataResponse(DispatchQueue::main(), [&](const auto& response) {
        probe = response;
    });
    await(probe);
    EXPECT_FALSE(answer);
    // The last second reaches the 30-second limit, and only then may the first request fail.
    env.fastForwardBy(std::chrono::seconds(1));
    await(answer);

    ASSERT_FALSE(answer->result.isSuccess());
    EXPECT_EQ(answer->result.error().kind(), HttpClientError::Kind::transportFailed);
    EXPECT_TRUE(answer->result.error().isTimeout());
    // No response is attached, because the service never sent a status.
    EXPECT_FALSE(answer->response);
}

TEST_F(HttpSessionTest, ServersAreVerifiedAgainstTheConfiguredAuthorityOnly)
{
    server->reply("GET", "/v", 200, "{}");
    // Points the extra authority at a missing file, so the loopback service's certificate cannot
    // be verified. The real authority is restored before any ASSERT runs, so a failure here cannot
    // leave later tests without it.
    setExtraCertificateAuthorityFile(env.dataFolder() / "missing.pem");
    auto untrusted = get("/v", {}, false);
    setExtraCertificateAuthorityFile(env.dataFolder() / "devstack" / "tls" / "ca.pem");

    ASSERT_FALSE(untrusted->result.isSuccess());
    ASSERT_TRUE(untrusted->result.error().transportError());
    EXPECT_EQ(untrusted->result.error().transportError()->code, TransportError::Code::secureConnectionFailed);
    EXPECT_TRUE(get("/v", {}, false)->result.isSuccess());
}

TEST_F(HttpSessionTest, TwoHundredRequestsInFlightEachCompleteExactlyOnce)
{
    // Echoes the query parameter `n` back in a JSON body, so each answer shows which request it
    // belongs to.
    server->on("GET", "/n", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(R"({"n":)" + request.get_param_value("n") + "}", "application/json");
    });
    constexpr int count = 200;
    std::vector<int> completions(count, 0);
    std::vector<int> values(count, -1);
    std::vector<std::string> errors(count);
    int finished = 0;
    for (int i = 0; i < count; ++i) {
        session.requestWithParameters(url("/n"), HttpMethod::get(), Parameters { { "n", std::to_string(i) } })
            ->validateStatus()
            .onJSONResponse(DispatchQueue::main(), [&, i](const DataResponse<nlohmann::json>& response) {
                ++completions[i];
                ++finished;
                if (response.result.isSuccess())
                    values[i] = response.result.value()["n"].get<int>();
                else
                    errors[i] = response.result.error().description();
            });
    }
    // Waits up to 60 seconds for every handler to run. runUntilIdle then drains any late duplicate
    // completion before the per-request counts are checked.
    ASSERT_TRUE(env.runUntil([&] { return finished == count; }, std::chrono::seconds(60)));
    env.runUntilIdle();
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(completions[i], 1) << i;
        // values[i] == i shows that each answer went to its own request; on a mismatch the
        // recorded error is printed.
        EXPECT_EQ(values[i], i) << errors[i];
    }
}

} // namespace
} // namespace platform
