/*
 * The central role that hands the card to a reader. A scan for the reader service passes a
 * discovery through a signal gate that uses a learned per-reader threshold, then connects. On
 * connection, the two payloads are built on the card's serial queue and services are discovered.
 * Each RSSI read schedules characteristic re-discoveries on the concurrent BLEQueue, which lead to
 * writes of both payloads, and each acknowledged round reads RSSI again until maxSendCount rounds
 * are done. On disconnect, short connections store a threshold and a rescan follows after 3 s, if
 * scanning is still wanted. Blocks on other threads see only the shared ReaderConnectionState.
 */
#include "card/ReaderConnector.h"

#include "card/CardStrings.h"
#include "crypto/PacketBuilder.h"
#include "errors/StateErrors.h"
#include "lumitrex/Error.h"
#include "platform/bluetooth/BluetoothRadio.h"
#include "platform/foundation/Clock.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace lumitrex {

namespace {

using namespace std::chrono_literals;

constexpr auto kRediscoveryDelay = 20ms;
constexpr auto kAbandonWithoutReaderService = 50ms;
constexpr auto kAbandonWithoutCharacteristics = 1s;
constexpr auto kRescanAfterFailure = 1s;
constexpr auto kRescanAfterDisconnect = 3s;
// Connections that end within this many rounds teach the reader's threshold.
constexpr int kLearningRounds = 3;

// The weakest reading the gate accepts, in dBm. A stored history may hold
// any 64-bit value, so the threshold is held to the scale of a reading
// before it is negated: beyond either end it accepts everything or nothing,
// as it would had the arithmetic not overflowed.
std::int64_t signalFloor(std::int64_t threshold, MobileCard::Proximity proximity)
{
    constexpr std::int64_t kScale = 127;
    // Example: threshold 60 and raw proximity 1 give a floor of -61, so -65 dBm is ignored and -58
    // is accepted. A threshold of 500 clamps to 127 (floor -128), and a negative one clamps to 0
    // (floor -1).
    return -(std::clamp<std::int64_t>(threshold, 0, kScale) + static_cast<int>(proximity));
}

platform::BluetoothUUID uuid(const char* text)
{
    return platform::BluetoothUUID::fromString(text).value();
}

} // namespace

// The connection state is shared so that BLEQueue blocks can read it after this object is gone.
ReaderConnector::ReaderConnector(
    const CardData& card, const CardSettings& settings, const platform::DispatchQueue& queue)
    : card_(card)
    , settings_(settings)
    , queue_(queue)
    , serviceUUID_(uuid("4f535452-4556-4f4d-6f62-696c65303030"))
    , character1UUID_(uuid("4f535452-4556-4f4d-6f62-696c65303031"))
    , character2UUID_(uuid("4f535452-4556-4f4d-6f62-696c65303032"))
    , centralManager_(platform::BluetoothRadio::current().makeCentralManager())
    , rssiHelper_(std::make_unique<RSSIHelper>())
    , bleQueue_(CardStrings::bleQueueLabel, platform::DispatchQueue::Attributes::concurrent)
    , connection_(std::make_shared<ReaderConnectionState>())
{
}

void ReaderConnector::listen()
{
    centralManager_->setDelegate(weak_from_this());
}

bool ReaderConnector::startScan()
{
    // Any Error that checkScanState throws leaves doScan_ and the scan untouched.
    checkScanState(static_cast<int>(centralManager_->state()));
    // doScan_ records that scanning is wanted; rescanAfterDisconnect scans again only while it is
    // set.
    doScan_ = true;
    // Allowing duplicates delivers every advertisement, so the signal gate
    // sees each reading and not just the first one.
    centralManager_->scanForPeripherals(
        std::vector { serviceUUID_ }, { .allowDuplicates = true, .showPowerAlert = true });
    return true;
}

void ReaderConnector::startScanDroppingErrors()
{
    // Used from callbacks and delayed blocks, where a refused radio state must not escape as an
    // exception.
    try {
        startScan();
    } catch (const Error&) {
    }
}

bool ReaderConnector::isScanning() const
{
    return centralManager_->isScanning();
}

void ReaderConnector::stopScanning()
{
    doScan_ = false;
    // A connection in progress is cancelled too, so a stop also ends the current reader exchange.
    if (discoveredPeripheral_)
        centralManager_->cancelPeripheralConnection(discoveredPeripheral_);
    centralManager_->stopScan();
}

void ReaderConnector::centralManagerDidUpdateState(platform::CentralManager& manager)
{
    if (manager.state() != platform::ManagerState::poweredOn)
        return;
    // At power-on, scanning follows the background setting: on starts a scan, off stops any scan.
    if (settings_.backgroundModeIsOn()) {
        startScanDroppingErrors();
        return;
    }
    stopScanning();
}

void ReaderConnector::centralManagerDidDiscover(platform::CentralManager&,
    const std::shared_ptr<platform::Peripheral>& peripheral, const platform::AdvertisementData&, int rssi)
{
    auto threshold = rssiHelper_->thresholdFor(peripheral->identifier().uuidString());
    // Readings under the floor, and the unavailable marker, leave the scan running for the next
    // advertisement.
    if (rssi < signalFloor(threshold, settings_.proximityLevel()) || rssi == platform::CentralManager::kRSSIUnavailable)
        return;
    // The peripheral is kept here because the central manager's connect does not retain it for
    // this object.
    discoveredPeripheral_ = peripheral;
    peripheral->setDelegate(weak_from_this());
    centralManager_->stopScan();
    // Rounds are counted per connection; the flag is set before connecting so that the BLEQueue
    // blocks act for this connection.
    sendCount_ = 0;
    connection_->setConnectCheckFlag(true);
    centralManager_->connect(peripheral);
}

void ReaderConnector::centralManagerDidConnect(platform::CentralManager&, const std::shared_ptr<platform::Peripheral>&)
{
    // Payloads are built before service discovery starts, so bleUUIDData_ is filled when the
    // characteristics arrive.
    queue_.sync([this] { makeConnectionPackets(); });
    queue_.sync([this] { discoverReaderServices(); });
}

void ReaderConnector::makeConnectionPackets()
{
    // Cleared first so payloads from an earlier connection are never written.
    bleUUIDData_.clear();
    // Missing data make short payloads here; the characteristics step decides what is written.
    auto packets = reversedForConnection(buildAdvertisingPackets(card_.uid().value_or(""), card_.mid().value_or(""),
        card_.mobileKey().value_or(""), card_.crypto().timestampString()));
    bleUUIDData_[CardStrings::firstPayloadKey] = std::move(packets.first);
    bleUUIDData_[CardStrings::secondPayloadKey] = std::move(packets.second);
}

void ReaderConnector::discoverReaderServices()
{
    if (discoveredPeripheral_)
        discoveredPeripheral_->discoverServices(std::vector { serviceUUID_ });
}

void ReaderConnector::abandonConnection(const std::shared_ptr<platform::Peripheral>& reader)
{
    // Abandoned connections teach nothing: the round count is past the learning limit.
    sendCount_ = RSSIHelper::maxSendCount;
    // Cancelling leads to centralManagerDidDisconnect, which resets the state and schedules the
    // rescan.
    centralManager_->cancelPeripheralConnection(reader);
}

void ReaderConnector::abandonLater(platform::Duration delay, const std::shared_ptr<platform::Peripheral>& reader)
{
    // The reader is held strongly and the connector weakly: the cancel targets this reader even if
    // another has been found since.
    platform::DispatchQueue::main().asyncAfter(delay, [weakSelf = weak_from_this(), reader] {
        if (auto self = weakSelf.lock())
            self->abandonConnection(reader);
    });
}

void ReaderConnector::peripheralDidDiscoverServices(
    platform::Peripheral& peripheral, const std::optional<platform::BluetoothError>&)
{
    auto services = peripheral.services();
    // A missing service list abandons nothing; an empty list with no match is abandoned after 50
    // ms.
    if (!services)
        return;
    bool found = false;
    for (const auto& service : *services) {
        if (service->uuid() != serviceUUID_)
            continue;
        found = true;
        // Stored for the BLEQueue blocks, and an RSSI read is started for each matching service.
        connection_->setDiscoverService(service);
        peripheral.readRSSI();
    }
    if (!found)
        abandonLater(kAbandonWithoutReaderService, peripheral.shared_from_this());
}

void ReaderConnector::peripheralDidReadRSSI(
    platform::Peripheral& peripheral, int rssi, const std::optional<platform::BluetoothError>&)
{
    // The device and reading are kept for threshold learning when the connection ends.
    currentDevice_ = peripheral.identifier().uuidString();
    currentRssi_ = rssi;
    auto deadline = platform::clock().monotonicNow() + kRediscoveryDelay;
    auto reader = peripheral.shared_from_this();
    // Schedules maxSendCount blocks, all for the same deadline 20 ms from now. Each block
    // re-discovers characteristics only while a connection is under way and a reader service is
    // stored.
    for (int i = 0; i < RSSIHelper::maxSendCount; ++i) {
        // The blocks run on other threads: they see only the shared connection state.
        bleQueue_.asyncAfter(deadline - platform::clock().monotonicNow(), [connection = connection_, reader] {
            if (!connection->connectCheckFlag())
                return;
            if (auto service = connection->discoverService())
                reader->discoverCharacteristics(std::nullopt, service);
        });
    }
}

void ReaderConnector::peripheralDidDiscoverCharacteristics(platform::Peripheral& peripheral,
    const std::shared_ptr<platform::Service>& service, const std::optional<platform::BluetoothError>&)
{
    const auto& characteristics = service->characteristics();
    if (!characteristics)
        return;
    auto reader = peripheral.shared_from_this();
    const auto& first = bleUUIDData_[CardStrings::firstPayloadKey];
    const auto& second = bleUUIDData_[CardStrings::secondPayloadKey];
    if (first.size() != 16 && second.size() != 16) {
        abandonConnection(reader);
        return;
    }
    if (characteristics->empty()) {
        abandonLater(kAbandonWithoutCharacteristics, reader);
        return;
    }
    if (characteristics->size() == 1)
        return;

    std::shared_ptr<platform::Characteristic> firstTarget;
    std::shared_ptr<platform::Characteristic> secondTarget;
    for (const auto& characteristic : *characteristics) {
        // Only writable characteristics count; a match on either identifier becomes that payload's
        // target.
        if (!(characteristic->properties() & platform::characteristicPropertyWrite))
            continue;
        if (characteristic->uuid() == character1UUID_)
            firstTarget = characteristic;
        if (characteristic->uuid() == character2UUID_)
            secondTarget = characteristic;
    }
    // Both payloads are written only when both targets exist; with one target nothing is written
    // and nothing is abandoned.
    if (firstTarget && secondTarget) {
        peripheral.writeValue(first, firstTarget, platform::WriteType::withResponse);
        peripheral.writeValue(second, secondTarget, platform::WriteType::withResponse);
    }
    if (!firstTarget && !secondTarget)
        abandonLater(kAbandonWithoutReaderService, reader);
}

void ReaderConnector::peripheralDidWriteValue(platform::Peripheral& peripheral,
    const std::shared_ptr<platform::Characteristic>& characteristic, const std::optional<platform::BluetoothError>&)
{
    if (characteristic->uuid() == character1UUID_)
        writeCk1_ = true;
    if (characteristic->uuid() == character2UUID_)
        writeCk2_ = true;
    if (!writeCk1_ || !writeCk2_)
        return;
    // Only the first flag is cleared: from the second round on, the first
    // characteristic's acknowledgement completes a round.
    writeCk1_ = false;
    // Example: with a maxSendCount of 5, rounds 1 to 5 each read RSSI again, restarting the write
    // cycle, and round 6 cancels the connection.
    ++sendCount_;
    if (sendCount_ <= RSSIHelper::maxSendCount)
        peripheral.readRSSI();
    else if (connection_->connectCheckFlag())
        centralManager_->cancelPeripheralConnection(peripheral.shared_from_this());
}

void ReaderConnector::centralManagerDidFailToConnect(platform::CentralManager&,
    const std::shared_ptr<platform::Peripheral>&, const std::optional<platform::BluetoothError>&)
{
    // The flag is cleared so that pending BLEQueue blocks do nothing, and rescanIfIdle can scan
    // again after 1 s.
    if (discoveredPeripheral_)
        centralManager_->cancelPeripheralConnection(discoveredPeripheral_);
    connection_->setConnectCheckFlag(false);
    platform::DispatchQueue::main().asyncAfter(kRescanAfterFailure, [weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->rescanIfIdle();
    });
}

void ReaderConnector::rescanIfIdle()
{
    if (!centralManager_->isScanning() && !connection_->connectCheckFlag())
        startScanDroppingErrors();
}

void ReaderConnector::centralManagerDidDisconnect(platform::CentralManager&,
    const std::shared_ptr<platform::Peripheral>&, const std::optional<platform::BluetoothError>&)
{
    // Learns only when an RSSI was read during this connection and at most three rounds completed.
    // Example: a reading of -70 stores 95.
    if (currentRssi_ != 0 && !currentDevice_.empty() && sendCount_ <= kLearningRounds)
        rssiHelper_->saveRssiHistory(currentDevice_, 25 - currentRssi_);
    currentRssi_ = 0;
    currentDevice_.clear();
    connection_->setConnectCheckFlag(false);
    // Released so that stopScanning no longer cancels a reader that is gone.
    discoveredPeripheral_.reset();
    platform::DispatchQueue::main().asyncAfter(kRescanAfterDisconnect, [weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->rescanAfterDisconnect();
    });
}

void ReaderConnector::rescanAfterDisconnect()
{
    // Unlike rescanIfIdle, this also requires doScan_, so a stopScanning during the 3 s delay
    // prevents the rescan.
    if (!centralManager_->isScanning() && !connection_->connectCheckFlag() && doScan_)
        startScanDroppingErrors();
}

} // namespace lumitrex
