#pragma once

// The toolkit's side of animations: what layers record while an animation
// block runs.

#include "platform/ui/Animation.h"

namespace platform::ui {

class Layer;

struct AnimationTiming {
    MonotonicTime begin;
    Duration duration;
    AnimationCurve curve;
};

// The timing of the animation block being run, or null outside one.
const AnimationTiming* currentAnimationTiming();
// A layer that got an animation from the current block; the block's end clears it.
void noteAnimatedLayer(Layer& layer);

// Progress along `curve` at the fraction `t` (0 to 1) of the duration.
double animationProgress(AnimationCurve curve, double t);

} // namespace platform::ui
