#include "platform/ui/gtk/PointerTracker.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

bool scrolls(const ScrollView& view, bool horizontal)
{
    if (!view.isScrollEnabled())
        return false;
    constexpr double far = 1e9;
    const Point low = view.clampedOffset({-far, -far});
    const Point high = view.clampedOffset({far, far});
    return horizontal ? high.x > low.x : high.y > low.y;
}

} // namespace

void PointerTracker::press(Point point)
{
    cancel();
    auto window = Application::shared().keyWindow();
    if (!window)
        return;
    window->layoutIfNeeded();
    window_ = window;
    pressedAt_ = point;
}

void PointerTracker::move(Point point)
{
    if (!pressedAt_)
        return;
    if (!dragging_ && std::hypot(point.x - pressedAt_->x, point.y - pressedAt_->y) > tapSlop)
        beginDrag(point);
    if (dragging_)
        drag(point);
}

void PointerTracker::release(Point point)
{
    if (!pressedAt_)
        return;
    move(point);
    if (dragging_) {
        endDrag(point);
    } else if (auto window = window_.lock()) {
        // Where the finger came down, as the phone's tap reports it.
        window->sendTap(*pressedAt_);
    }
    pressedAt_.reset();
    dragging_ = false;
    scrollView_.reset();
    picker_.reset();
}

void PointerTracker::cancel()
{
    pressedAt_.reset();
    dragging_ = false;
    scrollView_.reset();
    picker_.reset();
}

void PointerTracker::beginDrag(Point point)
{
    dragging_ = true;
    auto window = window_.lock();
    View* hit = window ? window->hitTest(*pressedAt_) : nullptr;
    horizontal_ = std::abs(point.x - pressedAt_->x) > std::abs(point.y - pressedAt_->y);
    // The innermost picker, or scroll view that moves the way the finger did, takes the drag.
    for (View* view = hit; view; view = view->superview()) {
        if (auto* picker = dynamic_cast<PickerView*>(view); picker && !horizontal_ && picker->numberOfComponents() > 0) {
            picker_ = std::static_pointer_cast<PickerView>(picker->shared_from_this());
            const Point local = picker->convertPointFrom(*pressedAt_, nullptr);
            const double width = picker->bounds().width() / picker->numberOfComponents();
            pickerComponent_ = std::clamp(static_cast<int>((local.x - picker->bounds().minX()) / std::max(width, 1.0)), 0,
                picker->numberOfComponents() - 1);
            pickerStartRow_ = std::max(0, picker->selectedRow(pickerComponent_));
            return;
        }
        if (auto* scrollView = dynamic_cast<ScrollView*>(view); scrollView && scrolls(*scrollView, horizontal_)) {
            scrollView_ = std::static_pointer_cast<ScrollView>(scrollView->shared_from_this());
            startOffset_ = scrollView->contentOffset();
            return;
        }
    }
}

void PointerTracker::drag(Point point)
{
    if (auto scrollView = scrollView_.lock()) {
        // The content follows the finger along the axis the drag began on.
        Point offset = startOffset_;
        if (horizontal_)
            offset.x -= point.x - pressedAt_->x;
        else
            offset.y -= point.y - pressedAt_->y;
        scrollView->setContentOffset(scrollView->clampedOffset(offset));
        return;
    }
    if (auto picker = picker_.lock()) {
        const int rows = picker->numberOfRows(pickerComponent_);
        if (rows > 0)
            picker->selectRow(std::clamp(pickerStartRow_ + pickerSteps(point), 0, rows - 1), pickerComponent_, false);
    }
}

void PointerTracker::endDrag(Point point)
{
    if (auto scrollView = scrollView_.lock()) {
        const Point resting = scrollView->restingOffset(scrollView->contentOffset());
        if (!(resting == scrollView->contentOffset()))
            animate(settleDuration, [scrollView, resting] { scrollView->setContentOffset(resting); });
        return;
    }
    if (auto picker = picker_.lock()) {
        const int rows = picker->numberOfRows(pickerComponent_);
        if (rows > 0)
            picker->userSelectRow(std::clamp(pickerStartRow_ + pickerSteps(point), 0, rows - 1), pickerComponent_);
    }
}

int PointerTracker::pickerSteps(Point point) const
{
    // Dragging the wheel up brings later rows into the middle.
    return static_cast<int>(std::lround((pressedAt_->y - point.y) / PickerView::rowHeight));
}

} // namespace platform::ui
