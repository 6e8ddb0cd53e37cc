#pragma once

#include "platform/bluetooth/AdvertisementData.h"
#include "platform/bluetooth/bluez/internal/BluezLiveAdvertisement.h"
#include "platform/bluez/BluezAdapter.h"

#include <functional>
#include <memory>
#include <optional>

namespace platform::bluez {

// Our org.bluez.LEAdvertisement1 object and its registration with the
// adapter's LEAdvertisingManager1. BlueZ reads the properties at registration
// and from then on follows their PropertiesChanged signals, so a new name or
// new identifiers of the same sizes are changed in place (see
// BluezLiveAdvertisement). Anything else (another shape, which BlueZ may
// refuse as too long, or taking it down) is an unregistration, then a
// registration whose answer we hear. Registration is asynchronous: BlueZ
// reads our properties while we wait, and only an idle bus thread can answer.
// The object, its registration and its signals go through the advertisement's
// own sd-bus connection, as BlueZ knows an advertisement by the connection
// that registered it. Bus thread only.
class BluezAdvertisement {
public:
    // `failed` hears each registration that BlueZ refused or left unanswered,
    // with the generation it was asked for; `released` hears BlueZ dropping
    // the advertisement on its own.
    struct Events {
        std::function<void(std::uint64_t generation, const BusError&)> failed;
        std::function<void()> released;
    };

    BluezAdvertisement(BluezAdapter& adapter, std::shared_ptr<BluezLiveAdvertisement> live, Events events);
    ~BluezAdvertisement();
    BluezAdvertisement(const BluezAdvertisement&) = delete;
    BluezAdvertisement& operator=(const BluezAdvertisement&) = delete;

    // What to advertise from now on, as request `generation`; nothing takes
    // the advertisement down.
    void advertise(std::optional<AdvertisementData> advertisement, std::uint64_t generation);

private:
    int answer(sd_bus_message* call);
    void update();
    void unregister();

    BluezAdapter& adapter_;
    const std::shared_ptr<BluezLiveAdvertisement> live_;
    Events events_;
    std::unique_ptr<SdBusConnection::Export> export_;

    std::optional<AdvertisementData> wanted_;
    std::uint64_t wantedGeneration_ = 0;
    bool registering_ = false;
};

} // namespace platform::bluez
