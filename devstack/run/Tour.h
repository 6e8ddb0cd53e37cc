#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/testing/UiDriver.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Timer;
}

namespace platform::ui {
class AlertController;
}

namespace devstack {

class Tour;

// One step of a user's tour of the running application: what the user does,
// what they wait to see, and a picture of what they saw.
struct TourStep {
    std::string name;
    // What the user does when the step begins; nothing when empty.
    std::function<void(Tour&)> act;
    // What the user waits for; checked on the main queue until it holds.
    std::function<bool(Tour&)> until;
    // The file name of the screen's picture once `until` holds; none when empty.
    std::string picture;
    // What the step saw, for its line on the console; nothing more when empty.
    std::function<std::string(Tour&)> report;
    // How long the user waits before the step counts as failed.
    platform::Duration limit = std::chrono::seconds(20);
};

// Plays a list of steps one after another on the main queue, as a user
// would with the application: each step's line is printed once it holds,
// with the time it took, and its picture is written into the pictures
// folder. The first step that does not come true in time, or a step that
// calls fail(), ends the tour. Pictures are drawn on the main queue but
// encoded and written on a queue of their own, so the application does not
// wait for them. Keep the tour alive until `finished` has run.
class Tour : public std::enable_shared_from_this<Tour> {
public:
    // Called once on the main queue: whether every step succeeded.
    using Finished = std::function<void(bool)>;

    Tour(std::vector<TourStep> steps, std::filesystem::path pictures);
    ~Tour();
    Tour(const Tour&) = delete;
    Tour& operator=(const Tour&) = delete;

    void start(Finished finished);

    platform::ui::UiDriver& driver() { return driver_; }
    // The text the user reads on the view at `identifier`; empty when there
    // is none or it shows no text.
    std::string textOf(const std::string& identifier);
    // How many of the views at `identifier` hold the checked box's image
    // ("checkbox-checked").
    std::size_t checkedCount(const std::string& identifier);
    // The alert on top once it has finished appearing, as the user reads it.
    std::shared_ptr<platform::ui::AlertController> settledAlert();
    // Ends the tour at the current step with `why`.
    void fail(const std::string& why);
    bool hasEnded() const { return ended_; }
    // Seconds since the tour started, as "0.42 s".
    std::string elapsedText(platform::MonotonicTime since) const;
    platform::MonotonicTime startedAt() const { return startedAt_; }

private:
    void beginStep();
    void check();
    void takePicture(const std::string& fileName);
    void finish(bool succeeded);

    const std::vector<TourStep> steps_;
    const std::filesystem::path pictures_;
    platform::ui::UiDriver driver_;
    Finished finished_;
    std::size_t current_ = 0;
    // The current step has acted and waits for its condition.
    bool waiting_ = false;
    bool ended_ = false;
    platform::MonotonicTime startedAt_;
    platform::MonotonicTime stepStartedAt_;
    std::shared_ptr<platform::Timer> poller_;
    platform::DispatchQueue pictureWriter_ { "tour pictures" };
    std::shared_ptr<std::atomic<bool>> pictureFailed_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace devstack
