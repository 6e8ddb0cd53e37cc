/*
 * Serves the card issuer's operations as POST routes, one per name in kOperations, and keeps
 * cards, SMS codes and accepted terms in memory. Each request body is parsed and checked by
 * envelopeProblem first, and only a sound envelope reaches answer, which reads and changes that
 * state under mutex_. A problem from either step gives a 400 whose header echoes the client's
 * header. Success gives a 200 that returns the client's request object beside the computed
 * response. Header dates come from the platform clock, so they follow a test's virtual time.
 */
#include "devstack/cardissuer/CardIssuerService.h"

#include "platform/foundation/Clock.h"
#include "platform/net/JsonParsing.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

namespace devstack {

namespace {

// Each name becomes both a route and a key into kTextMembers. A name added here without an entry
// there makes kTextMembers.at throw inside envelopeProblem.
const std::vector<std::string> kOperations { "uidRequest", "cardList", "cardIssue", "cardValidCheck", "smsNumRequest",
    "smsVerify", "acceptTerms" };

// The members each operation's request object must carry as text.
const std::map<std::string, std::vector<std::string>> kTextMembers {
    { "uidRequest", { "appid" } },
    { "cardList", { "uid", "appid" } },
    { "cardIssue", { "uid", "mid", "cu_code", "appid" } },
    { "cardValidCheck", { "uid", "appid" } },
    { "smsNumRequest", { "uid", "appid" } },
    { "smsVerify", { "uid", "sms_no", "appid" } },
    { "acceptTerms", { "uid", "terms_yn", "privacy_yn", "appid" } },
};

// On the platform clock, so that answers carry a test's virtual time.
std::string now()
{
    // to_time_t drops the sub-second part. localtime_r is the reentrant form, so concurrent
    // handlers do not share localtime's static result.
    std::time_t seconds = std::chrono::system_clock::to_time_t(platform::clock().now());
    std::tm local {};
    localtime_r(&seconds, &local);
    // 32 bytes hold the 19 characters of "YYYY-MM-DD HH:MM:SS" plus the terminator.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

bool isText(const nlohmann::json& object, const char* key)
{
    // Presence is tested first, so a missing key gives false instead of being read through
    // operator[] on a const object.
    return object.contains(key) && object[key].is_string();
}

// Why `envelope` is not the library's envelope for `operation`; empty when it is.
std::string envelopeProblem(const nlohmann::json& envelope, const std::string& operation)
{
    // Checks run from the outside in and return at the first failure, so a bad envelope gets one
    // message. Body and header are confirmed to be objects before any of their members are read.
    if (!envelope.is_object())
        return "the envelope is not a JSON object";
    if (!envelope.contains("body") || !envelope["body"].is_object())
        return "\"body\" must be an object";
    const auto& body = envelope["body"];
    if (!body.contains("request") || !body["request"].is_object())
        return "\"body.request\" must be an object";
    // The member must be present and null, so a missing "response" fails just as one holding a
    // value does.
    if (!body.contains("response") || !body["response"].is_null())
        return "\"body.response\" must be null";
    if (!envelope.contains("header") || !envelope["header"].is_object())
        return "\"header\" must be an object";
    const auto& header = envelope["header"];
    // All five header members must be strings; an empty string, as a client may send for
    // response_date, passes.
    for (const char* key : { "name", "version", "from", "request_date", "response_date" }) {
        if (!isText(header, key))
            return std::string("\"header.") + key + "\" must be text";
    }
    // Because name is already known to be text, this JSON comparison only accepts the exact
    // operation of the route that was called.
    if (header["name"] != operation)
        return "\"header.name\" must be \"" + operation + "\"";
    if (header["from"] != "Mobile")
        return "\"header.from\" must be \"Mobile\"";
    const auto& request = body["request"];
    // Each listed member must be a JSON string, so a uid sent as the number 5 is refused.
    for (const auto& key : kTextMembers.at(operation)) {
        if (!isText(request, key.c_str()))
            return "\"body.request." + key + "\" must be text";
    }
    // Only uidRequest also needs device_key and device_no, present but possibly null. It also
    // needs os_type as the number 2; value() gives null for an absent os_type, and null, like the
    // text "2", does not equal 2.
    if (operation == "uidRequest") {
        for (const char* key : { "device_key", "device_no" }) {
            if (!request.contains(key) || !(request[key].is_string() || request[key].is_null()))
                return std::string("\"body.request.") + key + "\" must be text or null";
        }
        if (request.value("os_type", nlohmann::json()) != 2)
            return "\"body.request.os_type\" must be 2";
    }
    return {};
}

// Starts from the client's header when it is an object, so members such as version and
// request_date are echoed back. It then overwrites name, response_date and the two result members.
nlohmann::json answerHeader(
    const nlohmann::json& header, const std::string& name, const std::string& code, const std::string& message)
{
    nlohmann::json answer = header.is_object() ? header : nlohmann::json::object();
    answer["name"] = name;
    answer["response_date"] = now();
    answer["result_code"] = code;
    answer["result_msg"] = message;
    return answer;
}

} // namespace

CardIssuerService::CardIssuerService()
    : HttpsService("cardissuer")
{
}

// Takes the standard string hash modulo 10^16 and left-pads with zeros, so the result always has
// 16 digits. For a remainder of 42 it gives "0000000000000042". Equal device strings in one
// process give the same number.
std::string CardIssuerService::cardNumberFor(const std::string& device)
{
    std::string digits = std::to_string(std::hash<std::string> {}(device) % 10000000000000000ULL);
    return std::string(16 - digits.size(), '0') + digits;
}

std::optional<std::string> CardIssuerService::smsCodeFor(const std::string& uid) const
{
    // Uses the same mutex as answer, which writes smsCodes_ from the request handlers.
    platform::MutexLock lock(mutex_);
    auto found = smsCodes_.find(uid);
    if (found == smsCodes_.end())
        return std::nullopt;
    return found->second;
}

void CardIssuerService::installRoutes(httplib::Server& server)
{
    // The lambda captures the operation name by value, so each route's handler applies that
    // operation's envelope rules and answer branch.
    for (const auto& operation : kOperations) {
        route(server, "POST", "/orvix/sdk/" + operation,
            [this, operation](const httplib::Request& request, httplib::Response& response) {
                nlohmann::json envelope = platform::parseJsonOrDiscarded(request.body);
                // The header is taken apart from the full check so that even a refused envelope's
                // 400 can echo it; when the envelope is not an object, an empty header is used.
                nlohmann::json header = envelope.is_object() && envelope.contains("header") ? envelope["header"]
                                                                                            : nlohmann::json::object();
                std::string problem = envelopeProblem(envelope, operation);
                nlohmann::json result;
                if (problem.empty())
                    result = answer(operation, envelope["body"]["request"], problem);
                // answer can set problem too (for terms not accepted), so this test follows the
                // call rather than sitting in an else.
                if (!problem.empty()) {
                    replyJson(response, 400,
                        nlohmann::json { { "header", answerHeader(header, operation, "E400", "bad request") },
                            { "message", problem } }
                            .dump());
                    return;
                }
                // The reply returns the client's request object next to the computed response, in
                // the envelope's own shape.
                nlohmann::json body { { "request", envelope["body"]["request"] }, { "response", result } };
                replyJson(response, 200,
                    nlohmann::json { { "header", answerHeader(header, operation, "0000", "OK") }, { "body", body } }
                        .dump());
            });
    }
}

// Dispatches on the operation name. acceptTerms is the fall-through case because routes exist only
// for the names in kOperations.
nlohmann::json CardIssuerService::answer(
    const std::string& operation, const nlohmann::json& request, std::string& problem)
{
    platform::MutexLock lock(mutex_);
    if (operation == "uidRequest") {
        const auto& key = request["device_key"];
        const auto& number = request["device_no"];
        // A null device_key or device_no counts as empty text. Key "" and number "12345678" make
        // the device "/12345678".
        std::string device = (key.is_string() ? key.get<std::string>() : "") + "/"
            + (number.is_string() ? number.get<std::string>() : "");
        return { { "uid", cardNumberFor(device) } };
    }
    // Every operation past uidRequest has passed the uid text check, so this conversion always
    // gets a string.
    std::string uid = request["uid"];
    if (operation == "cardList") {
        nlohmann::json cards = nlohmann::json::array();
        // operator[] creates an empty set for an unknown uid, so listing an unknown card answers
        // an empty array.
        for (const auto& mid : cardsByUid_[uid])
            cards.push_back({ { "uid", uid }, { "mid", mid }, { "status", "ACTIVE" } });
        return { { "cards", cards } };
    }
    if (operation == "cardIssue") {
        // The set keeps one entry when the same mid is issued twice.
        cardsByUid_[uid].insert(request["mid"].get<std::string>());
        return { { "uid", uid }, { "mid", request["mid"] }, { "cu_code", request["cu_code"] }, { "issued", true } };
    }
    if (operation == "cardValidCheck")
        return { { "uid", uid }, { "valid", !cardsByUid_[uid].empty() } };
    if (operation == "smsNumRequest") {
        // The code is counter-based, so the sequence can be repeated. The first request gives
        // 100000 + 7919 % 900000 = "107919", and the modulo keeps every code at six digits, from
        // 100000 to 999999. A new request replaces the uid's earlier code.
        std::string code = std::to_string(100000 + (++smsCounter_ * 7919) % 900000);
        smsCodes_[uid] = code;
        return { { "uid", uid }, { "sent", true } };
    }
    if (operation == "smsVerify") {
        auto found = smsCodes_.find(uid);
        // Compares the stored text with sms_no as JSON. A uid that never asked for a code is never
        // verified, and a failed attempt leaves the code in place.
        return { { "uid", uid }, { "verified", found != smsCodes_.end() && found->second == request["sms_no"] } };
    }
    // Both answers must be exactly "Y". Otherwise problem is set, and the caller discards the
    // empty result and replies 400.
    if (request["terms_yn"] != "Y" || request["privacy_yn"] != "Y") {
        problem = "the terms must be accepted with \"Y\"";
        return {};
    }
    acceptedTerms_.insert(uid);
    return { { "uid", uid }, { "accepted", true } };
}

} // namespace devstack
