#include "platform/bluetooth/bluez/internal/BluezAdvertisement.h"

namespace platform::bluez {

namespace {

GDBusInterfaceInfo* advertisementInterface()
{
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(R"(
<node>
  <interface name="org.bluez.LEAdvertisement1">
    <method name="Release"/>
    <property name="Type" type="s" access="read"/>
    <property name="ServiceUUIDs" type="as" access="read"/>
    <property name="LocalName" type="s" access="read"/>
  </interface>
</node>)",
        nullptr);
    return node->interfaces[0];
}

} // namespace

BluezAdvertisement::BluezAdvertisement(BluezAdapter& adapter, std::shared_ptr<BluezLiveAdvertisement> live, Events events)
    : adapter_(adapter)
    , live_(std::move(live))
    , events_(std::move(events))
{
    static const GDBusInterfaceVTable vtable { &BluezAdvertisement::onMethodCall, &BluezAdvertisement::onGetProperty, nullptr, {} };
    registration_ = g_dbus_connection_register_object(adapter_.bus().connection(), live_->path().c_str(), advertisementInterface(), &vtable, this, nullptr, nullptr);
}

BluezAdvertisement::~BluezAdvertisement()
{
    if (live_->held() || registering_)
        unregister();
    if (registration_)
        g_dbus_connection_unregister_object(adapter_.bus().connection(), registration_);
}

void BluezAdvertisement::unregister()
{
    live_->offer(std::nullopt);
    // Nobody waits for this answer: a registration behind it is what counts.
    adapter_.bus().send(kBluezService, adapter_.path(), kAdvertisingManagerInterface, "UnregisterAdvertisement", g_variant_new("(o)", live_->path().c_str()));
}

void BluezAdvertisement::onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
    GVariant*, GDBusMethodInvocation* invocation, gpointer data)
{
    auto& self = *static_cast<BluezAdvertisement*>(data);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (std::string(method) != "Release")
        return;
    // BlueZ let go of it (the adapter went away or off): nothing is on the air.
    self.live_->offer(std::nullopt);
    if (self.events_.released)
        self.events_.released();
}

GVariant* BluezAdvertisement::onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
    GError** error, gpointer data)
{
    auto& self = *static_cast<BluezAdvertisement*>(data);
    std::string name = property;
    if (name == "Type")
        return g_variant_new_string("peripheral");
    auto offered = self.live_->offered();
    if (name == "ServiceUUIDs")
        return serviceUUIDStrings(offered ? offered->serviceUUIDs : std::vector<BluetoothUUID> {});
    if (name == "LocalName" && offered && offered->localName)
        return g_variant_new_string(offered->localName->c_str());
    // An error, not a bare null, is how GDBus leaves a property out.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "No %s", property);
    return nullptr;
}

void BluezAdvertisement::advertise(std::optional<AdvertisementData> advertisement, std::uint64_t generation)
{
    wanted_ = std::move(advertisement);
    wantedGeneration_ = generation;
    update();
}

void BluezAdvertisement::update()
{
    if (registering_)
        return;
    if (wanted_ && live_->change(*wanted_, wantedGeneration_))
        return;
    if (live_->held())
        unregister();
    if (!wanted_ || adapter_.state() != AdapterState::poweredOn) {
        live_->settle(wantedGeneration_);
        return;
    }
    live_->offer(wanted_);
    registering_ = true;
    auto generation = wantedGeneration_;
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    adapter_.bus().call(kBluezService, adapter_.path(), kAdvertisingManagerInterface, "RegisterAdvertisement",
        g_variant_new("(oa{sv})", live_->path().c_str(), &options), kRequestTimeout,
        [this, generation](Variant, std::optional<BusError> error) {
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
            update();
        });
}

} // namespace platform::bluez
