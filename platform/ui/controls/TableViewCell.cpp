/*
 * Draws table cells: a grey fill when selected and a hairline separator along the bottom edge,
 * with a content view that follows the cell's size. Header-footer views share that content view
 * and add an optional background view behind it. The table sets separatorColor_ during layout.
 */
#include "platform/ui/controls/TableViewCell.h"

#include "platform/ui/DrawingContext.h"

namespace platform::ui {

namespace {
// The autoresizing mask keeps the view filling its parent as the parent resizes.
std::shared_ptr<View> fillingView()
{
    auto view = std::make_shared<View>();
    view->setAutoresizingMask(View::flexibleWidth | View::flexibleHeight);
    return view;
}
} // namespace

TableViewCell::TableViewCell(std::string reuseIdentifier)
    : reuseIdentifier_(std::move(reuseIdentifier))
    , contentView_(fillingView())
{
    setBackgroundColor(Color::white());
    addSubview(contentView_);
}

void TableViewCell::setSelected(bool selected, bool)
{
    selected_ = selected;
    // animated is ignored; the change shows at the next redraw.
    setNeedsDisplay();
}

void TableViewCell::draw(DrawingContext& context, const Rect& bounds) const
{
    if (selected_ && selectionStyle_ != TableViewCellSelectionStyle::none)
        context.fillRectangle(bounds, Color::systemGray4());
}

void TableViewCell::drawOverlay(DrawingContext& context, const Rect& bounds) const
{
    if (!separatorColor_)
        return;
    // One device pixel: at scale 2 the line is 0.5 points thick.
    const double hairline = 1 / context.scale();
    // For example, width 320 with insets of 16 left and 0 right: the line runs from x 16 for 304
    // points along the bottom.
    const Rect line { bounds.minX() + separatorInset_.left, bounds.maxY() - hairline,
        bounds.width() - separatorInset_.left - separatorInset_.right, hairline };
    context.fillRectangle(line, *separatorColor_);
}

TableViewHeaderFooterView::TableViewHeaderFooterView(std::string reuseIdentifier)
    : reuseIdentifier_(std::move(reuseIdentifier))
    , contentView_(fillingView())
{
    addSubview(contentView_);
}

void TableViewHeaderFooterView::setBackgroundView(std::shared_ptr<View> view)
{
    if (backgroundView_)
        backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
        backgroundView_->setAutoresizingMask(flexibleWidth | flexibleHeight);
        // Index 0 puts the background behind the content view.
        insertSubview(backgroundView_, 0);
    }
}

} // namespace platform::ui
