// Start-up, card data and the proximity setting of the engine.
#include "card/tests/CardTestFixture.h"

#include "common/LibrarySuite.h"
#include "lumitrex/DataError.h"
#include "lumitrex/KeyError.h"
#include "platform/foundation/UserDefaults.h"

namespace lumitrex::testing {
namespace {

using Card = CardTest;

// One refused setData call: the uid and the mid to pass, where nullopt leaves that number out, and
// the error the call must throw.
struct BadDataCase {
    const char* label;
    std::optional<std::string> uid;
    std::optional<std::string> mid;
    DataError expected;
};

// The cases fix the order of the checks: both sizes come before any format check, and the uid's
// number format comes before the mid's format, so a call with two faults reports the earlier one.
TEST_F(Card, SetDataRefusesBadNumbersInItsOrderAndChangesNothing)
{
    // kCardNumber is 16 decimal digits, the size both numbers must have; each case spoils one
    // number, or both in the ordering cases.
    const std::string good = kCardNumber;
    // A uid containing A, which is a hex digit, fails the number format, while a G or a line break
    // fails the general format; the last three cases are longer than 16 bytes yet expect a format
    // error rather than a size error, so size counts what their labels call characters, and
    // another script's digits are refused as format.
    const BadDataCase cases[] = {
        { "uid of 15", "123456789012345", good, DataError::invalidDataSize },
        { "mid of 17", good, "12345678901234567", DataError::invalidDataSize },
        { "uid absent", std::nullopt, good, DataError::invalidDataSize },
        { "mid absent", good, std::nullopt, DataError::invalidDataSize },
        { "size before format", "123456789012345G", "123", DataError::invalidDataSize },
        { "uid with A", "123456789012345A", good, DataError::invalidDataNumberFormat },
        { "uid with G", "123456789012345G", good, DataError::invalidDataFormat },
        { "uid format before mid format", "123456789012345A", "000000000000000G", DataError::invalidDataNumberFormat },
        { "mid with G", good, "000000000000000G", DataError::invalidDataFormat },
        { "trailing line break", "123456789012345\n", good, DataError::invalidDataFormat },
        { "accented letter counts once",
            "12345678901234\xC3\xA9"
            "5",
            good, DataError::invalidDataFormat },
        { "combining accent counts once", "123456789012345e\xCC\x81", good, DataError::invalidDataFormat },
        { "other script digits",
            "\xE0\xA5\xA7\xE0\xA5\xA8\xE0\xA5\xA9\xE0\xA5\xAA\xE0\xA5\xA7\xE0\xA5\xA8\xE0\xA5\xA9\xE0\xA5\xAA"
            "\xE0\xA5\xA7\xE0\xA5\xA8\xE0\xA5\xA9\xE0\xA5\xAA\xE0\xA5\xA7\xE0\xA5\xA8\xE0\xA5\xA9\xE0\xA5\xAA",
            good, DataError::invalidDataFormat },
    };
    // One engine serves every case, so a refused call that stored any part of its input would show
    // up in the checks of that case or of a later one.
    auto& engine = makeCard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // No key is passed, so the fixture's configured site key is the only key source; thrownBy
        // yields the Error code to compare.
        EXPECT_EQ(thrownBy([&] { engine.setData(c.uid, c.mid, std::nullopt); }), make_error_code(c.expected));
        // A refusal stores nothing, not even a mobile key.
        EXPECT_FALSE(engine.cardData().uid());
        EXPECT_FALSE(engine.cardData().mid());
        EXPECT_FALSE(engine.cardData().mobileKey());
    }
}

TEST_F(Card, SetDataStoresTheCardNumberInHexAndTheSiteNumberUnchanged)
{
    auto& engine = makeCard();
    // The mid may be hex in mixed case and is stored exactly as given, not lowered.
    EXPECT_TRUE(engine.setData(kCardNumber, "00aaBBccDDeeff11", std::nullopt));
    // The expected uid reads the card number as two-digit decimal pairs, each written as one hex
    // byte: 12 gives 0C, 34 gives 22, 56 gives 38, 78 gives 4E, 90 gives 5A, then 12, 34 and 56
    // again.
    EXPECT_EQ(engine.cardData().uid(), "0C22384E5A0C2238");
    EXPECT_EQ(engine.cardData().mid(), "00aaBBccDDeeff11");
    // With no key passed, the mobile key comes from the configured site key and is 32 lowercase
    // hex digits.
    ASSERT_TRUE(engine.cardData().mobileKey());
    EXPECT_EQ(engine.cardData().mobileKey()->size(), 32u);
    EXPECT_EQ(engine.cardData().mobileKey()->find_first_not_of("0123456789abcdef"), std::string::npos);

    // The host passes its card value as both numbers.
    EXPECT_TRUE(engine.setData(kCardNumber, kCardNumber, std::nullopt));
    EXPECT_EQ(engine.cardData().mid(), kCardNumber);
    // setData does not rebuild the advertiser's identifiers, so the first identifier shows none of
    // the new uid right after the call.
    EXPECT_FALSE(engine.advertiser().firstIdentifier().uuidString().starts_with("0C22"))
        << "identifiers wait for the next build";
}

// One key source setup: the value put in the host configuration, the key passed to setData, and
// the KeyError expected, nullopt when the call must succeed.
struct KeySourceCase {
    const char* label;
    std::optional<std::string> configured;
    std::optional<std::string> given;
    std::optional<KeyError> expected;
    // A missing or duplicate key still replaces card and site number; a key
    // that is there but unusable changes nothing at all.
    bool replacesNumbers = true;
};

// The cases fix these rules: a key both configured and given is a duplicate; an empty given key
// counts as absent; a configured key that does not decrypt is ignored when a usable key is given;
// and a present key that decrypts to 20 hex digits, non-hex text or nothing fails as notFound.
TEST_F(Card, TheCardKeyComesFromExactlyOneSource)
{
    const std::string key = siteCardKey();
    // Keys made with makeCardKey from plaintexts that decrypt but are not usable: too short, not
    // hex, and empty.
    const std::string shortKey = devstack::ReaderCrypto::makeCardKey("00112233445566778899");
    const std::string notHex = devstack::ReaderCrypto::makeCardKey("this text is not a hex card key!");
    const std::string empty = devstack::ReaderCrypto::makeCardKey("");
    const KeySourceCase cases[] = {
        { "configured and given", key, key, KeyError::duplicate },
        { "configured, given empty", key, "", std::nullopt },
        { "configured only", key, std::nullopt, std::nullopt },
        { "neither", std::nullopt, std::nullopt, KeyError::notFound },
        { "given empty only", std::nullopt, "", KeyError::notFound },
        { "given only", std::nullopt, key, std::nullopt },
        { "configured does not decrypt, given", "not base64", key, std::nullopt },
        { "given does not decrypt", std::nullopt, "bm90IGEga2V5", KeyError::notFound, false },
        { "given decrypts to 20 hex digits", std::nullopt, shortKey, KeyError::notFound, false },
        { "given decrypts to text that is not hex", std::nullopt, notHex, KeyError::notFound, false },
        { "given decrypts to nothing", std::nullopt, empty, KeyError::notFound, false },
        { "configured decrypts to 20 hex digits", shortKey, std::nullopt, KeyError::notFound, false },
        { "configured decrypts to text that is not hex", notHex, std::nullopt, KeyError::notFound, false },
        { "configured decrypts to nothing", empty, std::nullopt, KeyError::notFound, false },
        { "configured does not decrypt", "bm90IGEga2V5", std::nullopt, KeyError::notFound, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The configuration is set or cleared on each pass, because the fixture put the site key
        // there and an earlier case may have changed it.
        if (c.configured)
            env.setInfoValue("Mobile Card Key", *c.configured);
        else
            env.removeInfoValue("Mobile Card Key");
        // Each case gets a fresh engine, replacing the previous one.
        auto& engine = makeCard();
        // Seeds values that setData itself cannot produce, so afterwards each field shows whether
        // the call overwrote it.
        CardDataAccess::replace(engine.cardData(), "previous uid", "previous mid", "previous");

        // The EXPECT_TRUE is reached only when setData returns instead of throwing.
        auto error = thrownBy([&] { EXPECT_TRUE(engine.setData(kCardNumber, "0000000000000000", c.given)); });
        // On any key error the seeded mobile key stays, even in the cases where both numbers are
        // replaced.
        if (c.expected) {
            EXPECT_EQ(error, make_error_code(*c.expected));
            EXPECT_EQ(engine.cardData().mobileKey(), "previous");
        } else {
            EXPECT_FALSE(error);
            EXPECT_EQ(engine.cardData().mobileKey()->size(), 32u);
        }
        EXPECT_EQ(engine.cardData().uid(), c.replacesNumbers ? "0C22384E5A0C2238" : "previous uid");
        EXPECT_EQ(engine.cardData().mid(), c.replacesNumbers ? "0000000000000000" : "previous mid");
    }
}

TEST_F(Card, ProximityLevelIsKeptInTheLibrarySuite)
{
    auto& engine = makeCard();
    // A fresh engine reports near before any level is stored.
    EXPECT_EQ(engine.proximityLevel(), MobileCard::Proximity::near);
    engine.setProximityLevel(MobileCard::Proximity::middle);
    // middle is kept as the integer 1 in the library suite, not in the standard user defaults.
    EXPECT_EQ(librarySuite()->integerForKey("proximityLevel"), 1);
    EXPECT_EQ(engine.proximityLevel(), MobileCard::Proximity::middle);
    EXPECT_EQ(platform::UserDefaults::standard().objectForKey("proximityLevel"), std::nullopt);

    // Stored integers that match no level read back as near rather than failing.
    for (int stored : { 5, -1 }) {
        librarySuite()->setInteger("proximityLevel", stored);
        EXPECT_EQ(engine.proximityLevel(), MobileCard::Proximity::near) << stored;
    }
    // Raw value 2 is far, and 1 is middle as stored above; 3 and -1 match no level.
    EXPECT_EQ(MobileCard::proximityFromRawValue(2), MobileCard::Proximity::far);
    EXPECT_EQ(MobileCard::proximityFromRawValue(3), std::nullopt);
    EXPECT_EQ(MobileCard::proximityFromRawValue(-1), std::nullopt);
}

TEST_F(Card, OnlyABackgroundSwitchThatIsTrueWiresTheCentralAndLocationManagers)
{
    // Absent, false, the string YES and the integer 1 all leave the engine without background
    // wiring: only a boolean true counts.
    for (auto value : { std::optional<platform::PlistValue>(), std::optional<platform::PlistValue>(false),
             std::optional<platform::PlistValue>("YES"), std::optional<platform::PlistValue>(1) }) {
        // The value is not cleared between passes: the first pass has none, and each later pass
        // overwrites the last.
        if (value)
            env.setInfoValue("MobileCard Background Mode Activate", *value);
        auto& engine = makeCard();
        EXPECT_EQ(central().delegate(), nullptr);
        EXPECT_EQ(location().delegate(), nullptr);
        // The peripheral manager's delegate is the advertiser whatever the switch holds.
        EXPECT_EQ(engine.advertiser().peripheralManager().delegate().get(), &engine.advertiser());
        EXPECT_EQ(phone.alwaysAuthorizationRequestCount(), 0);
    }

    // makeCard(true) stores a boolean true, replacing the integer left by the loop.
    auto& engine = makeCard(true);
    EXPECT_EQ(central().delegate().get(), &engine.readerConnector());
    EXPECT_EQ(location().delegate().get(), &engine.beaconWatcher());
    // Background mode asks once for always location authorization and lets location updates run in
    // the background with no automatic pauses.
    EXPECT_EQ(phone.alwaysAuthorizationRequestCount(), 1);
    EXPECT_TRUE(location().allowsBackgroundLocationUpdates());
    EXPECT_FALSE(location().pausesLocationUpdatesAutomatically());
}

} // namespace
} // namespace lumitrex::testing
