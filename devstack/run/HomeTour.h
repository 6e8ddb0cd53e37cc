#pragma once

#include "devstack/run/Tour.h"

#include <optional>
#include <string>
#include <vector>

namespace devstack {

struct HomeTourSettings {
    // The seeded employee the user signs in as.
    std::string username = "kim.minsu@brantwick.com";
    std::string password = "Tolven!2024";
    // The site's Base64 card key, the one the main bundle configures; the
    // door reader of the tour knows it.
    std::string siteCardKey;
    // The site number the door reader accepts: the card key that the
    // application makes of the employee's number.
    std::string siteNumber;
    // The BlueZ adapter the card advertises on; nothing: the simulated air,
    // where a door of the site hears the card and decides.
    std::optional<std::string> bluetoothAdapter;
};

// The application as the seeded employee meets it after installing it: the
// launch with the sign-in screen, the browser sign-in, the registration
// question of a phone that is not yet the card's (answered "등록"), the card's
// front with the photo, a door of the site that opens for the card, and the
// card's back. Later tours go on from the card screen.
std::vector<TourStep> homeTour(const HomeTourSettings& settings);

} // namespace devstack
