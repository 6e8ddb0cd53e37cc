/*
 * Lays out a table's rows from top to bottom in one pass and gives cells only to rows that
 * intersect the bounds. A reload refetches the row counts and pools every cell and header. Each
 * layout then pools the cells that left the screen and walks every section and row to accumulate
 * y. It asks the data source for a cell only when a row comes on screen, measures that row, and
 * sets the content size to the total. Cells and headers come from per-identifier pools first, then
 * from registered factories or nibs. A tap on a row's rectangle selects it and tells the delegate.
 */
#include "platform/ui/controls/TableView.h"

#include "platform/foundation/Console.h"
#include "platform/ui/interface/Nib.h"

namespace platform::ui {

// The default answers return the table's own rowHeight and sectionHeaderHeight, so a delegate that
// overrides neither changes nothing.
double TableViewDelegate::heightForRow(TableView& table, IndexPath)
{
    return table.rowHeight();
}

double TableViewDelegate::heightForHeader(TableView& table, int)
{
    return table.sectionHeaderHeight();
}

TableView::TableView()
{
    setBackgroundColor(Color::white());
}

void TableView::setTableDelegate(std::weak_ptr<TableViewDelegate> delegate)
{
    tableDelegate_ = delegate;
    // The same object also receives the scroll view's callbacks.
    setDelegate(delegate);
}

void TableView::registerCellNib(std::shared_ptr<Nib> nib, const std::string& identifier)
{
    // A registration replaces any earlier one for the identifier, whether nib or factory.
    cellRegistrations_[identifier] = { std::move(nib), nullptr };
}

void TableView::registerCell(std::function<std::shared_ptr<TableViewCell>()> make, const std::string& identifier)
{
    cellRegistrations_[identifier] = { nullptr, std::move(make) };
}

void TableView::registerHeaderFooterNib(std::shared_ptr<Nib> nib, const std::string& identifier)
{
    headerRegistrations_[identifier] = std::move(nib);
}

// The index path is not used. Pools are last in, first out.
std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier, IndexPath)
{
    auto& pool = reusableCells_[identifier];
    if (!pool.empty()) {
        auto cell = pool.back();
        pool.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    auto it = cellRegistrations_.find(identifier);
    std::shared_ptr<TableViewCell> cell;
    // A factory wins over a nib. A nib gives its first top-level object, and an object that is not
    // a cell counts as none.
    if (it != cellRegistrations_.end() && it->second.make)
        cell = it->second.make();
    else if (it != cellRegistrations_.end() && it->second.nib) {
        auto objects = it->second.nib->instantiate();
        cell = objects.empty() ? nullptr : std::dynamic_pointer_cast<TableViewCell>(objects.front());
    }
    if (!cell) {
        platform::console("unable to dequeue a cell with identifier " + identifier
            + " - must register a nib or a class for the identifier");
        return nullptr;
    }
    // The identifier is stamped on the cell so that recycle returns it to this pool.
    cell->setReuseIdentifier(identifier);
    return cell;
}

std::shared_ptr<TableViewHeaderFooterView> TableView::dequeueReusableHeaderFooterView(const std::string& identifier)
{
    auto& pool = reusableHeaders_[identifier];
    if (!pool.empty()) {
        auto header = pool.back();
        pool.pop_back();
        header->prepareForReuse();
        return header;
    }
    auto it = headerRegistrations_.find(identifier);
    // Unlike a cell, a header with no registration gives null without a console message.
    if (it == headerRegistrations_.end() || !it->second)
        return nullptr;
    auto objects = it->second->instantiate();
    auto header = objects.empty() ? nullptr : std::dynamic_pointer_cast<TableViewHeaderFooterView>(objects.front());
    if (header)
        header->setReuseIdentifier(identifier);
    return header;
}

void TableView::reloadData()
{
    // Marks the table and then calls layoutIfNeeded, where layoutSubviews sees needsReload_ and
    // refetches everything.
    needsReload_ = true;
    setNeedsLayout();
    layoutIfNeeded();
}

void TableView::loadCounts()
{
    rowCounts_.clear();
    auto source = dataSource_.lock();
    if (!source)
        return;
    // Negative counts from the data source become zero. With no data source, the table has no
    // sections.
    int sections = std::max(0, source->numberOfSections(*this));
    for (int s = 0; s < sections; ++s)
        rowCounts_.push_back(std::max(0, source->numberOfRows(*this, s)));
}

int TableView::numberOfRows(int section) const
{
    // A section outside the loaded counts has no rows.
    return section >= 0 && section < numberOfSections() ? rowCounts_[static_cast<std::size_t>(section)] : 0;
}

void TableView::recycle(const std::shared_ptr<TableViewCell>& cell)
{
    // Every recycled cell leaves the view tree, but only a cell with a reuse identifier is kept
    // for reuse.
    cell->removeFromSuperview();
    if (!cell->reuseIdentifier().empty())
        reusableCells_[cell->reuseIdentifier()].push_back(cell);
}

double TableView::heightOfRow(IndexPath indexPath, TableViewCell* cell)
{
    auto delegate = tableDelegate_.lock();
    // A non-negative height is used as it is. automaticDimension, or any other negative value,
    // falls through to measuring.
    double height = delegate ? delegate->heightForRow(*this, indexPath) : rowHeight_;
    if (height >= 0)
        return height;
    // Without a cell, a row keeps its last measured height, or else takes the estimate, 44 by
    // default.
    if (!cell) {
        auto known = rowHeights_.find(indexPath);
        return known != rowHeights_.end() ? known->second : estimatedRowHeight_;
    }
    // Measured at the table's width, with width required and height at fitting-size priority, so
    // the cell's constraints decide its height.
    return cell->systemLayoutSizeFitting(
                   { bounds().width(), 0 }, layoutPriorityRequired, layoutPriorityFittingSizeLevel)
        .height;
}

double TableView::heightOfHeader(int section, View* header)
{
    auto delegate = tableDelegate_.lock();
    double height = delegate ? delegate->heightForHeader(*this, section) : sectionHeaderHeight_;
    if (height >= 0)
        return height;
    // An automatic header with no view takes no space.
    if (!header)
        return 0;
    return header
        ->systemLayoutSizeFitting({ bounds().width(), 0 }, layoutPriorityRequired, layoutPriorityFittingSizeLevel)
        .height;
}

void TableView::layoutSubviews()
{
    // A reload pools every on-screen cell and every reusable header and forgets measured heights,
    // so rows are configured and measured afresh.
    if (needsReload_) {
        needsReload_ = false;
        loadCounts();
        for (auto& [path, cell] : visible_)
            recycle(cell);
        visible_.clear();
        for (auto& [section, header] : headers_) {
            header->removeFromSuperview();
            if (auto reusable = std::dynamic_pointer_cast<TableViewHeaderFooterView>(header);
                reusable && !reusable->reuseIdentifier().empty())
                reusableHeaders_[reusable->reuseIdentifier()].push_back(reusable);
        }
        headers_.clear();
        rowHeights_.clear();
    }
    auto source = dataSource_.lock();
    auto delegate = tableDelegate_.lock();
    double width = bounds().width();
    // The bounds origin is the content offset, so the bounds are the visible part of the content,
    // in the same coordinates as the row rectangles.
    Rect onScreen = bounds();
    // Cells whose rows have left the screen go back to the pool first, so
    // that the rows coming in can have them.
    for (auto it = visible_.begin(); it != visible_.end();) {
        // The rectangles come from the previous layout. A row that dropped out of the counts, or
        // whose old rectangle is off screen, loses its cell.
        Rect known = rowRects_.count(it->first) ? rowRects_[it->first] : Rect {};
        if (it->first.section < numberOfSections() && it->first.row < numberOfRows(it->first.section)
            && known.intersects(onScreen)) {
            ++it;
            continue;
        }
        recycle(it->second);
        it = visible_.erase(it);
    }
    double y = 0;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> nowVisible;
    rowRects_.clear();
    for (int section = 0; section < numberOfSections(); ++section) {
        // A header view is asked for once per section and kept until the next reload.
        if (!headers_.count(section) && delegate) {
            if (auto header = delegate->viewForHeader(*this, section))
                headers_[section] = header;
        }
        View* header = headers_.count(section) ? headers_[section].get() : nullptr;
        double headerHeight = heightOfHeader(section, header);
        // The top padding applies only to a section that shows a header or reserves height for
        // one.
        if (header || headerHeight > 0)
            y += headerTopPadding_;
        if (header) {
            header->setFrame({ 0, y, width, headerHeight });
            if (header->superview() != this)
                addSubview(headers_[section]);
        }
        y += headerHeight;
        for (int row = 0; row < numberOfRows(section); ++row) {
            IndexPath path { section, row };
            // The first height here is fixed, remembered or estimated. Every row advances y, on
            // screen or not, so an unmeasured row moves the rows below it by its estimate.
            double height = heightOfRow(path, nullptr);
            Rect rect { 0, y, width, height };
            // A zero-height row has no area to intersect, so it counts as on screen when its
            // origin lies inside the bounds.
            if (rect.intersects(onScreen) || (height == 0 && onScreen.contains(rect.origin))) {
                std::shared_ptr<TableViewCell> cell;
                bool configured = false;
                // A cell kept from the last layout is not configured again; only a row newly on
                // screen asks the data source.
                if (auto it = visible_.find(path); it != visible_.end())
                    cell = it->second;
                else if (source) {
                    cell = source->cellForRow(*this, path);
                    configured = true;
                }
                if (cell) {
                    // A row is measured when its cell is configured; a cell
                    // that stays on screen keeps its height.
                    auto known = rowHeights_.find(path);
                    // The cell is remeasured when it is new, has never been measured, or the width
                    // changed. Setting the width first lets it lay out at the table's width before
                    // it is measured.
                    if (configured || known == rowHeights_.end() || cell->frame().width() != width) {
                        cell->setFrame({ 0, y, width, cell->frame().height() });
                        height = heightOfRow(path, cell.get());
                    } else {
                        height = heightOfRow(path, nullptr);
                    }
                    // The measured height replaces the estimate in the rectangle, so rows below
                    // shift within this same pass.
                    rowHeights_[path] = height;
                    rect.size.height = height;
                    cell->setFrame(rect);
                    // Inserted at the back, so headers, which are added on top, stay above cells.
                    if (cell->superview() != this)
                        insertSubview(cell, 0);
                    // Keeps the cell's selection in step with the table, including a selected row
                    // that scrolls back on screen.
                    cell->setSelected(selected_ == path, false);
                    // Style none draws no line; otherwise the cell gets the set colour, or the
                    // system separator colour when none is set.
                    cell->separatorColor_ = separatorStyle_ == TableViewSeparatorStyle::none
                        ? std::nullopt
                        : std::optional(separatorColor_.value_or(Color::separator()));
                    nowVisible[path] = cell;
                    // Moved out of visible_, so whatever is left there afterwards is exactly the
                    // set of cells to pool.
                    visible_.erase(path);
                }
            }
            // Every row gets a rectangle, which rectForRow and taps use; off-screen rows keep
            // their estimated height.
            rowRects_[path] = rect;
            y += height;
        }
    }
    // The cells still listed lost their rows in this pass and go back to the pool.
    for (auto& [path, cell] : visible_)
        recycle(cell);
    visible_ = std::move(nowVisible);
    // For example, a header of 30, no padding and two fixed rows of 44 put the rows at y 30 and 74
    // and give a content height of 118.
    setContentSize({ width, y });
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const
{
    // Only on-screen cells are searched; any other cell gives nullopt.
    for (const auto& [path, visible] : visible_) {
        if (visible.get() == &cell)
            return path;
    }
    return std::nullopt;
}

std::shared_ptr<TableViewCell> TableView::cellForRow(IndexPath indexPath) const
{
    auto it = visible_.find(indexPath);
    return it != visible_.end() ? it->second : nullptr;
}

std::shared_ptr<View> TableView::headerView(int section) const
{
    auto it = headers_.find(section);
    return it != headers_.end() ? it->second : nullptr;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const
{
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (const auto& [path, cell] : visible_)
        cells.push_back(cell);
    return cells;
}

Rect TableView::rectForRow(IndexPath indexPath) const
{
    auto it = rowRects_.find(indexPath);
    // Rectangles come from the last layout; an unknown row gives an empty rectangle.
    return it != rowRects_.end() ? it->second : Rect {};
}

// animated is ignored. Only cells on screen are updated here; the others take the state when they
// are laid out.
void TableView::selectRow(std::optional<IndexPath> indexPath, bool)
{
    if (selected_)
        if (auto old = cellForRow(*selected_))
            old->setSelected(false, false);
    selected_ = indexPath;
    if (selected_)
        if (auto cell = cellForRow(*selected_))
            cell->setSelected(true, false);
}

void TableView::deselectRow(IndexPath indexPath, bool animated)
{
    // Does nothing unless this row is the selected one.
    if (selected_ == indexPath)
        selectRow(std::nullopt, animated);
}

bool TableView::handleTap(Point pointInView)
{
    // When the base handling takes the tap, no row is selected.
    if (View::handleTap(pointInView))
        return true;
    // Rows are checked in index path order, and the first one that contains the point wins.
    for (const auto& [path, rect] : rowRects_) {
        if (!rect.contains(pointInView))
            continue;
        auto delegate = tableDelegate_.lock();
        // The delegate hears of a deselection only when a different row was selected. Tapping the
        // selected row again reports didSelectRow again.
        if (selected_ && *selected_ != path && delegate)
            delegate->didDeselectRow(*this, *selected_);
        selectRow(path, false);
        if (delegate)
            delegate->didSelectRow(*this, path);
        return true;
    }
    return false;
}

} // namespace platform::ui
