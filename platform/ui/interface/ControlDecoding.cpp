#include "platform/foundation/Console.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/controls/StackView.h"
#include "platform/ui/controls/TableView.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/controls/Toolbar.h"
#include "platform/ui/controls/VisualEffectView.h"
#include "platform/ui/interface/InterfaceDecoder.h"


#include <functional>
#include <limits>
#include <map>

namespace platform::ui {

std::shared_ptr<View> makeToolkitView(const std::string& className)
{
    static const std::map<std::string, std::function<std::shared_ptr<View>()>> classes {
        {"View", [] { return std::make_shared<View>(); }},
        {"Label", [] { return std::make_shared<Label>(); }},
        {"ImageView", [] { return std::make_shared<ImageView>(); }},
        {"Button", [] { return std::make_shared<Button>(); }},
        {"ScrollView", [] { return std::make_shared<ScrollView>(); }},
        {"StackView", [] { return std::make_shared<StackView>(); }},
        {"PageControl", [] { return std::make_shared<PageControl>(); }},
        {"TableView", [] { return std::make_shared<TableView>(); }},
        {"TableViewCell", [] { return std::make_shared<TableViewCell>(); }},
        {"TableViewHeaderFooterView", [] { return std::make_shared<TableViewHeaderFooterView>(); }},
        {"PickerView", [] { return std::make_shared<PickerView>(); }},
        {"TextField", [] { return std::make_shared<TextField>(); }},
        {"TextView", [] { return std::make_shared<TextView>(); }},
        {"Toolbar", [] { return std::make_shared<Toolbar>(); }},
        {"VisualEffectView", [] { return std::make_shared<VisualEffectView>(); }},
    };
    auto it = classes.find(className);
    return it != classes.end() ? it->second() : nullptr;
}

namespace {

// Font sizes go to Pango in integer units.
constexpr double maxFontSize = 1000;

std::optional<Font> decodeFont(const InterfaceObject& spec)
{
    auto font = spec.object("font");
    if (!font)
        return std::nullopt;
    double size = font->number("size", 0, maxFontSize).value_or(17.0);
    if (auto name = font->string("name"))
        return Font::named(*name, size);
    return Font::systemFont(size, font->flag("bold").value_or(false) ? FontWeight::bold : FontWeight::regular);
}

std::optional<TextAlignment> decodeAlignment(const InterfaceObject& spec)
{
    static const std::map<std::string, TextAlignment> names {{"natural", TextAlignment::natural}, {"left", TextAlignment::left},
                                                             {"center", TextAlignment::center}, {"right", TextAlignment::right}};
    auto name = spec.string("textAlignment");
    if (!name || !names.count(*name))
        return std::nullopt;
    return names.at(*name);
}

}

void applyControlProperties(View& view, const InterfaceObject& spec)
{
    if (auto* label = dynamic_cast<Label*>(&view)) {
        if (auto text = spec.string("text"))
            label->setText(*text);
        if (auto font = decodeFont(spec))
            label->setFont(*font);
        if (auto color = decodeColor(spec, "textColor"))
            label->setTextColor(*color);
        if (auto alignment = decodeAlignment(spec))
            label->setTextAlignment(*alignment);
        if (auto lines = spec.integer("numberOfLines", 0, std::numeric_limits<int>::max()))
            label->setNumberOfLines(*lines);
    }
    if (auto* button = dynamic_cast<Button*>(&view)) {
        if (auto title = spec.string("title"))
            button->setTitle(*title);
        if (spec.has("titleColor"))
            button->setTitleColor(decodeColor(spec, "titleColor"));
        if (auto font = decodeFont(spec))
            button->titleLabel().setFont(*font);
    }
    if (auto* field = dynamic_cast<TextField*>(&view)) {
        if (auto text = spec.string("text"))
            field->setText(*text);
        if (auto placeholder = spec.string("placeholder"))
            field->setPlaceholder(*placeholder);
        if (auto font = decodeFont(spec))
            field->setFont(*font);
    }
    if (auto* textView = dynamic_cast<TextView*>(&view)) {
        if (auto text = spec.string("text"))
            textView->setText(*text);
        if (auto font = decodeFont(spec))
            textView->setFont(*font);
    }
    if (auto* imageView = dynamic_cast<ImageView*>(&view)) {
        if (auto name = spec.string("image")) {
            imageView->setImageName(*name);
            if (auto image = Image::named(*name))
                imageView->setImage(std::make_shared<const Image>(*image));
            else
                platform::console("Could not load the image named \"" + *name + "\" in an interface file");
        }
    }
    if (auto* stack = dynamic_cast<StackView*>(&view)) {
        if (spec.string("axis") == "vertical")
            stack->setAxis(LayoutAxis::vertical);
        static const std::map<std::string, StackAlignment> alignments {{"fill", StackAlignment::fill}, {"leading", StackAlignment::leading},
            {"top", StackAlignment::leading}, {"center", StackAlignment::center}, {"trailing", StackAlignment::trailing},
            {"bottom", StackAlignment::trailing}};
        if (auto it = alignments.find(spec.string("alignment").value_or("")); it != alignments.end())
            stack->setAlignment(it->second);
        if (spec.string("distribution") == "fillEqually")
            stack->setDistribution(StackDistribution::fillEqually);
        if (auto spacing = spec.number("spacing"))
            stack->setSpacing(*spacing);
    }
    if (auto* scroll = dynamic_cast<ScrollView*>(&view)) {
        if (auto paging = spec.flag("pagingEnabled"))
            scroll->setPagingEnabled(*paging);
    }
}

void connectAction(View& view, const ClassRegistry::Action& action, InterfaceOwner owner)
{
    std::weak_ptr<ViewController> controller = owner.controller ? owner.controller->weak_from_this() : std::weak_ptr<ViewController>();
    std::weak_ptr<View> ownerView = owner.view ? owner.view->weak_from_this() : std::weak_ptr<View>();
    bool hasController = owner.controller != nullptr;
    auto run = [action, controller, ownerView, hasController](View& sender) {
        auto c = controller.lock();
        auto v = ownerView.lock();
        if (hasController ? !c : !v)
            return;
        action(InterfaceOwner {c.get(), v.get()}, sender);
    };
    if (auto* control = dynamic_cast<Control*>(&view)) {
        control->addTarget(ControlEvent::primaryActionTriggered, [run](Control& sender) { run(sender); });
        return;
    }
    view.setUserInteractionEnabled(true);
    view.addGestureRecognizer(std::make_shared<TapGestureRecognizer>([run](TapGestureRecognizer& recognizer) {
        if (View* sender = recognizer.view())
            run(*sender);
    }));
}

}
