/*
 * Records which layers one animate() block changed, and finishes them once the block's time has
 * passed. While the block runs, `current` points to its timing, so that layers can ask for it and
 * report themselves through noteAnimatedLayer(). A block that changed any layer stays in `pending`
 * until its finishing task runs, so the frame clock asks for frames through
 * nextAnimationFrameTime().
 */
#include "platform/ui/Animation.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/AnimationTiming.h"
#include "platform/ui/Layer.h"

#include <algorithm>
#include <list>
#include <memory>
#include <vector>

namespace platform::ui {

namespace {

// The layers one animation block changed, and when its frames run.
struct AnimationGroup {
    MonotonicTime begin;
    MonotonicTime end;
    std::vector<std::weak_ptr<Layer>> layers;
};

struct Transaction {
    AnimationTiming timing;
    std::shared_ptr<AnimationGroup> group;
};

// Main queue only, like every view.
Transaction* current = nullptr;
// Holds each running group until its finishing task removes it.
std::list<std::shared_ptr<AnimationGroup>> pending;

// A cubic Bézier from (0, 0) to (1, 1) with the control points (x1, y1) and (x2, y2).
double bezier(double x1, double y1, double x2, double y2, double x)
{
    // The Bézier coordinate with the end points fixed at 0 and 1.
    auto at = [](double p1, double p2, double s) {
        return 3 * (1 - s) * (1 - s) * s * p1 + 3 * (1 - s) * s * s * p2 + s * s * s;
    };
    // x grows with s: halve the interval until it pins s down.
    double low = 0, high = 1;
    // Thirty halvings narrow s to within 2^-30, and y is taken at the middle of that interval.
    for (int step = 0; step < 30; ++step) {
        const double middle = (low + high) / 2;
        (at(x1, x2, middle) < x ? low : high) = middle;
    }
    return at(y1, y2, (low + high) / 2);
}

} // namespace

const AnimationTiming* currentAnimationTiming()
{
    return current ? &current->timing : nullptr;
}

void noteAnimatedLayer(Layer& layer)
{
    if (!current)
        return;
    // A layer not owned by a shared_ptr gives an expired pointer and is not tracked.
    auto weak = layer.weak_from_this();
    if (!weak.expired())
        current->group->layers.push_back(std::move(weak));
}

double animationProgress(AnimationCurve curve, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
    // By symmetry, easeInOut gives 0.5 at t = 0.5.
    case AnimationCurve::easeInOut: return bezier(0.42, 0, 0.58, 1, t);
    case AnimationCurve::easeIn: return bezier(0.42, 0, 1, 1, t);
    case AnimationCurve::easeOut: return bezier(0, 0, 0.58, 1, t);
    case AnimationCurve::linear: return t;
    }
    return t;
}

void animate(Duration duration, std::function<void()> animations, std::function<void(bool)> completion)
{
    animate(duration, Duration::zero(), AnimationCurve::easeInOut, std::move(animations), std::move(completion));
}

void animate(Duration duration, Duration delay, AnimationCurve curve, std::function<void()> animations,
    std::function<void(bool)> completion)
{
    // A negative delay counts as none.
    delay = std::max(delay, Duration::zero());
    std::shared_ptr<AnimationGroup> group;
    if (animations && duration > Duration::zero()) {
        const MonotonicTime begin = clock().monotonicNow() + delay;
        group = std::make_shared<AnimationGroup>(AnimationGroup { begin, begin + duration, {} });
        // The transaction lives on this stack. The outer pointer is restored afterwards, so nested
        // blocks each see their own timing.
        Transaction transaction { { begin, duration, curve }, group };
        Transaction* outer = current;
        current = &transaction;
        animations();
        current = outer;
        // A block that touched no layer needs no frames, but its completion is still scheduled
        // below.
        if (group->layers.empty())
            group.reset();
        else
            pending.push_back(group);
    } else if (animations) {
        // Changes without a duration are no animation, even inside another block.
        Transaction* outer = current;
        current = nullptr;
        animations();
        current = outer;
    }
    if (!group && !completion)
        return;
    auto finish = [group, completion = std::move(completion)] {
        if (group) {
            const MonotonicTime now = clock().monotonicNow();
            for (const auto& weak : group->layers) {
                if (auto layer = weak.lock())
                    layer->removeFinishedAnimations(now);
            }
            // The frame clock stops asking for frames for this group.
            pending.remove(group);
        }
        if (completion)
            completion(true);
    };
    if (duration > Duration::zero())
        DispatchQueue::main().asyncAfter(delay + duration, std::move(finish));
    else
        DispatchQueue::main().async(std::move(finish));
}

std::optional<MonotonicTime> nextAnimationFrameTime()
{
    const MonotonicTime now = clock().monotonicNow();
    // A group whose layers are all gone (its screen closed first) needs no frames.
    pending.remove_if([](const auto& group) {
        return std::all_of(group->layers.begin(), group->layers.end(), [](const auto& weak) { return weak.expired(); });
    });
    std::optional<MonotonicTime> next;
    for (const auto& group : pending) {
        // A group past its end, still waiting for its finishing task, asks for no frames.
        if (group->end <= now)
            continue;
        // For example, a group starting 100 ms from now is due at its start, and one under way is
        // due now.
        const MonotonicTime due = std::max(group->begin, now);
        next = next ? std::min(*next, due) : due;
    }
    return next;
}

} // namespace platform::ui
