/*
 * Warns about screenshots with an alert on the topmost screen of the active window scene. The
 * shared instance subscribes to the screenshot notification. Each event is throttled, then hops to
 * the main queue through a weak pointer. There the presenter finds the key window's root, walks
 * down presented, navigation and tab screens to the one on top, and presents the alert, or tries
 * once more after 250 ms.
 */
#include "TOLVEN/home/ScreenshotAlertPresenter.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

namespace tolven {

using namespace platform::ui;

ScreenshotAlertPresenter& ScreenshotAlertPresenter::shared()
{
    static auto* presenter = [] {
        // Owning the presenter through a leaked shared_ptr is what lets weak_from_this in
        // onScreenshot return a live pointer; a presenter not owned by a shared_ptr would get an
        // empty one.
        auto* holder = new std::shared_ptr<ScreenshotAlertPresenter>(std::make_shared<ScreenshotAlertPresenter>());
        // The registration is never removed: the presenter lives as long as the process.
        platform::NotificationCenter::defaultCenter().addObserver(Application::userDidTakeScreenshotNotification,
            [presenter = holder->get()](const platform::Notification&) { presenter->onScreenshot(); });
        return holder;
    }();
    return **presenter;
}

void ScreenshotAlertPresenter::onScreenshot()
{
    if (Application::shared().applicationState() != ApplicationState::active)
        return;
    auto now = platform::clock().now();
    // Example: with the last warning at 10.0 s, a screenshot at 15.0 s is exactly 5 s later, which
    // is within minInterval, so it is skipped; one at 15.1 s goes through.
    if (lastShown_ && now - *lastShown_ <= minInterval)
        return;
    // The time is recorded when the alert is scheduled, so a screenshot that finds no screen to
    // present on still starts the interval.
    lastShown_ = platform::clock().now();
    platform::DispatchQueue::main().async([weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->presentScreenshotAlert();
    });
}

void ScreenshotAlertPresenter::presentScreenshotAlert()
{
    auto top = topMostViewController(activeRootViewController());
    if (!top)
        return;
    auto alert = std::make_shared<AlertController>(
        "스크린샷이 캡쳐되었습니다", "민감 정보 공유에 주의해 주세요.", AlertControllerStyle::alert);
    alert->addAction(std::make_shared<AlertAction>("확인", AlertActionStyle::defaultStyle));
    if (!top->presentedViewController()) {
        top->present(alert, true);
        return;
    }
    // Once, without looking again: if the screen is still busy then, the warning is lost.
    platform::DispatchQueue::main().asyncAfter(
        std::chrono::milliseconds(250), [top, alert] { top->present(alert, true); });
}

std::shared_ptr<ViewController> ScreenshotAlertPresenter::activeRootViewController()
{
    for (const auto& scene : Application::shared().connectedScenes()) {
        auto windowScene = std::dynamic_pointer_cast<WindowScene>(scene);
        if (!windowScene || windowScene->activationState() != SceneActivationState::foregroundActive)
            continue;
        for (const auto& window : windowScene->windows())
            if (window->isKeyWindow())
                return window->rootViewController();
        // Only the first foreground-active window scene is examined; if it has no key window, the
        // result is null.
        return nullptr;
    }
    return nullptr;
}

std::shared_ptr<ViewController> ScreenshotAlertPresenter::topMostViewController(std::shared_ptr<ViewController> screen)
{
    while (screen && screen->presentedViewController())
        screen = screen->presentedViewController();
    std::shared_ptr<ViewController> shown;
    if (auto navigation = std::dynamic_pointer_cast<NavigationController>(screen))
        shown = navigation->visibleViewController();
    else if (auto tabs = std::dynamic_pointer_cast<TabBarController>(screen))
        shown = tabs->selectedViewController();
    // A container that shows no child is itself on top.
    return shown ? topMostViewController(shown) : screen;
}

} // namespace tolven
