// The peripheral role: the 0.3 s tick and its identifiers.
#include "card/tests/CardTestFixture.h"

#include "lumitrex/CardError.h"

namespace lumitrex::testing {
namespace {

using platform::AdvertisementData;
using platform::BluetoothUUID;
using platform::ManagerState;

// Starts 0.2 s before a second turns, so the ticks cross second boundaries.
class Advertising : public CardTest {
protected:
    // The clock starts at :07.8, so the first tick falls at :08.1 and the fifth at :09.3, crossing
    // two second boundaries.
    Advertising()
        : CardTest(platform::TestEnvironment::defaultStart() + 800ms)
    {
    }

    // Rebuilds, from the card's stored uid, mid and mobile key, the pair of packets the advertiser
    // should make for the given second, so expectations do not depend on the engine's own code.
    PacketPair packetsAt(const char* timestamp) const
    {
        return buildAdvertisingPackets(
            *card->cardData().uid(), *card->cardData().mid(), *card->cardData().mobileKey(), timestamp);
    }

    static AdvertisementData first(const PacketPair& packets)
    {
        // A first-identifier advertisement is named "Vond1" and carries the UUID made from the
        // first packet; the second one uses "Vond2" and the second packet.
        return { "Vond1", { *BluetoothUUID::fromData(packets.first) } };
    }
    static AdvertisementData second(const PacketPair& packets)
    {
        return { "Vond2", { *BluetoothUUID::fromData(packets.second) } };
    }
};

TEST_F(Advertising, TicksAlternateTheIdentifiersEachBuiltOneTickEarlier)
{
    auto& engine = makeCardWithData();
    ASSERT_TRUE(engine.startAdvertising());
    // Starting builds the first identifier from the current second (:07) but advertises nothing
    // until the first tick.
    EXPECT_EQ(engine.advertiser().firstIdentifier(), *BluetoothUUID::fromData(packetsAt("20240506134507").first))
        << "built at start";
    EXPECT_FALSE(engine.isAdvertising());

    // At 299 ms the timer has not fired; the one extra millisecond proves the first tick comes
    // exactly 300 ms after the start.
    env.fastForwardBy(299ms);
    EXPECT_TRUE(advertised.empty());
    env.fastForwardBy(1ms);
    EXPECT_TRUE(engine.isAdvertising());
    env.fastForwardBy(1200ms);

    // Ticks at :08.1, :08.4, :08.7, :09.0 and :09.3.
    std::vector<AdvertisementData> expected { first(packetsAt("20240506134507")), second(packetsAt("20240506134508")),
        first(packetsAt("20240506134508")), second(packetsAt("20240506134508")), first(packetsAt("20240506134509")) };
    // Each tick advertises the identifier built one tick earlier and rebuilds the other one, so
    // the :08.1 tick sends first(:07) and the :09.3 tick sends first(:09).
    EXPECT_EQ(advertised, expected);
    // The two first identifiers, from :07 and :08, must differ, so the identifiers really change
    // from second to second.
    EXPECT_NE(expected[0], expected[2]);
    EXPECT_EQ(engine.advertiser().secondIdentifier(), *BluetoothUUID::fromData(packetsAt("20240506134509").second))
        << "rebuilt by the last tick";
}

TEST_F(Advertising, StopEndsTheTicksAndARestartGoesOnWithTheIdentifierThatIsDue)
{
    auto& engine = makeCardWithData();
    engine.startAdvertising();
    env.fastForwardBy(900ms);
    // 900 ms gives three ticks: Vond1, Vond2, Vond1.
    ASSERT_EQ(advertised.size(), 3u);

    engine.stopAdvertising();
    EXPECT_FALSE(engine.isAdvertising());
    EXPECT_FALSE(phone.advertisement());
    EXPECT_TRUE(phone.publishedServices().empty());
    env.fastForwardBy(2s);
    EXPECT_EQ(advertised.size(), 3u);

    // The restart continues the alternation rather than starting over, so the fourth advertisement
    // is Vond2.
    engine.startAdvertising();
    env.fastForwardBy(300ms);
    ASSERT_EQ(advertised.size(), 4u);
    EXPECT_EQ(advertised.back().localName, "Vond2");
}

TEST_F(Advertising, StartRefusesBluetoothThatIsNotPoweredOn)
{
    struct Case {
        ManagerState state;
        std::optional<CardError> expected;
    };
    // The last case casts a raw number to the state; it must neither throw nor report a start.
    const Case cases[] = {
        { ManagerState::resetting, CardError::resetting },
        { ManagerState::unsupported, CardError::unsupported },
        { ManagerState::unauthorized, CardError::unauthorized },
        { ManagerState::poweredOff, CardError::poweredOff },
        { ManagerState(6), std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.state));
        phone.setBluetoothState(c.state);
        auto& engine = makeCardWithData();
        bool started = true;
        auto error = thrownBy([&] { started = engine.startAdvertising(); });
        if (c.expected)
            EXPECT_EQ(error, make_error_code(*c.expected));
        else
            EXPECT_FALSE(error || started);
        // No state in the table may leave a timer behind.
        EXPECT_FALSE(engine.advertiser().timer());
    }

    // Right after start-up the manager has not looked at the radio yet.
    phone.setBluetoothState(ManagerState::poweredOn);
    // A freshly created engine has not yet been told the radio's state, so starting throws unknown
    // even though the phone is powered on.
    card = MobileCardEngine::create();
    EXPECT_EQ(thrownBy([&] { card->startAdvertising(); }), make_error_code(CardError::unknown));
    env.fastForwardBy(1s);
    EXPECT_TRUE(advertised.empty());
}

TEST_F(Advertising, StartWhileAdvertisingStopsTheAdvertisementAndKeepsTheTimer)
{
    auto& engine = makeCardWithData();
    engine.startAdvertising();
    env.fastForwardBy(300ms);
    auto timer = engine.advertiser().timer();
    ASSERT_TRUE(engine.isAdvertising());

    // A start during advertising still returns true; it stops the current advertisement but reuses
    // the timer, so the next tick at 600 ms brings the count to two.
    EXPECT_TRUE(engine.startAdvertising());
    EXPECT_FALSE(engine.isAdvertising());
    EXPECT_EQ(engine.advertiser().timer(), timer);
    env.fastForwardBy(300ms);
    EXPECT_TRUE(engine.isAdvertising());
    EXPECT_EQ(advertised.size(), 2u);
}

TEST_F(Advertising, TwoStartsBeforeTheFirstTickLeaveOneTimer)
{
    auto& engine = makeCardWithData();
    engine.startAdvertising();
    env.fastForwardBy(100ms);
    engine.startAdvertising();
    env.fastForwardBy(300ms);
    // A second timer, started at 100 ms, would have ticked at 400 ms and made a second
    // advertisement.
    EXPECT_EQ(advertised.size(), 1u);
    engine.stopAdvertising();
    env.fastForwardBy(3s);
    EXPECT_EQ(advertised.size(), 1u);
    // No pending tasks means the stop also cancelled the timer's next tick.
    EXPECT_EQ(env.pendingTaskCount(), 0u);
}

TEST_F(Advertising, PlaceholdersAreNeverAdvertisedAndRealPacketsFollowTheCardData)
{
    auto& engine = makeCard();
    engine.startAdvertising();
    env.fastForwardBy(900ms);
    // Without card data the advertiser holds only placeholders; ticks send nothing, and the second
    // identifier never becomes due.
    EXPECT_TRUE(advertised.empty());
    EXPECT_FALSE(engine.advertiser().secondIsDue());

    engine.setData(kCardNumber, kCardNumber, std::nullopt);
    env.fastForwardBy(300ms);
    // The tick after setData builds the first real packets, and the following tick advertises them
    // as Vond1.
    EXPECT_TRUE(advertised.empty()) << "this tick builds the first packets";
    EXPECT_TRUE(engine.advertiser().firstIdentifier().uuidString().starts_with("0C22384E-5A0C-2238-0020-240506"));
    env.fastForwardBy(300ms);
    ASSERT_EQ(advertised.size(), 1u);
    EXPECT_EQ(advertised[0].localName, "Vond1");
}

TEST_F(Advertising, AKeyThatBreaksTheCipherChainKeepsThePreviousIdentifiers)
{
    auto& engine = makeCardWithData();
    engine.startAdvertising();
    env.fastForwardBy(300ms);
    auto previous = engine.advertiser().secondIdentifier();
    // After the key is replaced, packet building fails; ticks continue, and the identifiers
    // already built remain in use.
    CardDataAccess::setMobileKey(engine.cardData(), "");
    env.fastForwardBy(600ms);
    EXPECT_EQ(engine.advertiser().secondIdentifier(), previous);
    EXPECT_EQ(advertised.size(), 3u);
}

TEST_F(Advertising, PowerOnPublishesTheTwoIdentifiersAsSecondaryServices)
{
    phone.setBluetoothState(ManagerState::poweredOff);
    makeCardWithData();
    EXPECT_TRUE(phone.publishedServices().empty());
    simulateBluetoothState(ManagerState::poweredOn);
    // Powering on publishes two services with default UUIDs whose flag is false, which the test
    // name calls secondary.
    EXPECT_EQ(phone.publishedServices(),
        (std::vector<platform::MutableService> { { BluetoothUUID(), false }, { BluetoothUUID(), false } }));
}

} // namespace
} // namespace lumitrex::testing
