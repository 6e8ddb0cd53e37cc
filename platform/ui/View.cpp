/*
 * Implements the view tree. Geometry is kept as a centre, bounds and transform; frame() is derived
 * from them and copied onto the view's own layer. Every geometry setter first passes the old and
 * new value to the layer, so an animation block can animate it. Parents own subviews by shared
 * pointer and keep layer order matching subview order. Adding or removing a subview notes a
 * constraint change, marks layout dirty up the tree and tells the moved subtree if its window
 * changed. Point conversion goes up to the root and back down, and hit-testing hands taps and
 * drags to the frontmost view's first willing recogniser.
 */
#include "platform/ui/View.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/interface/InterfaceValues.h"
#include "platform/ui/layout/LayoutEngine.h"

#include <algorithm>
#include <limits>
#include <map>

namespace platform::ui {

// Places content of natural `size` in `bounds`. For a 200 × 100 image in 100 × 100 bounds, aspect
// fit scales by min(0.5, 1) to 100 × 50 at y 25; aspect fill scales by 1 and overhangs at x −50. A
// size with no area fills the bounds.
Rect placeContent(Size size, const Rect& bounds, ContentMode mode)
{
    if (size.width <= 0 || size.height <= 0)
        return bounds;
    auto centred = [&](Size placed) {
        return Rect { bounds.midX() - placed.width / 2, bounds.midY() - placed.height / 2, placed.width,
            placed.height };
    };
    switch (mode) {
    case ContentMode::scaleToFill:
    case ContentMode::redraw: return bounds;
    case ContentMode::scaleAspectFit:
    case ContentMode::scaleAspectFill: {
        const double across = bounds.width() / size.width;
        const double down = bounds.height() / size.height;
        const double factor = mode == ContentMode::scaleAspectFit ? std::min(across, down) : std::max(across, down);
        return centred({ size.width * factor, size.height * factor });
    }
    case ContentMode::center: return centred(size);
    // The edge modes keep the natural size, pin one side to that edge and centre along the other
    // axis.
    case ContentMode::top: return { bounds.midX() - size.width / 2, bounds.minY(), size.width, size.height };
    case ContentMode::bottom:
        return { bounds.midX() - size.width / 2, bounds.maxY() - size.height, size.width, size.height };
    case ContentMode::left: return { bounds.minX(), bounds.midY() - size.height / 2, size.width, size.height };
    case ContentMode::right:
        return { bounds.maxX() - size.width, bounds.midY() - size.height / 2, size.width, size.height };
    }
    return bounds;
}

View::View()
    : layer_(std::make_shared<Layer>())
    , safeAreaGuide_(*this, LayoutGuide::Kind::safeArea)
    , marginsGuide_(*this, LayoutGuide::Kind::layoutMargins)
{
    // The back pointer tells Layer::setFrame() not to animate the frame, since the view animates
    // centre and bounds instead; the destructor clears it because the layer may outlive the view.
    layer_->owningView_ = this;
}

View::View(const Rect& frame)
    : View()
{
    setFrame(frame);
}

View::~View()
{
    layer_->owningView_ = nullptr;
    // Subviews held elsewhere outlive this view, so their back pointers are cleared.
    for (auto& subview : subviews_)
        subview->superview_ = nullptr;
}

Rect View::frame() const
{
    // Bounds 100 × 50 with centre (60, 40) and no transform give the frame (10, 15, 100, 50).
    Rect centred { -bounds_.width() / 2, -bounds_.height() / 2, bounds_.width(), bounds_.height() };
    return transform_.apply(centred).offsetBy(center_.x, center_.y);
}

void View::setFrame(const Rect& frame)
{
    // A frame is split into a centre and a size; the bounds origin, the scroll offset, is kept.
    const Point center = frame.center();
    const Rect bounds { bounds_.origin, frame.size };
    // Each change is announced before it is stored, so an animation starts from the old value.
    if (!(center == center_))
        layer_->willChange(AnimatableProperty::center, center_, center);
    if (!(bounds == bounds_))
        layer_->willChange(AnimatableProperty::bounds, bounds_, bounds);
    center_ = center;
    Size old = bounds_.size;
    bounds_.size = frame.size;
    syncLayerFrame();
    // Runs after the layer sync, so the autoresized subviews see the final size.
    sizeChanged(old);
}

void View::sizeChanged(Size old)
{
    // A move without resizing leaves layout and subviews alone.
    if (old == bounds_.size)
        return;
    setNeedsLayout();
    double dw = bounds_.width() - old.width;
    double dh = bounds_.height() - old.height;
    for (auto& child : subviews_) {
        // Only autoresizing subviews with a flexible flag follow; others keep their frames for
        // constraints or their own code.
        if (!child->translatesAutoresizingMask_ || !(child->autoresizingMask_ & (flexibleWidth | flexibleHeight)))
            continue;
        Rect b = child->bounds_;
        Size grown { b.width() + ((child->autoresizingMask_ & flexibleWidth) ? dw : 0),
            b.height() + ((child->autoresizingMask_ & flexibleHeight) ? dh : 0) };
        // A 100 × 40 child centred at (60, 30) has its top-left at (10, 10). If the parent widens
        // by 20 and the child is flexibleWidth, it becomes 120 × 40 centred at (70, 30), so the
        // top-left stays fixed.
        Point topLeft { child->center_.x - b.width() / 2, child->center_.y - b.height() / 2 };
        // Bounds before centre, each through its setter, so both changes are animatable and the
        // layer frame is synced twice.
        child->setBounds({ b.origin, grown });
        child->setCenter({ topLeft.x + grown.width / 2, topLeft.y + grown.height / 2 });
    }
}

void View::setBounds(const Rect& bounds)
{
    if (bounds == bounds_)
        return;
    layer_->willChange(AnimatableProperty::bounds, bounds_, bounds);
    Size old = bounds_.size;
    bounds_ = bounds;
    // A new origin scrolls the content without moving the layer.
    setNeedsDisplay();
    syncLayerFrame();
    sizeChanged(old);
}

void View::setCenter(Point center)
{
    if (!(center == center_))
        layer_->willChange(AnimatableProperty::center, center_, center);
    center_ = center;
    syncLayerFrame();
}

void View::setTransform(const AffineTransform& transform)
{
    if (transform == transform_)
        return;
    layer_->willChange(AnimatableProperty::transform, transform_, transform);
    transform_ = transform;
    setNeedsDisplay();
    syncLayerFrame();
}

Point View::presentedCenter(MonotonicTime now) const
{
    // Centre animations are recorded with Points by the setters here, so the variant holds a
    // Point.
    return layer_->hasAnimations() ? std::get<Point>(layer_->presentedValue(AnimatableProperty::center, center_, now))
                                   : center_;
}

Rect View::presentedBounds(MonotonicTime now) const
{
    return layer_->hasAnimations() ? std::get<Rect>(layer_->presentedValue(AnimatableProperty::bounds, bounds_, now))
                                   : bounds_;
}

AffineTransform View::presentedTransform(MonotonicTime now) const
{
    return layer_->hasAnimations()
        ? std::get<AffineTransform>(layer_->presentedValue(AnimatableProperty::transform, transform_, now))
        : transform_;
}

void View::syncLayerFrame()
{
    layer_->setFrame(frame());
}

void View::setHidden(bool hidden)
{
    if (hidden == isHidden())
        return;
    layer_->setHidden(hidden);
    // A hidden arranged view leaves its stack, so the stack lays out again.
    if (superview_)
        superview_->setNeedsLayout();
}

Color View::tintColor() const
{
    // The nearest view up the chain with its own tint wins; with none, system blue.
    for (const View* view = this; view; view = view->superview_) {
        if (view->tintColor_)
            return *view->tintColor_;
    }
    return Color::systemBlue();
}

std::optional<Color> View::templateTint(const Image& image) const
{
    // Only images marked always-template take the tint; any other image gets none.
    if (image.renderingMode() == ImageRenderingMode::alwaysTemplate)
        return tintColor();
    return std::nullopt;
}

void View::setTintColor(std::optional<Color> color)
{
    tintColor_ = color;
    setNeedsDisplay();
}

void View::addSubview(const std::shared_ptr<View>& view)
{
    insertSubview(view, subviews_.size());
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index)
{
    // Refuses null, this view, and any ancestor of this one, which would make a cycle.
    if (!view || view.get() == this || isDescendantOf(*view))
        return;
    // The caller's pointer may be the entry that removal erases from the old parent.
    auto keepAlive = view;
    Window* oldWindow = view->window();
    // Reordering within this view: erasing an earlier slot shifts the target down. With [A, B, C],
    // moving A to index 3 gives current 0, index 2, so the result is [B, C, A].
    if (view->superview_ == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        std::size_t current = static_cast<std::size_t>(it - subviews_.begin());
        subviews_.erase(it);
        if (current < index)
            --index;
    } else if (view->superview_) {
        view->removeFromSuperview();
    }
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->superview_ = this;
    // Under the layer of the subview that now follows it; sublayers that
    // belong to no subview keep their places.
    const View* next = index + 1 < subviews_.size() ? subviews_[index + 1].get() : nullptr;
    layer_->insertSublayerBelow(view->layer_, next ? next->layer_.get() : nullptr);
    view->didMoveToSuperview();
    // Compared with the window from before the move, so a move within the same window sends no
    // notice.
    if (view->window() != oldWindow)
        view->notifyWindowChange();
    LayoutEngine::noteConstraintsChanged();
    // The whole moved subtree must lay out again in its new place.
    view->markTreeLayoutDirty();
    setNeedsLayout();
}

void View::bringSubviewToFront(const View& view)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == &view; });
    if (it == subviews_.end())
        return;
    // Copied before the erase so the view stays owned meanwhile.
    auto moved = *it;
    subviews_.erase(it);
    subviews_.push_back(moved);
    // addSublayer() detaches and re-adds, which puts the layer above every sublayer.
    layer_->addSublayer(moved->layer_);
}

void View::sendSubviewToBack(const View& view)
{
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == &view; });
    if (it == subviews_.end())
        return;
    // Moves just this entry to the front: with [A, B, C], sending C back gives [C, A, B].
    std::rotate(subviews_.begin(), it, it + 1);
    // Index 0 is below every sublayer, including ones that belong to no subview.
    layer_->insertSublayer(view.layer_, 0);
}

void View::exchangeSubviewAtIndex(std::size_t first, std::size_t second)
{
    if (first >= subviews_.size() || second >= subviews_.size() || first == second)
        return;
    std::swap(subviews_[first], subviews_[second]);
    // The layers are swapped by identity, so their positions among the other sublayers need not
    // match the subview indices.
    layer_->exchangeSublayers(*subviews_[first]->layer_, *subviews_[second]->layer_);
}

void View::removeFromSuperview()
{
    if (!superview_)
        return;
    // Erasing from the parent's list can drop the last owner of this view.
    auto keepAlive = shared_from_this();
    // Read before detaching, while the view can still reach its window.
    Window* oldWindow = window();
    View* parent = superview_;
    auto& siblings = parent->subviews_;
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; }));
    superview_ = nullptr;
    layer_->removeFromSuperlayer();
    LayoutEngine::noteConstraintsChanged();
    parent->setNeedsLayout();
    // The superview callback comes before the window callbacks.
    didMoveToSuperview();
    if (oldWindow)
        notifyWindowChange();
}

void View::notifyWindowChange()
{
    // Every view in the moved subtree hears of it, this one first.
    forEachView(*this, [](View& v) { v.didMoveToWindow(); });
}

bool View::isDescendantOf(const View& view) const
{
    // Starts at this view, so a view counts as its own descendant.
    for (const View* v = this; v; v = v->superview_) {
        if (v == &view)
            return true;
    }
    return false;
}

Window* View::window() const
{
    const View* top = this;
    while (top->superview_)
        top = top->superview_;
    // A tree whose root is not a Window has no window.
    return dynamic_cast<Window*>(const_cast<View*>(top));
}

ViewController* View::enclosingViewController() const
{
    // The nearest view up the chain that a controller owns.
    for (const View* v = this; v; v = v->superview_) {
        if (v->viewController_)
            return v->viewController_;
    }
    return nullptr;
}

namespace {

// From a view's bounds coordinates to its superview's.
Point toSuperview(const View& view, Point p)
{
    Rect b = view.bounds();
    // Bounds (0, 0, 100, 50) and centre (60, 40): the point (0, 0) lies at (−50, −25) from the
    // middle and maps to (10, 15) in the superview.
    Point offset { p.x - b.minX() - b.width() / 2, p.y - b.minY() - b.height() / 2 };
    const AffineTransform& t = view.transform();
    Point moved = t.isIdentity() ? offset : t.apply(offset);
    return { view.center().x + moved.x, view.center().y + moved.y };
}

Point fromSuperview(const View& view, Point p)
{
    Point offset { p.x - view.center().x, p.y - view.center().y };
    const AffineTransform& t = view.transform();
    // Undoes toSuperview(): subtract the centre, apply the inverse transform, then re-add the
    // bounds middle and origin.
    Point local = t.isIdentity() ? offset : t.inverted().apply(offset);
    Rect b = view.bounds();
    return { local.x + b.minX() + b.width() / 2, local.y + b.minY() + b.height() / 2 };
}

Point toRoot(const View& view, Point p)
{
    // The root's own geometry is not applied: root coordinates are the root view's bounds
    // coordinates.
    for (const View* v = &view; v->superview(); v = v->superview())
        p = toSuperview(*v, p);
    return p;
}

Point fromRoot(const View& view, Point p)
{
    // Gathered bottom-up, then applied from just below the root down to this view.
    std::vector<const View*> chain;
    for (const View* v = &view; v->superview(); v = v->superview())
        chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        p = fromSuperview(**it, p);
    return p;
}

} // namespace

Point View::convertPointTo(Point point, const View* view) const
{
    Point root = toRoot(*this, point);
    // A null view stands for the root's coordinates.
    return view ? fromRoot(*view, root) : root;
}

Point View::convertPointFrom(Point point, const View* view) const
{
    Point root = view ? toRoot(*view, point) : point;
    return fromRoot(*this, root);
}

Rect View::convertRectTo(const Rect& rect, const View* view) const
{
    // All four corners, then their bounding box, so a rotated path still yields a rectangle that
    // covers it.
    Point corners[4]
        = { convertPointTo({ rect.minX(), rect.minY() }, view), convertPointTo({ rect.maxX(), rect.minY() }, view),
              convertPointTo({ rect.minX(), rect.maxY() }, view), convertPointTo({ rect.maxX(), rect.maxY() }, view) };
    return Rect::boundingBox(corners);
}

Rect View::convertRectFrom(const Rect& rect, const View* view) const
{
    Point corners[4] = { convertPointFrom({ rect.minX(), rect.minY() }, view),
        convertPointFrom({ rect.maxX(), rect.minY() }, view), convertPointFrom({ rect.minX(), rect.maxY() }, view),
        convertPointFrom({ rect.maxX(), rect.maxY() }, view) };
    return Rect::boundingBox(corners);
}

View* View::hitTest(Point point)
{
    // Hidden, nearly transparent (alpha under 0.01), non-interactive views, and points outside
    // this view, take no touch; their subviews are skipped too.
    if (isHidden() || alpha() < 0.01 || !userInteractionEnabled_ || !pointInside(point))
        return nullptr;
    // Last subview first, since it draws on top. The point is converted into each subview's
    // coordinates.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        View& sub = **it;
        if (View* hit = sub.hitTest(fromSuperview(sub, point)))
            return hit;
    }
    // No subview took the point, so this view does.
    return this;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer)
{
    if (!recognizer)
        return;
    // A recogniser belongs to one view; attaching it elsewhere detaches it first.
    if (View* previous = recognizer->view())
        previous->removeGestureRecognizer(*recognizer);
    gestureRecognizers_.push_back(recognizer);
    recognizer->view_ = this;
}

void View::removeGestureRecognizer(const GestureRecognizer& recognizer)
{
    auto it = std::find_if(
        gestureRecognizers_.begin(), gestureRecognizers_.end(), [&](const auto& r) { return r.get() == &recognizer; });
    if (it == gestureRecognizers_.end())
        return;
    (*it)->view_ = nullptr;
    gestureRecognizers_.erase(it);
}

bool View::handleTap(Point pointInView)
{
    // Copy: an action may remove its own recogniser.
    auto recognizers = gestureRecognizers_;
    for (auto& recognizer : recognizers) {
        // The first enabled recogniser that takes the tap ends the search; pan recognisers always
        // pass.
        if (recognizer->isEnabled() && recognizer->recognizeTap(pointInView))
            return true;
    }
    return false;
}

std::shared_ptr<GestureRecognizer> View::recognizerForDrag(Point start, Point translation)
{
    // Copied for the same reason as in handleTap().
    auto recognizers = gestureRecognizers_;
    for (auto& recognizer : recognizers) {
        // The first recogniser that begins owns the drag; it is returned so the caller can send it
        // the rest.
        if (recognizer->isEnabled() && recognizer->beginDrag(start, translation))
            return recognizer;
    }
    return nullptr;
}

void View::setNeedsLayout()
{
    // Content that lays out again may draw differently even where no frame moves.
    setNeedsDisplay();
    needsLayout_ = true;
    // Stops at the first ancestor already marked, whose own ancestors are marked already.
    for (View* v = this; v && !v->subtreeNeedsLayout_; v = v->superview_)
        v->subtreeNeedsLayout_ = true;
    // Only a view in a window can have a layout pass scheduled.
    if (Window* w = window())
        w->scheduleLayout();
}

void View::markTreeLayoutDirty()
{
    forEachView(*this, [](View& v) {
        v.needsLayout_ = true;
        v.subtreeNeedsLayout_ = true;
    });
    // From the parent up, stopping at the first ancestor already marked.
    for (View* v = superview_; v && !v->subtreeNeedsLayout_; v = v->superview_)
        v->subtreeNeedsLayout_ = true;
}

void View::layoutIfNeeded()
{
    // Layout always runs over the whole tree from its root, not just this subtree.
    View* root = this;
    while (root->superview_)
        root = root->superview_;
    LayoutEngine::layoutTree(*root);
}

void View::setTranslatesAutoresizingMaskIntoConstraints(bool translates)
{
    // The layout engine is told only when the flag really flips; the superview is asked to lay out
    // again either way.
    if (translates != translatesAutoresizingMask_)
        LayoutEngine::noteConstraintsChanged();
    translatesAutoresizingMask_ = translates;
    if (superview_)
        superview_->setNeedsLayout();
}

void View::invalidateIntrinsicContentSize()
{
    // The revision counter changes, so a size cached against an older revision is not reused.
    ++intrinsicRevision_;
    // The content that measures differently also draws differently.
    setNeedsDisplay();
    setNeedsLayout();
    if (superview_)
        superview_->setNeedsLayout();
}

LayoutPriority View::contentHuggingPriority(LayoutAxis axis) const
{
    // Index 0 holds the horizontal priority and index 1 the vertical.
    return hugging_[axis == LayoutAxis::horizontal ? 0 : 1];
}

void View::setContentHuggingPriority(LayoutPriority priority, LayoutAxis axis)
{
    hugging_[axis == LayoutAxis::horizontal ? 0 : 1] = priority;
    invalidateIntrinsicContentSize();
}

LayoutPriority View::contentCompressionResistancePriority(LayoutAxis axis) const
{
    return compression_[axis == LayoutAxis::horizontal ? 0 : 1];
}

void View::setContentCompressionResistancePriority(LayoutPriority priority, LayoutAxis axis)
{
    compression_[axis == LayoutAxis::horizontal ? 0 : 1] = priority;
    invalidateIntrinsicContentSize();
}

Size View::systemLayoutSizeFitting(Size target, LayoutPriority horizontalFitting, LayoutPriority verticalFitting)
{
    return LayoutEngine::fittingSize(*this, target, horizontalFitting, verticalFitting);
}

Size View::sizeThatFits(Size size) const
{
    Size intrinsic = intrinsicContentSize();
    // A negative intrinsic dimension means none, so the offered one is kept: intrinsic (−1, 20)
    // within 100 × 50 gives 100 × 20.
    return { intrinsic.width >= 0 ? intrinsic.width : size.width,
        intrinsic.height >= 0 ? intrinsic.height : size.height };
}

void View::sizeToFit()
{
    Size fitted = sizeThatFits(bounds_.size);
    Rect f = frame();
    // Keeps the frame's origin and replaces only its size.
    setFrame({ f.origin, fitted });
}

void View::holdConstraint(const std::shared_ptr<LayoutConstraint>& constraint)
{
    constraints_.push_back(constraint);
}

void View::releaseConstraint(const LayoutConstraint& constraint)
{
    auto it
        = std::find_if(constraints_.begin(), constraints_.end(), [&](const auto& c) { return c.get() == &constraint; });
    if (it != constraints_.end())
        constraints_.erase(it);
}

LayoutAnchor View::anchor(LayoutAttribute attribute)
{
    // The anchor holds the view weakly, so constraints do not keep it alive.
    return LayoutAnchor(weak_from_this(), nullptr, attribute);
}

void View::setSafeAreaInsetsOverride(std::optional<EdgeInsets> insets)
{
    if (safeAreaOverride_ == insets)
        return;
    safeAreaOverride_ = insets;
    // Descendants derive their insets from this one, so the whole subtree lays out again.
    markTreeLayoutDirty();
}

EdgeInsets View::safeAreaInsets() const
{
    // An override on this view wins outright.
    if (safeAreaOverride_)
        return *safeAreaOverride_;
    for (const View* ancestor = superview_; ancestor; ancestor = ancestor->superview_) {
        // An ancestor that takes the safe area for its content gives views below it zero insets.
        if (ancestor->takesSafeAreaForContent())
            return {};
        // Only ancestors with an override supply a safe area; the nearest one counts.
        if (!ancestor->safeAreaOverride_)
            continue;
        Rect safe = ancestor->bounds_.inset(*ancestor->safeAreaOverride_);
        // Without transforms on the way, converting is a sum of offsets.
        Point offset;
        bool plain = true;
        // Stops at the first transformed view on the way up and falls back to a full rectangle
        // conversion.
        for (const View* v = this; v != ancestor && plain; v = v->superview_) {
            plain = v->transform_.isIdentity();
            // Each step adds the view's top-left in its parent, less its scroll origin: centre
            // (60, 40) with bounds (0, 0, 100, 50) adds (10, 15).
            offset.x += v->center_.x - v->bounds_.width() / 2 - v->bounds_.minX();
            offset.y += v->center_.y - v->bounds_.height() / 2 - v->bounds_.minY();
        }
        Rect local = plain ? safe.offsetBy(-offset.x, -offset.y) : convertRectFrom(safe, ancestor);
        // Insets in top, left, bottom, right order, clamped at zero. An ancestor safe top of 47
        // and this view starting 20 points down gives a top inset of 27; starting 100 points down
        // gives 0.
        return { std::max(0.0, local.minY() - bounds_.minY()), std::max(0.0, local.minX() - bounds_.minX()),
            std::max(0.0, bounds_.maxY() - local.maxY()), std::max(0.0, bounds_.maxX() - local.maxX()) };
    }
    return {};
}

void View::setDirectionalLayoutMargins(const DirectionalEdgeInsets& margins)
{
    margins_ = margins;
    setNeedsLayout();
    if (superview_)
        superview_->setNeedsLayout();
}

void View::setInsetsLayoutMarginsFromSafeArea(bool insets)
{
    insetsMarginsFromSafeArea_ = insets;
    setNeedsLayout();
}

Rect View::layoutMarginsFrame() const
{
    EdgeInsets margins = margins_.toEdgeInsets();
    // Margins then start from the safe area edges, not from the bounds edges.
    if (insetsMarginsFromSafeArea_) {
        EdgeInsets safe = safeAreaInsets();
        margins = { margins.top + safe.top, margins.left + safe.left, margins.bottom + safe.bottom,
            margins.right + safe.right };
    }
    return bounds_.inset(margins);
}

void View::decodeInterfaceKeys(const InterfaceObject& spec)
{
    if (auto frame = spec.numbers("frame", 4))
        setFrame({ (*frame)[0], (*frame)[1], (*frame)[2], (*frame)[3] });
    if (spec.has("backgroundColor"))
        setBackgroundColor(decodeColor(spec, "backgroundColor"));
    if (spec.has("tintColor"))
        setTintColor(decodeColor(spec, "tintColor"));
    if (auto alpha = spec.number("alpha"))
        setAlpha(*alpha);
    if (auto v = spec.flag("hidden"))
        setHidden(*v);
    if (auto v = spec.flag("clipsToBounds"))
        setClipsToBounds(*v);
    if (auto v = spec.flag("userInteractionEnabled"))
        setUserInteractionEnabled(*v);
    // An explicit flag wins; otherwise a spec without a frame is laid out by constraints.
    if (auto v = spec.flag("autoresizing"))
        setTranslatesAutoresizingMaskIntoConstraints(*v);
    else if (!spec.has("frame"))
        setTranslatesAutoresizingMaskIntoConstraints(false);
    if (auto names = spec.strings("autoresizingMask")) {
        // Names other than the two flexible ones are ignored.
        unsigned mask = 0;
        for (const auto& name : *names) {
            if (name == "flexibleWidth")
                mask |= flexibleWidth;
            else if (name == "flexibleHeight")
                mask |= flexibleHeight;
        }
        setAutoresizingMask(mask);
    }
    if (auto mode = spec.string("contentMode")) {
        static const std::map<std::string, ContentMode> modes { { "scaleToFill", ContentMode::scaleToFill },
            { "scaleAspectFit", ContentMode::scaleAspectFit }, { "scaleAspectFill", ContentMode::scaleAspectFill },
            { "center", ContentMode::center }, { "top", ContentMode::top }, { "bottom", ContentMode::bottom },
            { "left", ContentMode::left }, { "right", ContentMode::right } };
        // An unknown mode name leaves the content mode unchanged.
        if (auto it = modes.find(*mode); it != modes.end())
            setContentMode(it->second);
    }
    // Limited to the int range so the value fits the tag.
    if (auto tag = spec.integer("tag", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))
        setTag(*tag);
    if (auto v = spec.string("accessibilityIdentifier"))
        setAccessibilityIdentifier(*v);
    if (auto v = spec.string("accessibilityLabel"))
        setAccessibilityLabel(*v);
    if (auto radius = spec.number("cornerRadius"))
        layer_->setCornerRadius(*radius);
    if (auto width = spec.number("borderWidth"))
        layer_->setBorderWidth(*width);
    if (auto color = decodeColor(spec, "borderColor"))
        layer_->setBorderColor(*color);
    if (auto margins = spec.numbers("layoutMargins", 4))
        setDirectionalLayoutMargins({ (*margins)[0], (*margins)[1], (*margins)[2], (*margins)[3] });
    for (const char* key : { "huggingH", "huggingV", "compressionH", "compressionV" }) {
        // Priorities outside 0 to layoutPriorityRequired are not read.
        auto priority = spec.number(key, 0, layoutPriorityRequired);
        if (!priority)
            continue;
        std::string name = key;
        // The last letter picks the axis and the prefix picks hugging or compression resistance.
        LayoutAxis axis = name.back() == 'H' ? LayoutAxis::horizontal : LayoutAxis::vertical;
        if (name.rfind("hugging", 0) == 0)
            setContentHuggingPriority(static_cast<LayoutPriority>(*priority), axis);
        else
            setContentCompressionResistancePriority(static_cast<LayoutPriority>(*priority), axis);
    }
}

LayoutGuide* View::layoutGuideNamed(const std::string& name)
{
    if (name == "safeArea")
        return &safeAreaGuide_;
    if (name == "margins")
        return &marginsGuide_;
    return nullptr;
}

void View::addInterfaceAction(std::function<void(View&)> action)
{
    // hitTest() skips views that are not interactive, so the tap could not reach the recogniser
    // otherwise.
    setUserInteractionEnabled(true);
    addGestureRecognizer(std::make_shared<TapGestureRecognizer>([action](TapGestureRecognizer& recognizer) {
        // The sender is the recogniser's view at tap time; a detached recogniser does not call the
        // action.
        if (View* sender = recognizer.view())
            action(*sender);
    }));
}

void forEachView(View& root, const std::function<void(View&)>& visit)
{
    visit(root);
    // A copy of the list, so a visit may change this view's subviews without disturbing the walk.
    auto children = root.subviews();
    for (auto& child : children)
        forEachView(*child, visit);
}

} // namespace platform::ui
