/*
 * Steps a pan recogniser through its states. Each drag callback stores the translation first, and
 * run() sets the state before calling the action, so the action always reads current values.
 */
#include "platform/ui/GestureRecognizer.h"

#include <cmath>

namespace platform::ui {

bool PanGestureRecognizer::beginDrag(Point start, Point translation)
{
    location_ = start;
    translation_ = translation;
    horizontal_ = std::abs(translation.x) > std::abs(translation.y);
    if (shouldBegin_ && !shouldBegin_(*this))
        return false;
    run(State::began);
    return true;
}

void PanGestureRecognizer::dragMoved(Point translation)
{
    translation_ = translation;
    run(State::changed);
}

void PanGestureRecognizer::dragEnded(Point translation)
{
    translation_ = translation;
    run(State::ended);
    // Reset only after the action has seen `ended`, so the next drag starts from possible.
    state_ = State::possible;
}

void PanGestureRecognizer::dragCancelled()
{
    run(State::cancelled);
    state_ = State::possible;
}

void PanGestureRecognizer::run(State state)
{
    state_ = state;
    if (action_)
        action_(*this);
}

} // namespace platform::ui
