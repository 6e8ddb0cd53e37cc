/*
 * Builds the constraints that line up a stack's arranged subviews and keeps them current. Every
 * setter goes through changed(), which forces a rebuild. Layout rebuilds only when a signature of
 * the arranged views, their hidden flags and the margins differs from the one last built. A
 * rebuild deactivates the previous list, chains the visible items along the main axis, pins them
 * across it by alignment, and activates the new list. Nothing is built until the stack is owned by
 * a shared pointer.
 */
#include "platform/ui/controls/StackView.h"

#include "platform/ui/interface/InterfaceObject.h"

#include <algorithm>

namespace platform::ui {

StackView::StackView() = default;

// During construction the stack has no owning shared pointer yet, so each add records the view but
// builds nothing. The constraints come at the first layout or at the first move to a superview.
StackView::StackView(std::vector<std::shared_ptr<View>> arranged)
{
    for (auto& view : arranged)
        addArrangedSubview(view);
}

void StackView::addArrangedSubview(const std::shared_ptr<View>& view)
{
    // A null view is ignored.
    if (!view)
        return;
    // Removing first keeps a view listed only once, so adding a view that is already arranged
    // moves it to the end of the line.
    removeArrangedSubview(*view);
    arranged_.push_back(view);
    // Its position comes from the stack's constraints, so its autoresizing mask must not turn into
    // competing constraints.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    if (view->superview() != this)
        addSubview(view);
    changed();
}

// Matches by identity. The view stays a subview of the stack; it only leaves the line and gets no
// constraints at the next rebuild.
void StackView::removeArrangedSubview(const View& view)
{
    arranged_.erase(std::remove_if(arranged_.begin(), arranged_.end(), [&](const auto& v) { return v.get() == &view; }),
        arranged_.end());
    changed();
}

void StackView::setCustomSpacing(double spacing, const View& after)
{
    // Keyed by the view's address. The value replaces the common spacing for the gap between that
    // view and the next visible one.
    customSpacing_[&after] = spacing;
    changed();
}

double StackView::customSpacing(const View& after) const
{
    auto it = customSpacing_.find(&after);
    // A view without an entry gets the common spacing.
    return it != customSpacing_.end() ? it->second : spacing_;
}

void StackView::changed()
{
    // Axis, alignment, distribution and spacing are not in the signature, so clearing the built
    // one is what makes their setters' changes rebuild.
    builtSignature_.clear();
    rebuildIfNeeded();
}

void StackView::layoutSubviews()
{
    // Layout rebuilds only when the signature moved, for instance after an arranged view was
    // hidden or shown.
    rebuildIfNeeded();
}

std::string StackView::signature() const
{
    // For two arranged views, the second hidden, and margins 0, 8, 0, 8, the text is the first
    // address plus "v,", the second plus "h,", then "0.000000,8.000000,0.000000,8.000000".
    std::string text;
    for (const auto& view : arranged_)
        text += std::to_string(reinterpret_cast<std::uintptr_t>(view.get())) + (view->isHidden() ? "h," : "v,");
    // The margins are constants of the constraints, so a change rebuilds them.
    auto m = directionalLayoutMargins();
    text += std::to_string(m.top) + "," + std::to_string(m.leading) + "," + std::to_string(m.bottom) + ","
        + std::to_string(m.trailing);
    return text;
}

void StackView::rebuildIfNeeded()
{
    // Anchors need the stack to be shared; until then there is nothing to build.
    if (weak_from_this().expired())
        return;
    // The signature always holds the margins, so it is never empty. An empty built signature
    // therefore means never built, or invalidated by changed().
    std::string current = signature();
    if (!builtSignature_.empty() && current == builtSignature_)
        return;
    builtSignature_ = current;
    // The old constraints go before the new ones are made, so the two sets never compete.
    LayoutConstraint::deactivate(built_);
    built_.clear();

    std::vector<View*> visible;
    for (const auto& view : arranged_) {
        // Hidden views get no constraints, and neither do arranged views that now sit under
        // another superview.
        if (!view->isHidden() && view->superview() == this)
            visible.push_back(view.get());
    }
    // With nothing visible, the old constraints stay deactivated and no item constrains the stack.
    if (visible.empty())
        return;
    bool horizontal = axis_ == LayoutAxis::horizontal;
    // The margins guide applies only to the stack's own anchors; items always use their edges.
    auto anchorOf = [&](View& v, bool guide, LayoutAttribute attribute) {
        if (guide && marginsRelative_)
            return LayoutAnchor(v.weak_from_this(), &v.layoutMarginsGuide(), attribute);
        return LayoutAnchor(v.weak_from_this(), nullptr, attribute);
    };
    using A = LayoutAttribute;
    A mainStart = horizontal ? A::leading : A::top, mainEnd = horizontal ? A::trailing : A::bottom;
    A crossStart = horizontal ? A::top : A::leading, crossEnd = horizontal ? A::bottom : A::trailing;
    A crossCenter = horizontal ? A::centerY : A::centerX, mainLength = horizontal ? A::width : A::height;
    A crossLength = horizontal ? A::height : A::width;

    // The main-axis chain. For example, vertical with three visible views, spacing 8 and custom 20
    // after the second: top1 = stack top, top2 = bottom1 + 8, top3 = bottom2 + 20, bottom3 = stack
    // bottom.
    built_.push_back(anchorOf(*visible.front(), false, mainStart).constraintEqualTo(anchorOf(*this, true, mainStart)));
    for (std::size_t i = 1; i < visible.size(); ++i) {
        built_.push_back(
            anchorOf(*visible[i], false, mainStart)
                .constraintEqualTo(anchorOf(*visible[i - 1], false, mainEnd), customSpacing(*visible[i - 1])));
        // Ties each later item's main length to the first, so all items end up the same length.
        if (distribution_ == StackDistribution::fillEqually)
            built_.push_back(anchorOf(*visible[i], false, mainLength)
                                 .constraintEqualTo(anchorOf(*visible.front(), false, mainLength)));
    }
    built_.push_back(anchorOf(*visible.back(), false, mainEnd).constraintEqualTo(anchorOf(*this, true, mainEnd)));

    for (View* view : visible) {
        auto start = anchorOf(*view, false, crossStart);
        auto end = anchorOf(*view, false, crossEnd);
        auto stackStart = anchorOf(*this, true, crossStart);
        auto stackEnd = anchorOf(*this, true, crossEnd);
        // fill pins both edges. leading and trailing pin one edge and keep the other inside.
        // center keeps the start inside and ties the centres, which by symmetry keeps the end
        // inside too.
        switch (alignment_) {
        case StackAlignment::fill:
            built_.push_back(start.constraintEqualTo(stackStart));
            built_.push_back(end.constraintEqualTo(stackEnd));
            break;
        case StackAlignment::leading:
            built_.push_back(start.constraintEqualTo(stackStart));
            built_.push_back(end.constraintLessThanOrEqualTo(stackEnd));
            break;
        case StackAlignment::trailing:
            built_.push_back(start.constraintGreaterThanOrEqualTo(stackStart));
            built_.push_back(end.constraintEqualTo(stackEnd));
            break;
        case StackAlignment::center:
            built_.push_back(start.constraintGreaterThanOrEqualTo(stackStart));
            built_.push_back(anchorOf(*view, false, crossCenter).constraintEqualTo(anchorOf(*this, true, crossCenter)));
            break;
        }
    }
    if (alignment_ != StackAlignment::fill) {
        // The stack hugs its largest item across the axis.
        auto hug = anchorOf(*this, false, crossLength).constraintEqualToConstant(0);
        // One below the fitting-size level, so this hug gives way to any constraint at that level
        // or above.
        hug->setPriority(layoutPriorityFittingSizeLevel - 1);
        built_.push_back(hug);
    }
    LayoutConstraint::activate(built_);
}

void StackView::decodeInterfaceKeys(const InterfaceObject& spec)
{
    View::decodeInterfaceKeys(spec);
    // Any axis value other than "vertical" leaves the current axis as it is.
    if (spec.string("axis") == "vertical")
        setAxis(LayoutAxis::vertical);
    // "top" and "bottom" are aliases for leading and trailing. An unknown or absent alignment
    // changes nothing.
    static const std::map<std::string, StackAlignment> alignments { { "fill", StackAlignment::fill },
        { "leading", StackAlignment::leading }, { "top", StackAlignment::leading },
        { "center", StackAlignment::center }, { "trailing", StackAlignment::trailing },
        { "bottom", StackAlignment::trailing } };
    if (auto it = alignments.find(spec.string("alignment").value_or("")); it != alignments.end())
        setAlignment(it->second);
    if (spec.string("distribution") == "fillEqually")
        setDistribution(StackDistribution::fillEqually);
    // Each setter calls changed(), so decoding can rebuild several times.
    if (auto spacing = spec.number("spacing"))
        setSpacing(*spacing);
}

} // namespace platform::ui
