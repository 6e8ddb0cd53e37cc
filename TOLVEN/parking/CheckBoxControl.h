#pragma once

#include "platform/ui/controls/Control.h"
#include "platform/ui/controls/ImageView.h"

namespace platform::ui {
class ClassRegistry;
}

#include <memory>

namespace tolven {

// A 28-point square check box drawn with the system's square symbols, read
// out as "전체 선택". A tap flips it and sends one value-changed event;
// setting it from code only changes its look.
class CheckBoxControl final : public platform::ui::Control {
public:
    CheckBoxControl();
    std::string className() const override { return "CheckBoxControl"; }
    static void registerClass(platform::ui::ClassRegistry& registry);

    bool isOn() const { return isOn_; }
    void setIsOn(bool on);
    void toggle();
    void updateAppearance();

    const std::shared_ptr<platform::ui::ImageView> imageView;

    // The control's size and the image's pinning need the control's own
    // handle, which a constructor does not have yet: they come with its
    // first superview.
    void didMoveToSuperview() override;

protected:
    void tapped() override { toggle(); }

private:
    void setupCheckBox();

    bool isOn_ = false;
    bool constrained_ = false;
};

} // namespace tolven
