#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/interface/Storyboard.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {
class Image;
class Layer;
} // namespace platform::ui

namespace tolven {

// The application's text face at `size` points, as the menu and notice screens set it.
inline platform::ui::Font appFont(double size)
{
    return platform::ui::Font::named("BrantwickSansApp-Regular", size);
}

// The edges a border strip can run along, with the platform's values.
enum class RectEdge : unsigned { top = 1, left = 2, bottom = 4, right = 8 };

// A colour from "#" and six hexadecimal digits. Surrounding white space and
// the "#" are dropped, then the leading hexadecimal digits (after an optional
// "0x") are read; only their low 24 bits count, as red, green and blue. No
// digits give black. `alpha` is taken as it is.
platform::ui::Color colorFromHex(std::string_view hex, double alpha);

// Adds one strip of `color`, `thickness` points wide, per listed edge, as
// sublayers of `layer` in list order, sized from the layer's frame as it is
// now: strips do not follow later size changes. A value that is no single
// edge adds a strip with an empty frame.
void addBorder(
    platform::ui::Layer& layer, const std::vector<RectEdge>& edges, platform::ui::Color color, double thickness);

// The image in the file at a "file://" address; nothing when the address,
// the read or the decoding fails (a cut-off file included).
std::shared_ptr<const platform::ui::Image> imageAtFileURL(const std::string& fileURL);

// Switches user interaction on for `view` and adds a tap recogniser that runs
// `action` on `screen` while the screen lives (the recogniser holds it weakly).
template<typename Screen> void addTapAction(platform::ui::View& view, Screen& screen, void (Screen::*action)())
{
    std::weak_ptr<platform::ui::ViewController> weakScreen = screen.weak_from_this();
    view.setUserInteractionEnabled(true);
    view.addGestureRecognizer(
        std::make_shared<platform::ui::TapGestureRecognizer>([weakScreen, action](platform::ui::TapGestureRecognizer&) {
            if (auto strong = weakScreen.lock())
                (static_cast<Screen*>(strong.get())->*action)();
        }));
}

// A new `identifier` screen from the storyboard of `from`, made ready to be
// presented full screen with `transition`; nothing when `from` has no
// storyboard or the storyboard gives no screen of type Screen.
template<typename Screen>
std::shared_ptr<Screen> instantiateFullScreen(
    platform::ui::ViewController& from, const std::string& identifier, platform::ui::ModalTransitionStyle transition)
{
    auto board = from.storyboard();
    auto screen = board ? std::dynamic_pointer_cast<Screen>(board->instantiateViewController(identifier)) : nullptr;
    if (!screen)
        return nullptr;
    screen->setModalTransitionStyle(transition);
    screen->setModalPresentationStyle(platform::ui::ModalPresentationStyle::fullScreen);
    return screen;
}

// Runs `use` with the outlet's view when it is connected. Screens need all
// their outlets; one the interface file failed to connect is left out
// rather than taking the application down.
template<typename T, typename Use> void withOutlet(const std::weak_ptr<T>& outlet, Use&& use)
{
    if (auto view = outlet.lock())
        use(*view);
}

} // namespace tolven
