/*
 * Declares a view that arranges its visible arranged subviews along one axis, using constraints it
 * builds itself. Adding views, through addArrangedSubview or from an interface file, and every
 * property setter invalidate the built constraints. layoutSubviews and didMoveToSuperview rebuild
 * them when needed. Alignment decides how items fit across the axis, and distribution decides
 * whether they share the main length equally.
 */
#pragma once

#include "platform/ui/View.h"

#include <map>

namespace platform::ui {

// How items sit across the axis; fill stretches them from edge to edge.
enum class StackAlignment { fill, leading, center, trailing };
// fillEqually gives every item the main length of the first.
enum class StackDistribution { fill, fillEqually };

// Lines up its visible arranged subviews along an axis with constraints that it
// keeps up to date itself; hidden ones leave the line.
class StackView : public View {
public:
    StackView();
    explicit StackView(std::vector<std::shared_ptr<View>> arranged);
    std::string className() const override { return "StackView"; }
    void decodeInterfaceKeys(const InterfaceObject& spec) override;
    // A stack arranges the subviews a file gives it.
    void addInterfaceSubview(const std::shared_ptr<View>& view) override { addArrangedSubview(view); }

    const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return arranged_; }
    void addArrangedSubview(const std::shared_ptr<View>& view);
    void removeArrangedSubview(const View& view);

    LayoutAxis axis() const { return axis_; }
    void setAxis(LayoutAxis axis)
    {
        axis_ = axis;
        changed();
    }
    StackAlignment alignment() const { return alignment_; }
    void setAlignment(StackAlignment alignment)
    {
        alignment_ = alignment;
        changed();
    }
    StackDistribution distribution() const { return distribution_; }
    void setDistribution(StackDistribution distribution)
    {
        distribution_ = distribution;
        changed();
    }
    double spacing() const { return spacing_; }
    void setSpacing(double spacing)
    {
        spacing_ = spacing;
        changed();
    }
    void setCustomSpacing(double spacing, const View& after);
    double customSpacing(const View& after) const;
    bool isLayoutMarginsRelativeArrangement() const { return marginsRelative_; }
    void setLayoutMarginsRelativeArrangement(bool relative)
    {
        marginsRelative_ = relative;
        changed();
    }

    void layoutSubviews() override;
    // Forces a rebuild, which builds for the first time once the stack is owned by a shared
    // pointer.
    void didMoveToSuperview() override { changed(); }

private:
    void changed();
    void rebuildIfNeeded();
    std::string signature() const;

    std::vector<std::shared_ptr<View>> arranged_;
    LayoutAxis axis_ = LayoutAxis::horizontal;
    StackAlignment alignment_ = StackAlignment::fill;
    StackDistribution distribution_ = StackDistribution::fill;
    double spacing_ = 0;
    // The gap after a view, keyed by its address. Removing the view from the line does not remove
    // its entry.
    std::map<const View*, double> customSpacing_;
    bool marginsRelative_ = false;
    // The constraints active now; the next rebuild deactivates them.
    ConstraintList built_;
    // Signature of the arrangement last built; an empty value forces the next rebuild.
    std::string builtSignature_;
};

} // namespace platform::ui
