#pragma once

#include "platform/ui/AccessibilityTraits.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/layout/LayoutConstraint.h"
#include "platform/ui/layout/LayoutGuide.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

class DrawingContext;
class GestureRecognizer;
class Image;
class InterfaceObject;
class LayoutEngine;
class ViewController;
class Window;

enum class ContentMode { scaleToFill, scaleAspectFit, scaleAspectFill, redraw, center, top, bottom, left, right };

// Where content of `size` goes in `bounds` under `mode`.
Rect placeContent(Size size, const Rect& bounds, ContentMode mode);

// A node of the retained view tree: geometry, appearance flags, its ordered
// subviews (owned) and a back pointer to its superview. A view holds state;
// the layout engine and layoutSubviews() place it, draw() shows it, and the
// hit-test hands taps to its gesture recognisers. Views are always made with
// std::make_shared, so that constraints and outlets can hold them weakly.
class View : public std::enable_shared_from_this<View> {
public:
    static constexpr double noIntrinsicMetric = -1;

    View();
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // The class name that interface files and console lines use.
    virtual std::string className() const { return "View"; }

    // Geometry. The frame is derived from centre, bounds and transform, and is
    // only meaningful as a rectangle while the transform is the identity.
    Rect frame() const;
    void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    const AffineTransform& transform() const { return transform_; }
    void setTransform(const AffineTransform& transform);
    // What is shown at `now` while an animation moves the view (see animate()).
    Point presentedCenter(MonotonicTime now) const;
    Rect presentedBounds(MonotonicTime now) const;
    AffineTransform presentedTransform(MonotonicTime now) const;

    // Appearance. Alpha, hidden, clipping and background are the layer's.
    double alpha() const { return layer_->opacity(); }
    void setAlpha(double alpha) { layer_->setOpacity(alpha); }
    bool isHidden() const { return layer_->isHidden(); }
    void setHidden(bool hidden);
    bool clipsToBounds() const { return layer_->masksToBounds(); }
    void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
    std::optional<Color> backgroundColor() const { return layer_->backgroundColor(); }
    void setBackgroundColor(std::optional<Color> color) { layer_->setBackgroundColor(color); }
    // Inherited from the superview when not set; system blue at the root.
    Color tintColor() const;
    void setTintColor(std::optional<Color> color);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode)
    {
        contentMode_ = mode;
        setNeedsDisplay();
    }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // The tint a template image takes in this view; nothing for other images.
    std::optional<Color> templateTint(const Image& image) const;

    Layer& layer() const { return *layer_; }
    const std::shared_ptr<Layer>& layerPointer() const { return layer_; }

    // Hierarchy. A view owns its subviews; the last subview is drawn on top,
    // and its layer lies above those of the subviews before it, so what is
    // drawn over what is what a tap reaches first.
    View* superview() const { return superview_; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<View>& view);
    // Below the subview now at `index` (on top when there is none).
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void bringSubviewToFront(const View& view);
    void sendSubviewToBack(const View& view);
    // Swaps two subviews; nothing when an index is out of range.
    void exchangeSubviewAtIndex(std::size_t first, std::size_t second);
    void removeFromSuperview();
    bool isDescendantOf(const View& view) const;
    // The window this view is in, if any.
    Window* window() const;
    // The screen whose root view this is, if any.
    ViewController* owningViewController() const { return viewController_; }
    // The nearest screen that owns this view or one of its ancestors.
    ViewController* enclosingViewController() const;

    // Coordinate conversion between any two views of one tree, transforms
    // included. A null view means the window (the root of the tree).
    Point convertPointTo(Point point, const View* view) const;
    Point convertPointFrom(Point point, const View* view) const;
    Rect convertRectTo(const Rect& rect, const View* view) const;
    Rect convertRectFrom(const Rect& rect, const View* view) const;

    // Input. A hidden, transparent (alpha below 0.01) or non-interactive view
    // and its subviews take no touches; a subview outside a clipping view's
    // bounds is not reached.
    virtual View* hitTest(Point point);
    virtual bool pointInside(Point point) const { return bounds_.contains(point); }
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const GestureRecognizer& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }
    // A tap that hit-testing delivered here: the first enabled recogniser takes
    // it; without one, the tap goes up the tree. Controls override it.
    virtual bool handleTap(Point pointInView);

    // Drawing. The renderer calls draw() over the layer's background and under
    // the subviews, and drawOverlay() over the subviews, in tree order, with the
    // context in bounds coordinates (the bounds origin is the scroll offset).
    // Both only read the view: they change nothing and never walk the tree.
    virtual void draw(DrawingContext&, const Rect& /*bounds*/) const { }
    virtual void drawOverlay(DrawingContext&, const Rect& /*bounds*/) const { }
    // What draw() or drawOverlay() shows has changed. Every setter of the
    // toolkit says so itself; a subclass calls it from its own setters of
    // what it draws (see DisplayRevision.h).
    void setNeedsDisplay() { layer_->setNeedsDisplay(); }

    // Layout on demand.
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Solves the constraints of the whole tree and runs every pending layoutSubviews().
    void layoutIfNeeded();
    virtual void layoutSubviews() { }
    // Autoresizing: a view that translates its mask keeps its margins to the
    // superview and, when flexible, grows and shrinks with it.
    enum AutoresizingMask : unsigned { flexibleWidth = 1u << 1, flexibleHeight = 1u << 4 };
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    void clearNeedsLayout() { needsLayout_ = false; }
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizingMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates);
    // noIntrinsicMetric in a dimension that has none.
    virtual Size intrinsicContentSize() const { return { noIntrinsicMetric, noIntrinsicMetric }; }
    // The intrinsic size if the view were `width` wide: what a view whose
    // content wraps reports while its width is still being solved.
    virtual Size intrinsicContentSizeForWidth(double) const { return intrinsicContentSize(); }
    void invalidateIntrinsicContentSize();
    LayoutPriority contentHuggingPriority(LayoutAxis axis) const;
    void setContentHuggingPriority(LayoutPriority priority, LayoutAxis axis);
    LayoutPriority contentCompressionResistancePriority(LayoutAxis axis) const;
    void setContentCompressionResistancePriority(LayoutPriority priority, LayoutAxis axis);
    // The smallest size the constraints allow with `target` as a wish; a
    // dimension given at required priority is held fixed.
    Size systemLayoutSizeFitting(Size target, LayoutPriority horizontalFitting = layoutPriorityFittingSizeLevel,
        LayoutPriority verticalFitting = layoutPriorityFittingSizeLevel);
    virtual Size sizeThatFits(Size size) const;
    void sizeToFit();

    // The size of what this view scrolls, which its content layout guide
    // spans; nothing for a view that scrolls nothing. The layout engine hands
    // over the size it solves for that guide.
    virtual std::optional<Size> layoutContentSize() const { return std::nullopt; }
    virtual void setLayoutContentSize(Size) { }

    // Constraints held by this view (those whose first anchor is here).
    const ConstraintList& constraints() const { return constraints_; }

    LayoutAnchor leadingAnchor() { return anchor(LayoutAttribute::leading); }
    LayoutAnchor trailingAnchor() { return anchor(LayoutAttribute::trailing); }
    LayoutAnchor leftAnchor() { return anchor(LayoutAttribute::left); }
    LayoutAnchor rightAnchor() { return anchor(LayoutAttribute::right); }
    LayoutAnchor topAnchor() { return anchor(LayoutAttribute::top); }
    LayoutAnchor bottomAnchor() { return anchor(LayoutAttribute::bottom); }
    LayoutAnchor widthAnchor() { return anchor(LayoutAttribute::width); }
    LayoutAnchor heightAnchor() { return anchor(LayoutAttribute::height); }
    LayoutAnchor centerXAnchor() { return anchor(LayoutAttribute::centerX); }
    LayoutAnchor centerYAnchor() { return anchor(LayoutAttribute::centerY); }

    // Safe area: the part of the view that no bar or screen edge covers.
    EdgeInsets safeAreaInsets() const;
    // A view that keeps what it holds clear of the unsafe area itself (a scroll
    // view through its content inset) gives its subviews no safe-area insets.
    virtual bool takesSafeAreaForContent() const { return false; }
    LayoutGuide& safeAreaLayoutGuide() { return safeAreaGuide_; }
    // Margins; the guide adds the safe area when insetsLayoutMarginsFromSafeArea is set.
    DirectionalEdgeInsets directionalLayoutMargins() const { return margins_; }
    void setDirectionalLayoutMargins(const DirectionalEdgeInsets& margins);
    EdgeInsets layoutMargins() const { return margins_.toEdgeInsets(); }
    void setLayoutMargins(const EdgeInsets& margins)
    {
        setDirectionalLayoutMargins({ margins.top, margins.left, margins.bottom, margins.right });
    }
    bool insetsLayoutMarginsFromSafeArea() const { return insetsMarginsFromSafeArea_; }
    void setInsetsLayoutMarginsFromSafeArea(bool insets);
    bool preservesSuperviewLayoutMargins() const { return preservesSuperviewMargins_; }
    void setPreservesSuperviewLayoutMargins(bool preserves) { preservesSuperviewMargins_ = preserves; }
    LayoutGuide& layoutMarginsGuide() { return marginsGuide_; }
    // The rectangle of the margins guide in this view's coordinates.
    Rect layoutMarginsFrame() const;

    // Accessibility, also what the test driver finds views by.
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string identifier) { accessibilityIdentifier_ = std::move(identifier); }
    const std::optional<std::string>& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::optional<std::string> label) { accessibilityLabel_ = std::move(label); }
    const std::optional<std::string>& accessibilityValue() const { return accessibilityValue_; }
    void setAccessibilityValue(std::optional<std::string> value) { accessibilityValue_ = std::move(value); }
    std::uint64_t accessibilityTraits() const { return accessibilityTraits_; }
    void setAccessibilityTraits(std::uint64_t traits) { accessibilityTraits_ = traits; }
    bool isAccessibilityElement() const { return accessibilityElement_; }
    void setAccessibilityElement(bool element) { accessibilityElement_ = element; }
    // The text a user reads on this view, if it shows one.
    virtual std::optional<std::string> displayedText() const { return std::nullopt; }

    // Called after the view was added to or removed from a superview or window.
    virtual void didMoveToSuperview() { }
    virtual void didMoveToWindow() { }
    // Interface files. A class reads its own keys of the view's object in the
    // file (the frame and colours here, a label's text in Label), after its
    // base's; a value of the wrong type throws InterfaceFileError.
    virtual void decodeInterfaceKeys(const InterfaceObject& spec);
    // Where an interface file puts this view's subviews (a cell's content view).
    virtual View& interfaceContentView() { return *this; }
    // Takes a subview that an interface file gives this view.
    virtual void addInterfaceSubview(const std::shared_ptr<View>& view) { interfaceContentView().addSubview(view); }
    // The guide that constraints in a file name after the view's id
    // ("safeArea", "margins"); nothing for a name this view has no guide for.
    virtual LayoutGuide* layoutGuideNamed(const std::string& name);
    // Runs `action` when the user acts on this view: a tap, for a plain view.
    virtual void addInterfaceAction(std::function<void(View&)> action);
    // The interface-file step once outlets are connected.
    virtual void awakeFromNib() { }

protected:
    // The layout engine writes solved frames through this, keeping the transform.
    friend class LayoutEngine;
    friend class ViewController;
    friend class Window;
    void setSafeAreaInsetsOverride(std::optional<EdgeInsets> insets);
    LayoutAnchor anchor(LayoutAttribute attribute);

private:
    // The first enabled recogniser that takes a drag which came down at
    // `start` and has moved `translation`; nothing when none does.
    std::shared_ptr<GestureRecognizer> recognizerForDrag(Point start, Point translation);

    void syncLayerFrame();
    void sizeChanged(Size old);
    void notifyWindowChange();
    void markTreeLayoutDirty();
    void runPendingLayout();

    friend class LayoutConstraint;
    void holdConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
    void releaseConstraint(const LayoutConstraint& constraint);

    Point center_;
    Rect bounds_;
    AffineTransform transform_;
    std::shared_ptr<Layer> layer_;
    std::optional<Color> tintColor_;
    bool opaque_ = true;
    ContentMode contentMode_ = ContentMode::scaleToFill;
    bool userInteractionEnabled_ = true;
    int tag_ = 0;

    View* superview_ = nullptr;
    std::vector<std::shared_ptr<View>> subviews_;
    ViewController* viewController_ = nullptr;
    std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;

    bool needsLayout_ = true;
    // This view or one below it needs layout; set on every ancestor of a view that does.
    bool subtreeNeedsLayout_ = true;
    // Counts invalidations, so that a layout pass measures only what changed.
    std::uint32_t intrinsicRevision_ = 0;
    // The solvers of the tree this view is the root of, and of its own fitting size.
    std::unique_ptr<LayoutEngine> layoutEngine_;
    std::unique_ptr<LayoutEngine> fittingEngine_;
    bool translatesAutoresizingMask_ = true;
    unsigned autoresizingMask_ = 0;
    LayoutPriority hugging_[2] = { layoutPriorityDefaultLow, layoutPriorityDefaultLow };
    LayoutPriority compression_[2] = { layoutPriorityDefaultHigh, layoutPriorityDefaultHigh };
    ConstraintList constraints_;
    std::optional<EdgeInsets> safeAreaOverride_;
    LayoutGuide safeAreaGuide_;
    LayoutGuide marginsGuide_;
    DirectionalEdgeInsets margins_ { 8, 8, 8, 8 };
    bool insetsMarginsFromSafeArea_ = true;
    bool preservesSuperviewMargins_ = false;

    std::string accessibilityIdentifier_;
    std::optional<std::string> accessibilityLabel_;
    std::optional<std::string> accessibilityValue_;
    std::uint64_t accessibilityTraits_ = accessibilityTraitNone;
    bool accessibilityElement_ = false;
};

// Depth-first, the view first, then its subviews in order.
void forEachView(View& root, const std::function<void(View&)>& visit);

} // namespace platform::ui
