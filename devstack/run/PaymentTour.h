#pragma once

#include "devstack/run/Tour.h"

#include <string>
#include <vector>

namespace devstack {

// The tour goes on from the pay button on a real web engine: the payment
// gateway's card page at `cardPageUrl` takes the order's form, the user
// pays, the application says the payment went through, and the parking
// screen starts over with its fees loaded again.
std::vector<TourStep> paymentTour(std::string cardPageUrl);

} // namespace devstack
