#include "platform/ui/interface/InterfaceDecoder.h"

#include "platform/foundation/Console.h"
#include "platform/net/JsonParsing.h"
#include "platform/ui/View.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/controls/StackView.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <limits>
#include <sstream>

namespace platform::ui {

using nlohmann::json;

namespace {

std::optional<LayoutAttribute> attributeNamed(const std::string& name)
{
    static const std::map<std::string, LayoutAttribute> names {
        {"left", LayoutAttribute::left}, {"right", LayoutAttribute::right}, {"top", LayoutAttribute::top},
        {"bottom", LayoutAttribute::bottom}, {"leading", LayoutAttribute::leading}, {"trailing", LayoutAttribute::trailing},
        {"width", LayoutAttribute::width}, {"height", LayoutAttribute::height}, {"centerX", LayoutAttribute::centerX},
        {"centerY", LayoutAttribute::centerY}};
    auto it = names.find(name);
    if (it == names.end())
        return std::nullopt;
    return it->second;
}

}

json readInterfaceFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return parseJsonOrDiscarded(bytes.str());
}

std::optional<Color> decodeColor(const InterfaceObject& spec, const char* key)
{
    auto value = spec.string(key);
    if (!value)
        return std::nullopt;
    const std::string& text = *value;
    if (!text.empty() && text[0] == '#') {
        std::string digits = text.substr(1);
        if ((digits.size() != 6 && digits.size() != 8) || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return std::nullopt;
        auto byte = [&](std::size_t i) { return std::stoi(digits.substr(i, 2), nullptr, 16) / 255.0; };
        return Color {byte(0), byte(2), byte(4), digits.size() == 8 ? byte(6) : 1.0};
    }
    static const std::map<std::string, Color (*)()> names {
        {"clear", Color::clear}, {"black", Color::black}, {"white", Color::white}, {"gray", Color::gray},
        {"lightGray", Color::lightGray}, {"darkGray", Color::darkGray}, {"systemBlue", Color::systemBlue},
        {"systemRed", Color::systemRed}, {"systemGray", Color::systemGray}, {"systemGray2", Color::systemGray2},
        {"systemGray3", Color::systemGray3}, {"systemGray4", Color::systemGray4}, {"systemGray5", Color::systemGray5},
        {"systemGray6", Color::systemGray6}, {"systemBackground", Color::systemBackground}, {"label", Color::label},
        {"secondaryLabel", Color::secondaryLabel}, {"separator", Color::separator}};
    auto it = names.find(text);
    if (it == names.end())
        return std::nullopt;
    return it->second();
}

std::shared_ptr<View> InterfaceDecoder::decodeView(const InterfaceObject& spec, int depth)
{
    if (depth > maxViewNesting)
        throw InterfaceFileError(spec.path() + " nests views deeper than " + std::to_string(maxViewNesting) + " levels");
    std::string className = spec.string("class").value_or("View");
    auto view = ClassRegistry::shared().makeView(className);
    if (!view)
        view = makeToolkitView(className);
    if (!view) {
        platform::console("Unknown class " + className + " in interface file " + fileName_);
        return nullptr;
    }
    if (auto id = spec.string("id"))
        ids_[*id] = view;
    decoded_.push_back(view);
    applyProperties(*view, spec);
    for (const auto& child : spec.objects("subviews").value_or(std::vector<InterfaceObject> {})) {
        if (auto subview = decodeView(child, depth + 1)) {
            // A stack view arranges the subviews the file gives it.
            if (auto* stack = dynamic_cast<StackView*>(view.get()))
                stack->addArrangedSubview(subview);
            else
                view->interfaceContentView().addSubview(subview);
        }
    }
    if (auto outlets = spec.names("outlets"))
        viewOutlets_.push_back({view, std::move(*outlets)});
    return view;
}

void InterfaceDecoder::applyProperties(View& view, const InterfaceObject& spec)
{
    if (auto frame = spec.numbers("frame", 4))
        view.setFrame({(*frame)[0], (*frame)[1], (*frame)[2], (*frame)[3]});
    if (spec.has("backgroundColor"))
        view.setBackgroundColor(decodeColor(spec, "backgroundColor"));
    if (spec.has("tintColor"))
        view.setTintColor(decodeColor(spec, "tintColor"));
    if (auto alpha = spec.number("alpha"))
        view.setAlpha(*alpha);
    if (auto v = spec.flag("hidden"))
        view.setHidden(*v);
    if (auto v = spec.flag("clipsToBounds"))
        view.setClipsToBounds(*v);
    if (auto v = spec.flag("userInteractionEnabled"))
        view.setUserInteractionEnabled(*v);
    if (auto v = spec.flag("autoresizing"))
        view.setTranslatesAutoresizingMaskIntoConstraints(*v);
    else if (!spec.has("frame"))
        view.setTranslatesAutoresizingMaskIntoConstraints(false);
    if (auto names = spec.strings("autoresizingMask")) {
        unsigned mask = 0;
        for (const auto& name : *names) {
            if (name == "flexibleWidth")
                mask |= View::flexibleWidth;
            else if (name == "flexibleHeight")
                mask |= View::flexibleHeight;
        }
        view.setAutoresizingMask(mask);
    }
    if (auto mode = spec.string("contentMode")) {
        static const std::map<std::string, ContentMode> modes {{"scaleToFill", ContentMode::scaleToFill},
            {"scaleAspectFit", ContentMode::scaleAspectFit}, {"scaleAspectFill", ContentMode::scaleAspectFill},
            {"center", ContentMode::center}, {"top", ContentMode::top}, {"bottom", ContentMode::bottom},
            {"left", ContentMode::left}, {"right", ContentMode::right}};
        if (auto it = modes.find(*mode); it != modes.end())
            view.setContentMode(it->second);
    }
    if (auto tag = spec.integer("tag", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
        view.setTag(*tag);
    if (auto v = spec.string("accessibilityIdentifier"))
        view.setAccessibilityIdentifier(*v);
    if (auto v = spec.string("accessibilityLabel"))
        view.setAccessibilityLabel(*v);
    if (auto radius = spec.number("cornerRadius"))
        view.layer().setCornerRadius(*radius);
    if (auto width = spec.number("borderWidth"))
        view.layer().setBorderWidth(*width);
    if (auto color = decodeColor(spec, "borderColor"))
        view.layer().setBorderColor(*color);
    if (auto margins = spec.numbers("layoutMargins", 4))
        view.setDirectionalLayoutMargins({(*margins)[0], (*margins)[1], (*margins)[2], (*margins)[3]});
    for (const char* key : {"huggingH", "huggingV", "compressionH", "compressionV"}) {
        auto priority = spec.number(key, 0, layoutPriorityRequired);
        if (!priority)
            continue;
        std::string name = key;
        LayoutAxis axis = name.back() == 'H' ? LayoutAxis::horizontal : LayoutAxis::vertical;
        if (name.rfind("hugging", 0) == 0)
            view.setContentHuggingPriority(static_cast<LayoutPriority>(*priority), axis);
        else
            view.setContentCompressionResistancePriority(static_cast<LayoutPriority>(*priority), axis);
    }
    applyControlProperties(view, spec);
}

std::shared_ptr<View> InterfaceDecoder::viewWithId(const std::string& id) const
{
    auto it = ids_.find(id);
    return it != ids_.end() ? it->second : nullptr;
}

void InterfaceDecoder::decodeConstraints(const std::vector<InterfaceObject>& list)
{
    auto resolve = [&](const std::string& text) -> std::optional<LayoutAnchor> {
        auto dot = text.find('.');
        auto last = text.rfind('.');
        if (dot == std::string::npos)
            return std::nullopt;
        auto view = viewWithId(text.substr(0, dot));
        auto attribute = attributeNamed(text.substr(last + 1));
        if (!view || !attribute)
            return std::nullopt;
        std::string guide = last > dot ? text.substr(dot + 1, last - dot - 1) : std::string();
        LayoutGuide* layoutGuide = nullptr;
        if (guide == "safeArea")
            layoutGuide = &view->safeAreaLayoutGuide();
        else if (guide == "margins")
            layoutGuide = &view->layoutMarginsGuide();
        else if (auto* scroll = dynamic_cast<ScrollView*>(view.get()); scroll && guide == "content")
            layoutGuide = &scroll->contentLayoutGuide();
        else if (scroll && guide == "frame")
            layoutGuide = &scroll->frameLayoutGuide();
        else if (!guide.empty())
            return std::nullopt;
        return LayoutAnchor(view, layoutGuide, *attribute);
    };
    for (const auto& spec : list) {
        auto firstText = spec.string("first");
        auto first = firstText ? resolve(*firstText) : std::nullopt;
        if (!first) {
            platform::console("Constraint with an unknown first item in interface file " + fileName_ + ": " + firstText.value_or("?"));
            continue;
        }
        std::optional<LayoutAnchor> second;
        if (auto secondText = spec.string("second")) {
            second = resolve(*secondText);
            if (!second) {
                platform::console("Constraint with an unknown second item in interface file " + fileName_ + ": " + *secondText);
                continue;
            }
        }
        std::string relationText = spec.string("relation").value_or("==");
        LayoutRelation relation = relationText == "<=" ? LayoutRelation::lessThanOrEqual
            : relationText == ">=" ? LayoutRelation::greaterThanOrEqual : LayoutRelation::equal;
        auto constraint = std::make_shared<LayoutConstraint>(*first, relation, second,
                                                             spec.number("multiplier").value_or(second ? 1 : 0),
                                                             spec.number("constant").value_or(0));
        // The phone refuses a constraint priority outside 1...1000.
        constraint->setPriority(static_cast<LayoutPriority>(spec.number("priority", 1, layoutPriorityRequired).value_or(layoutPriorityRequired)));
        if (auto view = first->view().lock(); view && !spec.has("keepsAutoresizing"))
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
        constraint->setActive(true);
    }
}

void InterfaceDecoder::connectOutlets(const std::vector<std::pair<std::string, std::string>>& outlets, InterfaceOwner owner,
                                      const std::string& ownerClass)
{
    for (const auto& [name, target] : outlets) {
        auto view = viewWithId(target);
        const auto* setter = ClassRegistry::shared().outlet(ownerClass, name);
        if (!setter || !view || !(*setter)(owner, view))
            platform::console("Outlet " + name + " of " + ownerClass + " could not be connected in interface file " + fileName_);
    }
}

void InterfaceDecoder::connectActions(const std::vector<std::pair<std::string, std::string>>& actions, InterfaceOwner owner,
                                      const std::string& ownerClass)
{
    for (const auto& [name, target] : actions) {
        auto view = viewWithId(target);
        const auto* action = ClassRegistry::shared().action(ownerClass, name);
        if (!action || !view) {
            platform::console("Action " + name + " of " + ownerClass + " could not be connected in interface file " + fileName_);
            continue;
        }
        connectAction(*view, *action, owner);
    }
}

void InterfaceDecoder::finish()
{
    for (const auto& [view, outlets] : viewOutlets_)
        connectOutlets(outlets, InterfaceOwner {nullptr, view.get()}, view->className());
    viewOutlets_.clear();
    for (const auto& view : decoded_)
        view->awakeFromNib();
}

}
