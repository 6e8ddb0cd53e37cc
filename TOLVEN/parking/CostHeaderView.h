#pragma once

#include "platform/ui/Layer.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/StackView.h"
#include "platform/ui/controls/TableViewCell.h"

#include <functional>
#include <memory>
#include <optional>

namespace platform::ui {
class ClassRegistry;
class TableView;
} // namespace platform::ui

namespace tolven {

// The fee table's section header from the interface file "CostHeaderView": a
// select-all check box and the four column titles in Hangul and English,
// between a blue hairline on top and a separator-coloured one below. Both
// hairlines follow the separator insets of the table it is in.
class CostHeaderView final : public platform::ui::TableViewHeaderFooterView {
public:
    static constexpr const char* nibName = "CostHeaderView";

    CostHeaderView();
    std::string className() const override { return "CostHeaderView"; }
    // The class and its outlets, under the names the interface file uses.
    static void registerClass(platform::ui::ClassRegistry& registry);

    void awakeFromNib() override { setupHeader(); }
    // Forgets the screen's callback.
    void prepareForReuse() override;
    void layoutSubviews() override { layoutBorders(); }

    void setupHeader();
    void applyHeaderBackground();
    void layoutBorders();
    // Sets the box without telling onToggleSelectAll; nothing for an absent value.
    void setAllSelected(std::optional<bool> selected);
    // The box's tap: flips it and tells onToggleSelectAll.
    void didTapCheck();

    std::weak_ptr<platform::ui::StackView> rootStack;
    std::weak_ptr<platform::ui::View> checkBoxView;
    std::weak_ptr<platform::ui::StackView> columnsStack;
    std::weak_ptr<platform::ui::Label> areaKoLabel;
    std::weak_ptr<platform::ui::Label> areaEnLabel;
    std::weak_ptr<platform::ui::Label> monKoLabel;
    std::weak_ptr<platform::ui::Label> monEnLabel;
    std::weak_ptr<platform::ui::Label> daysKoLabel;
    std::weak_ptr<platform::ui::Label> daysEnLabel;
    std::weak_ptr<platform::ui::Label> feeKoLabel;
    std::weak_ptr<platform::ui::Label> feeEnLabel;
    std::shared_ptr<platform::ui::ImageView> checkImageView;
    bool isAllSelected = false;
    std::function<void(bool)> onToggleSelectAll;
    const std::shared_ptr<platform::ui::Layer> topBorder;
    const std::shared_ptr<platform::ui::Layer> bottomBorder;
    const platform::ui::Color headerBG;
    const platform::ui::Color brandBlue;

private:
    platform::ui::TableView* enclosingTableView() const;
    platform::ui::Color bottomBorderColor() const;
};

} // namespace tolven
