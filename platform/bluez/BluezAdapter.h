#pragma once

#include "platform/bluez/BluezBus.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform::bluez {

inline constexpr const char* kBluezService = "org.bluez";
inline constexpr const char* kAdapterInterface = "org.bluez.Adapter1";
inline constexpr const char* kDeviceInterface = "org.bluez.Device1";
inline constexpr const char* kGattServiceInterface = "org.bluez.GattService1";
inline constexpr const char* kGattCharacteristicInterface = "org.bluez.GattCharacteristic1";
inline constexpr const char* kAdvertisingManagerInterface = "org.bluez.LEAdvertisingManager1";
inline constexpr const char* kAdvertisementInterface = "org.bluez.LEAdvertisement1";
inline constexpr const char* kGattManagerInterface = "org.bluez.GattManager1";

// How long a request to BlueZ may go unanswered before it counts as failed.
inline constexpr Duration kRequestTimeout = std::chrono::seconds(5);

using Properties = std::map<std::string, Variant>;

// What the managers learn from the adapter.
enum class AdapterState {
    unknown, // not looked at yet
    absent, // no BlueZ on the bus, or no such adapter
    refused, // the bus refuses us
    poweredOff,
    poweredOn,
};

// Something on the bus thread that follows the adapter.
class AdapterObserver {
public:
    virtual ~AdapterObserver() = default;
    virtual void adapterStateChanged(AdapterState) { }
    // A device's properties arrived or changed (`changed` names them).
    virtual void deviceChanged(const std::string& /*path*/, const std::set<std::string>& /*changed*/) { }
    virtual void deviceRemoved(const std::string& /*path*/) { }
};

// What one user of discovery wants to hear.
struct DiscoveryRequest {
    // BlueZ's UUID strings of the services looked for; nothing: every device.
    std::optional<std::vector<std::string>> serviceUUIDs;
    bool duplicates = false;
};

// One BlueZ adapter ("hci0") as seen from the bus thread: a cache of BlueZ's
// objects below it, kept by InterfacesAdded, InterfacesRemoved and
// PropertiesChanged, the state it is in, and one discovery session that every
// user of this connection shares (BlueZ keeps one filter per client). Bus
// thread only, except construction.
class BluezAdapter {
public:
    BluezAdapter(BluezBus& bus, std::string name);
    ~BluezAdapter();
    BluezAdapter(const BluezAdapter&) = delete;
    BluezAdapter& operator=(const BluezAdapter&) = delete;

    // Subscribes to BlueZ's signals and loads its objects.
    void start();
    // Unsubscribes; call before the bus thread stops.
    void stop();

    BluezBus& bus() const { return bus_; }
    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }
    AdapterState state() const { return state_; }
    bool hasInterface(const char* interface) const;

    void addObserver(AdapterObserver* observer);
    void removeObserver(AdapterObserver* observer);

    // The cached properties of `interface` on `path`, or nothing.
    const Properties* properties(const std::string& path, const char* interface) const;
    // Objects with `interface` whose path starts with `prefix` + "/".
    std::vector<std::string> objectsWith(const char* interface, const std::string& prefix) const;

    // Starts or changes the shared discovery for `user`; discovery runs while
    // anyone wants it, with a filter that covers every request.
    void requestDiscovery(const void* user, DiscoveryRequest request);
    void cancelDiscovery(const void* user);

    // Marks the adapter refused after a request that the bus refused.
    void noteRefusal(const BusError& error);

private:
    static void onSignal(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
        const gchar* member, GVariant* parameters, gpointer self);
    void load();
    void loaded(Variant objects);
    void addInterfaces(const std::string& path, GVariant* interfaces, bool announce);
    void removeInterfaces(const std::string& path, GVariant* interfaces);
    void changeProperties(const std::string& path, GVariant* parameters);
    void vanish();
    void updateState();
    void setState(AdapterState state);
    void applyDiscovery();
    bool isDevicePath(const std::string& path) const;

    BluezBus& bus_;
    const std::string name_;
    const std::string path_;
    std::vector<guint> subscriptions_;
    std::map<std::string, std::map<std::string, Properties>> objects_;
    AdapterState state_ = AdapterState::unknown;
    bool refused_ = false;
    bool loaded_ = false;
    std::uint64_t loadGeneration_ = 0;
    std::vector<AdapterObserver*> observers_;

    std::map<const void*, DiscoveryRequest> discoveryRequests_;
    bool discovering_ = false;
    bool discoveryBusy_ = false;
    bool discoveryDirty_ = false;
};

} // namespace platform::bluez
