/*
 * Tests buildAdvertisingPackets and reversedForConnection on fixed inputs. The expected second
 * packet is worked out with the OpenSSL helpers from ReferenceAes.h, not the library's own cipher
 * code. For its lifetime the fixture routes console output into consoleLines, so tests can count
 * reported failures. Its test environment supplies the clock that crypto.timestampString() reads.
 */
#include "crypto/PacketBuilder.h"
#include "crypto/tests/ReferenceAes.h"
#include "crypto/CryptoDeviceOperations.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/testing/Seams.h"

#include <gtest/gtest.h>

namespace lumitrex {
namespace {

using testing::referenceAes128Cbc;
using testing::referenceHexBytes;

constexpr const char* kUidHex = "0C22384E5A0C2238"; // card number 1234567890123456
constexpr const char* kMidHex = "a1b2c3d4e5f60718";
constexpr const char* kMobileKey = "8f3a0e5c1d2b4a6978e6f5d4c3b2a190";

// The 00 byte, then the 14-digit timestamp the tests pass, packed two BCD digits per byte; for
// example the digits 13 become byte 0x13.
const Bytes kTs8 { 0x00, 0x20, 0x24, 0x05, 0x06, 0x13, 0x45, 0x07 };
// The first half is kTs8. The second half is kTs8 bit-reversed, in reverse order: 0x07 (00000111)
// at index 7 gives 0xE0 at index 8, and 0x20 at index 1 gives 0x04 at index 14.
const Bytes kTsBlock { 0x00, 0x20, 0x24, 0x05, 0x06, 0x13, 0x45, 0x07, 0xE0, 0xA2, 0xC8, 0x60, 0xA0, 0x24, 0x04, 0x00 };

class PacketBuilderTests : public ::testing::Test {
protected:
    PacketBuilderTests()
    {
        // The destructor clears the sink, so later writes don't reach a destroyed fixture.
        platform::setConsoleSinkForTesting([this](std::string_view line) { consoleLines.emplace_back(line); });
    }
    ~PacketBuilderTests() override { platform::setConsoleSinkForTesting({}); }

    platform::TestEnvironment env; // 2024-05-06 13:45:07 in Seoul
    CryptoDeviceOperations crypto;
    std::vector<std::string> consoleLines;
};

TEST_F(PacketBuilderTests, FirstPacketIsUidAndTimestamp)
{
    auto packets = buildAdvertisingPackets(kUidHex, kMidHex, kMobileKey, crypto.timestampString());
    // Eight card-number bytes, then the eight timestamp bytes, 16 in all.
    EXPECT_EQ(packets.first,
        (Bytes { 0x0C, 0x22, 0x38, 0x4E, 0x5A, 0x0C, 0x22, 0x38, 0x00, 0x20, 0x24, 0x05, 0x06, 0x13, 0x45, 0x07 }));
    // Reversal flips the whole packet, so the timestamp's last byte now comes first.
    EXPECT_EQ(reversedForConnection(packets).first,
        (Bytes { 0x07, 0x45, 0x13, 0x06, 0x05, 0x24, 0x20, 0x00, 0x38, 0x22, 0x0C, 0x5A, 0x4E, 0x38, 0x22, 0x0C }));
}

TEST_F(PacketBuilderTests, SecondPacketIsTheKeyChainOverSiteAndTimestamp)
{
    // E1 and E2 both encrypt tsBlock without padding; E3 encrypts site number plus ts8 under E2,
    // the same chain the builder follows.
    auto e1 = referenceAes128Cbc(kTsBlock, referenceHexBytes(kMobileKey), false);
    auto e2 = referenceAes128Cbc(kTsBlock, e1, false);
    Bytes m2 = referenceHexBytes(kMidHex);
    m2.insert(m2.end(), kTs8.begin(), kTs8.end());
    auto e3 = referenceAes128Cbc(m2, e2, false);

    auto packets = buildAdvertisingPackets(kUidHex, kMidHex, kMobileKey, "20240506134507");
    EXPECT_EQ(packets.second, e3);
    EXPECT_EQ(reversedForConnection(packets).second, Bytes(e3.rbegin(), e3.rend()));
    // A chain that succeeds writes nothing to the console.
    EXPECT_TRUE(consoleLines.empty());
}

TEST_F(PacketBuilderTests, PacketsChangeOnlyWithTheSecond)
{
    auto build = [&] { return buildAdvertisingPackets(kUidHex, kMidHex, kMobileKey, crypto.timestampString()); };
    auto first = build();
    // 300 ms stays inside the same second, so both packets must be unchanged.
    env.fastForwardBy(std::chrono::milliseconds(300));
    auto sameSecond = build();
    EXPECT_EQ(sameSecond.first, first.first);
    EXPECT_EQ(sameSecond.second, first.second);
    // The further 700 ms brings the clock one full second past the start, so the timestamp and
    // both packets change.
    env.fastForwardBy(std::chrono::milliseconds(700));
    auto nextSecond = build();
    EXPECT_NE(nextSecond.first, first.first);
    EXPECT_NE(nextSecond.second, first.second);
}

TEST_F(PacketBuilderTests, MissingDataShortensThePackets)
{
    struct Case {
        const char* what;
        const char* uid;
        const char* mid;
        const char* mkey;
        std::size_t firstSize;
        std::size_t secondSize;
    };
    // First packet: card number 8 plus ts 8 gives 16, or 8 without a card number. Second packet:
    // site 8 plus ts 8 gives 16 when the chain succeeds. The test expects 0 when the key is empty
    // or not hex, or when the site number is not hex.
    const Case cases[] = {
        { "no card number: P1 is ts8 alone", "", kMidHex, kMobileKey, 8, 16 },
        { "no mobile key: the chain is empty", kUidHex, kMidHex, "", 16, 0 },
        { "refused mobile key", kUidHex, kMidHex, "not hex", 16, 0 },
        { "site number not hex", kUidHex, "zzzzzzzzzzzzzzzz", kMobileKey, 16, 0 },
        { "nothing at all", "", "", "", 8, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto packets = buildAdvertisingPackets(c.uid, c.mid, c.mkey, "20240506134507");
        EXPECT_EQ(packets.first.size(), c.firstSize);
        EXPECT_EQ(packets.second.size(), c.secondSize);
        // Whatever is missing, the first packet still ends with the eight timestamp bytes, even
        // when they are all of it.
        EXPECT_TRUE(std::equal(kTs8.begin(), kTs8.end(), packets.first.end() - 8));
    }
}

TEST_F(PacketBuilderTests, RefusedMobileKeyIsReportedForEachChainStep)
{
    buildAdvertisingPackets(kUidHex, kMidHex, "", "20240506134507");
    // An empty key leaves all three chain steps without a key, and the test expects one console
    // line per step.
    EXPECT_EQ(consoleLines.size(), 3u);
}

TEST_F(PacketBuilderTests, LongerAesKeysAreAccepted)
{
    // A 24-byte mobile key keys AES-192 for the first step; the chain then goes on with 16-byte keys.
    auto packets = buildAdvertisingPackets(
        kUidHex, kMidHex, "000102030405060708090a0b0c0d0e0f1011121314151617", "20240506134507");
    // A 24-byte key fits the builder's 32-byte key buffer. E1 and E2 are 16 bytes, and site plus
    // timestamp is still one 16-byte block.
    EXPECT_EQ(packets.second.size(), 16u);
    EXPECT_TRUE(consoleLines.empty());
}

} // namespace
} // namespace lumitrex
