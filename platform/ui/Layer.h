#pragma once

#include "platform/foundation/Clock.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::ui {

class DrawingContext;
class View;

// What an animation moves. A view animates its centre, bounds and transform
// on its layer; a plain layer its frame.
enum class AnimatableProperty { opacity, backgroundColor, frame, center, bounds, transform };
using AnimatableValue = std::variant<double, Color, Rect, Point, AffineTransform>;

// What the renderer paints under and around a view's content: a rectangle with
// a fill, rounded corners, a border and sublayers. A layer owns its sublayers;
// the superlayer is a plain back pointer that the owner clears.
class Layer : public std::enable_shared_from_this<Layer> {
public:
    Layer() = default;
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // In the superlayer's coordinates. A view's own layer follows the view's frame.
    Rect frame() const { return frame_; }
    void setFrame(const Rect& frame);
    Rect bounds() const { return { 0, 0, frame_.width(), frame_.height() }; }

    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius)
    {
        cornerRadius_ = radius;
        setNeedsDisplay();
    }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width)
    {
        borderWidth_ = width;
        setNeedsDisplay();
    }
    Color borderColor() const { return borderColor_; }
    void setBorderColor(Color color)
    {
        borderColor_ = color;
        setNeedsDisplay();
    }
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks)
    {
        masksToBounds_ = masks;
        setNeedsDisplay();
    }
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden)
    {
        hidden_ = hidden;
        setNeedsDisplay();
    }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    Layer* superlayer() const { return superlayer_; }
    // Moves `layer` here from any layer that held it, on top of the others.
    void addSublayer(const std::shared_ptr<Layer>& layer);
    void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
    // Just below `sibling`; on top when `sibling` is not a sublayer here.
    void insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer* sibling);
    // Swaps the places of two sublayers; nothing when either is not one here.
    void exchangeSublayers(const Layer& first, const Layer& second);
    void removeFromSuperlayer();

    // Draws the layer's own content over its background, in `bounds`; a plain
    // layer has none. Like a view's draw(), it only reads.
    virtual void drawInContext(DrawingContext&, const Rect& /*bounds*/) const { }
    // What drawInContext() draws has changed; every setter here says so itself
    // (see DisplayRevision.h).
    void setNeedsDisplay();

    // The view whose own layer this is, if any.
    View* owningView() const { return owningView_; }

    // Presentation: what is shown at `now` while an animation runs (see
    // animate()); the model values above otherwise.
    bool hasAnimations() const { return !animations_.empty(); }
    AnimatableValue presentedValue(AnimatableProperty property, const AnimatableValue& model, MonotonicTime now) const;
    double presentedOpacity(MonotonicTime now) const;
    std::optional<Color> presentedBackgroundColor(MonotonicTime now) const;
    Rect presentedFrame(MonotonicTime now) const;
    // Forgets the animations that have ended by `now`; an animation's end does it.
    void removeFinishedAnimations(MonotonicTime now);

private:
    friend class View;

    struct PropertyAnimation {
        AnimatableProperty property;
        AnimatableValue from;
        AnimatableValue to;
        MonotonicTime begin;
        Duration duration;
        AnimationCurve curve;
    };
    // Called before a property changes from `from` to `to`: inside an
    // animation block it animates from what is shown now; outside one the
    // change shows at once and ends the property's animation.
    void willChange(AnimatableProperty property, const AnimatableValue& from, const AnimatableValue& to);

    Rect frame_;
    std::optional<Color> backgroundColor_;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    Color borderColor_ = Color::black();
    bool masksToBounds_ = false;
    double opacity_ = 1;
    bool hidden_ = false;
    std::string name_;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    Layer* superlayer_ = nullptr;
    View* owningView_ = nullptr;
    std::vector<PropertyAnimation> animations_;
};

} // namespace platform::ui
