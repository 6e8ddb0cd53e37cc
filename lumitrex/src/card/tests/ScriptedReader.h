/*
 * Simulated door reader for Bluetooth tests. host() places a service layout on the SimDevice with
 * this object as its GATT server and advertises the reader service; the simulation then calls
 * didReceiveWrite for each write and linkClosed when a link ends. Every write is appended to
 * writes in arrival order. Writes to the first characteristic are counted so a test can drop the
 * link in the middle of an exchange. Call hangUpAfterFirstWrites before the writes arrive, because
 * the limit is only compared at each write.
 */
#pragma once

#include "platform/bluetooth/Characteristic.h"
#include "platform/bluetooth/sim/SimAir.h"
#include "platform/bluetooth/sim/SimDevice.h"
#include "platform/bluetooth/sim/SimGattServer.h"

#include <functional>
#include <utility>
#include <vector>

namespace lumitrex::testing {

inline const platform::BluetoothUUID kReaderService
    = *platform::BluetoothUUID::fromString("4f535452-4556-4f4d-6f62-696c65303030");
inline const platform::BluetoothUUID kFirstCharacteristic
    = *platform::BluetoothUUID::fromString("4f535452-4556-4f4d-6f62-696c65303031");
inline const platform::BluetoothUUID kSecondCharacteristic
    = *platform::BluetoothUUID::fromString("4f535452-4556-4f4d-6f62-696c65303032");

// A door reader whose GATT layout and behaviour a test chooses. It records
// every write and can hang up after a number of writes to the first characteristic.
class ScriptedReader final : public platform::SimGattServer {
public:
    explicit ScriptedReader(platform::SimDevice& device)
        : device_(device)
    {
    }

    static std::vector<platform::SimGattService> readerLayout()
    {
        // One primary service with both characteristics, each write-only; host() takes another
        // layout when a test needs a reader built differently.
        return { { kReaderService, true,
            { { kFirstCharacteristic, platform::characteristicPropertyWrite },
                { kSecondCharacteristic, platform::characteristicPropertyWrite } } } };
    }

    void host(std::vector<platform::SimGattService> services = readerLayout())
    {
        device_.hostGattServer(std::move(services), this);
        device_.advertise(platform::AdvertisementData { "Reader", { kReaderService } });
    }

    // With the default 0 the reader never hangs up, because the counter is already 1 at the first
    // comparison. With 3, the link drops right after the third write to the first characteristic.
    void hangUpAfterFirstWrites(int count) { hangUpAfter_ = count; }

    void linkClosed(platform::SimDevice&) override
    {
        if (onLinkClosed)
            onLinkClosed();
    }
    std::function<void()> onLinkClosed;

    std::optional<platform::BluetoothError> didReceiveWrite(platform::SimDevice& central,
        const platform::BluetoothUUID& characteristic, const std::vector<std::uint8_t>& value) override
    {
        writes.emplace_back(characteristic, value);
        // The write is recorded before the link drops, so the write that triggers the hang-up
        // still appears in writes and is still answered with success.
        if (characteristic == kFirstCharacteristic && ++firstWrites_ == hangUpAfter_)
            device_.air().dropLinks(device_, central);
        return std::nullopt;
    }

    std::vector<std::pair<platform::BluetoothUUID, std::vector<std::uint8_t>>> writes;

private:
    platform::SimDevice& device_;
    int hangUpAfter_ = 0;
    int firstWrites_ = 0;
};

} // namespace lumitrex::testing
