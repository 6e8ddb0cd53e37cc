#pragma once

#include "platform/foundation/Clock.h"

#include <chrono>
#include <functional>
#include <optional>

namespace platform::ui {

// How long a modal presentation or dismissal takes when animated.
constexpr Duration presentationAnimationDuration = std::chrono::milliseconds(300);

// The pace of an animation over its duration.
enum class AnimationCurve { easeInOut, easeIn, easeOut, linear };

// Runs `animations` at once: the model holds the final values, as on the
// phone. Each change it makes to an animatable property (a view's alpha,
// frame, centre, bounds, transform and background colour; a plain layer's
// opacity, frame and background colour) also gets a presentation value that
// moves from what was shown to the new value along `curve`, over `duration`
// after `delay`, on the platform clock; the renderer draws presentation
// values. A change made outside an animation, or by a later one, takes over
// from a running one. `completion` runs on the main queue once delay and
// duration have passed, after the last frame; with no duration, nothing is
// animated and it runs on the next pass of the main queue.
void animate(Duration duration, std::function<void()> animations, std::function<void(bool finished)> completion = {});
void animate(Duration duration, Duration delay, AnimationCurve curve, std::function<void()> animations,
    std::function<void(bool finished)> completion = {});

// For a window's frame clock: when the next frame is due. The present moment
// while an animation is under way, the start of the earliest delayed one when
// only those are pending, nothing when no animation is pending.
std::optional<MonotonicTime> nextAnimationFrameTime();

} // namespace platform::ui
