/*
 * Drives one HTTP request from adaptation through sending, validation, decoding and retries, and
 * ends with a single delivery on the caller's queue. start records the delivery setup, has the
 * session core keep the request alive, and posts attempt to the session's queue. attempt adapts
 * through the interceptor if there is one, then send hands the request to the transport, whose
 * answer hops back to the session's queue into transferred. Failures go to the interceptor's retry
 * decision, which either loops back to attempt or finishes. finish posts the delivery and releases
 * the session's hold.
 */
#include "platform/net/Request.h"

#include "platform/net/CurlCommand.h"
#include "platform/net/SessionCore.h"
#include "platform/net/TransportSecurity.h"
#include "platform/security/Uuid.h"

namespace platform {

namespace {

// Shared by askInterceptor and its completion so each can tell whether the answer came while `ask`
// was still running. `answered` drops any later answer, and `early` holds one given before
// `askReturned` was set.
template<typename Value> struct Handoff {
    Mutex mutex;
    bool askReturned GUARDED_BY(mutex) = false;
    bool answered GUARDED_BY(mutex) = false;
    std::optional<Value> early GUARDED_BY(mutex);
};

// Asks the interceptor through `ask` and continues with `proceed` on the
// session's queue. An answer given before `ask` returns is taken up right
// after it returns, without a hop; a later one (from any thread) hops to the
// queue. Either way the stack never grows with retries. Only the first
// answer counts.
template<typename Value, typename Ask, typename Proceed>
void askInterceptor(const DispatchQueue& queue, Ask ask, Proceed proceed)
{
    // Held by shared_ptr because the completion may be kept and called from another thread after
    // this function returns.
    auto handoff = std::make_shared<Handoff<Value>>();
    ask([handoff, queue, proceed](Value value) {
        MutexLock lock(handoff->mutex);
        if (handoff->answered)
            return;
        handoff->answered = true;
        // An answer given during `ask` is only stored here; proceed runs below once `ask` has
        // returned, so the retry loop does not stack up frames.
        if (!handoff->askReturned) {
            handoff->early = std::move(value);
            return;
        }
        lock.unlock();
        queue.async([proceed, value = std::move(value)]() mutable { proceed(std::move(value)); });
    });
    // From here on, answers hop to the queue; a stored early answer is taken up on this stack,
    // outside the lock.
    MutexLock lock(handoff->mutex);
    handoff->askReturned = true;
    if (handoff->early) {
        Value value = std::move(*handoff->early);
        handoff->early.reset();
        lock.unlock();
        proceed(std::move(value));
    }
}

std::filesystem::path temporaryPathBeside(const std::filesystem::path& destination)
{
    // For example, "/data/report.pdf" gives "/data/.report.pdf.download-" plus a fresh UUID: a
    // hidden file in the same folder, which storeDownload later renames into place.
    return destination.parent_path() / ("." + destination.filename().string() + ".download-" + makeUuidString());
}

TransportError fileError(const std::string& message)
{
    return TransportError { TransportError::Code::fileFailed, message };
}

} // namespace

Request::Request(std::shared_ptr<SessionCore> core, HttpRequest initial, std::optional<HttpClientError> encodingError,
    std::optional<std::filesystem::path> destination)
    : core_(std::move(core))
    , initial_(std::move(initial))
    , encodingError_(std::move(encodingError))
    , destination_(std::move(destination))
{
}

Request::~Request() = default;

void Request::addValidation(StatusValidation validation)
{
    MutexLock lock(mutex_);
    validations_.push_back(validation);
}

void Request::setCurlHandler(std::function<void(const std::string&)> handler)
{
    MutexLock lock(mutex_);
    curlHandler_ = std::move(handler);
}

// Only the first call takes effect; a later one keeps the first queue, serializer and delivery.
// The core retains the request before the first step is posted, so it lives until finish even if
// the caller drops it.
void Request::start(const DispatchQueue& queue, Serializer serializer, Delivery delivery)
{
    {
        MutexLock lock(mutex_);
        if (started_)
            return;
        started_ = true;
        deliveryQueue_ = queue;
        serializer_ = std::move(serializer);
        delivery_ = std::move(delivery);
    }
    auto self = shared_from_this();
    core_->retain(self);
    core_->queue.async([self] { self->attempt(); });
}

void Request::attempt()
{
    // An encoding error found at construction finishes every attempt at once, without sending and
    // without consulting the retry interceptor.
    if (encodingError_) {
        finish(RawResponse { std::nullopt, std::nullopt, std::nullopt, encodingError_ });
        return;
    }
    if (!core_->interceptor) {
        send(initial_);
        return;
    }
    auto self = shared_from_this();
    // The `ask` lambda captures by reference, which relies on askInterceptor calling it before
    // returning.
    askInterceptor<RequestInterceptor::AdaptResult>(
        core_->queue,
        [&](RequestInterceptor::AdaptCompletion completion) {
            core_->interceptor->adapt(initial_, std::move(completion));
        },
        [self](RequestInterceptor::AdaptResult result) { self->adapted(std::move(result)); });
}

void Request::adapted(RequestInterceptor::AdaptResult result)
{
    // A failed adaptation finishes directly; it is not offered to the retry interceptor.
    if (auto* error = std::get_if<DomainError>(&result)) {
        finish(RawResponse { std::nullopt, std::nullopt, std::nullopt, HttpClientError::adaptationFailed(*error) });
        return;
    }
    send(std::get<HttpRequest>(std::move(result)));
}

void Request::send(HttpRequest request)
{
    // Session headers only fill names the request lacks, but the session's timeout always replaces
    // the request's.
    request.headers.addMissing(core_->configuration.headers);
    request.timeout = core_->configuration.timeoutIntervalForRequest;
    std::function<void(const std::string&)> curlHandler;
    {
        MutexLock lock(mutex_);
        // The handler is copied under the lock and called outside it.
        curlHandler = curlHandler_;
    }
    if (curlHandler)
        curlHandler(curlCommandFor(request));
    sent_ = std::move(request);
    // Each attempt starts with no temporary path; downloads get a new UUID path below.
    temporary_.reset();
    // Checked after adaptation, so that an interceptor cannot send a token in clear either.
    if (!isHttpsAddress(sent_->url)) {
        // The refusal goes through transferred like a transport failure, so the interceptor may
        // still retry it.
        transferred(Transport::Result { std::nullopt, {}, plainAddressRefused() });
        return;
    }

    if (destination_) {
        std::error_code error;
        // The error_code overloads report filesystem failures instead of throwing; an existing
        // parent folder is no error for create_directories.
        if (std::filesystem::is_directory(*destination_, error)) {
            transferred(Transport::Result {
                std::nullopt, {}, fileError("the destination is a folder: " + destination_->string()) });
            return;
        }
        std::filesystem::create_directories(destination_->parent_path(), error);
        if (error) {
            transferred(Transport::Result {
                std::nullopt, {}, fileError("cannot create " + destination_->parent_path().string()) });
            return;
        }
        temporary_ = temporaryPathBeside(*destination_);
    }

    // The answer is taken up on the session's queue, where this block runs:
    // `sent_` and `temporary_` stay as they are until then.
    auto self = shared_from_this();
    // The transport completes on its own thread, so the result is reposted to the session's queue
    // before any state is touched.
    core_->transport->send(*sent_, temporary_, [self](Transport::Result result) {
        self->core_->queue.async(
            [self, result = std::move(result)]() mutable { self->transferred(std::move(result)); });
    });
}

void Request::transferred(Transport::Result result)
{
    // sent_ and temporary_ are emptied first, so a retry starts from clean members.
    std::optional<std::filesystem::path> temporary = std::move(temporary_);
    temporary_.reset();
    RawResponse raw { std::move(sent_), std::move(result.response), std::nullopt, std::nullopt };
    sent_.reset();
    if (result.error) {
        raw.error = HttpClientError::transportFailed(std::move(*result.error));
    } else {
        bool bodyIsEmpty = result.body.empty();
        if (temporary) {
            std::error_code error;
            // For a download, emptiness is the file's size, and a size that cannot be read also
            // counts as empty, which skips the content-type check.
            bodyIsEmpty = std::filesystem::file_size(*temporary, error) == 0 || error;
        } else {
            raw.data = std::move(result.body);
        }
        std::vector<StatusValidation> validations;
        Serializer serializer;
        {
            MutexLock lock(mutex_);
            validations = validations_;
            serializer = serializer_;
        }
        // Validations run in the order they were added, and the first rejection is kept.
        for (const auto& validation : validations) {
            if (auto rejected = validateResponse(validation, *raw.request, *raw.response, bodyIsEmpty)) {
                raw.error = std::move(rejected);
                break;
            }
        }
        // A rejected download leaves the old file alone.
        if (!raw.error && temporary)
            raw.error = storeDownload(*temporary);
        // The serializer runs only once validation and, for downloads, storing have succeeded.
        if (!raw.error && serializer)
            raw.error = serializer(raw);
    }
    // Removed in every case; after a successful rename the path no longer exists and the error is
    // ignored.
    if (temporary) {
        std::error_code ignored;
        std::filesystem::remove(*temporary, ignored);
    }
    // Errors go to failed, where the interceptor may retry; successes finish.
    if (raw.error)
        failed(std::move(raw));
    else
        finish(std::move(raw));
}

std::optional<HttpClientError> Request::storeDownload(const std::filesystem::path& temporary)
{
    std::error_code error;
    // rename replaces an existing file at the destination, so the old file changes only when the
    // whole download is accepted.
    std::filesystem::rename(temporary, *destination_, error);
    if (error)
        return HttpClientError::transportFailed(
            fileError("cannot store the download at " + destination_->string() + ": " + error.message()));
    return std::nullopt;
}

void Request::failed(RawResponse raw)
{
    // Without an interceptor or a sent request, the failure is final.
    if (!core_->interceptor || !raw.request) {
        finish(std::move(raw));
        return;
    }
    auto self = shared_from_this();
    // Boxed so that `ask` can read the failure and `proceed` can later move it out.
    auto shared = std::make_shared<RawResponse>(std::move(raw));
    askInterceptor<RetryDecision>(
        core_->queue,
        [&](RequestInterceptor::RetryCompletion completion) {
            // retryCount_ is 0 at the first failure and counts the retries decided so far.
            FailedAttempt attempt { *shared->request, shared->response, *shared->error, retryCount_ };
            core_->interceptor->retry(attempt, std::move(completion));
        },
        [self, shared](RetryDecision decision) { self->decided(std::move(*shared), decision); });
}

void Request::decided(RawResponse raw, RetryDecision decision)
{
    if (decision == RetryDecision::doNotRetry) {
        finish(std::move(raw));
        return;
    }
    // A retry reruns attempt from initial_, so the interceptor adapts the original request again.
    ++retryCount_;
    auto self = shared_from_this();
    core_->queue.async([self] { self->attempt(); });
}

void Request::finish(RawResponse raw)
{
    std::optional<DispatchQueue> queue;
    Delivery delivery;
    {
        MutexLock lock(mutex_);
        queue = deliveryQueue_;
        delivery = std::move(delivery_);
    }
    // The delivery is posted before the core's hold is released.
    queue->async([delivery = std::move(delivery), raw = std::move(raw)]() mutable { delivery(std::move(raw)); });
    core_->release(this);
}

} // namespace platform
