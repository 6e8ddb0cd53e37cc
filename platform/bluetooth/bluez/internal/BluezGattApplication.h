#pragma once

#include "platform/bluetooth/MutableService.h"
#include "platform/bluez/BluezAdapter.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::bluez {

// The services this device publishes, as a GATT application registered with
// the adapter's GattManager1: an object manager at `path` with one
// org.bluez.GattService1 object below it per service. BlueZ reads the
// application when it is registered, so each change of the services is an
// unregistration and, while any remain, a registration. Bus thread only.
class BluezGattApplication {
public:
    using Failed = std::function<void(const BusError&)>;

    BluezGattApplication(BluezAdapter& adapter, std::string path, Failed failed);
    ~BluezGattApplication();
    BluezGattApplication(const BluezGattApplication&) = delete;
    BluezGattApplication& operator=(const BluezGattApplication&) = delete;

    void publish(std::vector<MutableService> services);

private:
    static void onMethodCall(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* method,
        GVariant*, GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* onGetProperty(GDBusConnection*, const gchar*, const gchar* path, const gchar*,
        const gchar* property, GError** error, gpointer self);
    static gchar** onEnumerate(GDBusConnection*, const gchar*, const gchar*, gpointer self);
    static GDBusInterfaceInfo** onIntrospect(
        GDBusConnection*, const gchar*, const gchar*, const gchar* node, gpointer self);
    static const GDBusInterfaceVTable* onDispatch(
        GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, gpointer*, gpointer self);

    const MutableService* serviceAt(const std::string& path) const;
    GVariant* serviceProperties(const MutableService& service) const;
    void update();

    BluezAdapter& adapter_;
    const std::string path_;
    Failed failed_;
    guint registration_ = 0;

    std::vector<MutableService> wanted_;
    // What BlueZ holds, or is being asked to take; our objects show these.
    std::vector<MutableService> offered_;
    bool registered_ = false;
    bool registering_ = false;
};

} // namespace platform::bluez
