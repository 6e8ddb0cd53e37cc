/*
 * Works out a guide's rectangle from its owning view's geometry, and builds anchors that reach
 * that view through a weak reference.
 */
#include "platform/ui/layout/LayoutGuide.h"

#include "platform/ui/View.h"

namespace platform::ui {

Rect LayoutGuide::layoutFrame() const
{
    switch (kind_) {
    case Kind::safeArea: return owner_.bounds().inset(owner_.safeAreaInsets());
    case Kind::layoutMargins: return owner_.layoutMarginsFrame();
    case Kind::scrollContent:
        // A scroll content guide spans the reported content size from the origin; without one it
        // falls back to the bounds.
        if (auto size = owner_.layoutContentSize())
            return { { 0, 0 }, *size };
        return owner_.bounds();
    case Kind::scrollFrame: return owner_.bounds();
    }
    return owner_.bounds();
}

LayoutAnchor LayoutGuide::anchor(LayoutAttribute attribute) const
{
    return LayoutAnchor(owner_.weak_from_this(), const_cast<LayoutGuide*>(this), attribute);
}

} // namespace platform::ui
