/*
 * Declares a table view together with its data source and delegate protocols and its separator
 * settings. The data source supplies counts and cells. The delegate supplies heights and section
 * headers and hears of selection. The table holds both weakly, so it never keeps them alive. Cells
 * and header views are registered by identifier and dequeued from per-identifier pools, which the
 * table refills as rows leave the screen. The height, padding and separator style and colour
 * setters request layout, so the next pass applies them.
 */
#pragma once

#include "platform/ui/controls/IndexPath.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/controls/TableViewCell.h"

#include <functional>
#include <map>
#include <optional>

namespace platform::ui {

class Nib;
class TableView;

// Asked for the counts at each reload, and for a cell whenever a row comes on screen; the default
// is one section.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRows(TableView&, int section) = 0;
    // A null result leaves the row without a cell, though its space is still laid out.
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath indexPath) = 0;
};

// Derives from the scroll delegate, so one object hears both scrolling and table events.
class TableViewDelegate : public ScrollViewDelegate {
public:
    // TableView::automaticDimension lets the cell's constraints decide.
    virtual double heightForRow(TableView&, IndexPath);
    // A returned view is kept for its section until the next reload.
    virtual std::shared_ptr<View> viewForHeader(TableView&, int) { return nullptr; }
    // Returns the table's sectionHeaderHeight unless overridden. A negative value sizes the header
    // from its view, or gives 0 when there is no view.
    virtual double heightForHeader(TableView&, int section);
    virtual void didSelectRow(TableView&, IndexPath) { }
    virtual void didDeselectRow(TableView&, IndexPath) { }
};

enum class TableViewSeparatorStyle { none, singleLine };
enum class SeparatorInsetReference { fromCellEdges, fromAutomaticInsets };

// Rows in sections, laid out from top to bottom. Only the rows on screen have
// cells; a row that scrolls away gives its cell back for reuse, and a reused
// cell is prepared before it is handed out again.
class TableView : public ScrollView {
public:
    // Any negative height is treated the same way and measured from constraints.
    static constexpr double automaticDimension = -1;

    TableView();
    std::string className() const override { return "TableView"; }

    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    void setTableDelegate(std::weak_ptr<TableViewDelegate> delegate);

    // Cells and header views by reuse identifier: from an interface file (its
    // first top-level view) or from a factory.
    void registerCellNib(std::shared_ptr<Nib> nib, const std::string& identifier);
    void registerCell(std::function<std::shared_ptr<TableViewCell>()> make, const std::string& identifier);
    void registerHeaderFooterNib(std::shared_ptr<Nib> nib, const std::string& identifier);
    // A reusable cell, or a new one; nothing when the identifier is unknown.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier, IndexPath indexPath);
    // Null when the pool is empty and no nib is registered, or when the nib's first object is not
    // a header-footer view.
    std::shared_ptr<TableViewHeaderFooterView> dequeueReusableHeaderFooterView(const std::string& identifier);

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height)
    {
        rowHeight_ = height;
        setNeedsLayout();
    }
    double estimatedRowHeight() const { return estimatedRowHeight_; }
    // Does not request layout; it only affects rows without a remembered height.
    void setEstimatedRowHeight(double height) { estimatedRowHeight_ = height; }
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double height)
    {
        sectionHeaderHeight_ = height;
        setNeedsLayout();
    }
    double estimatedSectionHeaderHeight() const { return estimatedHeaderHeight_; }
    void setEstimatedSectionHeaderHeight(double height) { estimatedHeaderHeight_ = height; }
    double sectionHeaderTopPadding() const { return headerTopPadding_; }
    void setSectionHeaderTopPadding(double padding)
    {
        headerTopPadding_ = padding;
        setNeedsLayout();
    }
    TableViewSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewSeparatorStyle style)
    {
        separatorStyle_ = style;
        setNeedsLayout();
    }
    std::optional<Color> separatorColor() const { return separatorColor_; }
    void setSeparatorColor(std::optional<Color> color)
    {
        separatorColor_ = color;
        setNeedsLayout();
    }
    EdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(const EdgeInsets& inset) { separatorInset_ = inset; }
    SeparatorInsetReference separatorInsetReference() const { return separatorReference_; }
    void setSeparatorInsetReference(SeparatorInsetReference reference) { separatorReference_ = reference; }

    // Forgets the cells on screen and asks the data source again at the next layout.
    void reloadData();
    // Comes from the counts loaded at the last reload, not from the data source directly.
    int numberOfSections() const { return static_cast<int>(rowCounts_.size()); }
    int numberOfRows(int section) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    std::shared_ptr<TableViewCell> cellForRow(IndexPath indexPath) const;
    std::shared_ptr<View> headerView(int section) const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    Rect rectForRow(IndexPath indexPath) const;

    void selectRow(std::optional<IndexPath> indexPath, bool animated);
    void deselectRow(IndexPath indexPath, bool animated);
    // Survives scrolling, and reloadData does not clear it.
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }

    void layoutSubviews() override;
    bool handleTap(Point pointInView) override;

private:
    // When both are set, the factory is used before the nib.
    struct Registration {
        std::shared_ptr<Nib> nib;
        std::function<std::shared_ptr<TableViewCell>()> make;
    };
    void loadCounts();
    double heightOfRow(IndexPath indexPath, TableViewCell* cell);
    double heightOfHeader(int section, View* header);
    void recycle(const std::shared_ptr<TableViewCell>& cell);

    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> tableDelegate_;
    std::map<std::string, Registration> cellRegistrations_;
    std::map<std::string, std::shared_ptr<Nib>> headerRegistrations_;
    // Cells given back by recycle, waiting to be dequeued, last in, first out.
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reusableCells_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewHeaderFooterView>>> reusableHeaders_;
    // Cells of the on-screen rows, keyed by index path.
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    // Any view the delegate gave for a section, kept until reload.
    std::map<int, std::shared_ptr<View>> headers_;
    // Measured heights; cleared on reload.
    std::map<IndexPath, double> rowHeights_;
    // Every row's rectangle from the last layout, on screen or not.
    std::map<IndexPath, Rect> rowRects_;
    std::vector<int> rowCounts_;
    // Starts true, so the first layout loads the counts from the data source.
    bool needsReload_ = true;
    std::optional<IndexPath> selected_;
    // Automatic by default, so rows are measured from their cells' constraints.
    double rowHeight_ = automaticDimension;
    // The height used for rows never measured, which also positions the rows below them.
    double estimatedRowHeight_ = 44;
    double sectionHeaderHeight_ = automaticDimension;
    double estimatedHeaderHeight_ = 0;
    double headerTopPadding_ = 0;
    TableViewSeparatorStyle separatorStyle_ = TableViewSeparatorStyle::singleLine;
    std::optional<Color> separatorColor_;
    EdgeInsets separatorInset_ { 0, 16, 0, 0 };
    SeparatorInsetReference separatorReference_ = SeparatorInsetReference::fromCellEdges;
};

} // namespace platform::ui
