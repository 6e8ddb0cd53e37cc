/*
 * Decides whether a phone's two 16-byte identifiers make a genuine, current card, heard either as
 * the service UUIDs of a peripheral's "Vond1" then "Vond2" advertisements or as writes to two
 * characteristics of a hosted service. start picks the path from the configured mode: advertising
 * mode scans through a central manager whose callbacks fill heard_, and connection mode hosts the
 * service and collects each link's payloads in links_. Both paths end in check, which decodes the
 * card number and packed-BCD timestamp, recomputes the second identifier through ReaderCrypto and
 * compares clocks. report logs, stores and forwards each decision, and stop undoes start.
 */
#include "devstack/radio/DoorReader.h"

#include "platform/bluetooth/sim/SimAir.h"
#include "platform/bluetooth/sim/SimDevice.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"

#include <algorithm>

namespace devstack {

namespace {

using platform::BluetoothUUID;

// fromString yields an optional that is dereferenced directly, so each literal here must stay
// valid UUID text.
const BluetoothUUID kReaderService = *BluetoothUUID::fromString("4f535452-4556-4f4d-6f62-696c65303030");
const BluetoothUUID kFirstCharacteristic = *BluetoothUUID::fromString("4f535452-4556-4f4d-6f62-696c65303031");
const BluetoothUUID kSecondCharacteristic = *BluetoothUUID::fromString("4f535452-4556-4f4d-6f62-696c65303032");

// A 128-bit identifier travels least-significant byte first: the reverse of its text order.
std::vector<std::uint8_t> onAirBytes(const BluetoothUUID& uuid)
{
    return std::vector<std::uint8_t>(uuid.data().rbegin(), uuid.data().rend());
}

// True when both nibbles are decimal digits, i.e. the byte is packed BCD: 0x59 passes, 0x5A fails.
bool isBcd(std::uint8_t byte)
{
    return (byte >> 4) <= 9 && (byte & 0x0F) <= 9;
}

// Packs 14 characters into bytes 1..7, two digits per byte, with byte 0 left zero:
// "12345678901234" gives 00 12 34 56 78 90 12 34. Any other length gives nullopt.
std::optional<std::array<std::uint8_t, 8>> bcdTimestamp(const std::string& digits)
{
    if (digits.size() != 14)
        return std::nullopt;
    std::array<std::uint8_t, 8> ts8 {};
    for (std::size_t i = 0; i < 7; ++i)
        ts8[i + 1] = static_cast<std::uint8_t>((digits[2 * i] - '0') << 4 | (digits[2 * i + 1] - '0'));
    return ts8;
}

const char* channelName(AccessDecision::Channel channel)
{
    return channel == AccessDecision::Channel::advertisement ? "advertisement" : "connection";
}

} // namespace

// The card key is decrypted once here. A key that does not decrypt leaves cardKeyHex_ empty, and
// check then refuses cards once their own fields have passed.
DoorReader::DoorReader(platform::SimDevice& device, Configuration configuration)
    : device_(device)
    , configuration_(std::move(configuration))
    , cardKeyHex_(ReaderCrypto::decryptCardKey(configuration_.cardKey))
{
}

DoorReader::~DoorReader()
{
    // stop withdraws the hosted server, which was given this reader, and drops the central manager
    // before the reader goes away.
    stop();
}

void DoorReader::start()
{
    // A repeated start does nothing, so the server is not hosted twice and no second central
    // manager is made.
    if (running_)
        return;
    running_ = true;
    // Connection mode hosts the service with two write characteristics, registers this reader as
    // its server, and advertises the service under "Reader" so phones can find it. Nothing is
    // scanned in this mode.
    if (configuration_.mode == Mode::connection) {
        device_.hostGattServer({ platform::SimGattService { kReaderService, true,
                                   { { kFirstCharacteristic, platform::characteristicPropertyWrite },
                                       { kSecondCharacteristic, platform::characteristicPropertyWrite } } } },
            this);
        device_.advertise(platform::AdvertisementData { "Reader", { kReaderService } });
        return;
    }
    // The delegate is held weakly, so this reader must be owned by a shared_ptr or weak_from_this
    // is empty. If the manager is not yet powered on, scanning waits for
    // centralManagerDidUpdateState.
    central_ = device_.makeCentralManager();
    central_->setDelegate(weak_from_this());
    startScanning();
}

void DoorReader::stop()
{
    if (!running_)
        return;
    running_ = false;
    // Only connection mode hosted anything. Resetting central_ and clearing heard_ is harmless in
    // either mode.
    if (configuration_.mode == Mode::connection) {
        device_.advertise(std::nullopt);
        device_.stopHostingGattServer();
        links_.clear();
    }
    central_.reset();
    heard_.clear();
}

void DoorReader::startScanning()
{
    // Duplicates are allowed so that every repeat of an advertisement reaches
    // centralManagerDidDiscover. The checked pair there keeps those repeats from being decided
    // again.
    if (central_ && central_->state() == platform::ManagerState::poweredOn)
        central_->scanForPeripherals(std::nullopt, { .allowDuplicates = true });
}

void DoorReader::centralManagerDidUpdateState(platform::CentralManager&)
{
    startScanning();
}

void DoorReader::centralManagerDidDiscover(platform::CentralManager&,
    const std::shared_ptr<platform::Peripheral>& peripheral, const platform::AdvertisementData& advertisement, int)
{
    // Only an advertisement with a local name and exactly one service UUID can carry an
    // identifier. Anything else is dropped before an entry is made in heard_.
    if (!advertisement.localName || advertisement.serviceUUIDs.size() != 1)
        return;
    // operator[] creates an entry for each peripheral that passes the filter above, whatever its
    // name.
    auto& phone = heard_[peripheral->identifier()];
    const auto& identifier = advertisement.serviceUUIDs.front();
    // "Vond1" only records the first identifier, replacing any earlier one. Nothing is decided
    // until a "Vond2" comes from the same peripheral.
    if (*advertisement.localName == "Vond1") {
        phone.first = identifier;
        return;
    }
    if (*advertisement.localName != "Vond2" || !phone.first)
        return;
    std::pair pair { *phone.first, identifier };
    // A repeated "Vond2" with the same first identifier is skipped. A change in either identifier
    // forms a new pair, which is checked.
    if (phone.checked == pair)
        return;
    phone.checked = pair;
    // The UUIDs are put back into on-air byte order because check expects transmitted bytes and
    // reverses them itself.
    report(check(onAirBytes(pair.first), onAirBytes(pair.second), AccessDecision::Channel::advertisement));
}

std::optional<platform::BluetoothError> DoorReader::didReceiveWrite(
    platform::SimDevice& central, const BluetoothUUID& characteristic, const std::vector<std::uint8_t>& value)
{
    auto& link = links_[&central];
    // Either characteristic may be written first, and a rewrite replaces the stored value. Any
    // other characteristic is refused with error 3.
    if (characteristic == kFirstCharacteristic)
        link.first = value;
    else if (characteristic == kSecondCharacteristic)
        link.second = value;
    else
        return platform::BluetoothError { 3, "Writing is not permitted." };
    // Each link is decided once. Later writes on it still update the payloads but yield no second
    // decision.
    if (link.decided || !link.first || !link.second)
        return std::nullopt;
    link.decided = true;
    report(check(*link.first, *link.second, AccessDecision::Channel::connection));
    // Done with this phone: let the acknowledgement go out, then hang up.
    platform::DispatchQueue::main().async([air = device_.air().shared_from_this(), reader = &device_,
                                              phone = &central] { air->dropLinks(*reader, *phone); });
    return std::nullopt;
}

void DoorReader::linkClosed(platform::SimDevice& central)
{
    // Erasing the entry lets a phone that connects again start with decided false.
    links_.erase(&central);
}

AccessDecision DoorReader::check(const std::vector<std::uint8_t>& firstOnAir,
    const std::vector<std::uint8_t>& secondOnAir, AccessDecision::Channel channel) const
{
    // The decision starts refused. Each early return sets only reason, so cardNumber stays empty
    // when refusal comes before decoding.
    AccessDecision decision;
    decision.channel = channel;
    // Both identifiers must be exactly 16 bytes, since the copies below take 16 and 8+8 bytes.
    if (firstOnAir.size() != 16 || secondOnAir.size() != 16) {
        decision.reason = "malformed identifier";
        return decision;
    }
    // Reversing restores text order: P1's first 8 bytes are the card number and its last 8 the
    // timestamp, and E3 becomes the block compared with the computed one.
    std::vector<std::uint8_t> p1(firstOnAir.rbegin(), firstOnAir.rend());
    Block e3;
    std::copy(secondOnAir.rbegin(), secondOnAir.rend(), e3.begin());

    std::array<std::uint8_t, 8> uid8;
    std::copy_n(p1.begin(), 8, uid8.begin());
    // Each card-number byte holds 0..99 in binary and is written as two digits: 0x2A (42) gives
    // "42", so 8 bytes give 16 digits.
    if (std::any_of(uid8.begin(), uid8.end(), [](std::uint8_t byte) { return byte > 99; })) {
        decision.reason = "card number is not decimal";
        return decision;
    }
    for (auto byte : uid8) {
        decision.cardNumber += static_cast<char>('0' + byte / 10);
        decision.cardNumber += static_cast<char>('0' + byte % 10);
    }

    // Byte 0 must be zero and bytes 1..7 must be BCD, giving 14 digits for the formatter. The
    // formatter must also accept them as a real date and time.
    std::array<std::uint8_t, 8> ts8;
    std::copy_n(p1.begin() + 8, 8, ts8.begin());
    std::string digits;
    for (std::size_t i = 1; i < 8; ++i) {
        digits += static_cast<char>('0' + (ts8[i] >> 4));
        digits += static_cast<char>('0' + (ts8[i] & 0x0F));
    }
    auto cardTime
        = ts8[0] == 0 && std::all_of(ts8.begin(), ts8.end(), isBcd) ? timestampFormat_.date(digits) : std::nullopt;
    if (!cardTime) {
        decision.reason = "malformed timestamp";
        return decision;
    }
    // This is checked after the card's own fields, so a malformed card is reported as malformed
    // even when the key is bad.
    if (!cardKeyHex_) {
        decision.reason = "the site's card key does not decrypt";
        return decision;
    }

    // A phone builds its second identifier up to one tick later, possibly in the next second.
    auto nextSecond = bcdTimestamp(timestampFormat_.string(*cardTime + std::chrono::seconds(1)));
    // Accepts the E3 for the card's own timestamp or for the next second. A nullopt from
    // expectedE3 (a bad site number or key) never equals e3. nextSecond is re-encoded by the
    // formatter, so a carry from second 59 rolls into the next minute.
    bool genuine = ReaderCrypto::expectedE3(uid8, configuration_.siteNumber, ts8, *cardKeyHex_) == e3
        || (nextSecond && ReaderCrypto::expectedE3(uid8, configuration_.siteNumber, *nextSecond, *cardKeyHex_) == e3);
    if (!genuine) {
        decision.reason = "second identifier does not match the card";
        return decision;
    }

    // Skew is the reader's clock minus the card time, in whole seconds. A card stamped 7 s ago
    // gives +7, which is over the default 5 s and refused. Exactly 5 s is still accepted.
    auto skew = std::chrono::duration_cast<std::chrono::seconds>(platform::clock().now() - *cardTime);
    if (std::chrono::abs(skew) > configuration_.allowedClockSkew) {
        decision.reason
            = "timestamp " + digits + " is " + std::to_string(skew.count()) + " s off the reader's clock (replayed?)";
        return decision;
    }
    decision.granted = true;
    return decision;
}

void DoorReader::report(AccessDecision decision)
{
    // The card shows as "?" when refusal came before it was decoded, and the reason is appended
    // only to refusals.
    std::string line = "DoorReader " + device_.name() + ": " + (decision.granted ? "granted" : "refused") + " card "
        + (decision.cardNumber.empty() ? "?" : decision.cardNumber) + " via " + channelName(decision.channel);
    if (!decision.granted)
        line += ": " + decision.reason;
    platform::console(line);
    // The observer receives a reference into decisions_, which is valid only until the next
    // push_back may reallocate.
    decisions_.push_back(decision);
    if (observer_)
        observer_(decisions_.back());
}

} // namespace devstack
