/*
 * Installs simulated Bluetooth, location and pass-library services, each only where none is
 * installed yet. Bluetooth and location both get the one SimDevice::standalone() object.
 */
#include "platform/sim/SimulatedPhone.h"

#include "platform/bluetooth/sim/SimDevice.h"
#include "platform/passkit/sim/PassLibrarySimulation.h"

namespace platform {

namespace {

// Installs `made()` through `install` unless something is installed already.
template<typename Install, typename Made> void installUnlessInstalled(Install install, Made made)
{
    // install(nullptr) takes out and returns the current one, which goes straight back.
    if (auto* previous = install(nullptr))
        install(previous);
    else
        install(made());
}

} // namespace

void installSimulatedPhone()
{
    installUnlessInstalled(BluetoothRadio::install, [] { return &SimDevice::standalone(); });
    installUnlessInstalled(LocationServices::install, [] { return &SimDevice::standalone(); });
    // Handled apart because PassLibrarySimulation::install is called with no object.
    if (auto* previous = PassLibrary::install(nullptr))
        PassLibrary::install(previous);
    else
        PassLibrarySimulation::install();
}

} // namespace platform
