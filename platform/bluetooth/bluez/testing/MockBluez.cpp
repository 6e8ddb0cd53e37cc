/*
 * Test harness for a dbusmock-based BlueZ on a private system bus. The constructor spawns the mock
 * from a template and waits for org.bluez. Every later call goes through call, which makes one
 * synchronous D-Bus call to the mock's control interface and throws on error. Local helpers unpack
 * the reply into C++ values and release it, and settle polls a test environment until a condition
 * holds.
 */
#include "platform/bluetooth/bluez/testing/MockBluez.h"

#include "platform/foundation/testing/TestEnvironment.h"

#include <stdexcept>

namespace platform::testing {

bool settle(TestEnvironment& env, const std::function<bool()>& done, const std::function<void()>& between)
{
    // Retries in 2 ms slices for at most ten seconds and returns false if `done` never holds.
    // `between` runs before every slice, so a test can keep poking the mock while it waits.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < giveUp) {
        if (between)
            between();
        if (env.runUntil(done, std::chrono::milliseconds(2)))
            return true;
    }
    return false;
}

MockBluez::MockBluez(std::string extraPolicy)
    : bus_(PrivateBus::Kind::system, std::move(extraPolicy))
{
    // Without a private bus or the dbusmock Python module, the constructor returns before spawning
    // anything and available_ is left unset.
    if (!bus_.available() || !systemPythonHas("dbusmock"))
        return;
    available_ = bus_.spawn({ "/usr/bin/python3", "-m", "dbusmock", "--system", "--template",
                     TOLVEN_BLUEZ_MOCK_TEMPLATE, "--logfile", bus_.folder() + "/mock.log" })
        && bus_.waitForName("org.bluez");
}

GVariant* MockBluez::call(const std::string& method, GVariant* parameters, const char* replyType)
{
    GError* error = nullptr;
    // A null replyType skips type checking of the reply. Each call waits up to 10000 ms, and any
    // D-Bus error becomes a runtime_error carrying its message.
    GVariant* reply = g_dbus_connection_call_sync(bus_.connection(), "org.bluez", "/", "org.bluez.Mock", method.c_str(),
        parameters, replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (!reply) {
        std::string why = error->message;
        g_error_free(error);
        throw std::runtime_error("mock " + method + ": " + why);
    }
    return reply;
}

namespace {

void drop(GVariant* reply)
{
    if (reply)
        g_variant_unref(reply);
}

std::string stringOf(GVariant* reply)
{
    std::string text;
    if (reply) {
        const gchar* value = nullptr;
        // "&s" borrows the string from the reply, so it is copied into text before the reply is
        // released.
        g_variant_get(reply, "(&s)", &value);
        text = value;
        g_variant_unref(reply);
    }
    return text;
}

int countOf(GVariant* reply)
{
    guint32 count = 0;
    if (reply) {
        // The unsigned count is cast to int on return.
        g_variant_get(reply, "(u)", &count);
        g_variant_unref(reply);
    }
    return static_cast<int>(count);
}

GVariant* uuidList(const std::vector<BluetoothUUID>& uuids)
{
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
    for (const auto& uuid : uuids)
        g_variant_builder_add(&list, "s", uuid.uuidString().c_str());
    // The builder's result is a floating reference, consumed by the "@as" slot of the
    // g_variant_new it is passed to.
    return g_variant_builder_end(&list);
}

} // namespace

std::string MockBluez::addAdapter(const std::string& name, int instances)
{
    // instances travels as a single byte, so only values from 0 to 255 arrive unchanged; the reply
    // is the new adapter's path.
    return stringOf(call("AddLEAdapter", g_variant_new("(sy)", name.c_str(), static_cast<guchar>(instances)), "(s)"));
}

void MockBluez::setPowered(const std::string& adapter, bool powered)
{
    drop(call("SetPowered", g_variant_new("(sb)", adapter.c_str(), powered), nullptr));
}

void MockBluez::removeAdapter(const std::string& adapter)
{
    drop(call("RemoveLEAdapter", g_variant_new("(s)", adapter.c_str()), nullptr));
}

void MockBluez::failNext(const std::string& method, const std::string& errorName)
{
    drop(call("FailNext", g_variant_new("(ss)", method.c_str(), errorName.c_str()), nullptr));
}

std::vector<MockBluez::Advertisement> MockBluez::advertised()
{
    std::vector<Advertisement> list;
    GVariant* reply = call("GetAdvertised", nullptr, "(a(sas))");
    if (!reply)
        return list;
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(a(sas))", &iter);
    const gchar* name = nullptr;
    GVariantIter* uuids = nullptr;
    // Each row yields a borrowed name and a newly allocated iterator over its UUIDs. The iterator
    // is freed in each pass, and the strings are copied before the reply is released.
    while (g_variant_iter_next(iter, "(&sas)", &name, &uuids)) {
        Advertisement advertisement { name, {} };
        const gchar* uuid = nullptr;
        while (g_variant_iter_next(uuids, "&s", &uuid))
            advertisement.serviceUUIDs.emplace_back(uuid);
        g_variant_iter_free(uuids);
        list.push_back(std::move(advertisement));
    }
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return list;
}

int MockBluez::registrationCount()
{
    return countOf(call("CountRegistrations", nullptr, "(u)"));
}

int MockBluez::advertisementCount()
{
    return countOf(call("CountAdvertisements", nullptr, "(u)"));
}

std::vector<std::pair<std::string, bool>> MockBluez::applicationServices()
{
    std::vector<std::pair<std::string, bool>> services;
    GVariant* reply = call("GetApplicationServices", nullptr, "(a(sb))");
    if (!reply)
        return services;
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(a(sb))", &iter);
    const gchar* uuid = nullptr;
    gboolean primary = FALSE;
    while (g_variant_iter_next(iter, "(&sb)", &uuid, &primary))
        services.emplace_back(uuid, primary);
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return services;
}

std::string MockBluez::addDevice(
    const std::string& adapter, const std::string& address, const std::vector<BluetoothUUID>& uuids, int rssi)
{
    // The device is added with its advertised UUIDs and an RSSI sent as a 16-bit signed value; the
    // reply is the device's object path.
    return stringOf(call("AddLEDevice",
        g_variant_new("(ss@asn)", adapter.c_str(), address.c_str(), uuidList(uuids), static_cast<gint16>(rssi)),
        "(s)"));
}

void MockBluez::hear(const std::string& device, int rssi)
{
    drop(call("Hear", g_variant_new("(on)", device.c_str(), static_cast<gint16>(rssi)), nullptr));
}

void MockBluez::hearManufacturerData(
    const std::string& device, std::uint16_t company, const std::vector<std::uint8_t>& data, int rssi)
{
    // Element size 1 packs the bytes as an ay array, consumed by the "@ay" slot below.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, data.data(), data.size(), 1);
    drop(call("HearManufacturerData",
        g_variant_new("(oq@ayn)", device.c_str(), company, bytes, static_cast<gint16>(rssi)), nullptr));
}

std::string MockBluez::addService(const std::string& device, const BluetoothUUID& uuid, bool primary)
{
    return stringOf(
        call("AddGattService", g_variant_new("(osb)", device.c_str(), uuid.uuidString().c_str(), primary), "(s)"));
}

std::string MockBluez::addCharacteristic(
    const std::string& service, const BluetoothUUID& uuid, const std::vector<std::string>& flags)
{
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
    for (const auto& flag : flags)
        g_variant_builder_add(&list, "s", flag.c_str());
    // Passing the builder for the "as" slot makes g_variant_new end it, so it is not ended here.
    return stringOf(call(
        "AddGattCharacteristic", g_variant_new("(osas)", service.c_str(), uuid.uuidString().c_str(), &list), "(s)"));
}

void MockBluez::dropConnection(const std::string& device)
{
    drop(call("DropConnection", g_variant_new("(o)", device.c_str()), nullptr));
}

std::vector<std::string> MockBluez::connects()
{
    std::vector<std::string> list;
    GVariant* reply = call("GetConnects", nullptr, "(as)");
    if (!reply)
        return list;
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(as)", &iter);
    const gchar* path = nullptr;
    while (g_variant_iter_next(iter, "&s", &path))
        list.emplace_back(path);
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return list;
}

std::vector<MockBluez::Write> MockBluez::writes()
{
    std::vector<Write> list;
    GVariant* reply = call("GetWrites", nullptr, "(a(says))");
    if (!reply)
        return list;
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(a(says))", &iter);
    const gchar* uuid = nullptr;
    GVariant* value = nullptr;
    const gchar* type = nullptr;
    // "@ay" hands out a new reference to each value. Its bytes are copied before that reference is
    // dropped, while the uuid and type strings are borrowed from the reply.
    while (g_variant_iter_next(iter, "(&s@ay&s)", &uuid, &value, &type)) {
        gsize size = 0;
        const auto* bytes = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(value, &size, 1));
        list.push_back(Write { uuid, std::vector<std::uint8_t>(bytes, bytes + size), type });
        g_variant_unref(value);
    }
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return list;
}

std::vector<GVariant*> MockBluez::callsOf(const std::string& path, const std::string& method)
{
    std::vector<GVariant*> calls;
    GError* error = nullptr;
    // Asks the dbusmock object at `path` for its recorded calls of `method`, on the mock's own
    // interface rather than org.bluez.Mock. Errors are thrown just as in call.
    GVariant* reply = g_dbus_connection_call_sync(bus_.connection(), "org.bluez", path.c_str(),
        "org.freedesktop.DBus.Mock", "GetMethodCalls", g_variant_new("(s)", method.c_str()), G_VARIANT_TYPE("(a(tav))"),
        G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (!reply) {
        std::string why = error->message;
        g_error_free(error);
        throw std::runtime_error("mock GetMethodCalls: " + why);
    }
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(a(tav))", &iter);
    guint64 time = 0;
    GVariant* arguments = nullptr;
    // Call times are discarded. Each argument list is a new reference that the caller must unref.
    while (g_variant_iter_next(iter, "(t@av)", &time, &arguments))
        calls.push_back(arguments);
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return calls;
}

} // namespace platform::testing
