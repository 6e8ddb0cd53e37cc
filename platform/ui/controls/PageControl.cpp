/*
 * Keeps a page count and a current page clamped inside it, and draws one centred indicator per
 * page. A tap becomes a one-page step that sends value-changed. Changing the count re-clamps the
 * current page through setCurrentPage, which also refreshes the accessibility value.
 */
#include "platform/ui/controls/PageControl.h"

#include "platform/ui/DrawingContext.h"
#include "platform/ui/graphics/Image.h"

#include <algorithm>

namespace platform::ui {

void PageControl::setNumberOfPages(int pages)
{
    pages_ = std::max(0, pages);
    setCurrentPage(current_);
    invalidateIntrinsicContentSize();
}

void PageControl::setCurrentPage(int page)
{
    // With no pages the upper bound is max(0, -1) = 0, so the page stays 0. With 5 pages, 9
    // becomes 4 and -2 becomes 0.
    current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
    setNeedsDisplay();
    // Pages are announced counting from 1: current page 0 of 5 reads "page 1 of 5".
    setAccessibilityValue("page " + std::to_string(current_ + 1) + " of " + std::to_string(pages_));
}

std::shared_ptr<const Image> PageControl::indicatorImage(int page) const
{
    auto it = indicatorImages_.find(page);
    return it != indicatorImages_.end() ? it->second : nullptr;
}

void PageControl::draw(DrawingContext& context, const Rect& bounds) const
{
    if (pages_ <= 0)
        return;
    constexpr double dot = 7;
    constexpr double gap = 9;
    constexpr double platterHeight = 26;
    constexpr double platterPadding = 10;
    std::vector<double> widths;
    // Starting at minus one gap leaves gaps only between indicators: 3 dots give 3 * (7 + 9) - 9 =
    // 39 points.
    double total = -gap;
    for (int page = 0; page < pages_; ++page) {
        auto image = indicatorImage(page);
        widths.push_back(image ? image->size().width : dot);
        total += widths.back() + gap;
    }
    double x = bounds.midX() - total / 2;
    if (style_ == PageControlBackgroundStyle::prominent) {
        // The platter reaches 10 points past the row on each side, and its corner radius of half
        // its height gives it round ends.
        const Rect platter { x - platterPadding, bounds.midY() - platterHeight / 2, total + 2 * platterPadding,
            platterHeight };
        context.fillRectangle(platter, Color::black().withAlphaComponent(0.25), platterHeight / 2);
    }
    for (int page = 0; page < pages_; ++page) {
        const Color tint
            = page == current_ ? currentTint_.value_or(Color::white()) : indicatorTint_.value_or(Color::white(1, 0.3));
        const double width = widths[static_cast<std::size_t>(page)];
        if (auto image = indicatorImage(page)) {
            const double height = image->size().height;
            const bool tinted = image->renderingMode() == ImageRenderingMode::alwaysTemplate;
            context.drawImage(
                *image, { x, bounds.midY() - height / 2, width, height }, tinted ? std::optional(tint) : std::nullopt);
        } else {
            context.fillRectangle({ x, bounds.midY() - dot / 2, dot, dot }, tint, dot / 2);
        }
        x += width + gap;
    }
}

bool PageControl::handleTap(Point pointInView)
{
    if (!isEnabled())
        return true;
    // A tap left of the centre steps back and a tap anywhere else steps forward. Past either end
    // nothing changes and no action is sent, yet the tap is still taken.
    int next = pointInView.x < bounds().midX() ? current_ - 1 : current_ + 1;
    if (next >= 0 && next < pages_) {
        setCurrentPage(next);
        sendActions(ControlEvent::valueChanged);
    }
    return true;
}

} // namespace platform::ui
