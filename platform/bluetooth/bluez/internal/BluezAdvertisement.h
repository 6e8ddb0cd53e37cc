#pragma once

#include "platform/bluetooth/AdvertisementData.h"
#include "platform/bluetooth/bluez/internal/BluezAdapter.h"

#include <functional>
#include <optional>
#include <string>

namespace platform::bluez {

// Our org.bluez.LEAdvertisement1 object and its registration with the
// adapter's LEAdvertisingManager1. BlueZ reads an advertisement's properties
// only when it is registered, so each change is an unregistration followed by
// a registration; the two go out back to back, and BlueZ handles them in
// order. Registration is asynchronous: BlueZ reads our properties while we
// wait, and only an idle bus thread can answer. Bus thread only.
class BluezAdvertisement {
public:
    // `failed` hears each registration that BlueZ refused or left unanswered,
    // with the generation it was asked for; `released` hears BlueZ dropping
    // the advertisement on its own.
    struct Events {
        std::function<void(std::uint64_t generation, const BusError&)> failed;
        std::function<void()> released;
    };

    BluezAdvertisement(BluezAdapter& adapter, std::string path, Events events);
    ~BluezAdvertisement();
    BluezAdvertisement(const BluezAdvertisement&) = delete;
    BluezAdvertisement& operator=(const BluezAdvertisement&) = delete;

    // What to advertise from now on; nothing takes the advertisement down.
    void advertise(std::optional<AdvertisementData> advertisement, std::uint64_t generation);

private:
    static void onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
        GVariant*, GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
        GError** error, gpointer self);
    void update();

    BluezAdapter& adapter_;
    const std::string path_;
    Events events_;
    guint registration_ = 0;

    std::optional<AdvertisementData> wanted_;
    std::uint64_t wantedGeneration_ = 0;
    // What BlueZ holds, or is being asked to take.
    std::optional<AdvertisementData> offered_;
    bool registered_ = false;
    bool registering_ = false;
};

} // namespace platform::bluez
