/*
 * Keeps a layer tree and a layer's animations. Each sublayer is held by a shared pointer in its
 * parent's list and points back through a raw superlayer pointer; every insertion first detaches
 * the layer from wherever it was. Each animatable setter calls willChange() before storing the new
 * model value. That records at most one running animation per property, starting from what is
 * shown at that moment. The presented*() getters interpolate those animations at a given time and
 * fall back to the model values.
 */
#include "platform/ui/Layer.h"

#include "platform/ui/AnimationTiming.h"
#include "platform/ui/DisplayRevision.h"

#include <algorithm>

namespace platform::ui {

Layer::~Layer()
{
    // Sublayers can outlive this layer through other owners, so their back pointers must not
    // dangle.
    for (auto& sublayer : sublayers_)
        sublayer->superlayer_ = nullptr;
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer)
{
    insertSublayer(layer, sublayers_.size());
}

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index)
{
    if (!layer || layer.get() == this)
        return;
    // The caller's shared pointer may be the very entry that removeFromSuperlayer() erases from
    // the old parent, so a local copy keeps the layer alive across the move.
    auto keepAlive = layer;
    layer->removeFromSuperlayer();
    // An index past the end appends: index 9 with three sublayers becomes 3.
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), layer);
    layer->superlayer_ = this;
    setNeedsDisplay();
}

void Layer::insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer* sibling)
{
    if (!layer || layer.get() == this)
        return;
    auto keepAlive = layer;
    layer->removeFromSuperlayer();
    // Finding no sibling, including a null one, yields end(), so the layer goes on top.
    auto it
        = std::find_if(sublayers_.begin(), sublayers_.end(), [sibling](const auto& l) { return l.get() == sibling; });
    sublayers_.insert(it, layer);
    layer->superlayer_ = this;
    setNeedsDisplay();
}

void Layer::exchangeSublayers(const Layer& first, const Layer& second)
{
    auto a = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const auto& l) { return l.get() == &first; });
    auto b = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const auto& l) { return l.get() == &second; });
    if (a != sublayers_.end() && b != sublayers_.end()) {
        // Only the two entries change places; the other sublayers and all the superlayer pointers
        // stay as they were.
        std::iter_swap(a, b);
        setNeedsDisplay();
    }
}

void Layer::removeFromSuperlayer()
{
    if (!superlayer_)
        return;
    auto& siblings = superlayer_->sublayers_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& l) { return l.get() == this; });
    // The back pointer is cleared even when the parent's list does not hold this layer.
    superlayer_ = nullptr;
    if (it != siblings.end())
        siblings.erase(it);
    setNeedsDisplay();
}

void Layer::setNeedsDisplay()
{
    noteDisplayChange();
}

namespace {

// Linear blend: mix(10, 20, 0.25) is 12.5; progress 0 gives `from` and 1 gives `to`.
double mix(double from, double to, double progress)
{
    return from + (to - from) * progress;
}

// Interpolates two animatable values of the same kind component by component. Rects blend origin
// and size, not corners.
struct Interpolate {
    double progress;
    AnimatableValue operator()(double from, double to) const { return mix(from, to, progress); }
    AnimatableValue operator()(const Color& from, const Color& to) const
    {
        return Color { mix(from.red, to.red, progress), mix(from.green, to.green, progress),
            mix(from.blue, to.blue, progress), mix(from.alpha, to.alpha, progress) };
    }
    AnimatableValue operator()(const Rect& from, const Rect& to) const
    {
        return Rect { mix(from.minX(), to.minX(), progress), mix(from.minY(), to.minY(), progress),
            mix(from.width(), to.width(), progress), mix(from.height(), to.height(), progress) };
    }
    AnimatableValue operator()(const Point& from, const Point& to) const
    {
        return Point { mix(from.x, to.x, progress), mix(from.y, to.y, progress) };
    }
    AnimatableValue operator()(const AffineTransform& from, const AffineTransform& to) const
    {
        return AffineTransform { mix(from.a, to.a, progress), mix(from.b, to.b, progress), mix(from.c, to.c, progress),
            mix(from.d, to.d, progress), mix(from.tx, to.tx, progress), mix(from.ty, to.ty, progress) };
    }
    // Any pair of values of different kinds jumps straight to `to`.
    template<typename A, typename B> AnimatableValue operator()(const A&, const B& to) const { return to; }
};

// A colour that may be absent, as an animation sees it: absent is clear, in
// the other end's hue so that a fade does not pass through black.
Color animatedColor(const std::optional<Color>& color, const std::optional<Color>& other)
{
    // Fading from no colour to red animates from red with alpha 0. With neither colour set, both
    // ends are clear.
    return color ? *color : other ? other->withAlphaComponent(0) : Color::clear();
}

} // namespace

void Layer::setFrame(const Rect& frame)
{
    // A view's layer follows the view, which animates its own geometry.
    if (frame == frame_)
        return;
    if (!owningView_)
        willChange(AnimatableProperty::frame, frame_, frame);
    frame_ = frame;
    setNeedsDisplay();
}

void Layer::setBackgroundColor(std::optional<Color> color)
{
    if (color == backgroundColor_)
        return;
    // Both ends go through animatedColor(), so setting or clearing a colour fades its alpha
    // instead of leaving nothing to interpolate.
    willChange(AnimatableProperty::backgroundColor, animatedColor(backgroundColor_, color),
        animatedColor(color, backgroundColor_));
    backgroundColor_ = color;
    setNeedsDisplay();
}

void Layer::setOpacity(double opacity)
{
    if (opacity == opacity_)
        return;
    willChange(AnimatableProperty::opacity, opacity_, opacity);
    opacity_ = opacity;
    setNeedsDisplay();
}

void Layer::willChange(AnimatableProperty property, const AnimatableValue& from, const AnimatableValue& to)
{
    const AnimationTiming* timing = currentAnimationTiming();
    // Outside an animation block and with nothing running, there is nothing to start or cancel.
    if (!timing && animations_.empty())
        return;
    const MonotonicTime now = clock().monotonicNow();
    // Taken before the old animation is dropped, so a retargeted animation starts from where the
    // screen is, not from the model value.
    const AnimatableValue shown = presentedValue(property, from, now);
    // Keeps at most one animation per property.
    std::erase_if(animations_, [&](const PropertyAnimation& a) { return a.property == property; });
    // Outside a block the change only cancels. Inside one, a change that lands where the screen
    // already is needs no animation.
    if (!timing || shown == to)
        return;
    // The start time comes from the block's timing, so changes made in one block start together.
    animations_.push_back({ property, shown, to, timing->begin, timing->duration, timing->curve });
    noteAnimatedLayer(*this);
}

AnimatableValue Layer::presentedValue(
    AnimatableProperty property, const AnimatableValue& model, MonotonicTime now) const
{
    // Newest first, though willChange() leaves at most one per property.
    for (auto it = animations_.rbegin(); it != animations_.rend(); ++it) {
        if (it->property != property)
            continue;
        // An animation scheduled for later holds its start value until it begins.
        if (now < it->begin)
            return it->from;
        // Once past its end the model value shows, even before removeFinishedAnimations() drops
        // the record.
        if (now >= it->begin + it->duration)
            return model;
        // Begin at 0 with a 200 ms duration, read at 50 ms, gives t = 0.25; the curve then
        // reshapes that into the progress used to blend.
        const double t = std::chrono::duration<double>(now - it->begin) / std::chrono::duration<double>(it->duration);
        return std::visit(Interpolate { animationProgress(it->curve, t) }, it->from, it->to);
    }
    return model;
}

double Layer::presentedOpacity(MonotonicTime now) const
{
    // Opacity animations are recorded with doubles and the model passed is a double, so the
    // variant holds a double here.
    return animations_.empty() ? opacity_
                               : std::get<double>(presentedValue(AnimatableProperty::opacity, opacity_, now));
}

std::optional<Color> Layer::presentedBackgroundColor(MonotonicTime now) const
{
    if (animations_.empty())
        return backgroundColor_;
    // An absent model colour passes as clear, so a fade to none ends fully transparent.
    const AnimatableValue shown
        = presentedValue(AnimatableProperty::backgroundColor, animatedColor(backgroundColor_, std::nullopt), now);
    // With no model colour, a fully transparent presented colour reports as absent, as the model
    // does.
    if (!backgroundColor_ && std::get<Color>(shown).alpha == 0)
        return std::nullopt;
    return std::get<Color>(shown);
}

Rect Layer::presentedFrame(MonotonicTime now) const
{
    return animations_.empty() ? frame_ : std::get<Rect>(presentedValue(AnimatableProperty::frame, frame_, now));
}

void Layer::removeFinishedAnimations(MonotonicTime now)
{
    // Drops by end time whatever the property, without touching the model values.
    std::erase_if(animations_, [&](const PropertyAnimation& a) { return now >= a.begin + a.duration; });
}

} // namespace platform::ui
