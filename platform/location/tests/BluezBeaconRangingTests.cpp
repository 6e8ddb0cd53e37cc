// Beacon regions ranged from BlueZ's discovery, against a mock of BlueZ.
#include "platform/bluetooth/bluez/tests/BluezTestFixture.h"
#include "platform/location/bluez/BluezLocationManager.h"
#include "platform/location/bluez/BluezLocationServices.h"

namespace platform::testing {
namespace {

using bluez::BluezLocationManager;

// The same identifier is used for the regions and inside the beacon payloads, so a payload matches
// a region only through its major and minor.
const BluetoothUUID kRegionUUID = *BluetoothUUID::fromString("B9407F30-F5F8-466E-AFF9-25556B57FE6D");

// Builds an iBeacon manufacturer payload: the two fixed lead bytes, the UUID bytes, then major and
// minor with the high byte first, then the power as a single byte. For example, major 1 is written
// as 0x00, 0x01, and the default power -59 is stored as its two's-complement byte.
std::vector<std::uint8_t> iBeacon(
    const BluetoothUUID& uuid, std::uint16_t major, std::uint16_t minor, std::int8_t power = -59)
{
    std::vector<std::uint8_t> data { 0x02, 0x15 };
    data.insert(data.end(), uuid.data().begin(), uuid.data().end());
    data.insert(data.end(),
        { std::uint8_t(major >> 8), std::uint8_t(major), std::uint8_t(minor >> 8), std::uint8_t(minor),
            std::uint8_t(power) });
    return data;
}

// Records enter and exit events as "enter <identifier>" and "exit <identifier>" in arrival order,
// and keeps each ranging report's beacon list whole.
struct Recorder : LocationManagerDelegate {
    std::vector<std::string> events;
    std::vector<std::vector<Beacon>> reports;
    void locationManagerDidEnterRegion(LocationManager&, const BeaconRegion& region) override
    {
        events.push_back("enter " + region.identifier);
    }
    void locationManagerDidExitRegion(LocationManager&, const BeaconRegion& region) override
    {
        events.push_back("exit " + region.identifier);
    }
    void locationManagerDidRangeBeacons(
        LocationManager&, const std::vector<Beacon>& beacons, const BeaconRegion&) override
    {
        reports.push_back(beacons);
    }
};

class BluezBeacons : public BluezTest {
protected:
    void SetUp() override
    {
        BluezTest::SetUp();
        // Stops here when the base fixture skipped or failed, so no mock device or manager is
        // made.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The device is added at -80; each later sighting carries its own signal strength.
        beacon = mock.addDevice("hci0", "B1:EA:C0:00:00:01", {}, -80);
        manager = BluezLocationServices(*radio).makeLocationManager();
        manager->setDelegate(delegate);
    }

    BeaconRegion region { kRegionUUID, 1, 2, "MYBEACON" };
    std::string beacon;
    std::unique_ptr<LocationManager> manager;
    // Held weakly by the managers.
    const std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
    Recorder& recorder = *delegate;
};

TEST_F(BluezBeacons, RegionIsEnteredAtTheFirstSightingAndLeftAfterTheExitDelay)
{
    EXPECT_EQ(manager->authorizationStatus(), AuthorizationStatus::authorizedAlways);
    BeaconRegion other { kRegionUUID, 1, 3, "OTHER" };
    manager->startMonitoring(region);
    manager->startMonitoring(other);
    manager->startRangingBeacons(region);
    // Waits until the manager has asked the adapter to start discovery before any advertisement is
    // heard.
    ASSERT_TRUE(settle([&] { return !mock.callsOf(adapter, "StartDiscovery").empty(); }));

    // This sighting carries OTHER's major and minor under a different company code, and it must
    // not enter OTHER.
    mock.hearManufacturerData(beacon, 0x0059, iBeacon(kRegionUUID, 1, 3), -60);
    mock.hearManufacturerData(beacon, 0x004C, iBeacon(kRegionUUID, 1, 2), -65);
    ASSERT_TRUE(settle([&] { return !recorder.events.empty(); }));
    EXPECT_EQ(recorder.events, std::vector<std::string> { "enter MYBEACON" }) << "another company's data is no beacon";

    // After one ranging interval, exactly one report holds the single beacon heard at -65, classed
    // as near.
    env.fastForwardBy(BluezLocationManager::kRangingInterval);
    ASSERT_EQ(recorder.reports.size(), 1u);
    ASSERT_EQ(recorder.reports.back().size(), 1u);
    EXPECT_EQ(recorder.reports.back()[0], (Beacon { kRegionUUID, 1, 2, BeaconProximity::near, -65 }));

    // Heard again nine seconds later, farther away: the exit delay counts from
    // there. The other region's beacon comes last, so its entry shows that both arrived.
    env.fastForwardBy(9s);
    // At -90 the same beacon is expected to be reported as far.
    mock.hearManufacturerData(beacon, 0x004C, iBeacon(kRegionUUID, 1, 2), -90);
    mock.hearManufacturerData(beacon, 0x004C, iBeacon(kRegionUUID, 1, 3), -70);
    ASSERT_TRUE(settle([&] { return recorder.events.size() == 2; }));
    EXPECT_EQ(recorder.events.back(), "enter OTHER");
    env.fastForwardBy(BluezLocationManager::kRangingInterval);
    ASSERT_EQ(recorder.reports.back().size(), 1u);
    EXPECT_EQ(recorder.reports.back()[0].proximity, BeaconProximity::far);

    // The last sighting was one ranging interval ago, so this step stops 1 ms short of kExitDelay
    // after it.
    env.fastForwardBy(BluezLocationManager::kExitDelay - BluezLocationManager::kRangingInterval - 1ms);
    EXPECT_EQ(recorder.events.size(), 2u);
    // Ranging has already dropped the beacon while monitoring still counts the region as entered.
    EXPECT_TRUE(recorder.reports.back().empty()) << "out of the ranging window";
    env.fastForwardBy(1ms);
    // At exactly kExitDelay, both regions are left, taking the event count from 2 to 4.
    EXPECT_EQ(recorder.events.size(), 4u);
    // A search is used because the order of the two exits is not fixed.
    EXPECT_NE(std::find(recorder.events.begin(), recorder.events.end(), "exit MYBEACON"), recorder.events.end());

    manager->stopMonitoring(region);
    manager->stopMonitoring(other);
    manager->stopRangingBeacons(region);
    // Once monitoring of both regions and ranging have stopped, the adapter's discovery is
    // expected to stop.
    EXPECT_TRUE(settle([&] { return !mock.callsOf(adapter, "StopDiscovery").empty(); }));
}

} // namespace
} // namespace platform::testing
