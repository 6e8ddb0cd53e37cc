/*
 * Advertises the card as two rotating identifiers. startAdvertising checks the radio state and
 * runs beginAdvertising on the card's serial queue, which computes the identifiers and schedules a
 * repeating 0.3 s timer. Each tick stops the previous advertisement, advertises the identifier
 * that is due, flips the turn and recomputes both identifiers from fresh packets. The timer holds
 * the advertiser weakly, and the destructor and stopAdvertising invalidate it.
 */
#include "card/CardAdvertiser.h"

#include "card/CardStrings.h"
#include "errors/StateErrors.h"
#include "platform/bluetooth/BluetoothRadio.h"

#include <algorithm>
#include <chrono>

namespace lumitrex {

namespace {

constexpr auto kTickInterval = std::chrono::milliseconds(300);

} // namespace

CardAdvertiser::CardAdvertiser(const CardData& card, const platform::DispatchQueue& queue)
    : card_(card)
    , queue_(queue)
    , peripheralManager_(platform::BluetoothRadio::current().makePeripheralManager())
    , vector_(kLibraryIv)
{
}

// Ends the repeating tick so that no block is left scheduled for an advertiser being destroyed.
CardAdvertiser::~CardAdvertiser()
{
    if (mTimer_)
        mTimer_->invalidate();
}

void CardAdvertiser::listen()
{
    peripheralManager_->setDelegate(weak_from_this());
}

bool CardAdvertiser::isAdvertising() const
{
    return peripheralManager_->isAdvertising();
}

bool CardAdvertiser::startAdvertising()
{
    if (!checkAdvertisingState(static_cast<int>(peripheralManager_->state())))
        return false;
    if (peripheralManager_->isAdvertising()) {
        // The running timer advertises again at its next tick.
        peripheralManager_->stopAdvertising();
        peripheralManager_->removeAllServices();
        return true;
    }
    // sync blocks the caller until beginAdvertising has scheduled the timer on the card's serial
    // queue.
    queue_.sync([this] { beginAdvertising(); });
    return true;
}

void CardAdvertiser::beginAdvertising()
{
    // Computes the identifiers before the first tick, so the first packet does not wait for a
    // recomputation.
    updatePacketData();
    activationCheck_ = true;
    // Any earlier timer is invalidated first, so only one tick runs at a time.
    if (mTimer_)
        mTimer_->invalidate();
    // Scheduled on the run loop of the thread that waits for this block.
    mTimer_ = platform::Timer::scheduledTimer(kTickInterval, true, [weakSelf = weak_from_this()](platform::Timer&) {
        if (auto self = weakSelf.lock())
            self->sendAdvertisingPacket();
    });
}

void CardAdvertiser::sendAdvertisingPacket()
{
    // Only one identifier is on the air at a time: the previous one and its services are removed
    // before the next starts.
    if (peripheralManager_->isAdvertising()) {
        peripheralManager_->stopAdvertising();
        peripheralManager_->removeAllServices();
    }
    // A second identifier whose text begins "00000000" (its first four bytes
    // zero) is still the placeholder: nothing is advertised then.
    const auto& second = vondTwoUUID_.data();
    bool placeholder = std::all_of(second.begin(), second.begin() + 4, [](std::uint8_t byte) { return byte == 0; });
    if (activationCheck_ && !placeholder) {
        if (!isFirstPacketSended_)
            peripheralManager_->startAdvertising({ CardStrings::vond1Name, { vondOneUUID_ } });
        else
            peripheralManager_->startAdvertising({ CardStrings::vond2Name, { vondTwoUUID_ } });
        // Flipping the turn alternates the identifiers: ticks at 0, 0.3 and 0.6 s advertise the
        // first, the second and then the first again.
        isFirstPacketSended_ = !isFirstPacketSended_;
    }
    // Recomputed after every tick, so the next tick carries packets with a fresh timestamp.
    updatePacketData();
}

void CardAdvertiser::stopAdvertising()
{
    peripheralManager_->stopAdvertising();
    peripheralManager_->removeAllServices();
    // Invalidating the timer keeps the next tick from starting advertising again.
    if (mTimer_)
        mTimer_->invalidate();
}

void CardAdvertiser::peripheralManagerDidUpdateState(platform::PeripheralManager& manager)
{
    if (manager.state() != platform::ManagerState::poweredOn)
        return;
    // Runs only once the radio is powered on, and registers both current identifiers.
    manager.addService({ vondOneUUID_, false });
    manager.addService({ vondTwoUUID_, false });
}

std::optional<PacketPair> CardAdvertiser::makeAdvertisingPackets() const
{
    if (!card_.uid() || !card_.mid() || !card_.mobileKey())
        return std::nullopt;
    return buildAdvertisingPackets(
        *card_.uid(), *card_.mid(), *card_.mobileKey(), card_.crypto().timestampString(), vector_);
}

void CardAdvertiser::updatePacketData()
{
    auto packets = makeAdvertisingPackets();
    if (!packets)
        return;
    // An identifier needs 16 bytes: a failed cipher chain leaves both as they were.
    auto first = platform::BluetoothUUID::fromData(packets->first);
    auto second = platform::BluetoothUUID::fromData(packets->second);
    if (!first || !second)
        return;
    // Both are replaced together, so the pair always comes from the same packet build.
    vondOneUUID_ = *first;
    vondTwoUUID_ = *second;
}

} // namespace lumitrex
