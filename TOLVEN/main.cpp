#include "TOLVEN/AppDelegate.h"
#include "TOLVEN/ApplicationClasses.h"
#include "platform/bluetooth/bluez/BluezRadio.h"
#include "platform/location/bluez/BluezLocationServices.h"
#include "platform/security/secretservice/SecretServiceKeychain.h"
#include "platform/sim/SimulatedPhone.h"
#include "platform/ui/ApplicationMain.h"

int main(int argc, char** argv)
{
    // A BlueZ adapter when one is asked for (--adapter hci0 or
    // TOLVEN_BLUETOOTH_ADAPTER) and there; the simulated phone fills in the rest.
    if (auto adapter = platform::bluetoothAdapterChoice(argc, argv))
        platform::installBluezRadio(*adapter);
    platform::chooseStandardKeychain();
    platform::installSimulatedPhone();
    tolven::registerApplicationClasses();
    return platform::ui::applicationMain(argc, argv, [] { return std::make_shared<tolven::AppDelegate>(); });
}
