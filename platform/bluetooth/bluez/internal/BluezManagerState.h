#pragma once

#include "platform/bluetooth/ManagerState.h"
#include "platform/bluez/BluezAdapter.h"

namespace platform::bluez {

// What the managers learn from the adapter, in the platform's terms.
inline ManagerState managerStateFor(AdapterState state)
{
    switch (state) {
    case AdapterState::unknown: return ManagerState::unknown;
    case AdapterState::absent: return ManagerState::unsupported;
    case AdapterState::refused: return ManagerState::unauthorized;
    case AdapterState::poweredOff: return ManagerState::poweredOff;
    case AdapterState::poweredOn: return ManagerState::poweredOn;
    }
    return ManagerState::unknown;
}

} // namespace platform::bluez
