// The access card on BlueZ, against a mock of BlueZ on a private bus: the same
// identifiers as on the simulated radio, and the road to a reader.
#include "card/tests/CardTestFixture.h"

#include "common/LibrarySuite.h"
#include "platform/bluetooth/bluez/BluezRadio.h"
#include "platform/bluetooth/bluez/testing/MockBluez.h"
#include "platform/location/bluez/BluezLocationServices.h"

namespace lumitrex::testing {
namespace {

using platform::AdvertisementData;
using platform::BluetoothUUID;
using platform::testing::MockBluez;

const BluetoothUUID kReaderService = *BluetoothUUID::fromString("4f535452-4556-4f4d-6f62-696c65303030");
const BluetoothUUID kFirstCharacteristic = *BluetoothUUID::fromString("4f535452-4556-4f4d-6f62-696c65303031");
const BluetoothUUID kSecondCharacteristic = *BluetoothUUID::fromString("4f535452-4556-4f4d-6f62-696c65303032");

// The engine with a BluezRadio of a mock's "hci0" for its Bluetooth and
// location. Starts 0.2 s before a second turns, as the simulated tests do.
class CardOnBluez : public ::testing::Test {
protected:
    CardOnBluez()
        : env(platform::TestEnvironment::defaultStart() + 800ms)
    {
        env.setInfoValue("Mobile Card Key", siteCardKey());
    }

    void SetUp() override
    {
        if (!mock.available())
            GTEST_SKIP() << "no mock of BlueZ on a private bus: " << mock.problem();
        mock.addAdapter("hci0");
        std::string problem;
        radio = platform::BluezRadio::open("hci0", problem, mock.address());
        ASSERT_TRUE(radio) << problem;
        location = std::make_unique<platform::BluezLocationServices>(*radio);
        platform::BluetoothRadio::install(radio.get());
        platform::LocationServices::install(location.get());
    }

    ~CardOnBluez() override
    {
        card.reset();
        platform::BluetoothRadio::install(nullptr);
        platform::LocationServices::install(nullptr);
    }

    bool settle(const std::function<bool()>& done, const std::function<void()>& between = {})
    {
        return platform::testing::settle(env, done, between);
    }

    MobileCardEngine& makeCard(bool backgroundModeConfigured = false)
    {
        if (backgroundModeConfigured)
            env.setInfoValue("MobileCard Background Mode Activate", true);
        card = MobileCardEngine::create();
        card->setData(kCardNumber, kCardNumber, std::nullopt);
        EXPECT_TRUE(settle(
            [&] { return card->advertiser().peripheralManager().state() == platform::ManagerState::poweredOn; }));
        return *card;
    }

    static MockBluez::Advertisement advertisementOf(const char* name, const Bytes& packet)
    {
        return { name, { BluetoothUUID::fromData(packet)->uuidString() } };
    }

    platform::TestEnvironment env;
    MockBluez mock;
    std::unique_ptr<platform::BluezRadio> radio;
    std::unique_ptr<platform::BluezLocationServices> location;
    std::shared_ptr<MobileCardEngine> card;
};

TEST_F(CardOnBluez, AdvertisesTheSameRotatingIdentifiersAsOnTheSimulatedRadio)
{
    auto& engine = makeCard();
    auto packetsAt = [&](const char* timestamp) {
        return buildAdvertisingPackets(
            *engine.cardData().uid(), *engine.cardData().mid(), *engine.cardData().mobileKey(), timestamp);
    };
    ASSERT_TRUE(engine.startAdvertising());
    // Ticks at :08.1, :08.4, :08.7, :09.0 and :09.3.
    for (std::size_t tick = 1; tick <= 5; ++tick) {
        env.fastForwardBy(300ms);
        ASSERT_TRUE(settle([&] { return mock.advertised().size() == tick; })) << "tick " << tick;
    }
    std::vector<MockBluez::Advertisement> expected { advertisementOf("Vond1", packetsAt("20240506134507").first),
        advertisementOf("Vond2", packetsAt("20240506134508").second),
        advertisementOf("Vond1", packetsAt("20240506134508").first),
        advertisementOf("Vond2", packetsAt("20240506134508").second),
        advertisementOf("Vond1", packetsAt("20240506134509").first) };
    EXPECT_EQ(mock.advertised(), expected);
    EXPECT_EQ(mock.registrationCount(), 1) << "each rotation changes the one registered advertisement";

    engine.stopAdvertising();
    EXPECT_TRUE(settle([&] { return mock.advertisementCount() == 0; }));
    env.fastForwardBy(1s);
    EXPECT_EQ(mock.advertised().size(), 5u);
}

TEST_F(CardOnBluez, ConnectsToAStrongEnoughReaderAndWritesBothPayloads)
{
    auto weak = mock.addDevice("hci0", "C0:FF:EE:00:00:09", { kReaderService }, -75);
    auto reader = mock.addDevice("hci0", "C0:FF:EE:00:00:01", { kReaderService }, -58);
    auto service = mock.addService(reader, kReaderService);
    mock.addCharacteristic(service, kFirstCharacteristic, { "write" });
    mock.addCharacteristic(service, kSecondCharacteristic, { "write" });
    librarySuite()->setBool("bg_mode", true);

    // Powering on starts the scan. BlueZ answers in real time, however long
    // that takes on a busy machine, so virtual time passes only where the
    // road waits for it: after reading the signal strength, before it looks
    // for the characteristics. Moving it on while an answer is on its way
    // would let that request's time run out.
    auto& engine = makeCard(true);
    ASSERT_TRUE(settle([&] { return engine.readerConnector().currentRssi() != 0; }));
    env.fastForwardBy(20ms);
    ASSERT_TRUE(settle([&] { return mock.writes().size() >= 2; }));
    EXPECT_EQ(mock.connects(), std::vector { reader }) << "the weak reader stays below the signal gate";
    auto writes = mock.writes();
    EXPECT_EQ(writes[0].characteristic, kFirstCharacteristic.uuidString());
    EXPECT_EQ(writes[0].value, engine.readerConnector().payloads().at("vond1"));
    EXPECT_EQ(writes[1].characteristic, kSecondCharacteristic.uuidString());
    EXPECT_EQ(writes[1].value, engine.readerConnector().payloads().at("vond2"));
    EXPECT_EQ(writes[0].type, "request");
    EXPECT_EQ(engine.readerConnector().currentRssi(), -58);

    mock.dropConnection(reader);
    ASSERT_TRUE(settle([&] { return !engine.readerConnector().connectCheckFlag(); }));
    EXPECT_FALSE(engine.readerConnector().discoveredPeripheral());
    engine.stopBackgroundRunning();
}

} // namespace
} // namespace lumitrex::testing
