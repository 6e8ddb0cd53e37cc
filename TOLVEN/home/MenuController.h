#pragma once

#include "platform/ui/ViewController.h"

namespace tolven {

// The menu screen "MenuListVC", the hub between the card and the other
// screens.
// FIXME: a placeholder until the menu is built: it shows nothing but its
// storyboard view.
class MenuController final : public platform::ui::ViewController {
public:
    std::string className() const override { return "MenuController"; }
};

// Presents a new menu screen from `screen`'s storyboard over it, cover-vertical,
// full screen, without animation; nothing without a storyboard or a menu there.
void presentMenuList(platform::ui::ViewController& screen);

} // namespace tolven
