#pragma once

#include "platform/ui/controls/TableViewCell.h"

#include <memory>
#include <string>

namespace platform::ui {
class ClassRegistry;
class Label;
} // namespace platform::ui

namespace tolven {

// A row of the notice list: the title over the date, from its interface file.
class NotiTableViewCell final : public platform::ui::TableViewCell {
public:
    std::string className() const override { return "NotiTableViewCell"; }
    static void registerClass(platform::ui::ClassRegistry& registry);

    void awakeFromNib() override;

    std::weak_ptr<platform::ui::Label> title_label;
    std::weak_ptr<platform::ui::Label> update_label;
};

} // namespace tolven
