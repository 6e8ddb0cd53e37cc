/*
 * Lays out the rows around each wheel's selection, asking the data source for counts and the
 * delegate for row views. Selections live per component and count as row 0 until set. Every change
 * marks the rows stale, and layoutSubviews rebuilds them from recycled views. A pan records its
 * wheel and start row, follows the finger, and reports to the delegate only when it ends.
 */
#include "platform/ui/controls/PickerView.h"

#include "platform/ui/GestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

PickerView::PickerView()
{
    setBackgroundColor(Color::white());
    // The recogniser belongs to this view and goes with it.
    pan_ = std::make_shared<PanGestureRecognizer>([this](PanGestureRecognizer& recognizer) { pan(recognizer); });
    pan_->setShouldBegin([this](const PanGestureRecognizer& recognizer) {
        return !recognizer.isHorizontal() && numberOfComponents() > 0;
    });
    addGestureRecognizer(pan_);
}

void PickerView::pan(PanGestureRecognizer& recognizer)
{
    using State = PanGestureRecognizer::State;
    switch (recognizer.state()) {
    case State::began:
        panComponent_ = componentAt(recognizer.startLocation().x);
        // A wheel with no rows reports -1, so the start row is floored at 0 for the dragged-row
        // arithmetic.
        panStartRow_ = std::max(0, selectedRow(panComponent_));
        break;
    case State::changed:
        if (const int row = draggedRow(recognizer); row >= 0)
            selectRow(row, panComponent_, false);
        break;
    case State::ended:
        if (const int row = draggedRow(recognizer); row >= 0)
            userSelectRow(row, panComponent_);
        break;
    case State::cancelled:
        // The user picked nothing: back to where the wheel started, and the delegate hears nothing.
        selectRow(panStartRow_, panComponent_, false);
        break;
    case State::possible: break;
    }
}

int PickerView::componentAt(double x) const
{
    const int components = numberOfComponents();
    if (components == 0 || bounds().width() <= 0)
        return 0;
    const double width = bounds().width() / components;
    // Wheels share the width evenly: in a 300-wide picker with 3 wheels, x = 250 gives 250 / 100 =
    // 2, the last wheel. Points past either edge clamp to the nearest wheel.
    return std::clamp(static_cast<int>((x - bounds().minX()) / width), 0, components - 1);
}

int PickerView::draggedRow(const PanGestureRecognizer& recognizer) const
{
    const int rows = numberOfRows(panComponent_);
    if (rows == 0)
        return -1;
    // Dragging the wheel up brings later rows into the middle.
    const int steps = static_cast<int>(std::lround(-recognizer.translation().y / rowHeight));
    return std::clamp(panStartRow_ + steps, 0, rows - 1);
}

int PickerView::numberOfComponents() const
{
    auto source = dataSource_.lock();
    // Negative counts from the data source read as 0, and a data source that is gone means no
    // wheels.
    return source ? std::max(0, source->numberOfComponents(const_cast<PickerView&>(*this))) : 0;
}

int PickerView::numberOfRows(int component) const
{
    auto source = dataSource_.lock();
    return source ? std::max(0, source->numberOfRows(const_cast<PickerView&>(*this), component)) : 0;
}

void PickerView::selectRow(int row, int component, bool)
{
    if (row < 0 || component < 0 || row >= numberOfRows(component))
        return;
    // A drag selects on every motion of the finger: only a new row makes the
    // rows again. The row kept counts, not the one shown: a wheel with fewer
    // rows than that shows its last, and selecting the last must still stick.
    const auto it = selected_.find(component);
    if ((it != selected_.end() ? it->second : 0) == row)
        return;
    selected_[component] = row;
    reloadAllComponents();
}

int PickerView::selectedRow(int component) const
{
    if (numberOfRows(component) == 0)
        return -1;
    auto it = selected_.find(component);
    // A stored row past the wheel's current end reads as its last row: 7 stored with 5 rows reads
    // as 4.
    return it != selected_.end() ? std::min(it->second, numberOfRows(component) - 1) : 0;
}

std::shared_ptr<View> PickerView::viewForRow(int row, int component) const
{
    auto it = shown_.find({ component, row });
    return it != shown_.end() ? it->second : nullptr;
}

void PickerView::userSelectRow(int row, int component)
{
    if (row < 0 || component < 0 || component >= numberOfComponents() || row >= numberOfRows(component))
        return;
    selectRow(row, component, true);
    // Layout runs before the delegate hears, so viewForRow already returns the new rows while
    // didSelectRow runs.
    layoutIfNeeded();
    if (auto delegate = delegate_.lock())
        delegate->didSelectRow(*this, row, component);
}

bool PickerView::handleTap(Point pointInView)
{
    const int components = numberOfComponents();
    if (components == 0 || bounds().width() <= 0)
        return false;
    const int component = componentAt(pointInView.x);
    // The tap's distance from the middle, in rows, picks the row: 52 points below the middle
    // rounds 1.625 up to 2 rows down.
    const int steps = static_cast<int>(std::lround((pointInView.y - bounds().midY()) / rowHeight));
    const int row = selectedRow(component) + steps;
    // A tap on the selected row itself changes nothing, but the tap is still taken.
    if (steps != 0 && row >= 0 && row < numberOfRows(component))
        userSelectRow(row, component);
    return true;
}

void PickerView::layoutSubviews()
{
    if (!rowsStale_ && rowsSize_ == bounds().size)
        return;
    rowsStale_ = false;
    rowsSize_ = bounds().size;
    auto delegate = delegate_.lock();
    std::vector<std::shared_ptr<View>> spare;
    // Every shown view is detached and kept for reuse, even when the delegate is gone and nothing
    // will be rebuilt.
    for (auto& [key, view] : shown_) {
        view->removeFromSuperview();
        spare.push_back(view);
    }
    shown_.clear();
    int components = numberOfComponents();
    if (!delegate || components == 0)
        return;
    double width = bounds().width() / components;
    for (int component = 0; component < components; ++component) {
        int selected = selectedRow(component);
        // Rows run from two above to two below the selection, cut off at both ends: selection 1 in
        // a wheel of 10 rows makes rows 0 to 3.
        for (int row = std::max(0, selected - 2); row < std::min(numberOfRows(component), selected + 3); ++row) {
            std::shared_ptr<View> reusing;
            if (!spare.empty()) {
                reusing = spare.back();
                spare.pop_back();
            }
            auto view = delegate->viewForRow(*this, row, component, reusing);
            if (!view)
                continue;
            // A row sits its distance from the selection, in row heights, away from the middle: in
            // a 216-high view the row after the selection goes at 108 - 16 + 32 = 124.
            double y = bounds().height() / 2 - rowHeight / 2 + (row - selected) * rowHeight;
            view->setFrame({ component * width, y, width, rowHeight });
            addSubview(view);
            shown_[{ component, row }] = view;
        }
    }
}

} // namespace platform::ui
