/*
 * Checks that with nothing installed in place of the Bluetooth radio or location services,
 * managers taken from `current()` report `unsupported` or `restricted` once, on a later turn of
 * the environment, and never after they are destroyed. The fixture installs nullptr into both,
 * keeps whatever was there before and puts it back when it is destroyed. One recorder serves as
 * delegate of every manager and keeps each state report in arrival order. Each test queues work,
 * drains it with `env.runUntilIdle()`, then compares the recorded vectors.
 */
#include "platform/bluetooth/BluetoothRadio.h"
#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/location/LocationServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace platform;

namespace {

// Each callback appends, so a vector's length shows how many reports came and its order shows
// when.
struct StateRecorder : CentralManagerDelegate, PeripheralManagerDelegate, LocationManagerDelegate {
    std::vector<ManagerState> centralStates;
    std::vector<ManagerState> peripheralStates;
    std::vector<AuthorizationStatus> authorizations;

    void centralManagerDidUpdateState(CentralManager& manager) override { centralStates.push_back(manager.state()); }
    void peripheralManagerDidUpdateState(PeripheralManager& manager) override
    {
        peripheralStates.push_back(manager.state());
    }
    void locationManagerDidChangeAuthorization(LocationManager&, AuthorizationStatus status) override
    {
        authorizations.push_back(status);
    }
};

// The platform as it is before the simulated phone, or anything else, is
// installed: what the installed library gives a host program.
class UninstalledDevicesTest : public ::testing::Test {
protected:
    // `install` returns what it replaces; storing it here lets the destructor restore the platform
    // for the tests that follow.
    UninstalledDevicesTest()
        : previousRadio_(BluetoothRadio::install(nullptr))
        , previousServices_(LocationServices::install(nullptr))
    {
    }

    ~UninstalledDevicesTest() override
    {
        BluetoothRadio::install(previousRadio_);
        LocationServices::install(previousServices_);
    }

    TestEnvironment env;
    // Held weakly by the managers.
    const std::shared_ptr<StateRecorder> delegate = std::make_shared<StateRecorder>();
    StateRecorder& recorder = *delegate;

private:
    BluetoothRadio* previousRadio_;
    LocationServices* previousServices_;
};

} // namespace

TEST_F(UninstalledDevicesTest, BluetoothManagersReportUnsupportedLaterAndOnce)
{
    auto central = BluetoothRadio::current().makeCentralManager();
    auto peripheral = BluetoothRadio::current().makePeripheralManager();
    central->setDelegate(delegate);
    peripheral->setDelegate(delegate);
    EXPECT_EQ(central->state(), ManagerState::unknown);
    // Nothing is recorded straight after `setDelegate`, so the report has to arrive later, through
    // the environment, and not inside the call.
    EXPECT_TRUE(recorder.centralStates.empty()) << "reported inside the call";

    central->scanForPeripherals(std::nullopt, {});
    peripheral->startAdvertising({});
    // After the drain each vector must hold exactly one entry, so starting a scan or an
    // advertisement adds no second report.
    env.runUntilIdle();

    EXPECT_EQ(recorder.centralStates, std::vector { ManagerState::unsupported });
    EXPECT_EQ(recorder.peripheralStates, std::vector { ManagerState::unsupported });
    EXPECT_FALSE(central->isScanning());
    EXPECT_FALSE(peripheral->isAdvertising());
}

TEST_F(UninstalledDevicesTest, AManagerGoneBeforeItsReportIsNotCalledBack)
{
    auto central = BluetoothRadio::current().makeCentralManager();
    auto location = LocationServices::current().makeLocationManager();
    central->setDelegate(delegate);
    location->setDelegate(delegate);
    // Dropping both managers before the drain checks that reports already queued for them never
    // reach the delegate, which is still alive.
    central.reset();
    location.reset();
    env.runUntilIdle();
    EXPECT_TRUE(recorder.centralStates.empty());
    EXPECT_TRUE(recorder.authorizations.empty());
}

TEST_F(UninstalledDevicesTest, LocationIsRestrictedAndMonitorsNothing)
{
    auto location = LocationServices::current().makeLocationManager();
    location->setDelegate(delegate);
    EXPECT_TRUE(recorder.authorizations.empty()) << "reported inside the call";
    // Asking for authorization does not change the outcome: the only report is `restricted`.
    location->requestAlwaysAuthorization();
    env.runUntilIdle();

    EXPECT_EQ(recorder.authorizations, std::vector { AuthorizationStatus::restricted });
    EXPECT_EQ(location->authorizationStatus(), AuthorizationStatus::restricted);
    EXPECT_FALSE(location->isMonitoringAvailableForBeaconRegions());
}
