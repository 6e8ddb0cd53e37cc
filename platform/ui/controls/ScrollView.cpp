/*
 * Scrolls by moving its bounds origin, which is the content offset, kept within limits set by the
 * content size and the adjusted insets. A pan may begin only along an axis with room to scroll,
 * then drags the offset from where it began. When it ends or is cancelled, the offset animates to
 * its resting point, a page boundary when paging is on. Each change of offset asks for layout and
 * tells the delegate.
 */
#include "platform/ui/controls/ScrollView.h"

#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/interface/InterfaceObject.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

ScrollView::ScrollView()
    : contentGuide_(*this, LayoutGuide::Kind::scrollContent)
    , frameGuide_(*this, LayoutGuide::Kind::scrollFrame)
{
    setClipsToBounds(true);
    // The recogniser belongs to this view and goes with it.
    pan_ = std::make_shared<PanGestureRecognizer>([this](PanGestureRecognizer& recognizer) { pan(recognizer); });
    pan_->setShouldBegin(
        [this](const PanGestureRecognizer& recognizer) { return scrollsAlong(recognizer.isHorizontal()); });
    addGestureRecognizer(pan_);
}

bool ScrollView::scrollsAlong(bool horizontal) const
{
    if (!scrollEnabled_)
        return false;
    // Clamping offsets far past either end yields the lowest and highest offsets, and they differ
    // only when the axis has room to scroll.
    constexpr double far = 1e9;
    const Point low = clampedOffset({ -far, -far });
    const Point high = clampedOffset({ far, far });
    return horizontal ? high.x > low.x : high.y > low.y;
}

void ScrollView::pan(PanGestureRecognizer& recognizer)
{
    using State = PanGestureRecognizer::State;
    switch (recognizer.state()) {
    case State::began: panStartOffset_ = contentOffset(); break;
    case State::changed: {
        // The content follows the finger along the axis the drag set out on.
        Point offset = panStartOffset_;
        if (recognizer.isHorizontal())
            offset.x -= recognizer.translation().x;
        else
            offset.y -= recognizer.translation().y;
        setContentOffset(clampedOffset(offset));
        break;
    }
    case State::ended:
    case State::cancelled: {
        // A lost touch lets go where it is too: content never rests between pages.
        const Point resting = restingOffset(contentOffset());
        // An offset already at rest starts no animation.
        if (!(resting == contentOffset()))
            animate(settleDuration, [this, resting] { setContentOffset(resting); });
        break;
    }
    case State::possible: break;
    }
}

void ScrollView::setContentOffset(Point offset, bool)
{
    Rect b = bounds();
    // An unchanged offset returns early, so the delegate hears only about real scrolling.
    if (b.origin == offset)
        return;
    setBounds({ offset, b.size });
    // Content that depends on what is visible (table rows) lays out again.
    setNeedsLayout();
    didScroll();
}

void ScrollView::didScroll()
{
    if (auto d = delegate())
        d->scrollViewDidScroll(*this);
}

EdgeInsets ScrollView::adjustedContentInset() const
{
    EdgeInsets inset = contentInset_;
    if (adjustment_ == ContentInsetAdjustmentBehavior::never)
        return inset;
    EdgeInsets safe = safeAreaInsets();
    // Unless adjustment is never, each safe-area inset adds to its matching content inset: a top
    // inset of 10 with a safe top of 47 gives 57.
    return { inset.top + safe.top, inset.left + safe.left, inset.bottom + safe.bottom, inset.right + safe.right };
}

Point ScrollView::clampedOffset(Point offset) const
{
    EdgeInsets inset = adjustedContentInset();
    // The far limit lets the content end at the far edge plus its inset, but never falls below the
    // near limit: 300-tall content in a 500-high view with no insets gives max(0, -200) = 0, so it
    // cannot scroll.
    double maxX = std::max(-inset.left, contentSize_.width + inset.right - bounds().width());
    double maxY = std::max(-inset.top, contentSize_.height + inset.bottom - bounds().height());
    return { std::clamp(offset.x, -inset.left, maxX), std::clamp(offset.y, -inset.top, maxY) };
}

Point ScrollView::restingOffset(Point offset) const
{
    Point resting = clampedOffset(offset);
    if (pagingEnabled_) {
        // A page is the size of the bounds, at least 1 point, so the division never uses zero.
        double pageWidth = std::max(bounds().width(), 1.0);
        double pageHeight = std::max(bounds().height(), 1.0);
        // The offset rounds to the nearest page: 230 with 320-wide pages gives round(0.72) = 1, so
        // 320.
        resting = { std::round(resting.x / pageWidth) * pageWidth, std::round(resting.y / pageHeight) * pageHeight };
    }
    return resting;
}

void ScrollView::decodeInterfaceKeys(const InterfaceObject& spec)
{
    View::decodeInterfaceKeys(spec);
    if (auto paging = spec.flag("pagingEnabled"))
        setPagingEnabled(*paging);
}

LayoutGuide* ScrollView::layoutGuideNamed(const std::string& name)
{
    // Interface files reach the two guides by name; any other name falls through to the view's own
    // lookup.
    if (name == "content")
        return &contentGuide_;
    if (name == "frame")
        return &frameGuide_;
    return View::layoutGuideNamed(name);
}

} // namespace platform::ui
