#pragma once

#include "devstack/run/Tour.h"

#include <vector>

namespace devstack {

// Goes on from the card's screen: the menu with the notices in, the notice
// list, the pinned notice and back to the list, the user's own details, and
// back to a fresh card through the menu.
std::vector<TourStep> menuTour();

} // namespace devstack
