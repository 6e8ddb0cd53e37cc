/*
 * Tests the simulated location manager against a phone and a beacon device sharing one SimAir. The
 * beacon is in range only when a signal strength is set between the two devices. The tests check
 * when authorization is reported, when monitoring produces enter, exit and state events, and how
 * often ranging reports arrive. Time is driven by the TestEnvironment.
 */
#include "platform/bluetooth/sim/SimAir.h"
#include "platform/bluetooth/sim/SimDevice.h"
#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/location/sim/SimLocationManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace platform;

namespace {

const BluetoothUUID kBeaconUUID = *BluetoothUUID::fromString("B9407F30-F5F8-466E-AFF9-25556B57FE6D");

// Logs each callback as a string in order. Ranging reports are kept only as beacon counts.
struct RecordingLocationDelegate : LocationManagerDelegate {
    std::vector<std::string> events;
    std::vector<std::size_t> rangedCounts;

    void locationManagerDidChangeAuthorization(LocationManager&, AuthorizationStatus status) override
    {
        events.push_back("authorization " + std::to_string(int(status)));
    }
    void locationManagerDidStartMonitoring(LocationManager&, const BeaconRegion&) override
    {
        events.push_back("monitoring");
    }
    void locationManagerDidDetermineState(LocationManager&, RegionState state, const BeaconRegion&) override
    {
        events.push_back("state " + std::to_string(int(state)));
    }
    void locationManagerDidRangeBeacons(
        LocationManager&, const std::vector<Beacon>& beacons, const BeaconRegion&) override
    {
        rangedCounts.push_back(beacons.size());
    }
    void locationManagerDidEnterRegion(LocationManager&, const BeaconRegion&) override { events.push_back("enter"); }
    void locationManagerDidExitRegion(LocationManager&, const BeaconRegion&) override { events.push_back("exit"); }
};

class SimLocationTest : public ::testing::Test {
protected:
    TestEnvironment env;
    std::shared_ptr<SimAir> air = SimAir::make();
    // These members rely on declaration order: air must exist before the devices are added, and
    // the phone before its manager is made.
    SimDevice& phone = air->addDevice("phone");
    SimDevice& beacon = air->addDevice("beacon");
    // Held weakly by the managers.
    const std::shared_ptr<RecordingLocationDelegate> delegate = std::make_shared<RecordingLocationDelegate>();
    RecordingLocationDelegate& recorder = *delegate;
    std::unique_ptr<LocationManager> manager = phone.makeLocationManager();
    BeaconRegion region { kBeaconUUID, 1, 2, "MYBEACON" };

    void SetUp() override
    {
        // The beacon advertises from the start but is out of range until a signal strength is set.
        beacon.setBeacon(Beacon { kBeaconUUID, 1, 2 });
        manager->setDelegate(delegate);
        // Setting the delegate produces an authorization report, which this call delivers before
        // any test body runs.
        env.runUntilIdle();
    }
};

} // namespace

TEST_F(SimLocationTest, ReportsAuthorisationWhenDelegateIsSetAndWhenTheUserAnswers)
{
    EXPECT_EQ(recorder.events, (std::vector<std::string> { "authorization 0" }));
    manager->requestAlwaysAuthorization();
    env.runUntilIdle();
    // Without a scripted answer, the request produces no callback.
    EXPECT_EQ(recorder.events.size(), 1u) << "no answer scripted";

    phone.answerAuthorizationRequestsWith(AuthorizationStatus::authorizedAlways);
    manager->requestAlwaysAuthorization();
    env.runUntilIdle();
    EXPECT_EQ(recorder.events.back(), "authorization 3");
    // Both requests are counted, including the unanswered first one.
    EXPECT_EQ(phone.alwaysAuthorizationRequestCount(), 2);
}

TEST_F(SimLocationTest, MonitoringFollowsTheBeaconInAndOutOfRangeOnlyWithAlwaysAuthorisation)
{
    // Monitoring is started before authorization is granted, so no event may follow even with the
    // beacon in range.
    manager->startMonitoring(region);
    air->setSignalStrength(phone, beacon, -60);
    env.runUntilIdle();
    EXPECT_EQ(recorder.events, (std::vector<std::string> { "authorization 0" })) << "not authorised";

    // The beacon is taken out of range before monitoring restarts, and the events of that restart
    // are cleared.
    air->setSignalStrength(phone, beacon, std::nullopt);
    phone.setLocationAuthorization(AuthorizationStatus::authorizedAlways);
    manager->startMonitoring(region);
    env.runUntilIdle();
    recorder.events.clear();

    air->setSignalStrength(phone, beacon, -60);
    env.runUntilIdle();
    EXPECT_EQ(recorder.events, (std::vector<std::string> { "enter", "state 1" }));
    // Asking for state repeats state 1 without another enter.
    manager->requestState(region);
    env.runUntilIdle();
    air->setSignalStrength(phone, beacon, std::nullopt);
    env.runUntilIdle();
    EXPECT_EQ(recorder.events, (std::vector<std::string> { "enter", "state 1", "state 1", "exit", "state 2" }));

    BeaconRegion otherMinor { kBeaconUUID, 1, 3, "OTHER" };
    // The beacon's minor is 2, so this unmonitored region with minor 3 stays in state 2. Index 5
    // shows that this answer is expected before the re-entry events that follow.
    manager->requestState(otherMinor);
    air->setSignalStrength(phone, beacon, -60);
    env.runUntilIdle();
    EXPECT_EQ(recorder.events[5], "state 2");
}

TEST_F(SimLocationTest, RangingReportsEverySecondUntilStopped)
{
    // When-in-use authorization is expected to be enough for ranging.
    phone.setLocationAuthorization(AuthorizationStatus::authorizedWhenInUse);
    manager->startRangingBeacons(region);
    env.fastForwardBy(1s);
    air->setSignalStrength(phone, beacon, -50);
    env.fastForwardBy(2s);
    manager->stopRangingBeacons(region);
    env.fastForwardBy(3s);
    // The tick at 1 s finds no beacon in range. The ticks at 2 s and 3 s each find one, and none
    // come after the stop.
    EXPECT_EQ(recorder.rangedCounts, (std::vector<std::size_t> { 0, 1, 1 }));
}
