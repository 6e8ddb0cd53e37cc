/*
 * Serves the published services over D-Bus as a GATT application and keeps BlueZ's registration in
 * step with them. A subtree at path_ answers introspection, GetManagedObjects and property reads
 * from offered_, naming children service0, service1 and so on by index. publish() records the
 * wanted list and update() reconciles: it waits out a pending registration, unregisters when
 * BlueZ's copy differs, and registers again while services are wanted, the adapter is powered on
 * and it offers GattManager1. Each registration reply calls update() again, so changes made
 * meanwhile are applied afterwards.
 */
#include "platform/bluetooth/bluez/internal/BluezGattApplication.h"

#include <charconv>

namespace platform::bluez {

namespace {

GDBusNodeInfo* applicationInterfaces()
{
    // Parsed once and kept for the process; onIntrospect relies on ObjectManager being the first
    // interface and GattService1 the second.
    static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(R"(
<node>
  <interface name="org.freedesktop.DBus.ObjectManager">
    <method name="GetManagedObjects">
      <arg name="objects" type="a{oa{sa{sv}}}" direction="out"/>
    </method>
  </interface>
  <interface name="org.bluez.GattService1">
    <property name="UUID" type="s" access="read"/>
    <property name="Primary" type="b" access="read"/>
  </interface>
</node>)",
        nullptr);
    return node;
}

// Child names are this prefix plus an index into offered_; onEnumerate, GetManagedObjects and
// serviceAt must agree on it.
constexpr const char* kServicePrefix = "service";

} // namespace

BluezGattApplication::BluezGattApplication(BluezAdapter& adapter, std::string path, Failed failed)
    : adapter_(adapter)
    , path_(std::move(path))
    , failed_(std::move(failed))
{
    // The vtable is static so it outlives the registration; `this` is the user data, so the
    // subtree must be unregistered before the object goes.
    static const GDBusSubtreeVTable vtable { &BluezGattApplication::onEnumerate, &BluezGattApplication::onIntrospect,
        &BluezGattApplication::onDispatch, {} };
    registration_ = g_dbus_connection_register_subtree(
        adapter_.bus().connection(), path_.c_str(), &vtable, G_DBUS_SUBTREE_FLAGS_NONE, this, nullptr, nullptr);
}

BluezGattApplication::~BluezGattApplication()
{
    // An unregistration is sent even while a registration is pending, since that registration may
    // still complete.
    if (registered_ || registering_)
        adapter_.bus().send(kBluezService, adapter_.path(), kGattManagerInterface, "UnregisterApplication",
            g_variant_new("(o)", path_.c_str()));
    if (registration_)
        g_dbus_connection_unregister_subtree(adapter_.bus().connection(), registration_);
}

const MutableService* BluezGattApplication::serviceAt(const std::string& path) const
{
    // With path_ "/app", "/app/service2" gives index 2 when offered_ has at least three entries.
    auto prefix = path_ + "/" + kServicePrefix;
    if (!path.starts_with(prefix))
        return nullptr;
    std::size_t index = 0;
    auto digits = std::string_view(path).substr(prefix.size());
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // Rejects missing digits, trailing text such as "/app/service2/x", and indices past the end of
    // offered_.
    if (error != std::errc() || end != digits.data() + digits.size() || index >= offered_.size())
        return nullptr;
    return &offered_[index];
}

GVariant* BluezGattApplication::serviceProperties(const MutableService& service) const
{
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "UUID", g_variant_new_string(service.type.uuidString().c_str()));
    g_variant_builder_add(&properties, "{sv}", "Primary", g_variant_new_boolean(service.primary));
    return g_variant_builder_end(&properties);
}

gchar** BluezGattApplication::onEnumerate(GDBusConnection*, const gchar*, const gchar*, gpointer data)
{
    auto& self = *static_cast<BluezGattApplication*>(data);
    // g_new0 leaves the extra slot null as the array's terminator.
    auto** nodes = g_new0(gchar*, self.offered_.size() + 1);
    for (std::size_t i = 0; i < self.offered_.size(); ++i)
        nodes[i] = g_strdup_printf("%s%zu", kServicePrefix, i);
    return nodes;
}

GDBusInterfaceInfo** BluezGattApplication::onIntrospect(
    GDBusConnection*, const gchar*, const gchar*, const gchar* node, gpointer)
{
    auto** interfaces = g_new0(GDBusInterfaceInfo*, 2);
    // A null node is the application's own path, which gets ObjectManager; each child gets
    // GattService1.
    interfaces[0] = g_dbus_interface_info_ref(applicationInterfaces()->interfaces[node ? 1 : 0]);
    return interfaces;
}

const GDBusInterfaceVTable* BluezGattApplication::onDispatch(
    GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, gpointer* userData, gpointer data)
{
    // All nodes share one interface vtable, with this object passed on as user data.
    static const GDBusInterfaceVTable vtable { &BluezGattApplication::onMethodCall,
        &BluezGattApplication::onGetProperty, nullptr, {} };
    *userData = data;
    return &vtable;
}

void BluezGattApplication::onMethodCall(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
    const gchar* method, GVariant*, GDBusMethodInvocation* invocation, gpointer data)
{
    auto& self = *static_cast<BluezGattApplication*>(data);
    // Only GetManagedObjects on the root path is served; anything else gets UnknownMethod.
    if (std::string(method) != "GetManagedObjects" || path != self.path_) {
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.DBus.Error.UnknownMethod", "No such method");
        return;
    }
    GVariantBuilder objects;
    g_variant_builder_init(&objects, G_VARIANT_TYPE("a{oa{sa{sv}}}"));
    // Reports offered_, not wanted_, so BlueZ reading the tree during RegisterApplication sees
    // exactly what is being registered.
    for (std::size_t i = 0; i < self.offered_.size(); ++i) {
        GVariantBuilder interfaces;
        g_variant_builder_init(&interfaces, G_VARIANT_TYPE("a{sa{sv}}"));
        g_variant_builder_add(
            &interfaces, "{s@a{sv}}", kGattServiceInterface, self.serviceProperties(self.offered_[i]));
        auto child = self.path_ + "/" + kServicePrefix + std::to_string(i);
        g_variant_builder_add(&objects, "{oa{sa{sv}}}", child.c_str(), &interfaces);
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{oa{sa{sv}}})", &objects));
}

GVariant* BluezGattApplication::onGetProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
    const gchar* property, GError** error, gpointer data)
{
    auto& self = *static_cast<BluezGattApplication*>(data);
    const auto* service = self.serviceAt(path);
    if (service) {
        std::string name = property;
        if (name == "UUID")
            return g_variant_new_string(service->type.uuidString().c_str());
        if (name == "Primary")
            return g_variant_new_boolean(service->primary);
    }
    // Unknown paths and unknown properties both end here with InvalidArgs.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "No %s", property);
    return nullptr;
}

void BluezGattApplication::publish(std::vector<MutableService> services)
{
    wanted_ = std::move(services);
    update();
}

void BluezGattApplication::update()
{
    // A registration in flight is left alone; its reply calls update() again.
    if (registering_)
        return;
    // BlueZ keeps what it read at registration, so any change needs the old registration dropped
    // first; the unregistration is sent without waiting for a reply.
    if (registered_ && offered_ != wanted_) {
        adapter_.bus().send(kBluezService, adapter_.path(), kGattManagerInterface, "UnregisterApplication",
            g_variant_new("(o)", path_.c_str()));
        registered_ = false;
        offered_.clear();
    }
    // Registration waits for services, a powered adapter and GattManager1; publish() or a
    // registration reply tries again.
    if (registered_ || wanted_.empty() || adapter_.state() != AdapterState::poweredOn
        || !adapter_.hasInterface(kGattManagerInterface))
        return;
    // offered_ is set before the call because BlueZ reads the objects while handling it.
    offered_ = wanted_;
    registering_ = true;
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    adapter_.bus().call(kBluezService, adapter_.path(), kGattManagerInterface, "RegisterApplication",
        g_variant_new("(oa{sv})", path_.c_str(), &options), kRequestTimeout,
        [this](Variant, std::optional<BusError> error) {
            registering_ = false;
            if (error) {
                // A call that timed out may still have been carried out, so an unregistration is
                // sent for that case.
                if (error->name == kNoReplyError)
                    adapter_.bus().send(kBluezService, adapter_.path(), kGattManagerInterface, "UnregisterApplication",
                        g_variant_new("(o)", path_.c_str()));
                offered_.clear();
                // Clearing wanted_ keeps the update() below from retrying at once; a new publish()
                // is needed.
                wanted_.clear();
                adapter_.noteRefusal(*error);
                if (failed_)
                    failed_(*error);
            } else
                registered_ = true;
            // After success this registers again if publish() changed the wanted services during
            // the call.
            update();
        });
}

} // namespace platform::bluez
