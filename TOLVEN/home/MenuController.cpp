#include "TOLVEN/home/MenuController.h"

#include "platform/ui/interface/Storyboard.h"

namespace tolven {

using namespace platform::ui;

void presentMenuList(ViewController& screen)
{
    auto board = screen.storyboard();
    auto menu = board ? std::dynamic_pointer_cast<MenuController>(board->instantiateViewController("MenuListVC")) : nullptr;
    if (!menu)
        return;
    menu->setModalTransitionStyle(ModalTransitionStyle::coverVertical);
    menu->setModalPresentationStyle(ModalPresentationStyle::fullScreen);
    screen.present(menu, false);
}

} // namespace tolven
