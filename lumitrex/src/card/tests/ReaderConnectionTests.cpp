// The central role: signal gate, connection, write rounds, abandons, rescans
// and learning, against a scripted reader.
#include "card/tests/CardTestFixture.h"
#include "card/tests/ScriptedReader.h"

#include "common/LibrarySuite.h"
#include "lumitrex/CardError.h"
#include "platform/foundation/UserDefaults.h"

namespace lumitrex::testing {
namespace {

using platform::ManagerState;
using platform::PlistValue;
using platform::SimGattService;

// Puts a scripted reader on its own device; tests call reader.host, with an optional service
// layout, before making the card.
class ReaderConnection : public CardTest {
protected:
    platform::SimDevice& readerDevice = air->addDevice("reader");
    ScriptedReader reader { readerDevice };

    // The learned signal history lives in the standard user defaults under rsscheck; an empty
    // array stands in when nothing is stored.
    PlistValue storedHistory()
    {
        return platform::UserDefaults::standard().objectForKey("rsscheck").value_or(PlistValue::Array {});
    }

    // A card in background mode, in range of the reader, with the phone
    // powered on: the power-on callback starts the scan.
    MobileCardEngine& makeBackgroundCard(int rssi, MobileCard::Proximity proximity = MobileCard::Proximity::near)
    {
        // Background mode and proximity live in the library suite and must be set before the
        // engine exists, because the first advertisement is judged during start-up.
        librarySuite()->setBool("bg_mode", true);
        librarySuite()->setInteger("proximityLevel", static_cast<int>(proximity));
        air->setSignalStrength(phone, readerDevice, rssi);
        return makeCardWithData(true);
    }

    bool runUntilConnected()
    {
        // Steps one millisecond at a time for up to two seconds, so the clock stops at the first
        // millisecond the link is up.
        for (int ms = 0; ms < 2000 && !central().isConnectedTo(readerDevice); ++ms)
            env.fastForwardBy(1ms);
        return central().isConnectedTo(readerDevice);
    }

    // Steps to the moment the link goes down, so that delays can be measured from it.
    bool runUntilDisconnected()
    {
        // Up to ten seconds; discoveredPeripheral is cleared once the link is down.
        for (int ms = 0; ms < 10000 && card->readerConnector().discoveredPeripheral(); ++ms)
            env.fastForwardBy(1ms);
        return !card->readerConnector().discoveredPeripheral();
    }
};

TEST_F(ReaderConnection, SignalGateUsesTheReadersThresholdAndTheProximityLevel)
{
    reader.host();
    struct Case {
        int rssi;
        MobileCard::Proximity proximity;
        bool connects;
    };
    // The pairs place the gate at -70 for near, -71 for middle and -72 for far, one step per
    // level, consistent with a threshold of 70 plus the level's raw value; 127 is refused even at
    // far.
    const Case cases[] = {
        { -71, MobileCard::Proximity::middle, true },
        { -72, MobileCard::Proximity::middle, false },
        { -70, MobileCard::Proximity::near, true },
        { -71, MobileCard::Proximity::near, false },
        { -72, MobileCard::Proximity::far, true },
        { 127, MobileCard::Proximity::far, false },
    };
    for (const auto& c : cases) {
        // Each pass makes a new card, replacing the last.
        SCOPED_TRACE(c.rssi);
        // The first advertisement is judged while the card starts up.
        makeBackgroundCard(c.rssi, c.proximity);
        EXPECT_EQ(card->readerConnector().discoveredPeripheral() != nullptr, c.connects);
        // Passing the gate raises the connect flag and stops the scan; failing it leaves the scan
        // running.
        EXPECT_EQ(card->readerConnector().connectCheckFlag(), c.connects);
        EXPECT_EQ(central().isScanning(), !c.connects);
    }
    // The scan allows duplicates, shows the power alert and is filtered to the reader service
    // alone.
    EXPECT_TRUE(central().scanOptions().allowDuplicates);
    EXPECT_TRUE(central().scanOptions().showPowerAlert);
    EXPECT_EQ(central().scanFilter(), std::vector { kReaderService });
}

TEST_F(ReaderConnection, ExtremeStoredThresholdsKeepTheirMeaning)
{
    reader.host();
    struct Case {
        std::int64_t stored;
        MobileCard::Proximity proximity;
        int rssi;
        bool connects;
    };
    // The proximity level is added to the threshold before the gate negates it.
    const Case cases[] = {
        { INT64_MIN, MobileCard::Proximity::near, -40, false },
        { INT64_MAX, MobileCard::Proximity::far, -100, true },
    };
    // INT64_MAX plus far's level and the negation of INT64_MIN both lie outside 64 bits, yet a
    // huge negative threshold still refuses a strong -40 and a huge positive one still admits
    // -100.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Ten copies of the extreme value are stored for this reader in the layout read back by
        // storedHistory: an array of dictionaries from identifier string to values.
        PlistValue::Array values(10, PlistValue(c.stored));
        platform::UserDefaults::standard().setObject("rsscheck",
            PlistValue::Array { PlistValue::Dictionary { { readerDevice.identifier().uuidString(), values } } });
        makeBackgroundCard(c.rssi, c.proximity);
        EXPECT_EQ(card->readerConnector().discoveredPeripheral() != nullptr, c.connects);
    }
}

TEST_F(ReaderConnection, AnEmptyHistoryJudgesTheFirstAdvertisementAgainstSixty)
{
    reader.host();
    // With nothing learned, the first advertisement meets a threshold of 60, and middle adds one
    // to it.
    platform::UserDefaults::standard().setObject("rsscheck", PlistValue::Array {});
    makeBackgroundCard(-65, MobileCard::Proximity::middle);
    EXPECT_FALSE(card->readerConnector().discoveredPeripheral()) << "-65 is weaker than -61";
    // Within 100 ms a later advertisement from the same reader passes, because middle's gate has
    // moved to -71.
    env.fastForwardBy(100ms);
    EXPECT_TRUE(card->readerConnector().discoveredPeripheral()) << "the reader now has the template's threshold, 70";
}

TEST_F(ReaderConnection, TheTwentyFirstRoundCancelsAndTheRescanComesThreeSecondsAfterTheDisconnection)
{
    reader.host();
    auto& engine = makeBackgroundCard(-60);
    // Taken before connecting, to show afterwards that a full set of rounds leaves the stored
    // history as it was.
    auto history = storedHistory();
    ASSERT_TRUE(runUntilConnected());
    auto payloads = engine.readerConnector().payloads();
    // With card data and a mobile key both payloads are 16 bytes, and discoverService stays null
    // while the link is up.
    ASSERT_EQ(payloads["vond1"].size(), 16u);
    ASSERT_EQ(payloads["vond2"].size(), 16u);
    EXPECT_EQ(engine.readerConnector().discoverService(), nullptr);

    ASSERT_TRUE(runUntilDisconnected());
    // Twenty rounds are written, the twenty-first cancels the link, and exactly one cancel is
    // made.
    EXPECT_EQ(engine.readerConnector().sendCount(), 21);
    EXPECT_EQ(central().connectionCancelCount(), 1);
    EXPECT_FALSE(engine.readerConnector().connectCheckFlag());
    EXPECT_TRUE(engine.readerConnector().discoverService());
    ASSERT_GE(reader.writes.size(), 2u);
    // The first round writes vond1 to the first characteristic, then vond2 to the second.
    EXPECT_EQ(reader.writes[0], std::pair(kFirstCharacteristic, payloads["vond1"]));
    EXPECT_EQ(reader.writes[1], std::pair(kSecondCharacteristic, payloads["vond2"]));
    EXPECT_EQ(storedHistory(), history) << "a long connection teaches nothing";
    // The current signal and device name are reset once the link is down.
    EXPECT_EQ(engine.readerConnector().currentRssi(), 0);
    EXPECT_EQ(engine.readerConnector().currentDevice(), "");

    // runUntilDisconnected stopped at the disconnection itself, so the rescan is timed from it: no
    // new scan at 2999 ms, one at 3000 ms.
    int scans = central().scanStartCount();
    env.fastForwardBy(2999ms);
    EXPECT_EQ(central().scanStartCount(), scans);
    env.fastForwardBy(1ms);
    EXPECT_EQ(central().scanStartCount(), scans + 1);
}

// A reader that the connector has moved on from still names it as its
// delegate while the platform holds the reader, but does not keep it alive:
// once the card goes, the reader has no delegate left to call.
TEST_F(ReaderConnection, AReaderLeftBehindDoesNotKeepTheConnector)
{
    reader.host();
    auto& engine = makeBackgroundCard(-60);
    ASSERT_TRUE(runUntilConnected());
    // Kept here so that this peripheral outlives the connector's own reference to it.
    std::shared_ptr<platform::Peripheral> first = engine.readerConnector().discoveredPeripheral();
    ASSERT_TRUE(runUntilDisconnected());
    // After the disconnection the old peripheral still names the connector as its delegate.
    EXPECT_EQ(first->delegate().get(), &engine.readerConnector());
    card.reset();
    EXPECT_EQ(first->delegate(), nullptr);
}

TEST_F(ReaderConnection, AReaderThatHangsUpEarlyTeachesItsSignal)
{
    reader.host();
    // The reader closes the link after two writes, so only two rounds are sent.
    reader.hangUpAfterFirstWrites(2);
    auto& engine = makeBackgroundCard(-52);
    ASSERT_TRUE(runUntilConnected());
    ASSERT_TRUE(runUntilDisconnected());
    EXPECT_EQ(engine.readerConnector().sendCount(), 2);
    auto learned = engine.readerConnector().rssiHelper().history().back();
    EXPECT_EQ(learned.begin()->first, readerDevice.identifier().uuidString());
    EXPECT_EQ(learned.begin()->second.front(), 75) << "25 + 52 = 77, clamped";
    // The learned entry is also written to the standard user defaults, where the stored array now
    // holds two entries.
    EXPECT_EQ(storedHistory().get<PlistValue::Array>()->size(), 2u);
}

// A reader's GATT layout, and how long after the services arrive the card drops the link; each
// service lists its identifier, a flag and its characteristics with their properties.
struct LayoutCase {
    const char* label;
    std::vector<SimGattService> layout;
    // Nothing: the link is left alone.
    std::optional<platform::Duration> abandonedAfterServices;
};

TEST_F(ReaderConnection, ReadersWithoutTheRightLayoutAreAbandonedOrLeftAlone)
{
    const auto write = platform::characteristicPropertyWrite;
    const auto read = platform::characteristicPropertyRead;
    const auto unrelated = *platform::BluetoothUUID::fromString("00000000-0000-0000-0000-0000000000AA");
    // Timed from the arrival of services: with no reader service the link is dropped 50 ms later;
    // with no characteristics 1030 ms later, one second after characteristics arrive; with foreign
    // characteristics 80 ms later, 50 ms after they arrive. A single characteristic, or a second
    // one that is only readable, leaves the link up.
    const LayoutCase cases[] = {
        { "no reader service", { { unrelated, true, {} } }, 50ms },
        { "no characteristics", { { kReaderService, true, {} } }, 1s + 30ms },
        { "one characteristic", { { kReaderService, true, { { kFirstCharacteristic, write } } } }, std::nullopt },
        { "second not writable",
            { { kReaderService, true, { { kFirstCharacteristic, write }, { kSecondCharacteristic, read } } } },
            std::nullopt },
        { "neither is ours", { { kReaderService, true, { { unrelated, write }, { unrelated, write } } } }, 80ms },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // reader.host installs this pass's layout before a fresh card connects.
        reader.host(c.layout);
        makeBackgroundCard(-60);
        ASSERT_TRUE(runUntilConnected());
        // Services come 5 ms after the connection, characteristics 30 ms after them.
        env.fastForwardBy(5ms);
        if (c.abandonedAfterServices) {
            // Stepping to one millisecond short of the deadline and then one more pins the drop to
            // that exact millisecond.
            env.fastForwardBy(*c.abandonedAfterServices - 1ms);
            EXPECT_TRUE(central().isConnectedTo(readerDevice));
            env.fastForwardBy(1ms);
            EXPECT_FALSE(central().isConnectedTo(readerDevice));
            // An abandon leaves sendCount at 20 even though no write reached the reader.
            EXPECT_EQ(card->readerConnector().sendCount(), 20);
        } else {
            env.fastForwardBy(5s);
            EXPECT_TRUE(central().isConnectedTo(readerDevice));
            EXPECT_EQ(env.pendingTaskCount(), 0u) << "nothing scheduled";
        }
        EXPECT_TRUE(reader.writes.empty());
    }
}

TEST_F(ReaderConnection, PayloadsAreWrittenWhenAtLeastOneIsWhole)
{
    reader.host();
    // Without card data the payloads are 8 and 0 bytes: abandoned at once.
    librarySuite()->setBool("bg_mode", true);
    air->setSignalStrength(phone, readerDevice, -60);
    makeCard(true);
    ASSERT_TRUE(runUntilConnected());
    ASSERT_TRUE(runUntilDisconnected());
    EXPECT_TRUE(reader.writes.empty());
    EXPECT_EQ(central().connectionCancelCount(), 1);

    // A refused mobile key leaves "vond2" empty; both are written all the same.
    card->setData(kCardNumber, kCardNumber, std::nullopt);
    // Forced through CardDataAccess, because setData never stores an empty mobile key.
    CardDataAccess::setMobileKey(card->cardData(), "");
    // Three seconds for the rescan that follows the abandon.
    env.fastForwardBy(3s);
    ASSERT_TRUE(runUntilConnected());
    env.fastForwardBy(100ms);
    ASSERT_GE(reader.writes.size(), 2u);
    EXPECT_EQ(reader.writes[0].second.size(), 16u);
    // vond2 is written even though it is empty, because vond1 is whole.
    EXPECT_EQ(reader.writes[1], std::pair(kSecondCharacteristic, std::vector<std::uint8_t> {}));
}

TEST_F(ReaderConnection, AFailedConnectionRescansOneSecondLater)
{
    reader.host();
    // Only the first connection attempt fails.
    readerDevice.failNextConnections(1);
    auto& engine = makeBackgroundCard(-60);
    // By 30 ms the failure has been handled: the flag is down, the peripheral is kept and the scan
    // has stopped.
    env.fastForwardBy(30ms);
    EXPECT_FALSE(engine.readerConnector().connectCheckFlag());
    EXPECT_TRUE(engine.readerConnector().discoveredPeripheral()) << "kept after a failure";
    EXPECT_FALSE(central().isScanning());
    // The scan count stays at 1 through 1029 ms after the card was made and becomes 2 at 1030 ms.
    env.fastForwardBy(999ms);
    EXPECT_EQ(central().scanStartCount(), 1);
    env.fastForwardBy(1ms);
    EXPECT_EQ(central().scanStartCount(), 2);
}

TEST_F(ReaderConnection, PowerOnWithoutBackgroundModeCancelsTheReaderAndStopsScanning)
{
    reader.host();
    auto& engine = makeBackgroundCard(-60);
    ASSERT_TRUE(runUntilConnected());
    // Background mode is turned off and the power-state callback is called by hand, as if the
    // central had reported its state again.
    librarySuite()->setBool("bg_mode", false);
    engine.readerConnector().centralManagerDidUpdateState(central());
    env.runUntilIdle();
    EXPECT_FALSE(engine.readerConnector().scanIsWanted());
    EXPECT_FALSE(central().isConnectedTo(readerDevice));
    EXPECT_FALSE(central().isScanning());
    // Ten seconds covers the three-second rescan that follows a disconnection, and still none
    // comes.
    env.fastForwardBy(10s);
    EXPECT_FALSE(central().isScanning()) << "no rescan once scanning is no longer wanted";
}

TEST_F(ReaderConnection, ScanRefusesACentralThatIsNotPoweredOn)
{
    auto& engine = makeCard(true);
    for (auto [state, expected] :
        { std::pair(ManagerState::poweredOff, CardError::poweredOff), std::pair(ManagerState(6), CardError::etc) }) {
        simulateBluetoothState(state);
        EXPECT_EQ(thrownBy([&] { engine.readerConnector().startScan(); }), make_error_code(expected));
        EXPECT_FALSE(engine.readerConnector().scanIsWanted());
    }
}

} // namespace
} // namespace lumitrex::testing
