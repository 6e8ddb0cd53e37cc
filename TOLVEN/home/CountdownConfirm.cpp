/*
 * Shows a confirm-or-cancel alert whose message counts down and that cancels itself when the count
 * reaches zero. Both buttons and the repeating timer share one CountdownTimerHolder, so whichever
 * acts first stops the timer. The remaining seconds live in a shared integer: each tick lowers it
 * and writes the new count into the message. The timer starts only once presentation has finished,
 * and it holds the alert weakly so that it does not keep a dismissed alert alive.
 */
#include "TOLVEN/home/CountdownConfirm.h"

#include "platform/foundation/MainQueueCheck.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/AlertController.h"

namespace tolven {

using namespace platform::ui;

namespace {

void countdownTick(CountdownTimerHolder& holder, const std::weak_ptr<AlertController>& weakAlert,
    std::int64_t& remaining, const std::function<void()>& onCancel, const std::string& message)
{
    // Decrement first: from 10 the first tick shows 9, and the tenth tick reaches 0 and cancels,
    // about ten seconds after presentation.
    remaining -= 1;
    auto alert = weakAlert.lock();
    if (remaining <= 0) {
        // The timer is stopped before the dismissal so that no later tick runs again.
        holder.stop();
        // If the alert is already gone, onCancel is never called.
        if (alert)
            alert->dismiss(true, onCancel);
        return;
    }
    if (alert)
        alert->setMessage(countdownMessage(message, remaining));
}

} // namespace

void CountdownTimerHolder::stop()
{
    if (timer)
        timer->invalidate();
    // A second call finds no timer and does nothing.
    timer.reset();
}

std::string countdownMessage(const std::string& message, std::int64_t remaining)
{
    return message + "\n\n자동 취소까지 " + std::to_string(remaining) + "초";
}

void presentCountdownConfirm(ViewController& presenter, const std::string& message, std::function<void()> onConfirm,
    std::function<void()> onCancel)
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    // Shared so that the initial message, the tick closure and the timer all use one count.
    auto remaining = std::make_shared<std::int64_t>(10);
    auto alert = std::make_shared<AlertController>(
        "로그인 안내", countdownMessage(message, *remaining), AlertControllerStyle::alert);
    auto holder = std::make_shared<CountdownTimerHolder>();
    alert->addAction(
        std::make_shared<AlertAction>("등록", AlertActionStyle::defaultStyle, [holder, onConfirm](AlertAction&) {
            holder->stop();
            if (onConfirm)
                onConfirm();
        }));
    alert->addAction(
        std::make_shared<AlertAction>("취소", AlertActionStyle::destructive, [holder, onCancel](AlertAction&) {
            holder->stop();
            if (onCancel)
                onCancel();
        }));
    std::weak_ptr<AlertController> weakAlert = alert;
    // Everything is captured by value, because the completion runs after this function has
    // returned.
    presenter.present(alert, true, [holder, weakAlert, remaining, onCancel, message] {
        startCountdownTimer(holder, weakAlert, remaining, onCancel, message);
    });
}

void startCountdownTimer(const std::shared_ptr<CountdownTimerHolder>& holder,
    const std::weak_ptr<AlertController>& alert, std::shared_ptr<std::int64_t> remaining,
    std::function<void()> onCancel, std::string message)
{
    // The tick keeps the holder (and so itself) until the count ends. The run
    // loop has no modes that pause timers while the user touches the
    // screen, so the count never stops for a drag.
    auto timer = platform::Timer::scheduledTimer(
        std::chrono::seconds(1), true, [holder, alert, remaining, onCancel, message](platform::Timer&) {
            countdownTick(*holder, alert, *remaining, onCancel, message);
        });
    // Any timer already in the holder is stopped before the new one replaces it, so one holder
    // never drives two timers.
    holder->stop();
    holder->timer = timer;
}

} // namespace tolven
