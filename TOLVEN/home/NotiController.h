#pragma once

#include "TOLVEN/home/records/NotiInfo.h"

#include "platform/ui/ViewController.h"
#include "platform/ui/controls/TableView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {
class ClassRegistry;
class ImageView;
class Label;
} // namespace platform::ui

namespace tolven {

// The notice list ("notiVC"): one row per notice of the list it was handed,
// in the backend's order. A row opens that notice; back opens a new menu.
//
// Its state is its own: a user, a test or a tour sees it through its views.
class NotiController final : public platform::ui::ViewController,
                             private platform::ui::TableViewDataSource,
                             private platform::ui::TableViewDelegate {
public:
    static constexpr const char* cellIdentifier = "NotiTableViewCell";

    std::string className() const override { return "NotiController"; }
    static void registerClass(platform::ui::ClassRegistry& registry);

    // The notices to list, handed over by the presenting screen before this
    // one loads; without them there are no rows.
    void showNotices(std::vector<NotiInfo> notices) { noti_dict = std::move(notices); }

private:
    void viewDidLoad() override;
    void setupUI();
    // Back: a new menu, cover-vertical, without animation.
    void presentMenu();

    int numberOfRows(platform::ui::TableView& table, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(
        platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;
    double heightForRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;
    // Opens the row's notice over this screen, animated.
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

    std::weak_ptr<platform::ui::ImageView> backImg;
    std::weak_ptr<platform::ui::TableView> notiTableView;
    std::weak_ptr<platform::ui::Label> noti_title;
    // Set through showNotices().
    std::optional<std::vector<NotiInfo>> noti_dict;

    const NotiInfo* notice(int row) const;
};

} // namespace tolven
