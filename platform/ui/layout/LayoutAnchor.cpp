/*
 * Builds LayoutConstraint objects from anchors. Every public method funnels into make() with a
 * relation, an optional second anchor, a multiplier and a constant, and returns a new constraint
 * that is not yet active.
 */
#include "platform/ui/layout/LayoutAnchor.h"

#include "platform/ui/layout/LayoutConstraint.h"

namespace platform::ui {

namespace {
// One place for the argument order to LayoutConstraint, so every form passes it the same way.
std::shared_ptr<LayoutConstraint> make(const LayoutAnchor& first, LayoutRelation relation,
    std::optional<LayoutAnchor> second, double multiplier, double constant)
{
    return std::make_shared<LayoutConstraint>(first, relation, std::move(second), multiplier, constant);
}
} // namespace

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualTo(const LayoutAnchor& other, double constant) const
{
    // Anchor-to-anchor forms pass a multiplier of 1; only the three-argument constraintEqualTo
    // passes another.
    return make(*this, LayoutRelation::equal, other, 1, constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintGreaterThanOrEqualTo(
    const LayoutAnchor& other, double constant) const
{
    return make(*this, LayoutRelation::greaterThanOrEqual, other, 1, constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintLessThanOrEqualTo(
    const LayoutAnchor& other, double constant) const
{
    return make(*this, LayoutRelation::lessThanOrEqual, other, 1, constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualTo(
    const LayoutAnchor& other, double multiplier, double constant) const
{
    // constraintEqualTo(other, 0.5, 8) passes 0.5 and 8 through unchanged.
    return make(*this, LayoutRelation::equal, other, multiplier, constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintEqualToConstant(double constant) const
{
    // Constant forms pass no second anchor and a multiplier of 0; constraintEqualToConstant(44)
    // carries only the relation and 44.
    return make(*this, LayoutRelation::equal, std::nullopt, 0, constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintGreaterThanOrEqualToConstant(double constant) const
{
    return make(*this, LayoutRelation::greaterThanOrEqual, std::nullopt, 0, constant);
}

std::shared_ptr<LayoutConstraint> LayoutAnchor::constraintLessThanOrEqualToConstant(double constant) const
{
    return make(*this, LayoutRelation::lessThanOrEqual, std::nullopt, 0, constant);
}

} // namespace platform::ui
