#pragma once

#include "platform/bluetooth/BluetoothUUID.h"
#include "platform/testing/PrivateBus.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class TestEnvironment;
}

namespace platform::testing {

// Runs `env`'s queues until `done` holds, checking again whenever a task
// arrives and every few milliseconds, as the mock and the bus thread change
// things by themselves; gives up after ten seconds of real time. `between`
// runs before each check (to let virtual time pass, say).
bool settle(TestEnvironment& env, const std::function<bool()>& done, const std::function<void()>& between = {});

// BlueZ as python-dbusmock plays it, with our template for LE advertising and
// GATT, on a private system bus. Not available (and problem() says why)
// without dbus-daemon or python3-dbusmock. A call that the mock refuses
// throws std::runtime_error, which fails the running test.
class MockBluez {
public:
    // `extraPolicy`: see PrivateBus.
    explicit MockBluez(std::string extraPolicy = {});

    bool available() const { return available_; }
    const std::string& problem() const { return bus_.problem(); }
    const std::string& address() const { return bus_.address(); }
    PrivateBus& bus() { return bus_; }

    // An adapter that advertises up to `instances` advertisements at once.
    std::string addAdapter(const std::string& name = "hci0", int instances = 4);
    void setPowered(const std::string& adapter, bool powered);
    void removeAdapter(const std::string& adapter);
    // The next call of `method` fails with `errorName`; empty: it gets no answer.
    void failNext(const std::string& method, const std::string& errorName);

    struct Advertisement {
        std::string localName;
        std::vector<std::string> serviceUUIDs;
        bool operator==(const Advertisement&) const = default;
    };
    // What went on the air, in order: each registration and each change to a
    // registered advertisement that BlueZ applied.
    std::vector<Advertisement> advertised();
    // Registrations that BlueZ took, and the advertisements registered now.
    int registrationCount();
    int advertisementCount();
    std::vector<std::pair<std::string, bool>> applicationServices();

    std::string addDevice(
        const std::string& adapter, const std::string& address, const std::vector<BluetoothUUID>& uuids, int rssi);
    void hear(const std::string& device, int rssi);
    void hearManufacturerData(
        const std::string& device, std::uint16_t company, const std::vector<std::uint8_t>& data, int rssi);
    std::string addService(const std::string& device, const BluetoothUUID& uuid, bool primary = true);
    std::string addCharacteristic(
        const std::string& service, const BluetoothUUID& uuid, const std::vector<std::string>& flags);
    void dropConnection(const std::string& device);
    // The devices asked to connect, in order.
    std::vector<std::string> connects();

    struct Write {
        std::string characteristic;
        std::vector<std::uint8_t> value;
        std::string type;
    };
    std::vector<Write> writes();
    // Every call of `method` on the object at `path` the mock logged, with their arguments.
    std::vector<GVariant*> callsOf(const std::string& path, const std::string& method);

private:
    GVariant* call(const std::string& method, GVariant* parameters, const char* replyType);

    PrivateBus bus_;
    bool available_ = false;
};

} // namespace platform::testing
