#pragma once

#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/StackView.h"
#include "platform/ui/controls/TableViewCell.h"

#include <functional>
#include <memory>
#include <string>

namespace platform::ui {
class ClassRegistry;
}

namespace tolven {

// The stack views of a fee row: the check box, 28 points square, then the
// four columns sharing the width equally inside the root's margins.
void applyCostRowLayout(
    platform::ui::StackView& rootStack, platform::ui::StackView& columnsStack, platform::ui::View& checkBoxView);

// One fee row from the interface file "CostRowCell": a check box and the
// area, month, days and fee columns. The screen configures it each time it
// hands it out; its callback stays until the screen gives the next one.
class CostRowCell final : public platform::ui::TableViewCell {
public:
    static constexpr const char* nibName = "CostRowCell";

    std::string className() const override { return "CostRowCell"; }
    static void registerClass(platform::ui::ClassRegistry& registry);

    void awakeFromNib() override { setupRow(); }

    void setupRow();
    void configure(const std::string& area, const std::string& month, const std::string& days, const std::string& fee,
        bool checked);
    // The box's tap: flips it, then tells onToggle.
    void toggle();

    std::weak_ptr<platform::ui::StackView> rootStack;
    std::weak_ptr<platform::ui::View> checkBoxView;
    std::weak_ptr<platform::ui::StackView> columnsStack;
    std::weak_ptr<platform::ui::Label> areaLabel;
    std::weak_ptr<platform::ui::Label> monLabel;
    std::weak_ptr<platform::ui::Label> daysLabel;
    std::weak_ptr<platform::ui::Label> feeLabel;
    bool isChecked = false;
    std::shared_ptr<platform::ui::ImageView> checkImageView;
    std::function<void()> onToggle;
};

} // namespace tolven
