// Background running: the beacon region, the location callbacks and the
// whole wake-up cycle with a reader.
#include "card/tests/CardTestFixture.h"
#include "card/tests/ScriptedReader.h"

#include "common/LibrarySuite.h"
#include "devstack/radio/ReaderBeacon.h"
#include "lumitrex/CardError.h"

namespace lumitrex::testing {
namespace {

using platform::AuthorizationStatus;
using platform::ManagerState;

// Adds a beacon and a reader to the simulated air. Both start out of range until a test gives them
// a signal strength, and location access starts as always-authorised.
class Background : public CardTest {
protected:
    platform::SimDevice& beaconDevice = air->addDevice("beacon");
    platform::SimDevice& readerDevice = air->addDevice("reader");
    devstack::ReaderBeacon beacon { beaconDevice };
    ScriptedReader reader { readerDevice };

    Background()
    {
        beacon.start();
        reader.host();
        phone.setLocationAuthorization(AuthorizationStatus::authorizedAlways);
    }

    void simulateBeaconEntered()
    {
        // A signal strength brings the beacon into range; running until idle delivers the
        // resulting region and ranging callbacks.
        air->setSignalStrength(phone, beaconDevice, -65);
        env.runUntilIdle();
    }
    void simulateBeaconLeft()
    {
        air->setSignalStrength(phone, beaconDevice, std::nullopt);
        env.runUntilIdle();
    }
    // Unlike the other helpers, this one runs no tasks, so the caller decides how much virtual
    // time passes before the reader is discovered.
    void simulateReaderInRange(int rssi) { air->setSignalStrength(phone, readerDevice, rssi); }
    void simulateAuthorization(AuthorizationStatus status)
    {
        phone.setLocationAuthorization(status);
        env.runUntilIdle();
    }

    std::optional<bool> storedBackgroundMode() const
    {
        // Gives nullopt both when "bg_mode" was never stored and when it holds something other
        // than a bool.
        auto value = librarySuite()->objectForKey("bg_mode");
        return value && value->is<bool>() ? std::optional(*value->get<bool>()) : std::nullopt;
    }
    std::optional<platform::BeaconRegion> watchedRegion()
    {
        auto regions = location().monitoredRegions();
        return regions.empty() ? std::nullopt : std::optional(regions.front());
    }
};

TEST_F(Background, StartRefusesAnythingButAlwaysAuthorisationAndChangesNothing)
{
    const std::pair<AuthorizationStatus, CardError> cases[] = {
        { AuthorizationStatus::notDetermined, CardError::notDetermined },
        { AuthorizationStatus::restricted, CardError::restricted },
        { AuthorizationStatus::denied, CardError::denied },
        { AuthorizationStatus::authorizedWhenInUse, CardError::authorizedWhenInUse },
        { AuthorizationStatus(7), CardError::unknown },
    };
    // True configures background mode for the card.
    auto& engine = makeCardWithData(true);
    for (auto [status, expected] : cases) {
        SCOPED_TRACE(int(status));
        simulateAuthorization(status);
        // A refused start must still record the new authorisation status. It must store no
        // background mode and start no monitoring, location updates or scan.
        EXPECT_EQ(thrownBy([&] { engine.startBackgroundRunning(); }), make_error_code(expected));
        EXPECT_EQ(engine.backgroundRunner().locationStatus(), int(status));
        EXPECT_EQ(storedBackgroundMode(), std::nullopt);
        EXPECT_TRUE(location().monitoredRegions().empty());
        EXPECT_FALSE(location().isUpdatingLocation());
        EXPECT_FALSE(central().isScanning());
    }
}

TEST_F(Background, StartWithBluetoothOffWatchesTheRegionAndScansOncePoweredOn)
{
    phone.setBluetoothState(ManagerState::poweredOff);
    auto& engine = makeCardWithData(true);
    EXPECT_TRUE(engine.startBackgroundRunning());
    EXPECT_EQ(storedBackgroundMode(), true);
    EXPECT_TRUE(location().isUpdatingLocation());
    ASSERT_TRUE(watchedRegion());
    EXPECT_EQ(*watchedRegion(),
        (platform::BeaconRegion { devstack::ReaderBeacon::kProximityUUID, 1, 2, "MYBEACON", true, true, true }));
    EXPECT_EQ(location().rangedRegions().size(), 1u);
    // One start counts two monitoring starts, which is why the repeat below brings the count to
    // four.
    EXPECT_EQ(location().monitoringStartCount(), 2);
    EXPECT_FALSE(central().isScanning());

    simulateBluetoothState(ManagerState::poweredOn);
    // With the scan already wanted, the power-on callback alone starts it.
    EXPECT_TRUE(central().isScanning());
    EXPECT_TRUE(engine.readerConnector().scanIsWanted());

    // Again: everything is asked for anew, but a running scan is not restarted.
    engine.startBackgroundRunning();
    EXPECT_EQ(location().monitoringStartCount(), 4);
    EXPECT_EQ(central().scanStartCount(), 1);
}

TEST_F(Background, MonitoringUnavailableLeavesTheFlagsAlone)
{
    phone.setMonitoringAvailable(false);
    auto& engine = makeCardWithData(true);
    engine.startBackgroundRunning();
    // Without monitoring only one monitoring start is counted, and the region keeps
    // notifyEntryStateOnDisplay off.
    EXPECT_EQ(location().monitoringStartCount(), 1);
    EXPECT_FALSE(watchedRegion()->notifyEntryStateOnDisplay);
}

TEST_F(Background, StopDuringAConnectionCancelsItAndNothingRescans)
{
    simulateReaderInRange(-60);
    auto& engine = makeCardWithData(true);
    engine.startBackgroundRunning();
    // With the reader already at -60, 30 ms is enough for the scan to connect to it.
    env.fastForwardBy(30ms);
    ASSERT_TRUE(central().isConnectedTo(readerDevice));

    engine.stopBackgroundRunning();
    EXPECT_EQ(storedBackgroundMode(), false);
    EXPECT_FALSE(engine.readerConnector().scanIsWanted());
    EXPECT_FALSE(central().isConnectedTo(readerDevice));
    EXPECT_FALSE(location().isUpdatingLocation());
    EXPECT_TRUE(location().monitoredRegions().empty());
    EXPECT_TRUE(location().rangedRegions().empty());
    int scans = central().scanStartCount();
    env.fastForwardBy(10s);
    // Ten seconds with no new scan starts show that the disconnect does not bring back a scan once
    // scanning is no longer wanted.
    EXPECT_EQ(central().scanStartCount(), scans);
}

TEST_F(Background, LocationCallbacksWakeTheScanOnlyWhenTheyShould)
{
    auto& engine = makeCardWithData(true);
    const auto& region = engine.beaconWatcher().region();

    // The region callbacks are called directly with the watcher's own region, bypassing the
    // simulated radio.
    engine.beaconWatcher().locationManagerDidEnterRegion(location(), region);
    EXPECT_FALSE(central().isScanning()) << "background mode is off";
    // Ranging an empty beacon list does not start a scan either.
    engine.beaconWatcher().locationManagerDidRangeBeacons(location(), {}, region);
    EXPECT_EQ(central().scanStartCount(), 0);

    platform::Beacon seen { devstack::ReaderBeacon::kProximityUUID, 1, 2, platform::BeaconProximity::far, -80 };
    engine.beaconWatcher().locationManagerDidRangeBeacons(location(), { seen }, region);
    engine.beaconWatcher().locationManagerDidRangeBeacons(location(), { seen }, region);
    // Each report with a beacon in it counts a new scan start, even though the scan is still
    // running.
    EXPECT_EQ(central().scanStartCount(), 2) << "a ranged beacon starts the scan even while one runs";

    central().stopScan();
    librarySuite()->setBool("bg_mode", true);
    // With "bg_mode" now stored as true, entering the region starts the scan, making three starts.
    engine.beaconWatcher().locationManagerDidEnterRegion(location(), region);
    EXPECT_EQ(central().scanStartCount(), 3);
}

TEST_F(Background, AuthorisationBecomingAlwaysWatchesTheRegionAgainInBackgroundMode)
{
    phone.setLocationAuthorization(AuthorizationStatus::notDetermined);
    // Background mode is stored before the card is made, so only the authorisation change can
    // start the region watch.
    librarySuite()->setBool("bg_mode", true);
    makeCardWithData(true);
    EXPECT_TRUE(location().monitoredRegions().empty());

    simulateAuthorization(AuthorizationStatus::authorizedWhenInUse);
    EXPECT_TRUE(location().monitoredRegions().empty());
    simulateAuthorization(AuthorizationStatus::authorizedAlways);
    ASSERT_TRUE(watchedRegion());
    EXPECT_TRUE(
        watchedRegion()->notifyOnEntry && watchedRegion()->notifyOnExit && watchedRegion()->notifyEntryStateOnDisplay);
}

TEST_F(Background, TheBeaconWakesTheCardWhichWritesToTheReaderInRounds)
{
    auto& engine = makeCardWithData(true);
    engine.startBackgroundRunning();
    env.fastForwardBy(5s);
    // The beacon is out of range, so the card is outside the region and ranging has stopped.
    EXPECT_TRUE(location().rangedRegions().empty()) << "outside the region, ranging stops";
    int scans = central().scanStartCount();

    simulateBeaconEntered();
    ASSERT_EQ(location().rangedRegions().size(), 1u);
    env.fastForwardBy(1s);
    EXPECT_EQ(central().scanStartCount(), scans + 1) << "the ranged beacon restarted the scan";

    simulateReaderInRange(-60);
    env.fastForwardBy(100ms);
    ASSERT_TRUE(central().isConnectedTo(readerDevice) || central().isConnectingTo(readerDevice));
    // Steps one millisecond at a time for at most 3 s, stopping as soon as the connector drops the
    // reader, so sendCount is read right after the cancellation.
    for (int ms = 0; ms < 3000 && engine.readerConnector().discoveredPeripheral(); ++ms)
        env.fastForwardBy(1ms);
    ASSERT_FALSE(engine.readerConnector().discoveredPeripheral());
    EXPECT_EQ(engine.readerConnector().sendCount(), 21) << "cancelled after the 21st round";
    auto firstWrites = std::count_if(reader.writes.begin(), reader.writes.end(),
        [](const auto& write) { return write.first == kFirstCharacteristic; });
    // At least 21 writes reach the first characteristic, at least one per round.
    EXPECT_GE(firstWrites, 21);
    // A single history entry means the connection cycle adds nothing to the RSSI helper's learned
    // threshold.
    EXPECT_EQ(engine.readerConnector().rssiHelper().history().size(), 1u) << "nothing learned";

    // Inside the region every ranging report restarts the scan, so the cycle comes round again.
    auto writes = reader.writes.size();
    env.fastForwardBy(3s);
    EXPECT_GT(reader.writes.size(), writes);

    simulateBeaconLeft();
    // Leaving the beacon's range stops ranging, which ends the scan restarts.
    EXPECT_TRUE(location().rangedRegions().empty());
}

} // namespace
} // namespace lumitrex::testing
