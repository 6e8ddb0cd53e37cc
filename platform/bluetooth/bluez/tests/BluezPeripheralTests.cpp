// The peripheral role against a mock of BlueZ: advertisements, services, errors and states.
#include "platform/bluetooth/bluez/tests/BluezTestFixture.h"

namespace platform::testing {
namespace {

// Two service identifiers; advertisements alternate between them to vary content while keeping
// their shape.
const BluetoothUUID kFirst = *BluetoothUUID::fromString("0C22384E-5A0C-2238-0020-240506134507");
const BluetoothUUID kSecond = *BluetoothUUID::fromString("9A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");

struct StateRecorder : PeripheralManagerDelegate {
    std::vector<ManagerState> states;
    // Records the state read at each update, so tests compare the whole history.
    void peripheralManagerDidUpdateState(PeripheralManager& manager) override { states.push_back(manager.state()); }
};

class BluezPeripheral : public BluezTest {
protected:
    using BluezTest::BluezTest;

    std::unique_ptr<PeripheralManager> makeManager()
    {
        auto manager = radio->makePeripheralManager();
        manager->setDelegate(delegate);
        // Checked before settling: a fresh manager stays unknown until the platform has answered.
        EXPECT_EQ(manager->state(), ManagerState::unknown) << "until the platform has looked at the radio";
        EXPECT_TRUE(settle([&] { return manager->state() != ManagerState::unknown; }));
        return manager;
    }

    // Held weakly by the managers.
    const std::shared_ptr<StateRecorder> delegate = std::make_shared<StateRecorder>();
    StateRecorder& recorder = *delegate;
};

TEST_F(BluezPeripheral, ANewAdvertisementOfTheSameShapeChangesTheRegisteredOneAndStopTakesItDown)
{
    auto manager = makeManager();
    // Exactly one update, straight to poweredOn, with nothing reported for the initial unknown
    // state.
    ASSERT_EQ(recorder.states, std::vector { ManagerState::poweredOn });

    manager->startAdvertising({ "Vond1", { kFirst } });
    // isAdvertising is true at once, before BlueZ has answered.
    EXPECT_TRUE(manager->isAdvertising());
    ASSERT_TRUE(settle([&] { return mock.advertised().size() == 1; }));
    // A tick stops and starts at once, perhaps before BlueZ has answered the registration.
    manager->stopAdvertising();
    // The same shape (a five-letter name and one 128-bit identifier): BlueZ gets a change to the
    // registered advertisement, not a new registration.
    manager->startAdvertising({ "Vond2", { kSecond } });
    ASSERT_TRUE(settle([&] { return mock.advertised().size() == 2; }));
    // Two stop-start pairs without waiting: only the last advertisement should reach BlueZ, and
    // "Vond1" with kSecond never goes on the air.
    manager->stopAdvertising();
    manager->startAdvertising({ "Vond1", { kSecond } });
    manager->stopAdvertising();
    manager->startAdvertising({ "Vond1", { kFirst } });
    ASSERT_TRUE(settle([&] { return mock.advertised().size() == 3; }));

    std::vector<MockBluez::Advertisement> expected { { "Vond1", { kFirst.uuidString() } },
        { "Vond2", { kSecond.uuidString() } }, { "Vond1", { kFirst.uuidString() } } };
    EXPECT_EQ(mock.advertised(), expected) << "only where each block left it reaches BlueZ";
    // All three advertisements went through one registration.
    EXPECT_EQ(mock.registrationCount(), 1);

    // Another shape may not fit: BlueZ judges it as a new registration.
    manager->stopAdvertising();
    // A shorter name is a different shape: the old advertisement is replaced by a new
    // registration.
    manager->startAdvertising({ "Card", { kFirst } });
    ASSERT_TRUE(settle([&] { return mock.advertised().size() == 4; }));
    EXPECT_EQ(mock.advertised().back(), (MockBluez::Advertisement { "Card", { kFirst.uuidString() } }));
    EXPECT_EQ(mock.registrationCount(), 2);
    // After the re-registration only one advertisement is registered.
    EXPECT_EQ(mock.advertisementCount(), 1);

    manager->stopAdvertising();
    EXPECT_FALSE(manager->isAdvertising());
    // Stopping takes the registration down too, though isAdvertising turns false at once.
    EXPECT_TRUE(settle([&] { return mock.advertisementCount() == 0; }));
}

TEST_F(BluezPeripheral, PublishedServicesAreOneApplicationUntilRemoved)
{
    auto manager = makeManager();
    // Both services go into one application; the mock reports them as pairs of identifier string
    // and the flag given here.
    manager->addService({ kFirst, false });
    manager->addService({ kSecond, false });
    std::vector<std::pair<std::string, bool>> expected { { kFirst.uuidString(), false },
        { kSecond.uuidString(), false } };
    EXPECT_TRUE(settle([&] { return mock.applicationServices() == expected; }));

    manager->removeAllServices();
    // Removing all services leaves the application with none.
    EXPECT_TRUE(settle([&] { return mock.applicationServices().empty(); }));
}

TEST_F(BluezPeripheral, RefusedOrUnansweredRegistrationEndsTheAdvertisementAndTheNextOneGoesThrough)
{
    struct Case {
        // Text that the single console line of the case must contain.
        const char* error;
        AdvertisementData advertisement;
        // What the mock is told to do with the next registration: an empty string scripts nothing,
        // "no reply" means no answer, anything else is an error name.
        std::string scripted;
    };
    const Case cases[] = {
        // Two 128-bit identifiers and a name do not fit in a legacy advertisement.
        { "org.bluez.Error.InvalidLength", { "Vond1", { kFirst, kSecond } }, "" },
        { "org.bluez.Error.AlreadyExists", { "Vond1", { kFirst } }, "org.bluez.Error.AlreadyExists" },
        { "org.bluez.Error.NotPermitted", { "Vond1", { kFirst } }, "org.bluez.Error.NotPermitted" },
        { "org.freedesktop.DBus.Error.NoReply", { "Vond1", { kFirst } }, "no reply" },
    };
    auto manager = makeManager();
    int registered = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // Cleared per case so that the one expected line belongs to this case.
        console.clear();
        if (c.scripted == "no reply")
            mock.failNext("RegisterAdvertisement", "");
        else if (!c.scripted.empty())
            mock.failNext("RegisterAdvertisement", c.scripted);

        manager->startAdvertising(c.advertisement);
        // An unanswered registration fails once its time on the platform clock
        // is up. Only that one may run out of time: BlueZ's other answers can
        // take a while in real time on a busy machine.
        std::function<void()> letTimePass;
        if (c.scripted == "no reply")
            letTimePass = [&] { env.fastForwardBy(1s); };
        // Only the unanswered case moves the platform clock, so no other registration can time
        // out.
        ASSERT_TRUE(settle([&] { return !manager->isAdvertising(); }, letTimePass));
        // Each failure logs exactly one line, which names the error.
        ASSERT_EQ(console.size(), 1u);
        EXPECT_NE(console[0].find(c.error), std::string::npos) << console[0];

        // The next advertisement must still register, so a failure leaves the manager usable.
        manager->startAdvertising({ "Vond2", { kSecond } });
        // Counts only registrations that went through, since the failed one is never counted.
        ASSERT_TRUE(settle([&] { return mock.registrationCount() == registered + 1; }));
        ++registered;
        EXPECT_TRUE(manager->isAdvertising());
        manager->stopAdvertising();
        // Waits for the teardown, so the next case starts with nothing registered.
        ASSERT_TRUE(settle([&] { return mock.advertisementCount() == 0; }));
    }
    // None of the failures changed the manager's state.
    EXPECT_EQ(manager->state(), ManagerState::poweredOn);
}

TEST_F(BluezPeripheral, StateFollowsThePowerAndTheAdapter)
{
    auto manager = makeManager();
    manager->startAdvertising({ "Vond1", { kFirst } });
    ASSERT_TRUE(settle([&] { return mock.advertisementCount() == 1; }));

    mock.setPowered("hci0", false);
    ASSERT_TRUE(settle([&] { return manager->state() == ManagerState::poweredOff; }));
    // Power loss ends the advertisement.
    EXPECT_FALSE(manager->isAdvertising());
    manager->startAdvertising({ "Vond1", { kFirst } });
    EXPECT_FALSE(manager->isAdvertising()) << "ignored unless powered on";

    mock.setPowered("hci0", true);
    ASSERT_TRUE(settle([&] { return manager->state() == ManagerState::poweredOn; }));
    // Removing the adapter makes the manager unsupported, not powered off.
    mock.removeAdapter("hci0");
    ASSERT_TRUE(settle([&] { return manager->state() == ManagerState::unsupported; }));
    EXPECT_EQ(recorder.states,
        (std::vector {
            ManagerState::poweredOn, ManagerState::poweredOff, ManagerState::poweredOn, ManagerState::unsupported }));
}

// With a small socket buffer, a few changes fill the connection's socket.
class BluezPeripheralCrowded : public BluezPeripheral {
protected:
    // Runs before SetUp opens the radio, so the radio's connection gets the small buffer.
    BluezPeripheralCrowded() { setBluezAdvertisingSendBufferForTesting(4096); }
    // Restores the default so later tests get a normal buffer.
    ~BluezPeripheralCrowded() override { setBluezAdvertisingSendBufferForTesting(std::nullopt); }
};

TEST_F(BluezPeripheralCrowded, ChangesThatFindTheSocketFullReachBlueZInOrderOnceTheBusReadsAgain)
{
    auto manager = makeManager();
    manager->startAdvertising({ "Vond0", { kFirst } });
    // One registration and its first advertisement are in place, so every later change is an
    // update.
    ASSERT_TRUE(settle([&] { return mock.registrationCount() == 1 && mock.advertised().size() == 1; }));

    // Each turn of the main queue sends its change from the main thread.
    // While the bus reads nothing, the socket fills and the rest wait in the
    // connection, for the bus thread to write once there is room.
    constexpr int kChanges = 300;
    // Names cycle from Vond0 to Vond9 and the identifier alternates, keeping one shape. For
    // example, i = 1 gives Vond1 with kSecond, and i = 150 gives Vond0 with kFirst.
    auto advertisementAt = [](int i) {
        return AdvertisementData { "Vond" + std::to_string(i % 10), { i % 2 ? kSecond : kFirst } };
    };
    // While paused the bus reads nothing, so the changes pile up in the socket and then in the
    // connection.
    mock.bus().pause();
    for (int i = 1; i <= kChanges; ++i) {
        manager->stopAdvertising();
        manager->startAdvertising(advertisementAt(i));
        // One turn of the queue per change, so each change is a separate send.
        env.runUntilIdle();
    }
    mock.bus().resume();
    // The initial advertisement plus each of the 300 changes, none lost.
    ASSERT_TRUE(settle([&] { return mock.advertised().size() == kChanges + 1; }));
    auto advertised = mock.advertised();
    // Index i holds change i because index 0 is the initial Vond0. The first, middle and last
    // entries are checked.
    for (int i : { 1, kChanges / 2, kChanges }) {
        auto expected = advertisementAt(i);
        EXPECT_EQ(advertised[i],
            (MockBluez::Advertisement { *expected.localName, { expected.serviceUUIDs[0].uuidString() } }))
            << i;
    }
    // Even after the socket filled, the changes stayed updates to the one registration.
    EXPECT_EQ(mock.registrationCount(), 1);
}

class BluezPeripheralRefused : public BluezPeripheral {
protected:
    // The bus policy forbids calls to the advertising manager interface, so registration is
    // refused by the bus itself.
    BluezPeripheralRefused()
        : BluezPeripheral(R"(<deny send_destination="org.bluez" send_interface="org.bluez.LEAdvertisingManager1"/>)")
    {
    }
};

TEST_F(BluezPeripheralRefused, AdvertisingThatTheBusRefusesMakesTheManagerUnauthorized)
{
    auto manager = makeManager();
    // The refusal is only seen on the first attempt to advertise; opening the radio succeeds.
    ASSERT_EQ(manager->state(), ManagerState::poweredOn);
    manager->startAdvertising({ "Vond1", { kFirst } });
    ASSERT_TRUE(settle([&] { return manager->state() == ManagerState::unauthorized; }));
    EXPECT_FALSE(manager->isAdvertising());
    EXPECT_EQ(recorder.states.back(), ManagerState::unauthorized);
}

// No mock here: each step builds its own bus situation.
class BluezRadioOpening : public ::testing::Test {
protected:
    TestEnvironment env;
};

TEST_F(BluezRadioOpening, SaysWhyWithoutABusBlueZOrTheAdapter)
{
    std::string problem;
    // An address with nothing listening: opening fails with a "no system bus" message.
    EXPECT_FALSE(BluezRadio::open("hci0", problem, "unix:path=/nonexistent/bus"));
    EXPECT_TRUE(problem.starts_with("no system bus")) << problem;

    // BlueZ is running but has no adapter.
    MockBluez withoutAdapter;
    if (!withoutAdapter.available())
        GTEST_SKIP() << withoutAdapter.problem();
    EXPECT_FALSE(BluezRadio::open("hci0", problem, withoutAdapter.address()));
    EXPECT_EQ(problem, "BlueZ has no adapter hci0");

    // The bus refuses ObjectManager calls, so the radio cannot list BlueZ's objects even though
    // the adapter exists.
    MockBluez refusing(R"(<deny send_destination="org.bluez" send_interface="org.freedesktop.DBus.ObjectManager"/>)");
    refusing.addAdapter("hci0");
    EXPECT_FALSE(BluezRadio::open("hci0", problem, refusing.address()));
    EXPECT_NE(problem.find("refuses"), std::string::npos) << problem;
}

} // namespace
} // namespace platform::testing
