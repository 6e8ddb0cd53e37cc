/*
 * Implements the notice list: a table whose rows come from noti_dict, each showing a title and
 * update date in a cell loaded from its own nib. The controller is the table's delegate and data
 * source, handed over through aliased shared pointers to those bases. Selecting a row opens the
 * notice screen with the whole list and that notice, and the back image opens a new menu.
 */
#include "TOLVEN/home/NotiController.h"

#include "TOLVEN/home/MenuController.h"
#include "TOLVEN/home/NotiContentController.h"
#include "TOLVEN/home/NotiTableViewCell.h"
#include "TOLVEN/home/ViewHelpers.h"

#include "platform/foundation/Console.h"
#include "platform/ui/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/interface/ClassRegistry.h"
#include "platform/ui/interface/Nib.h"

namespace tolven {

using namespace platform::ui;

void NotiController::registerClass(ClassRegistry& registry)
{
    const std::string name = "NotiController";
    registry.registerViewController(name, [] { return std::make_shared<NotiController>(); });
    registry.registerOutlet(name, "backImg", ClassRegistry::weakOutlet(&NotiController::backImg));
    registry.registerOutlet(name, "notiTableView", ClassRegistry::weakOutlet(&NotiController::notiTableView));
    registry.registerOutlet(name, "noti_title", ClassRegistry::weakOutlet(&NotiController::noti_title));
}

void NotiController::viewDidLoad()
{
    view()->setBackgroundColor(Color::white());
    setupUI();
}

void NotiController::setupUI()
{
    withOutlet(backImg, [this](View& view) { addTapAction(view, *this, &NotiController::presentMenu); });
    withOutlet(notiTableView, [this](TableView& table) {
        // self lets the delegate and data source pointers share ownership of the controller.
        auto self = std::static_pointer_cast<NotiController>(shared_from_this());
        // The row's layout lives in its own interface file: storyboards here
        // carry no prototype cells.
        table.registerCellNib(Nib::named(cellIdentifier), cellIdentifier);
        table.setTableDelegate(std::shared_ptr<TableViewDelegate>(self, static_cast<TableViewDelegate*>(this)));
        table.setDataSource(std::shared_ptr<TableViewDataSource>(self, static_cast<TableViewDataSource*>(this)));
        // Rows size to their content; 200 is only the estimate used before a row is measured.
        table.setRowHeight(TableView::automaticDimension);
        table.setEstimatedRowHeight(200);
        table.reloadData();
    });
    withOutlet(noti_title, [](Label& label) { label.setFont(appFont(20)); });
}

// Gives the row's notice, or null when there is no list or the row lies outside 0 to size − 1;
// with 3 notices, rows 0 to 2 resolve, while 3 and −1 give null.
const NotiInfo* NotiController::notice(int row) const
{
    if (!noti_dict || row < 0 || static_cast<std::size_t>(row) >= noti_dict->size())
        return nullptr;
    return &(*noti_dict)[static_cast<std::size_t>(row)];
}

int NotiController::numberOfRows(TableView&, int)
{
    // No list counts as zero rows.
    return noti_dict ? static_cast<int>(noti_dict->size()) : 0;
}

std::shared_ptr<TableViewCell> NotiController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<NotiTableViewCell>(table.dequeueReusableCell(cellIdentifier, indexPath));
    const NotiInfo* row = notice(indexPath.row);
    // A cell of another type, or a row with no notice, is returned as dequeued, untouched.
    if (!cell || !row)
        return cell;
    platform::console(row->title.value_or("nil"));
    // Logs topYn as true, false or nil.
    platform::console(row->topYn ? (*row->topYn ? "true" : "false") : "nil");
    withOutlet(cell->title_label, [&](Label& label) {
        label.setFont(appFont(16));
        label.setText(row->title);
    });
    withOutlet(cell->update_label, [&](Label& label) {
        label.setFont(appFont(13));
        label.setText(row->updateDt);
    });
    return cell;
}

double NotiController::heightForRow(TableView&, IndexPath)
{
    // Matches the automatic row height set in setupUI.
    return TableView::automaticDimension;
}

void NotiController::didSelectRow(TableView& table, IndexPath indexPath)
{
    // The row is deselected first, so it does not stay highlighted even when no screen loads.
    table.deselectRow(indexPath, true);
    auto content
        = instantiateFullScreen<NotiContentController>(*this, "notiContent", ModalTransitionStyle::coverVertical);
    if (!content)
        return;
    const NotiInfo* row = notice(indexPath.row);
    // The whole list goes along so the notice screen's back can rebuild it; a row outside the list
    // passes no notice.
    content->showNotice(noti_dict, row ? std::optional<NotiInfo>(*row) : std::nullopt);
    present(content, true);
}

void NotiController::presentMenu()
{
    platform::console("back 클릭");
    // A new menu is presented on top of this list.
    presentMenuList(*this);
}

} // namespace tolven
