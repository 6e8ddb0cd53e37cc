'''BlueZ with LE advertising and GATT, for python-dbusmock

Adds to the bluez5 template what it leaves out: org.bluez.LEAdvertisingManager1
and org.bluez.GattManager1 on adapters made by AddLEAdapter, LE devices with
GATT services and characteristics, and org.bluez.Mock methods that let a test
script BlueZ's answers (FailNext) and read what it was given.

RegisterAdvertisement reads the advertisement's properties from its owner
(GetAll, as BlueZ does), answers AlreadyExists for a path that is already
registered, NotPermitted past SupportedInstances and InvalidLength when the
legacy advertisement would not fit in 31 bytes. Like BlueZ, it then follows the
registered advertisement's PropertiesChanged signals and puts the changed
advertisement on the air (BlueZ applies the properties of one signal one by
one; the mock notes the advertisement once the whole signal is applied).
RegisterApplication reads the application with GetManagedObjects.
'''

import dbus

from dbusmock import OBJECT_MANAGER_IFACE, mockobject
from dbusmock.templates import bluez5
from dbusmock.templates.bluez5 import (AddAdapter, AddDevice, BlockDevice,  # noqa: F401 (methods of the mock)
                                       ConnectDevice, DisconnectDevice, PairDevice, RemoveAdapter,
                                       RemoveAdapterWithDevices)

BUS_NAME = 'org.bluez'
MAIN_OBJ = '/'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

MOCK_IFACE = 'org.bluez.Mock'
ADAPTER_IFACE = 'org.bluez.Adapter1'
DEVICE_IFACE = 'org.bluez.Device1'
ADVERTISING_MANAGER_IFACE = 'org.bluez.LEAdvertisingManager1'
ADVERTISEMENT_IFACE = 'org.bluez.LEAdvertisement1'
GATT_MANAGER_IFACE = 'org.bluez.GattManager1'
GATT_SERVICE_IFACE = 'org.bluez.GattService1'
GATT_CHARACTERISTIC_IFACE = 'org.bluez.GattCharacteristic1'
PROPERTIES_IFACE = 'org.freedesktop.DBus.Properties'

LEGACY_ADVERTISEMENT_BYTES = 31

# method name -> list of error names for its next calls; '' never answers.
failures = {}
# Calls left unanswered on purpose, kept so that nothing collects them.
unanswered = []
# (LocalName, ServiceUUIDs) of every advertisement put on the air, in order:
# each registration and each change of a registered advertisement.
advertised = []
# How many advertisements were registered.
registration_count = [0]
# (sender, path) -> properties of the advertisements registered now.
advertisements = {}
# (sender, path) -> the match that follows a registered advertisement's changes.
watches = {}
# (sender, path) -> [(UUID, Primary)] of the applications registered now.
applications = {}
# (characteristic UUID, value, type) of every write.
writes = []
# Object paths of the devices asked to connect, in order.
connects = []


def load(mock, parameters):
    bluez5.load(mock, parameters)
    failures.clear()
    unanswered.clear()
    advertised.clear()
    registration_count[0] = 0
    advertisements.clear()
    watches.clear()
    applications.clear()
    writes.clear()
    connects.clear()


def take_failure(method):
    pending = failures.get(method)
    if not pending:
        return None
    return pending.pop(0)


def fail_or_none(method, err):
    '''Answers a scripted failure of `method`; True when it did.'''
    failure = take_failure(method)
    if failure is None:
        return False
    if failure == '':
        unanswered.append(err)
    else:
        err(dbus.exceptions.DBusException('scripted failure', name=failure))
    return True


def emit_properties_changed(obj, interface, changed):
    obj.EmitSignal(PROPERTIES_IFACE, 'PropertiesChanged', 'sa{sv}as', [interface, changed, []])


def on_air(properties):
    return (str(properties.get('LocalName', '')), [str(u) for u in properties.get('ServiceUUIDs', [])])


def follow(adapter, key):
    '''Applies the changes of a registered advertisement's properties, as BlueZ does.'''
    def changed(_interface, values, invalidated):
        properties = advertisements.get(key)
        if properties is None:
            return
        properties.update(values)
        for name in invalidated:
            properties.pop(name, None)
        # BlueZ keeps the last advertisement on the air when the new one does not fit.
        if legacy_length(properties) <= LEGACY_ADVERTISEMENT_BYTES:
            advertised.append(on_air(properties))

    sender, path = key
    watches[key] = adapter.connection.add_signal_receiver(
        changed, signal_name='PropertiesChanged', dbus_interface=PROPERTIES_IFACE,
        bus_name=sender, path=path, arg0=ADVERTISEMENT_IFACE)


def forget(key):
    advertisements.pop(key, None)
    watch = watches.pop(key, None)
    if watch is not None:
        watch.remove()


def legacy_length(properties):
    length = 3  # flags
    uuids = properties.get('ServiceUUIDs', [])
    if uuids:
        length += 2 + 16 * len(uuids)
    name = properties.get('LocalName')
    if name is not None:
        length += 2 + len(str(name).encode('utf-8'))
    return length


@dbus.service.method(ADVERTISING_MANAGER_IFACE, in_signature='oa{sv}', out_signature='',
                     sender_keyword='sender', async_callbacks=('ok', 'err'))
def RegisterAdvertisement(adapter, path, _options, sender, ok, err):
    if fail_or_none('RegisterAdvertisement', err):
        return
    key = (str(sender), str(path))
    if key in advertisements:
        err(dbus.exceptions.DBusException('Already registered', name='org.bluez.Error.AlreadyExists'))
        return
    supported = int(adapter.props[ADVERTISING_MANAGER_IFACE]['SupportedInstances'])
    if len(advertisements) >= supported:
        err(dbus.exceptions.DBusException('Maximum advertisements reached', name='org.bluez.Error.NotPermitted'))
        return

    def read(properties):
        if legacy_length(properties) > LEGACY_ADVERTISEMENT_BYTES:
            err(dbus.exceptions.DBusException('Advertising data too long', name='org.bluez.Error.InvalidLength'))
            return
        advertisements[key] = dict(properties)
        registration_count[0] += 1
        advertised.append(on_air(properties))
        adapter.props[ADVERTISING_MANAGER_IFACE]['ActiveInstances'] = dbus.Byte(len(advertisements))
        # The match is in place before the answer, so no change after it is missed.
        follow(adapter, key)
        ok()

    def failed(error):
        err(dbus.exceptions.DBusException('Failed to read the advertisement: ' + str(error), name='org.bluez.Error.Failed'))

    adapter.connection.call_async(sender, path, PROPERTIES_IFACE, 'GetAll', 's', (ADVERTISEMENT_IFACE,), read, failed)


@dbus.service.method(ADVERTISING_MANAGER_IFACE, in_signature='o', out_signature='', sender_keyword='sender')
def UnregisterAdvertisement(adapter, path, sender):
    key = (str(sender), str(path))
    if key not in advertisements:
        raise dbus.exceptions.DBusException('No such advertisement', name='org.bluez.Error.DoesNotExist')
    forget(key)
    adapter.props[ADVERTISING_MANAGER_IFACE]['ActiveInstances'] = dbus.Byte(len(advertisements))


@dbus.service.method(GATT_MANAGER_IFACE, in_signature='oa{sv}', out_signature='',
                     sender_keyword='sender', async_callbacks=('ok', 'err'))
def RegisterApplication(adapter, path, _options, sender, ok, err):
    if fail_or_none('RegisterApplication', err):
        return
    key = (str(sender), str(path))
    if key in applications:
        err(dbus.exceptions.DBusException('Already registered', name='org.bluez.Error.AlreadyExists'))
        return

    def read(objects):
        services = []
        for _object_path, interfaces in sorted(objects.items()):
            service = interfaces.get(GATT_SERVICE_IFACE)
            if service is not None:
                services.append((str(service['UUID']), bool(service['Primary'])))
        applications[key] = services
        ok()

    def failed(error):
        err(dbus.exceptions.DBusException('Failed to read the application: ' + str(error), name='org.bluez.Error.Failed'))

    adapter.connection.call_async(sender, path, OBJECT_MANAGER_IFACE, 'GetManagedObjects', '', (), read, failed)


@dbus.service.method(GATT_MANAGER_IFACE, in_signature='o', out_signature='', sender_keyword='sender')
def UnregisterApplication(_adapter, path, sender):
    if applications.pop((str(sender), str(path)), None) is None:
        raise dbus.exceptions.DBusException('No such application', name='org.bluez.Error.DoesNotExist')


@dbus.service.method(DEVICE_IFACE, in_signature='', out_signature='', async_callbacks=('ok', 'err'))
def Connect(device, ok, err):
    connects.append(str(device.path))
    if fail_or_none('Connect', err):
        return
    device.props[DEVICE_IFACE]['Connected'] = dbus.Boolean(True, variant_level=1)
    device.props[DEVICE_IFACE]['ServicesResolved'] = dbus.Boolean(True, variant_level=1)
    ok()
    emit_properties_changed(device, DEVICE_IFACE, {'Connected': dbus.Boolean(True, variant_level=1)})
    emit_properties_changed(device, DEVICE_IFACE, {'ServicesResolved': dbus.Boolean(True, variant_level=1)})


@dbus.service.method(DEVICE_IFACE, in_signature='', out_signature='')
def Disconnect(device):
    DropConnection(mockobject.objects['/'], device.path)


@dbus.service.method(GATT_CHARACTERISTIC_IFACE, in_signature='aya{sv}', out_signature='',
                     async_callbacks=('ok', 'err'))
def WriteValue(characteristic, value, options, ok, err):
    if fail_or_none('WriteValue', err):
        return
    writes.append((str(characteristic.props[GATT_CHARACTERISTIC_IFACE]['UUID']), bytes(value), str(options.get('type', ''))))
    ok()


def add_methods(obj, interface, functions):
    for function in functions:
        obj.methods.setdefault(interface, {})[function.__name__] = (
            function._dbus_in_signature, function._dbus_out_signature, '', function)  # pylint: disable=protected-access


@dbus.service.method(MOCK_IFACE, in_signature='sy', out_signature='s')
def AddLEAdapter(self, device_name, supported_instances):
    '''An adapter, powered on, that can advertise and serve GATT applications.'''
    path = AddAdapter(self, device_name, 'tolven-test')
    adapter = mockobject.objects[path]
    adapter.props[ADVERTISING_MANAGER_IFACE] = {
        'ActiveInstances': dbus.Byte(0),
        'SupportedInstances': dbus.Byte(supported_instances),
        'SupportedIncludes': dbus.Array(['local-name'], signature='s'),
    }
    adapter.props[GATT_MANAGER_IFACE] = {}
    add_methods(adapter, ADVERTISING_MANAGER_IFACE, [RegisterAdvertisement, UnregisterAdvertisement])
    add_methods(adapter, GATT_MANAGER_IFACE, [RegisterApplication, UnregisterApplication])
    self.EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesAdded', 'oa{sa{sv}}', [
        dbus.ObjectPath(path),
        {ADVERTISING_MANAGER_IFACE: adapter.props[ADVERTISING_MANAGER_IFACE], GATT_MANAGER_IFACE: {}},
    ])
    return path


def release_advertisements(adapter):
    for (sender, path) in list(advertisements):
        adapter.connection.call_async(sender, path, ADVERTISEMENT_IFACE, 'Release', '', (), lambda *_: None, lambda *_: None)
        forget((sender, path))


@dbus.service.method(MOCK_IFACE, in_signature='sb', out_signature='')
def SetPowered(_self, device_name, powered):
    '''Powers the adapter on or off; off releases every advertisement.'''
    adapter = mockobject.objects['/org/bluez/' + device_name]
    if not powered:
        release_advertisements(adapter)
    adapter.props[ADAPTER_IFACE]['Powered'] = dbus.Boolean(powered, variant_level=1)
    emit_properties_changed(adapter, ADAPTER_IFACE, {'Powered': dbus.Boolean(powered, variant_level=1)})


@dbus.service.method(MOCK_IFACE, in_signature='s', out_signature='')
def RemoveLEAdapter(self, device_name):
    '''Takes the adapter away, as when it is unplugged.'''
    release_advertisements(mockobject.objects['/org/bluez/' + device_name])
    RemoveAdapterWithDevices(self, device_name)


@dbus.service.method(MOCK_IFACE, in_signature='ss', out_signature='')
def FailNext(_self, method, error_name):
    '''The next call of `method` fails with `error_name`; '' leaves it unanswered.'''
    failures.setdefault(str(method), []).append(str(error_name))


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a(sas)')
def GetAdvertised(_self):
    return dbus.Array([(name, dbus.Array(uuids, signature='s')) for name, uuids in advertised], signature='(sas)')


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='u')
def CountRegistrations(_self):
    return dbus.UInt32(registration_count[0])


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='u')
def CountAdvertisements(_self):
    return dbus.UInt32(len(advertisements))


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a(sb)')
def GetApplicationServices(_self):
    services = [service for registered in applications.values() for service in registered]
    return dbus.Array(services, signature='(sb)')


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='a(says)')
def GetWrites(_self):
    return dbus.Array([(uuid, dbus.ByteArray(value), kind) for uuid, value, kind in writes], signature='(says)')


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='as')
def GetConnects(_self):
    return dbus.Array(connects, signature='s')


@dbus.service.method(MOCK_IFACE, in_signature='ssasn', out_signature='s')
def AddLEDevice(self, device_name, address, uuids, rssi):
    '''A device in range, heard with `rssi` and the service `uuids`.'''
    adapter_path = '/org/bluez/' + device_name
    path = adapter_path + '/dev_' + address.replace(':', '_').upper()
    properties = {
        'Address': dbus.String(address, variant_level=1),
        'AddressType': dbus.String('random', variant_level=1),
        'Alias': dbus.String(address, variant_level=1),
        'Adapter': dbus.ObjectPath(adapter_path, variant_level=1),
        'Paired': dbus.Boolean(False, variant_level=1),
        'Connected': dbus.Boolean(False, variant_level=1),
        'ServicesResolved': dbus.Boolean(False, variant_level=1),
        'UUIDs': dbus.Array(uuids, signature='s', variant_level=1),
        'RSSI': dbus.Int16(rssi, variant_level=1),
        'ManufacturerData': dbus.Dictionary({}, signature='qv', variant_level=1),
    }
    self.AddObject(path, DEVICE_IFACE, properties, [])
    device = mockobject.objects[path]
    add_methods(device, DEVICE_IFACE, [Connect, Disconnect])
    self.EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesAdded', 'oa{sa{sv}}', [
        dbus.ObjectPath(path), {DEVICE_IFACE: properties}])
    return path


@dbus.service.method(MOCK_IFACE, in_signature='on', out_signature='')
def Hear(_self, device_path, rssi):
    '''The device advertised again, heard with `rssi`.'''
    device = mockobject.objects[device_path]
    device.props[DEVICE_IFACE]['RSSI'] = dbus.Int16(rssi, variant_level=1)
    emit_properties_changed(device, DEVICE_IFACE, {'RSSI': dbus.Int16(rssi, variant_level=1)})


@dbus.service.method(MOCK_IFACE, in_signature='oqayn', out_signature='')
def HearManufacturerData(_self, device_path, company, data, rssi):
    '''The device advertised `data` under `company`, heard with `rssi`.'''
    device = mockobject.objects[device_path]
    value = dbus.Dictionary({dbus.UInt16(company): dbus.ByteArray(bytes(data), variant_level=1)}, signature='qv', variant_level=1)
    device.props[DEVICE_IFACE]['ManufacturerData'] = value
    device.props[DEVICE_IFACE]['RSSI'] = dbus.Int16(rssi, variant_level=1)
    emit_properties_changed(device, DEVICE_IFACE, {'ManufacturerData': value, 'RSSI': dbus.Int16(rssi, variant_level=1)})


@dbus.service.method(MOCK_IFACE, in_signature='osb', out_signature='s')
def AddGattService(self, device_path, uuid, primary):
    index = len([p for p in mockobject.objects if p.startswith(device_path + '/service')])
    path = f'{device_path}/service{index:04x}'
    properties = {
        'UUID': dbus.String(uuid, variant_level=1),
        'Primary': dbus.Boolean(primary, variant_level=1),
        'Device': dbus.ObjectPath(device_path, variant_level=1),
    }
    self.AddObject(path, GATT_SERVICE_IFACE, properties, [])
    self.EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesAdded', 'oa{sa{sv}}', [dbus.ObjectPath(path), {GATT_SERVICE_IFACE: properties}])
    return path


@dbus.service.method(MOCK_IFACE, in_signature='osas', out_signature='s')
def AddGattCharacteristic(self, service_path, uuid, flags):
    index = len([p for p in mockobject.objects if p.startswith(service_path + '/char')])
    path = f'{service_path}/char{index:04x}'
    properties = {
        'UUID': dbus.String(uuid, variant_level=1),
        'Service': dbus.ObjectPath(service_path, variant_level=1),
        'Flags': dbus.Array(flags, signature='s', variant_level=1),
    }
    self.AddObject(path, GATT_CHARACTERISTIC_IFACE, properties, [])
    add_methods(mockobject.objects[path], GATT_CHARACTERISTIC_IFACE, [WriteValue])
    self.EmitSignal(OBJECT_MANAGER_IFACE, 'InterfacesAdded', 'oa{sa{sv}}', [dbus.ObjectPath(path), {GATT_CHARACTERISTIC_IFACE: properties}])
    return path


@dbus.service.method(MOCK_IFACE, in_signature='o', out_signature='')
def DropConnection(_self, device_path):
    '''The device hangs up.'''
    device = mockobject.objects[device_path]
    device.props[DEVICE_IFACE]['Connected'] = dbus.Boolean(False, variant_level=1)
    device.props[DEVICE_IFACE]['ServicesResolved'] = dbus.Boolean(False, variant_level=1)
    emit_properties_changed(device, DEVICE_IFACE, {
        'Connected': dbus.Boolean(False, variant_level=1),
        'ServicesResolved': dbus.Boolean(False, variant_level=1),
    })
