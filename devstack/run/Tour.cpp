/*
 * Plays a Tour's steps on the main queue. start() makes the pictures folder, schedules a repeating
 * timer that calls check() every poll interval, and begins the first step. beginStep() runs the
 * step's act and checks it at once; check() either fails the step past its limit or prints its
 * line, draws its picture and queues the next beginStep for a later turn. Pictures are written on
 * pictureWriter_, which sets a shared flag on failure that finish() reads after draining that
 * queue. fail() and finish() both stop at ended_, so `finished` runs at most once.
 */
#include "devstack/run/Tour.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/render/Renderer.h"

#include <cstdio>

namespace devstack {

namespace {

using namespace std::chrono_literals;

// How often a waiting step looks at the screen again.
constexpr platform::Duration pollInterval = 5ms;

// Two decimals: a duration of 1234 ms gives "1.23 s".
std::string seconds(platform::Duration duration)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", std::chrono::duration<double>(duration).count());
    return text;
}

} // namespace

Tour::Tour(std::vector<TourStep> steps, std::filesystem::path pictures)
    : steps_(std::move(steps))
    , pictures_(std::move(pictures))
{
}

Tour::~Tour()
{
    if (poller_)
        poller_->invalidate();
}

void Tour::start(Finished finished)
{
    finished_ = std::move(finished);
    startedAt_ = platform::clock().monotonicNow();
    std::error_code error;
    std::filesystem::create_directories(pictures_, error);
    // With no pictures folder the tour ends here, before the timer exists or any step acts.
    if (error)
        return fail("cannot make the pictures folder " + pictures_.string() + ": " + error.message());
    // The timer holds only a weak pointer, so polling stops doing anything once the tour is
    // released; the destructor also invalidates it.
    poller_ = platform::Timer::scheduledTimer(pollInterval, true, [weak = weak_from_this()](platform::Timer&) {
        if (auto self = weak.lock())
            self->check();
    });
    beginStep();
}

std::string Tour::textOf(const std::string& identifier)
{
    auto* view = driver_.find(identifier);
    auto text = view ? view->displayedText() : std::nullopt;
    return text.value_or("");
}

std::size_t Tour::checkedCount(const std::string& identifier)
{
    std::size_t checked = 0;
    for (auto* box : driver_.findAll(identifier)) {
        for (const auto& child : box->subviews()) {
            auto* image = dynamic_cast<const platform::ui::ImageView*>(child.get());
            if (image && image->imageName() == "checkbox-checked")
                ++checked;
        }
    }
    return checked;
}

std::shared_ptr<platform::ui::AlertController> Tour::settledAlert()
{
    auto alert = std::dynamic_pointer_cast<platform::ui::AlertController>(driver_.topScreen());
    return alert && !alert->isBeingPresented() ? alert : nullptr;
}

std::string Tour::elapsedText(platform::MonotonicTime since) const
{
    return seconds(platform::clock().monotonicNow() - since);
}

void Tour::beginStep()
{
    if (ended_)
        return;
    // Running past the last step means every step held; an empty list of steps succeeds at once.
    if (current_ == steps_.size())
        return finish(true);
    stepStartedAt_ = platform::clock().monotonicNow();
    if (const auto& act = steps_[current_].act)
        act(*this);
    waiting_ = true;
    check();
}

void Tour::check()
{
    if (ended_ || !waiting_)
        return;
    const auto& step = steps_[current_];
    if (!step.until(*this)) {
        // A step with the default 20 s limit fails on the first poll more than 20 s after its act
        // ran; `until` may itself have ended the tour, which is then left as it is.
        if (!ended_ && platform::clock().monotonicNow() - stepStartedAt_ > step.limit)
            fail("not done within " + seconds(step.limit));
        return;
    }
    std::string line = "[" + std::to_string(current_ + 1) + "/" + std::to_string(steps_.size()) + "] " + step.name;
    if (step.report)
        line += ": " + step.report(*this);
    line += " (" + elapsedText(stepStartedAt_) + ", at " + elapsedText(startedAt_) + ")";
    platform::console(line);
    if (!step.picture.empty())
        takePicture(step.picture);
    // The step's report may have called fail(); no further step is queued then.
    if (ended_)
        return;
    waiting_ = false;
    ++current_;
    // The next step begins on a later turn of the main queue, so what this
    // step's last event set in motion runs first.
    platform::DispatchQueue::main().async([weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->beginStep();
    });
}

void Tour::takePicture(const std::string& fileName)
{
    auto path = pictures_ / fileName;
    // The driver lays the window out, as the screen shows it.
    driver_.window();
    auto picture = platform::ui::Renderer().renderScreen();
    // Picture and path are captured by value and the failure flag through a shared pointer, so the
    // write can finish on its queue after the main queue moves on.
    pictureWriter_.async([picture, path, failed = pictureFailed_] {
        if (picture.writePng(path)) {
            platform::console("    picture: " + path.string());
        } else {
            platform::console("    cannot write the picture " + path.string());
            *failed = true;
        }
    });
}

void Tour::fail(const std::string& why)
{
    if (ended_)
        return;
    // When current_ has run past the list, the step is named "the end".
    std::string step = current_ < steps_.size() ? steps_[current_].name : "the end";
    platform::console("FAILED at " + step + ": " + why);
    finish(false);
}

void Tour::finish(bool succeeded)
{
    if (ended_)
        return;
    ended_ = true;
    if (poller_)
        poller_->invalidate();
    // An empty task waited on synchronously lets every picture write queued before it finish, so
    // the failure flag is final when read below.
    pictureWriter_.sync([] {});
    if (succeeded && *pictureFailed_) {
        platform::console("FAILED: a picture could not be written");
        succeeded = false;
    }
    platform::console(succeeded ? "tour: every step succeeded in " + elapsedText(startedAt_) : "tour: failed");
    if (finished_)
        finished_(succeeded);
}

} // namespace devstack
