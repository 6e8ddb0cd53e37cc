/*
 * Turns an interface file's JSON into views and connects them to an owner. decodeView builds the
 * tree recursively, recording each view's id, keeping views in decoding order, and deferring
 * view-owned outlets. decodeConstraints resolves "id.attribute" or "id.guide.attribute" anchors
 * through those ids into active constraints. connectOutlets and connectActions hook views to the
 * owner's registered entries, and finish connects the deferred outlets and then wakes every view.
 * Ids exist only after decodeView, so constraints and connections come after it. Bad entries are
 * reported to the console and skipped; only nesting that is too deep throws.
 */
#include "platform/ui/interface/InterfaceDecoder.h"

#include "platform/foundation/Console.h"
#include "platform/net/JsonParsing.h"
#include "platform/ui/View.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace platform::ui {

using nlohmann::json;

namespace {

// Unknown attribute names give nullopt, and the anchor is refused.
std::optional<LayoutAttribute> attributeNamed(const std::string& name)
{
    static const std::map<std::string, LayoutAttribute> names { { "left", LayoutAttribute::left },
        { "right", LayoutAttribute::right }, { "top", LayoutAttribute::top }, { "bottom", LayoutAttribute::bottom },
        { "leading", LayoutAttribute::leading }, { "trailing", LayoutAttribute::trailing },
        { "width", LayoutAttribute::width }, { "height", LayoutAttribute::height },
        { "centerX", LayoutAttribute::centerX }, { "centerY", LayoutAttribute::centerY } };
    auto it = names.find(name);
    if (it == names.end())
        return std::nullopt;
    return it->second;
}

} // namespace

json readInterfaceFile(const std::filesystem::path& path)
{
    // An unopened file gives empty text, which goes to parseJsonOrDiscarded like any other.
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return parseJsonOrDiscarded(bytes.str());
}

std::shared_ptr<View> InterfaceDecoder::decodeView(const InterfaceObject& spec, int depth)
{
    // Bounds the recursion: with the top view at depth 0, maxViewNesting + 1 levels are allowed.
    if (depth > maxViewNesting)
        throw InterfaceFileError(
            spec.path() + " nests views deeper than " + std::to_string(maxViewNesting) + " levels");
    // A spec without a class becomes a plain View.
    std::string className = spec.string("class").value_or("View");
    // Application registrations come first, so they can replace a toolkit class of the same name.
    auto view = ClassRegistry::shared().makeView(className);
    if (!view)
        view = makeToolkitView(className);
    if (!view) {
        platform::console("Unknown class " + className + " in interface file " + fileName_);
        return nullptr;
    }
    // A repeated id keeps the later view.
    if (auto id = spec.string("id"))
        ids_[*id] = view;
    // Parents enter before their children; finish wakes views in this order.
    decoded_.push_back(view);
    view->decodeInterfaceKeys(spec);
    for (const auto& child : spec.objects("subviews").value_or(std::vector<InterfaceObject> {})) {
        // A child of an unknown class is dropped, and its siblings still decode.
        if (auto subview = decodeView(child, depth + 1)) {
            view->addInterfaceSubview(subview);
        }
    }
    if (auto outlets = spec.names("outlets"))
        viewOutlets_.push_back({ view, std::move(*outlets) });
    return view;
}

std::shared_ptr<View> InterfaceDecoder::viewWithId(const std::string& id) const
{
    auto it = ids_.find(id);
    return it != ids_.end() ? it->second : nullptr;
}

void InterfaceDecoder::decodeConstraints(const std::vector<InterfaceObject>& list)
{
    // For "header.safeArea.top", dot is 6 and last is 15, giving view "header", guide "safeArea"
    // and attribute "top"; in "header.top" the two dots coincide and there is no guide.
    auto resolve = [&](const std::string& text) -> std::optional<LayoutAnchor> {
        auto dot = text.find('.');
        auto last = text.rfind('.');
        if (dot == std::string::npos)
            return std::nullopt;
        auto view = viewWithId(text.substr(0, dot));
        auto attribute = attributeNamed(text.substr(last + 1));
        if (!view || !attribute)
            return std::nullopt;
        // With more than two dots, everything between the first and the last is taken as the guide
        // name.
        std::string guide = last > dot ? text.substr(dot + 1, last - dot - 1) : std::string();
        LayoutGuide* layoutGuide = guide.empty() ? nullptr : view->layoutGuideNamed(guide);
        if (!guide.empty() && !layoutGuide)
            return std::nullopt;
        return LayoutAnchor(view, layoutGuide, *attribute);
    };
    for (const auto& spec : list) {
        auto firstText = spec.string("first");
        auto first = firstText ? resolve(*firstText) : std::nullopt;
        if (!first) {
            platform::console("Constraint with an unknown first item in interface file " + fileName_ + ": "
                + firstText.value_or("?"));
            continue;
        }
        std::optional<LayoutAnchor> second;
        if (auto secondText = spec.string("second")) {
            second = resolve(*secondText);
            if (!second) {
                platform::console(
                    "Constraint with an unknown second item in interface file " + fileName_ + ": " + *secondText);
                continue;
            }
        }
        std::string relationText = spec.string("relation").value_or("==");
        // Any text other than "<=" or ">=" makes the relation equal.
        LayoutRelation relation = relationText == "<=" ? LayoutRelation::lessThanOrEqual
            : relationText == ">="                     ? LayoutRelation::greaterThanOrEqual
                                                       : LayoutRelation::equal;
        // The multiplier defaults to 1 with a second item and 0 without, so a lone item is held to
        // the constant alone.
        auto constraint = std::make_shared<LayoutConstraint>(*first, relation, second,
            spec.number("multiplier").value_or(second ? 1 : 0), spec.number("constant").value_or(0));
        // The phone refuses a constraint priority outside 1...1000.
        constraint->setPriority(static_cast<LayoutPriority>(
            spec.number("priority", 1, layoutPriorityRequired).value_or(layoutPriorityRequired)));
        // Only the presence of "keepsAutoresizing" matters; otherwise the first view stops turning
        // its autoresizing mask into constraints.
        if (auto view = first->view().lock(); view && !spec.has("keepsAutoresizing"))
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
        constraint->setActive(true);
    }
}

void InterfaceDecoder::connectOutlets(const std::vector<std::pair<std::string, std::string>>& outlets,
    InterfaceOwner owner, const std::string& ownerClass)
{
    for (const auto& [name, target] : outlets) {
        auto view = viewWithId(target);
        const auto* setter = ClassRegistry::shared().outlet(ownerClass, name);
        // The setter runs only when both it and the view were found; any failure is reported and
        // the loop goes on.
        if (!setter || !view || !(*setter)(owner, view))
            platform::console(
                "Outlet " + name + " of " + ownerClass + " could not be connected in interface file " + fileName_);
    }
}

void InterfaceDecoder::connectActions(const std::vector<std::pair<std::string, std::string>>& actions,
    InterfaceOwner owner, const std::string& ownerClass)
{
    for (const auto& [name, target] : actions) {
        auto view = viewWithId(target);
        const auto* action = ClassRegistry::shared().action(ownerClass, name);
        if (!action || !view) {
            platform::console(
                "Action " + name + " of " + ownerClass + " could not be connected in interface file " + fileName_);
            continue;
        }
        // Only stores the action on the view; nothing runs now.
        connectAction(*view, *action, owner);
    }
}

void InterfaceDecoder::finish()
{
    // A view's own outlets use that view as owner and its className as the table.
    for (const auto& [view, outlets] : viewOutlets_)
        connectOutlets(outlets, InterfaceOwner { nullptr, view.get() }, view->className());
    // Cleared so that a later finish does not connect them again.
    viewOutlets_.clear();
    // Runs after every outlet is connected, so each view wakes with its outlets set.
    for (const auto& view : decoded_)
        view->awakeFromNib();
}

} // namespace platform::ui
