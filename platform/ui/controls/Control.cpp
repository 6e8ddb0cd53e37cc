/*
 * Keeps a control's enabled, selected and highlighted flags and runs the actions stored for each
 * event. A tap on an enabled control that the view's own handling does not take fires
 * touch-up-inside, then primary-action.
 */
#include "platform/ui/controls/Control.h"

namespace platform::ui {

void Control::setEnabled(bool enabled)
{
    enabled_ = enabled;
    setNeedsDisplay();
}

unsigned Control::state() const
{
    // Normal is 0, so the flags simply OR together: a control that is disabled and selected gives
    // 2 | 4 = 6.
    unsigned state = controlStateNormal;
    if (!enabled_)
        state |= controlStateDisabled;
    if (selected_)
        state |= controlStateSelected;
    if (highlighted_)
        state |= controlStateHighlighted;
    return state;
}

void Control::sendActions(ControlEvent event)
{
    auto it = actions_.find(event);
    if (it == actions_.end())
        return;
    // The action list is copied before the loop, so an action that adds or removes targets does
    // not disturb this iteration.
    auto actions = it->second;
    for (auto& action : actions)
        action(*this);
}

bool Control::handleTap(Point pointInView)
{
    if (!enabled_)
        return true;
    if (View::handleTap(pointInView))
        return true;
    tapped();
    return true;
}

void Control::tapped()
{
    sendActions(ControlEvent::touchUpInside);
    sendActions(ControlEvent::primaryActionTriggered);
}

void Control::addInterfaceAction(std::function<void(View&)> action)
{
    addTarget(ControlEvent::primaryActionTriggered, [action](Control& sender) { action(sender); });
}

} // namespace platform::ui
