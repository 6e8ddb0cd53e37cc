/*
 * Activates, edits and describes a single layout constraint. Activation goes through setActive,
 * which works only while the first anchor's view still exists. While the constraint is active,
 * that view holds it, and each activation takes a new, higher activation number. Every effective
 * change tells the layout engine that constraints changed and marks both anchors' views and their
 * superviews for layout. Edits to an inactive constraint are only stored. description builds the
 * console text the engine prints when it breaks a constraint.
 */
#include "platform/ui/layout/LayoutConstraint.h"

#include "platform/foundation/Console.h"
#include "platform/ui/View.h"
#include "platform/ui/layout/LayoutEngine.h"

namespace platform::ui {

LayoutConstraint::LayoutConstraint(
    LayoutAnchor first, LayoutRelation relation, std::optional<LayoutAnchor> second, double multiplier, double constant)
    : first_(std::move(first))
    , relation_(relation)
    , second_(std::move(second))
    , multiplier_(multiplier)
    , constant_(constant)
{
}

void LayoutConstraint::activate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints)
{
    for (const auto& constraint : constraints) {
        if (constraint)
            constraint->setActive(true);
    }
}

void LayoutConstraint::deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& constraints)
{
    for (const auto& constraint : constraints) {
        if (constraint)
            constraint->setActive(false);
    }
}

void LayoutConstraint::setActive(bool active)
{
    // Repeating the current state does nothing, so a second activate neither renumbers the
    // constraint nor hands it to its holder twice.
    if (active == active_)
        return;
    auto holder = first_.view().lock();
    // Once the first anchor's view is gone, the constraint can be neither activated nor
    // deactivated, and active_ keeps its old value.
    if (!holder)
        return;
    active_ = active;
    LayoutEngine::noteConstraintsChanged();
    if (active) {
        // One counter is shared by every constraint, and reactivation takes a new number. For
        // example, activating A, then B, then A again leaves A at 3 and B at 2, so A now counts as
        // the later one.
        static std::uint64_t activations = 0;
        activationOrder_ = ++activations;
        // shared_from_this needs the constraint to already be owned by a shared_ptr.
        holder->holdConstraint(shared_from_this());
    }
    // Marking comes before the release, so this object's work is finished before its holder lets
    // go of it.
    markLayoutDirty();
    if (!active)
        holder->releaseConstraint(*this);
}

void LayoutConstraint::setConstant(double constant)
{
    constant_ = constant;
    // An inactive constraint only stores the value, and the engine reads it when the constraint is
    // next active.
    if (active_) {
        LayoutEngine::noteConstraintsChanged();
        markLayoutDirty();
    }
}

void LayoutConstraint::setPriority(LayoutPriority priority)
{
    // Required means at or above layoutPriorityRequired, so any two values on the same side of
    // that line count alike.
    bool wasRequired = priority_ >= layoutPriorityRequired;
    bool isRequired = priority >= layoutPriorityRequired;
    // A refused change is logged, and the old priority stays. While inactive, any change is
    // accepted.
    if (active_ && wasRequired != isRequired) {
        platform::console(
            "Mutating a priority from required to not on an installed constraint (or vice-versa) is not supported: "
            + description());
        return;
    }
    priority_ = priority;
    if (active_) {
        LayoutEngine::noteConstraintsChanged();
        markLayoutDirty();
    }
}

void LayoutConstraint::markLayoutDirty() const
{
    // Visits the first anchor and, if present, the second. A null entry stands in for a missing
    // second anchor and is skipped.
    for (const auto* anchor : { &first_, second_ ? &*second_ : nullptr }) {
        if (!anchor)
            continue;
        if (auto view = anchor->view().lock()) {
            view->setNeedsLayout();
            // The superview is marked too, since the constraint can move the view within it.
            if (View* parent = view->superview())
                parent->setNeedsLayout();
        }
    }
}

namespace {

const char* attributeName(LayoutAttribute attribute)
{
    switch (attribute) {
    case LayoutAttribute::left: return "left";
    case LayoutAttribute::right: return "right";
    case LayoutAttribute::top: return "top";
    case LayoutAttribute::bottom: return "bottom";
    case LayoutAttribute::leading: return "leading";
    case LayoutAttribute::trailing: return "trailing";
    case LayoutAttribute::width: return "width";
    case LayoutAttribute::height: return "height";
    case LayoutAttribute::centerX: return "centerX";
    case LayoutAttribute::centerY: return "centerY";
    }
    // Reached only by a value outside the listed cases.
    return "?";
}

const char* guideName(const LayoutGuide* guide)
{
    if (!guide)
        return "";
    switch (guide->kind()) {
    case LayoutGuide::Kind::safeArea: return ".safeArea";
    case LayoutGuide::Kind::layoutMargins: return ".margins";
    case LayoutGuide::Kind::scrollContent: return ".content";
    case LayoutGuide::Kind::scrollFrame: return ".frame";
    }
    return "";
}

std::string anchorText(const LayoutAnchor& anchor)
{
    auto view = anchor.view().lock();
    // Prints "(gone)" in place of the class when the view no longer exists.
    std::string name = view ? view->className() : "(gone)";
    if (view && !view->accessibilityIdentifier().empty())
        name += "#" + view->accessibilityIdentifier();
    // For example, a view of class Label with identifier title, anchored at the safe-area top,
    // reads "Label#title.safeArea.top".
    return name + guideName(anchor.guide()) + "." + attributeName(anchor.attribute());
}

} // namespace

std::string LayoutConstraint::description() const
{
    // Any relation other than equal or lessThanOrEqual prints as >=.
    const char* relation = relation_ == LayoutRelation::equal ? " == "
        : relation_ == LayoutRelation::lessThanOrEqual        ? " <= "
                                                              : " >= ";
    std::string text = anchorText(first_) + relation;
    if (second_) {
        // A multiplier of 1 is left out. std::to_string prints six decimals, so 0.5 shows as
        // "0.500000*".
        if (multiplier_ != 1)
            text += std::to_string(multiplier_) + "*";
        text += anchorText(*second_);
        // The sign is spelled out and the magnitude printed, so -8 shows as " - 8.000000". A zero
        // constant is left out.
        if (constant_ != 0)
            text += (constant_ > 0 ? " + " : " - ") + std::to_string(std::abs(constant_));
    } else {
        // With no second anchor, the constant is always printed, even when it is 0.
        text += std::to_string(constant_);
    }
    // Required priority is left out. Other priorities are truncated to an int, so 750.5 shows as "
    // @750".
    if (priority_ < layoutPriorityRequired)
        text += " @" + std::to_string(static_cast<int>(priority_));
    return text;
}

} // namespace platform::ui
