#pragma once

#include "platform/ui/controls/TextField.h"

namespace platform::ui {
class ClassRegistry;
}

namespace tolven {

// A text field that looks like an outlined drop-down: rounded outline, a
// chevron on the right and no caret. It takes no typing, pasting or edit
// menu, but still becomes first responder, so its input view (a picker)
// opens on a tap.
class ReadonlyPickerTextField final : public platform::ui::TextField {
public:
    ReadonlyPickerTextField();
    std::string className() const override { return "ReadonlyPickerTextField"; }
    static void registerClass(platform::ui::ClassRegistry& registry);

    void configureAppearance();
    // The outline, the text, the placeholder and the chevron take `outlineColor`.
    void applyOutlineColor();

    platform::ui::Rect rightViewRect(const platform::ui::Rect& bounds) const override;
    platform::ui::Rect textRect(const platform::ui::Rect& bounds) const override;
    platform::ui::Rect editingRect(const platform::ui::Rect& bounds) const override { return textRect(bounds); }
    platform::ui::Rect placeholderRect(const platform::ui::Rect& bounds) const override { return textRect(bounds); }
    bool canPerformAction(const std::string& action) const override;
    platform::ui::Rect caretRect() const override { return {}; }
    std::vector<platform::ui::Rect> selectionRects() const override { return {}; }
    void insertText(const std::string& text) override;
    void deleteBackward() override { }

    double iconWidth = 20;
    double rightPadding = 12;
    double leftPadding = 12;
    platform::ui::Color outlineColor;
};

} // namespace tolven
