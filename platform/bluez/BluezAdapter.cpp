/*
 * Mirrors BlueZ's objects below one adapter path in a cache, fills it from a GetManagedObjects
 * snapshot and keeps it current from D-Bus signals, then derives the adapter state from it and
 * tells observers about state changes, device property changes and device removals. `start`
 * subscribes and loads. Signals go through `onSignal` to `addInterfaces`, `removeInterfaces` or
 * `changeProperties`, or to `load` or `vanish` when the BlueZ name gains or loses an owner.
 * Changes to `refused_`, `loaded_` or the adapter's properties go through `updateState`, and
 * `setState` notifies only on a real change. Discovery requests from many users merge into one
 * filter, and `applyDiscovery` lets one chain of bus calls run at a time.
 */
#include "platform/bluez/BluezAdapter.h"

#include <algorithm>

namespace platform::bluez {

BluezAdapter::BluezAdapter(BluezBus& bus, std::string name)
    : bus_(bus)
    , name_(std::move(name))
    , path_("/org/bluez/" + name_)
{
}

BluezAdapter::~BluezAdapter() = default;

void BluezAdapter::start()
{
    auto* connection = bus_.connection();
    // Every subscription id is kept so that `stop` can remove it; the adapter itself is the user
    // data handed to `onSignal`.
    auto subscribe
        = [&](const char* sender, const char* interface, const char* member, const char* path, const char* arg0) {
              subscriptions_.push_back(g_dbus_connection_signal_subscribe(connection, sender, interface, member, path,
                  arg0, G_DBUS_SIGNAL_FLAGS_NONE, &BluezAdapter::onSignal, this, nullptr));
          };
    subscribe(kBluezService, "org.freedesktop.DBus.ObjectManager", "InterfacesAdded", "/", nullptr);
    subscribe(kBluezService, "org.freedesktop.DBus.ObjectManager", "InterfacesRemoved", "/", nullptr);
    // No path filter, so changes to any BlueZ object arrive; `changeProperties` ignores objects
    // and interfaces that are not in the cache.
    subscribe(kBluezService, "org.freedesktop.DBus.Properties", "PropertiesChanged", nullptr, nullptr);
    // The arg0 filter limits NameOwnerChanged to the BlueZ name, so only its arrival or departure
    // reaches `onSignal`.
    subscribe(
        "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus", kBluezService);
    // The subscriptions are made before the snapshot is requested, so changes that happen after
    // BlueZ builds its reply still arrive as signals.
    load();
}

void BluezAdapter::stop()
{
    for (auto id : subscriptions_)
        g_dbus_connection_signal_unsubscribe(bus_.connection(), id);
    subscriptions_.clear();
    // Clearing the observers as well means nothing is notified after `stop`.
    observers_.clear();
}

void BluezAdapter::load()
{
    // The reply captures the generation it was asked under. If `load` or `vanish` runs again
    // first, the counter moves on and the late reply is dropped: for example, a load at generation
    // 1 followed by a BlueZ restart that loads at 2 leaves the first reply to return early.
    auto generation = ++loadGeneration_;
    bus_.call(kBluezService, "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", nullptr, kRequestTimeout,
        [this, generation](Variant objects, std::optional<BusError> error) {
            if (generation != loadGeneration_)
                return;
            // A failed load still counts as loaded, with an empty cache, so the state moves to
            // absent, or to refused on access denied, instead of staying unknown.
            if (error) {
                objects_.clear();
                loaded_ = true;
                if (error->name == kAccessDeniedError)
                    refused_ = true;
                updateState();
                return;
            }
            loaded(std::move(objects));
        });
}

void BluezAdapter::loaded(Variant reply)
{
    // The cache is rebuilt from scratch; `refused_` is cleared because an answer shows that the
    // bus serves us.
    objects_.clear();
    loaded_ = true;
    refused_ = false;
    // A reply of any other type leaves the cache empty, which `updateState` turns into `absent`.
    if (reply.is("(a{oa{sa{sv}}})")) {
        GVariant* objects = g_variant_get_child_value(reply.get(), 0);
        GVariantIter iter;
        g_variant_iter_init(&iter, objects);
        const gchar* path = nullptr;
        GVariant* interfaces = nullptr;
        while (g_variant_iter_next(&iter, "{&o@a{sa{sv}}}", &path, &interfaces)) {
            // Without announcing, observers hear nothing per object; the state is computed once
            // and each device is announced after the loop with all of its property names.
            addInterfaces(path, interfaces, false);
            g_variant_unref(interfaces);
        }
        g_variant_unref(objects);
    }
    updateState();
    for (const auto& [path, interfaces] : objects_) {
        if (interfaces.contains(kDeviceInterface) && isDevicePath(path)) {
            std::set<std::string> names;
            for (const auto& [name, value] : interfaces.at(kDeviceInterface))
                names.insert(name);
            // The loop walks a copy, so an observer may add or remove observers inside its
            // callback without breaking the iteration.
            auto observers = observers_;
            for (auto* observer : observers)
                observer->deviceChanged(path, names);
        }
    }
}

void BluezAdapter::onSignal(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* member,
    GVariant* parameters, gpointer data)
{
    auto& self = *static_cast<BluezAdapter*>(data);
    std::string name = member;
    if (name == "NameOwnerChanged") {
        const gchar* owner = nullptr;
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)")))
            return;
        // The third string is the new owner. A non-empty owner means BlueZ is on the bus, so the
        // cache is reloaded; an empty one means it left, so everything is dropped.
        g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &owner);
        if (owner && *owner)
            self.load();
        else
            self.vanish();
        return;
    }
    // Each body is type-checked before `g_variant_get`, so a signal of any other shape is ignored.
    if (name == "InterfacesAdded" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oa{sa{sv}})"))) {
        const gchar* objectPath = nullptr;
        GVariant* interfaces = nullptr;
        g_variant_get(parameters, "(&o@a{sa{sv}})", &objectPath, &interfaces);
        self.addInterfaces(objectPath, interfaces, true);
        g_variant_unref(interfaces);
    } else if (name == "InterfacesRemoved" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(oas)"))) {
        const gchar* objectPath = nullptr;
        GVariant* interfaces = nullptr;
        g_variant_get(parameters, "(&o@as)", &objectPath, &interfaces);
        self.removeInterfaces(objectPath, interfaces);
        g_variant_unref(interfaces);
    } else if (name == "PropertiesChanged" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) {
        // The changed object's path comes from the signal's header, because the PropertiesChanged
        // body carries only the interface and the properties.
        self.changeProperties(path, parameters);
    }
}

// Merges the interfaces into the cache key by key: a listed property overwrites the stored one and
// every other stored property stays.
void BluezAdapter::addInterfaces(const std::string& path, GVariant* interfaces, bool announce)
{
    GVariantIter iter;
    g_variant_iter_init(&iter, interfaces);
    const gchar* interface = nullptr;
    GVariant* properties = nullptr;
    std::set<std::string> deviceProperties;
    bool touchesAdapter = false;
    while (g_variant_iter_next(&iter, "{&s@a{sv}}", &interface, &properties)) {
        auto& stored = objects_[path][interface];
        GVariantIter propertyIter;
        g_variant_iter_init(&propertyIter, properties);
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        while (g_variant_iter_next(&propertyIter, "{&sv}", &key, &value)) {
            stored[key] = Variant(value);
            if (std::string(interface) == kDeviceInterface)
                deviceProperties.insert(key);
        }
        g_variant_unref(properties);
        // True when at least one interface was listed for the adapter's own path.
        touchesAdapter = touchesAdapter || path == path_;
    }
    if (!announce)
        return;
    if (touchesAdapter)
        updateState();
    // Only direct children of the adapter count: "/org/bluez/hci0/x" is announced,
    // "/org/bluez/hci0/x/y" is not.
    if (!deviceProperties.empty() && isDevicePath(path)) {
        auto observers = observers_;
        for (auto* observer : observers)
            observer->deviceChanged(path, deviceProperties);
    }
}

void BluezAdapter::removeInterfaces(const std::string& path, GVariant* interfaces)
{
    // A removal for a path that is not cached is ignored.
    auto found = objects_.find(path);
    if (found == objects_.end())
        return;
    bool device = false;
    GVariantIter iter;
    g_variant_iter_init(&iter, interfaces);
    const gchar* interface = nullptr;
    while (g_variant_iter_next(&iter, "&s", &interface)) {
        device = device || std::string(interface) == kDeviceInterface;
        found->second.erase(interface);
    }
    // An object left with no interfaces is erased, so later lookups of its path return nothing.
    if (found->second.empty())
        objects_.erase(found);
    // Any removal at the adapter's own path drops every cached object below it, then recomputes
    // the state.
    if (path == path_) {
        // Devices go with their adapter, whether or not BlueZ says so.
        std::erase_if(objects_, [&](const auto& entry) { return entry.first.starts_with(path_ + "/"); });
        updateState();
    }
    // Uses a prefix test rather than `isDevicePath`, so a Device1 removal at any depth below the
    // adapter is reported.
    if (device && path.starts_with(path_ + "/")) {
        auto observers = observers_;
        for (auto* observer : observers)
            observer->deviceRemoved(path);
    }
}

void BluezAdapter::changeProperties(const std::string& path, GVariant* parameters)
{
    const gchar* interface = nullptr;
    GVariant* changed = nullptr;
    GVariant* invalidated = nullptr;
    g_variant_get(parameters, "(&s@a{sv}@as)", &interface, &changed, &invalidated);
    auto object = objects_.find(path);
    // Changes for an object or interface that is not cached create no entry; their values are read
    // only to be released.
    bool known = object != objects_.end() && object->second.contains(interface);
    std::set<std::string> names;
    if (known) {
        auto& stored = object->second[interface];
        GVariantIter iter;
        g_variant_iter_init(&iter, changed);
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
            stored[key] = Variant(value);
            names.insert(key);
        }
        // Invalidated properties are erased and still named as changed, so an observer that looks
        // them up finds them gone.
        g_variant_iter_init(&iter, invalidated);
        while (g_variant_iter_next(&iter, "&s", &key)) {
            stored.erase(key);
            names.insert(key);
        }
    }
    g_variant_unref(changed);
    g_variant_unref(invalidated);
    if (!known)
        return;
    // Adapter changes feed the state; device changes at device paths go to the observers; any
    // other change only updates the cache.
    if (path == path_ && std::string(interface) == kAdapterInterface)
        updateState();
    else if (std::string(interface) == kDeviceInterface && isDevicePath(path)) {
        auto observers = observers_;
        for (auto* observer : observers)
            observer->deviceChanged(path, names);
    }
}

void BluezAdapter::vanish()
{
    // Bumping the generation discards any load still in flight, so an old snapshot cannot refill
    // the cache after BlueZ has gone.
    ++loadGeneration_;
    // The device paths are gathered before the cache is cleared; afterwards there would be nothing
    // left to report.
    std::vector<std::string> devices = objectsWith(kDeviceInterface, path_);
    objects_.clear();
    // With `loaded_` true and no adapter entry, `updateState` yields `absent`.
    loaded_ = true;
    refused_ = false;
    updateState();
    for (const auto& device : devices) {
        auto observers = observers_;
        for (auto* observer : observers)
            observer->deviceRemoved(device);
    }
}

bool BluezAdapter::hasInterface(const char* interface) const
{
    return properties(path_, interface) != nullptr;
}

const Properties* BluezAdapter::properties(const std::string& path, const char* interface) const
{
    auto object = objects_.find(path);
    if (object == objects_.end())
        return nullptr;
    auto found = object->second.find(interface);
    return found == object->second.end() ? nullptr : &found->second;
}

std::vector<std::string> BluezAdapter::objectsWith(const char* interface, const std::string& prefix) const
{
    std::vector<std::string> paths;
    for (const auto& [path, interfaces] : objects_)
        if (path.starts_with(prefix + "/") && interfaces.contains(interface))
            paths.push_back(path);
    return paths;
}

bool BluezAdapter::isDevicePath(const std::string& path) const
{
    // With path_ "/org/bluez/hci0": "/org/bluez/hci0/d" is true, "/org/bluez/hci0/d/s" has a later
    // slash and is false, and "/org/bluez/hci01" fails the prefix test.
    return path.starts_with(path_ + "/") && path.find('/', path_.size() + 1) == std::string::npos;
}

void BluezAdapter::addObserver(AdapterObserver* observer)
{
    // Duplicates are not checked: an observer added twice is called twice, and `std::erase`
    // removes every copy.
    observers_.push_back(observer);
}

void BluezAdapter::removeObserver(AdapterObserver* observer)
{
    std::erase(observers_, observer);
}

void BluezAdapter::noteRefusal(const BusError& error)
{
    // Only access-denied counts, and a second refusal triggers no new state update.
    if (error.name != kAccessDeniedError || refused_)
        return;
    refused_ = true;
    updateState();
}

void BluezAdapter::updateState()
{
    // Refused comes first; until the first load finishes the state is unknown; with no Adapter1 at
    // the path it is absent; a missing or non-boolean Powered counts as off.
    AdapterState state = AdapterState::unknown;
    if (refused_)
        state = AdapterState::refused;
    else if (loaded_) {
        const auto* adapter = properties(path_, kAdapterInterface);
        if (!adapter)
            state = AdapterState::absent;
        else {
            auto powered = adapter->find("Powered");
            bool on
                = powered != adapter->end() && powered->second.is("b") && g_variant_get_boolean(powered->second.get());
            state = on ? AdapterState::poweredOn : AdapterState::poweredOff;
        }
    }
    setState(state);
}

void BluezAdapter::setState(AdapterState state)
{
    if (state == state_)
        return;
    // `state_` is set before `applyDiscovery`, which returns early unless `state_` is already
    // poweredOn.
    state_ = state;
    // Discovery ends with the power; it starts again when the power returns.
    if (state != AdapterState::poweredOn)
        discovering_ = false;
    else if (!discoveryRequests_.empty())
        applyDiscovery();
    auto observers = observers_;
    for (auto* observer : observers)
        observer->adapterStateChanged(state);
}

void BluezAdapter::requestDiscovery(const void* user, DiscoveryRequest request)
{
    // One request per user: a second request from the same user replaces the first.
    discoveryRequests_[user] = std::move(request);
    applyDiscovery();
}

void BluezAdapter::cancelDiscovery(const void* user)
{
    // Cancelling for a user that has no request sends nothing to the bus.
    if (discoveryRequests_.erase(user))
        applyDiscovery();
}

void BluezAdapter::applyDiscovery()
{
    // Only one chain of discovery calls is in flight at a time. Changes made meanwhile set
    // `discoveryDirty_`, and `finished` then runs `applyDiscovery` once more with the requests as
    // they are by then.
    if (discoveryBusy_) {
        discoveryDirty_ = true;
        return;
    }
    // Nothing is sent while the power is off; `setState` calls back in when the adapter reaches
    // poweredOn.
    if (state_ != AdapterState::poweredOn)
        return;
    // Runs at the end of every chain: it frees the slot, passes an error to `noteRefusal`, which
    // acts only on access denied, and replays any change that came meanwhile.
    auto finished = [this](std::optional<BusError> error) {
        discoveryBusy_ = false;
        if (error)
            noteRefusal(*error);
        if (std::exchange(discoveryDirty_, false))
            applyDiscovery();
    };
    if (discoveryRequests_.empty()) {
        if (!discovering_)
            return;
        discovering_ = false;
        discoveryBusy_ = true;
        bus_.call(kBluezService, path_, kAdapterInterface, "StopDiscovery", nullptr, kRequestTimeout,
            [finished](Variant, std::optional<BusError> error) { finished(error); });
        return;
    }

    // Requests merge: one request without UUIDs makes the filter unrestricted, and duplicates are
    // on if any user wants them. For example, A wants {u1} and B wants {u2} gives UUIDs [u1, u2];
    // if C wants everything as well, no UUIDs entry is sent.
    bool everything = false;
    bool duplicates = false;
    std::set<std::string> uuids;
    for (const auto& [user, request] : discoveryRequests_) {
        duplicates = duplicates || request.duplicates;
        if (!request.serviceUUIDs)
            everything = true;
        else
            for (const auto& uuid : *request.serviceUUIDs)
                uuids.insert(uuid);
    }
    GVariantBuilder filter;
    g_variant_builder_init(&filter, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&filter, "{sv}", "Transport", g_variant_new_string("le"));
    g_variant_builder_add(&filter, "{sv}", "DuplicateData", g_variant_new_boolean(duplicates));
    if (!everything) {
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
        for (const auto& uuid : uuids)
            g_variant_builder_add(&list, "s", uuid.c_str());
        g_variant_builder_add(&filter, "{sv}", "UUIDs", g_variant_builder_end(&list));
    }
    discoveryBusy_ = true;
    // Passing the builder to `g_variant_new` for the "a{sv}" argument ends it, so the filter needs
    // no separate end call.
    bus_.call(kBluezService, path_, kAdapterInterface, "SetDiscoveryFilter", g_variant_new("(a{sv})", &filter),
        kRequestTimeout, [this, finished](Variant, std::optional<BusError> error) {
            // The chain stops after the filter if the filter failed or discovery already runs;
            // StartDiscovery is sent only when discovery has not started.
            if (error || discovering_)
                return finished(error);
            bus_.call(kBluezService, path_, kAdapterInterface, "StartDiscovery", nullptr, kRequestTimeout,
                [this, finished](Variant, std::optional<BusError> error) {
                    // Another client's discovery already runs: ours rides along.
                    if (!error || error->name == "org.bluez.Error.InProgress")
                        discovering_ = true;
                    // InProgress counts as success here, so `finished` gets no error and no
                    // refusal is noted.
                    finished(error && error->name != "org.bluez.Error.InProgress" ? error : std::nullopt);
                });
        });
}

} // namespace platform::bluez
