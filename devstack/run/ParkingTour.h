#pragma once

#include "devstack/run/Tour.h"

#include <vector>

namespace devstack {

// The tour goes on from the card's back: the menu, the parking screen with
// the employee's cars and monthly fees, another car picked, two months
// checked with their total, and the pay button, which orders them and opens
// the payment page (or, from 23:45 to midnight, says that payment waits
// for the next day).
std::vector<TourStep> parkingTour();

} // namespace devstack
