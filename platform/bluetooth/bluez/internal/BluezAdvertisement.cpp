/*
 * Keeps one advertisement object on the bus in line with the latest request. answer serves BlueZ's
 * Release and property reads from what live_ offers. advertise records the wanted data and its
 * generation, and update reconciles them. update either changes the registration in place or
 * unregisters and registers anew, with registering_ allowing only one registration in flight. The
 * reply runs update again, so requests made while waiting are applied afterwards.
 */
#include "platform/bluetooth/bluez/internal/BluezAdvertisement.h"

#include <algorithm>
#include <string_view>

namespace platform::bluez {

namespace {

constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

} // namespace

BluezAdvertisement::BluezAdvertisement(
    BluezAdapter& adapter, std::shared_ptr<BluezLiveAdvertisement> live, Events events)
    : adapter_(adapter)
    , live_(std::move(live))
    , events_(std::move(events))
    , export_(live_->connection().exportObject(live_->path(), [this](sd_bus_message* call) { return answer(call); }))
{
}

BluezAdvertisement::~BluezAdvertisement()
{
    // A registration still in flight may yet succeed, so it is taken down just like a held one.
    if (live_->held() || registering_)
        unregister();
}

void BluezAdvertisement::unregister()
{
    live_->offer(std::nullopt);
    // Nobody waits for this answer: a registration behind it is what counts.
    live_->connection().send(kBluezService, adapter_.path(), kAdvertisingManagerInterface, "UnregisterAdvertisement",
        [&](sd_bus_message* message) { return sd_bus_message_append(message, "o", live_->path().c_str()); });
}

int BluezAdvertisement::answer(sd_bus_message* call)
{
    if (sd_bus_message_is_method_call(call, kAdvertisementInterface, "Release") > 0) {
        sd_bus_reply_method_return(call, nullptr);
        // BlueZ let go of it (the adapter went away or off): nothing is on the air.
        live_->offer(std::nullopt);
        if (events_.released)
            events_.released();
        return 1;
    }
    bool getAll = sd_bus_message_is_method_call(call, kPropertiesInterface, "GetAll") > 0;
    // Returning 0 leaves every call other than Release, Get and GetAll unhandled by this object.
    if (!getAll && sd_bus_message_is_method_call(call, kPropertiesInterface, "Get") <= 0)
        return 0;
    const char* interface = nullptr;
    const char* property = nullptr;
    int read
        = getAll ? sd_bus_message_read(call, "s", &interface) : sd_bus_message_read(call, "ss", &interface, &property);
    if (read < 0)
        return sd_bus_reply_method_errorf(call, SD_BUS_ERROR_INVALID_ARGS, "Expected %s", getAll ? "(s)" : "(ss)");
    if (std::string_view(interface) != kAdvertisementInterface)
        return sd_bus_reply_method_errorf(call, SD_BUS_ERROR_UNKNOWN_INTERFACE, "No interface %s", interface);
    // Reads are answered from live_'s offered data, so BlueZ reading during a pending registration
    // sees what is being registered.
    auto offered = live_->offered();
    auto names = advertisementProperties(offered);
    if (!getAll && std::ranges::find(names, std::string_view(property)) == names.end())
        // Left out, as an optional property without a value is.
        return sd_bus_reply_method_errorf(call, SD_BUS_ERROR_INVALID_ARGS, "No %s", property);
    sd_bus_message* reply = nullptr;
    int result = sd_bus_message_new_method_return(call, &reply);
    if (result >= 0)
        result = getAll ? appendAdvertisementProperties(reply, names, offered)
                        : appendAdvertisementProperty(reply, property, offered);
    if (result >= 0)
        result = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    // 1 tells sd-bus the call was handled; a negative result is passed back as the error.
    return result < 0 ? result : 1;
}

void BluezAdvertisement::advertise(std::optional<AdvertisementData> advertisement, std::uint64_t generation)
{
    wanted_ = std::move(advertisement);
    wantedGeneration_ = generation;
    update();
}

void BluezAdvertisement::update()
{
    // The pending reply calls update again, so a request made meanwhile is only recorded in
    // wanted_ for now.
    if (registering_)
        return;
    // When live_ can change the registered advertisement in place, nothing more is needed.
    if (wanted_ && live_->change(*wanted_, wantedGeneration_))
        return;
    if (live_->held())
        unregister();
    // If nothing is wanted or the adapter is not powered on, nothing is registered and the
    // generation is settled with live_.
    if (!wanted_ || adapter_.state() != AdapterState::poweredOn) {
        live_->settle(wantedGeneration_);
        return;
    }
    live_->offer(wanted_);
    registering_ = true;
    // Captured so the reply can tell whether advertise was called again while it waited.
    auto generation = wantedGeneration_;
    // The a{sv} options are appended with a count of 0, which is an empty dictionary.
    live_->connection().call(
        kBluezService, adapter_.path(), kAdvertisingManagerInterface, "RegisterAdvertisement",
        [&](sd_bus_message* message) { return sd_bus_message_append(message, "oa{sv}", live_->path().c_str(), 0); },
        kRequestTimeout,
        [this, generation](std::optional<BusError> error) {
            registering_ = false;
            if (error) {
                live_->offer(std::nullopt);
                // The same advertisement would be refused again: wait for the next change.
                if (wantedGeneration_ == generation)
                    wanted_.reset();
                if (error->name == kNoReplyError)
                    // A late answer may still register it: take it down in any case.
                    unregister();
                adapter_.noteRefusal(*error);
                if (events_.failed)
                    events_.failed(generation, *error);
            } else
                live_->hold();
            // Runs again for whatever is wanted now. After success this may be a change in place.
            // After a refusal it takes the settle path unless a newer request came in.
            update();
        });
}

} // namespace platform::bluez
