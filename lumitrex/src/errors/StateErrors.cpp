/*
 * Turns platform state values into thrown CardErrors. Advertising goes ahead only when powered on,
 * and quietly declines for values outside 0 to 4. The scan check throws etc for those values.
 * Location authorization passes only for authorized-always.
 */
#include "errors/StateErrors.h"

#include "lumitrex/CardError.h"
#include "lumitrex/Error.h"

#include <optional>

namespace lumitrex {

namespace {

// Unknown, resetting, unsupported, unauthorized and powered off map onto
// CardError cases 1 to 5 in the same order.
std::optional<CardError> errorForManagerState(int state)
{
    // For example, state 2 maps to case 3, unsupported.
    if (state >= 0 && state <= 4)
        return static_cast<CardError>(state + 1);
    return std::nullopt;
}

} // namespace

bool checkAdvertisingState(int state)
{
    if (state == ManagerStateValue::poweredOn)
        return true;
    if (auto error = errorForManagerState(state))
        throwError(*error);
    return false;
}

void checkScanState(int state)
{
    if (state == ManagerStateValue::poweredOn)
        return;
    // Any unmapped value, such as 6 or -1, throws etc.
    throwError(errorForManagerState(state).value_or(CardError::etc));
}

void checkLocationAuthorization(int status)
{
    // Only status 3, authorized-always, returns. Status 5 and negative values fall through to
    // unknown.
    switch (status) {
    case 0: throwError(CardError::notDetermined);
    case 1: throwError(CardError::restricted);
    case 2: throwError(CardError::denied);
    case AuthorizationStatusValue::authorizedAlways: return;
    case 4: throwError(CardError::authorizedWhenInUse);
    default: throwError(CardError::unknown);
    }
}

} // namespace lumitrex
