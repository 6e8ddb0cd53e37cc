#pragma once

#include "platform/ui/View.h"

namespace platform::ui {

enum class TableViewCellSelectionStyle { none, blue, gray, defaultStyle };

// A row of a table. Content goes into contentView; a cell from an interface
// file gets the file's subviews there.
class TableViewCell : public View {
public:
    explicit TableViewCell(std::string reuseIdentifier = {});
    std::string className() const override { return "TableViewCell"; }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
    View& contentView() const { return *contentView_; }
    View& interfaceContentView() override { return *contentView_; }

    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle style)
    {
        selectionStyle_ = style;
        setNeedsDisplay();
    }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated);
    EdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(const EdgeInsets& inset)
    {
        separatorInset_ = inset;
        setNeedsDisplay();
    }

    // Called before the table hands the cell out again.
    virtual void prepareForReuse() { }

    // The selection's highlight under the content, and the table's separator over it.
    void draw(DrawingContext& context, const Rect& bounds) const override;
    void drawOverlay(DrawingContext& context, const Rect& bounds) const override;

private:
    // The table that shows the cell says whether it draws a separator, and in what colour.
    friend class TableView;

    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::defaultStyle;
    bool selected_ = false;
    EdgeInsets separatorInset_ { 0, 16, 0, 0 };
    std::optional<Color> separatorColor_;
};

// A section's header or footer, reused like cells.
class TableViewHeaderFooterView : public View {
public:
    explicit TableViewHeaderFooterView(std::string reuseIdentifier = {});
    std::string className() const override { return "TableViewHeaderFooterView"; }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
    View& contentView() const { return *contentView_; }
    View& interfaceContentView() override { return *contentView_; }
    const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);

    virtual void prepareForReuse() { }

private:
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<View> backgroundView_;
};

} // namespace platform::ui
