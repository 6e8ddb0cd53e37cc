#pragma once

#include "platform/foundation/Clock.h"

namespace tolven {

// Whether `moment` lies in the nightly payment blackout of its own day: from
// 23:45:00 (included) to the following midnight (excluded), in the Gregorian
// calendar and the device's time zone. False when the calendar cannot form
// either end.
bool isInPaymentBlackout(platform::WallClockTime moment);

} // namespace tolven
