#pragma once

#include "platform/ui/View.h"

#include <map>

namespace platform::ui {

class PanGestureRecognizer;
class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponents(PickerView&) = 0;
    virtual int numberOfRows(PickerView&, int component) = 0;
};

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    // The view for a row; `reusing` is a view this picker showed before, if any.
    virtual std::shared_ptr<View> viewForRow(PickerView&, int row, int component, std::shared_ptr<View> reusing) = 0;
    virtual void didSelectRow(PickerView&, int, int) { }
};

// Spinning wheels of rows. It asks its data source when it lays out after a
// change (a selection, a reload, a new size, source or delegate); the
// selected row of each wheel sits in the middle, with two rows above and below.
// Its pan recogniser takes a drag that sets out up or down: the wheel under
// the finger turns a row per row height, and tells the delegate once, when
// the finger lets go; a cancelled drag turns it back to the row it was on.
class PickerView : public View {
public:
    static constexpr double rowHeight = 32;

    PickerView();
    std::string className() const override { return "PickerView"; }

    void setDataSource(std::weak_ptr<PickerViewDataSource> source)
    {
        dataSource_ = std::move(source);
        reloadAllComponents();
    }
    void setDelegate(std::weak_ptr<PickerViewDelegate> delegate)
    {
        delegate_ = std::move(delegate);
        reloadAllComponents();
    }

    int numberOfComponents() const;
    int numberOfRows(int component) const;
    // Moves the wheel without telling the delegate; -1 when nothing is selected.
    void selectRow(int row, int component, bool animated);
    int selectedRow(int component) const;
    // The view on screen for a row, if it is shown.
    std::shared_ptr<View> viewForRow(int row, int component) const;
    void reloadAllComponents()
    {
        rowsStale_ = true;
        setNeedsLayout();
    }

    // What a user's spin of the wheel to `row` does: select it and tell the delegate.
    void userSelectRow(int row, int component);
    // A tap on a row that shows above or below the selection spins the wheel to it.
    bool handleTap(Point pointInView) override;

    PanGestureRecognizer& panGestureRecognizer() const { return *pan_; }

    Size intrinsicContentSize() const override { return { noIntrinsicMetric, 216 }; }
    void layoutSubviews() override;

private:
    void pan(PanGestureRecognizer& recognizer);
    // The wheel under `x`, in the view's coordinates (the nearest one past
    // either side); 0 when there are none.
    int componentAt(double x) const;
    // The row the wheel being dragged comes to; -1 when it has no rows.
    int draggedRow(const PanGestureRecognizer& recognizer) const;

    std::shared_ptr<PanGestureRecognizer> pan_;
    int panComponent_ = 0;
    int panStartRow_ = 0;
    std::weak_ptr<PickerViewDataSource> dataSource_;
    std::weak_ptr<PickerViewDelegate> delegate_;
    std::map<int, int> selected_;
    std::map<std::pair<int, int>, std::shared_ptr<View>> shown_;
    // Rows are made again only after a change: adding them asks for another
    // layout, which would otherwise make them again for ever.
    bool rowsStale_ = true;
    Size rowsSize_;
};

} // namespace platform::ui
