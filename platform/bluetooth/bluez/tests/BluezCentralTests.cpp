// The central role against a mock of BlueZ: the road to a reader and back, and its failures.
#include "platform/bluetooth/bluez/tests/BluezTestFixture.h"

namespace platform::testing {
namespace {

// The reader service that the scan filter asks for, offered by the fixture's reader device.
const BluetoothUUID kReaderService = *BluetoothUUID::fromString("4f535452-4556-4f4d-6f62-696c65303030");
// The two reader characteristics differ only in their write flags, so the test can check how flags
// map to properties.
const BluetoothUUID kFirstCharacteristic = *BluetoothUUID::fromString("4f535452-4556-4f4d-6f62-696c65303031");
const BluetoothUUID kSecondCharacteristic = *BluetoothUUID::fromString("4f535452-4556-4f4d-6f62-696c65303032");
// A service other than the reader's, for a device that the filtered scan must not report.
const BluetoothUUID kOtherService = *BluetoothUUID::fromString("0000180F-0000-1000-8000-00805F9B34FB");

// Every event of the central and of its peripherals, as text.
struct Recorder : CentralManagerDelegate, PeripheralDelegate {
    // One text entry per callback, in arrival order, so whole sequences can be compared.
    std::vector<std::string> events;
    // Each discovery's peripheral and signal strength; connectToReader picks the first entry.
    std::vector<std::pair<std::shared_ptr<Peripheral>, int>> discovered;
    // One entry per write callback: nullopt on success, the error otherwise. Writes without
    // response produce no entry.
    std::vector<std::optional<BluetoothError>> writeResults;
    // The error of the latest failed or broken connection, overwritten each time.
    std::optional<BluetoothError> lastError;

    void centralManagerDidDiscover(
        CentralManager&, const std::shared_ptr<Peripheral>& peripheral, const AdvertisementData&, int rssi) override
    {
        discovered.emplace_back(peripheral, rssi);
        events.push_back("discover " + std::to_string(rssi));
    }
    void centralManagerDidConnect(CentralManager&, const std::shared_ptr<Peripheral>&) override
    {
        events.push_back("connect");
    }
    void centralManagerDidFailToConnect(
        CentralManager&, const std::shared_ptr<Peripheral>&, const std::optional<BluetoothError>& error) override
    {
        lastError = error;
        events.push_back("fail");
    }
    void centralManagerDidDisconnect(
        CentralManager&, const std::shared_ptr<Peripheral>&, const std::optional<BluetoothError>& error) override
    {
        lastError = error;
        // Recording a disconnect that carries an error as "dropped" lets tests tell a lost link
        // from a cancelled one.
        events.push_back(error ? "dropped" : "disconnect");
    }
    void peripheralDidDiscoverServices(Peripheral&, const std::optional<BluetoothError>&) override
    {
        events.push_back("services");
    }
    void peripheralDidDiscoverCharacteristics(
        Peripheral&, const std::shared_ptr<Service>&, const std::optional<BluetoothError>&) override
    {
        events.push_back("characteristics");
    }
    void peripheralDidWriteValue(
        Peripheral&, const std::shared_ptr<Characteristic>&, const std::optional<BluetoothError>& error) override
    {
        writeResults.push_back(error);
        events.push_back("written");
    }
    void peripheralDidReadRSSI(Peripheral&, int rssi, const std::optional<BluetoothError>&) override
    {
        events.push_back("rssi " + std::to_string(rssi));
    }

    // A linear search over all events so far, not just the latest one.
    bool saw(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
};

class BluezCentral : public BluezTest {
protected:
    void SetUp() override
    {
        BluezTest::SetUp();
        // The base SetUp may have skipped the test or failed an assertion, and then the mock holds
        // no adapter to add a device to.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A reader heard at -60 that advertises the reader service. The tests expect this strength
        // in the "discover -60" events.
        reader = mock.addDevice("hci0", "C0:FF:EE:00:00:01", { kReaderService }, -60);
        auto service = mock.addService(reader, kReaderService);
        // The first characteristic takes both write kinds and the second only writes with
        // response.
        mock.addCharacteristic(service, kFirstCharacteristic, { "write", "write-without-response" });
        mock.addCharacteristic(service, kSecondCharacteristic, { "write" });
        central = radio->makeCentralManager();
        central->setDelegate(delegate);
        // The manager learns the radio state asynchronously, so tests start only once it reports
        // powered on.
        ASSERT_TRUE(settle([&] { return central->state() == ManagerState::poweredOn; }));
    }

    // Scans for the reader service and connects to the first reader heard.
    std::shared_ptr<Peripheral> connectToReader()
    {
        // With duplicates allowed the scan keeps reporting. Only the first discovery is used, so
        // later reports do not matter here.
        central->scanForPeripherals(std::vector { kReaderService }, { .allowDuplicates = true });
        EXPECT_TRUE(settle([&] { return !recorder.discovered.empty(); }));
        // When nothing was heard, returning null makes the caller's ASSERT_TRUE stop the test
        // after the failed expectation.
        if (recorder.discovered.empty())
            return nullptr;
        auto peripheral = recorder.discovered.front().first;
        // Set before connecting so that the services, writes and RSSI callbacks reach the
        // recorder.
        peripheral->setDelegate(delegate);
        central->stopScan();
        central->connect(peripheral);
        // Waits for either outcome, so a test that scripts a failed Connect can use this helper
        // too.
        EXPECT_TRUE(settle([&] { return recorder.saw("connect") || recorder.saw("fail"); }));
        return peripheral;
    }

    // Discovers the reader service and its characteristics.
    std::vector<std::shared_ptr<Characteristic>> characteristicsOf(Peripheral& peripheral)
    {
        peripheral.discoverServices(std::vector { kReaderService });
        EXPECT_TRUE(settle([&] { return recorder.saw("services"); }));
        // The discovery is filtered to the reader service, so anything but exactly one service
        // yields no characteristics.
        if (!peripheral.services() || peripheral.services()->size() != 1)
            return {};
        auto service = peripheral.services()->front();
        // nullopt asks for all of the service's characteristics.
        peripheral.discoverCharacteristics(std::nullopt, service);
        EXPECT_TRUE(settle([&] { return recorder.saw("characteristics"); }));
        return service->characteristics().value_or(std::vector<std::shared_ptr<Characteristic>> {});
    }

    std::string reader;
    std::unique_ptr<CentralManager> central;
    // Held weakly by the managers.
    const std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
    // The same object as delegate, so tests read the events without going through the pointer.
    Recorder& recorder = *delegate;
};

TEST_F(BluezCentral, ScansWithTheFilterConnectsWritesBothWaysAndDisconnects)
{
    // A stronger device with an unrelated service. The filtered scan must leave it out, which
    // leaves exactly one discovery.
    mock.addDevice("hci0", "C0:FF:EE:00:00:02", { kOtherService }, -40);
    auto peripheral = connectToReader();
    ASSERT_TRUE(peripheral);
    EXPECT_EQ(recorder.discovered.size(), 1u) << "the other device offers no reader service";
    EXPECT_EQ(recorder.discovered.front().second, -60);

    // The filter the radio gave the adapter when the scan began. These are GVariants that the loop
    // below unrefs.
    auto filters = mock.callsOf(adapter, "SetDiscoveryFilter");
    ASSERT_FALSE(filters.empty());
    // The filter printed as text, so the checks below are substring searches. g_free releases the
    // string.
    gchar* filter = g_variant_print(filters.front(), FALSE);
    EXPECT_NE(std::string(filter).find(kReaderService.uuidString()), std::string::npos) << filter;
    // allowDuplicates in the scan options must reach BlueZ as DuplicateData.
    EXPECT_NE(std::string(filter).find("'DuplicateData': <true>"), std::string::npos) << filter;
    EXPECT_NE(std::string(filter).find("'Transport': <'le'>"), std::string::npos) << filter;
    g_free(filter);
    for (auto* call : filters)
        g_variant_unref(call);

    auto characteristics = characteristicsOf(*peripheral);
    ASSERT_EQ(characteristics.size(), 2u);
    EXPECT_EQ(characteristics[0]->uuid(), kFirstCharacteristic);
    EXPECT_EQ(characteristics[0]->properties(),
        std::uint32_t(characteristicPropertyWrite | characteristicPropertyWriteWithoutResponse));
    EXPECT_EQ(characteristics[1]->properties(), std::uint32_t(characteristicPropertyWrite));

    // The first write waits for a response and the second does not.
    peripheral->writeValue({ 1, 2, 3 }, characteristics[0], WriteType::withResponse);
    peripheral->writeValue({ 4, 5 }, characteristics[1], WriteType::withoutResponse);
    // Only the write with response calls back, so one result while the mock logged two writes
    // means both reached BlueZ.
    ASSERT_TRUE(settle([&] { return recorder.writeResults.size() == 1 && mock.writes().size() == 2; }));
    EXPECT_FALSE(recorder.writeResults.front());
    auto writes = mock.writes();
    EXPECT_EQ(writes[0].characteristic, kFirstCharacteristic.uuidString());
    EXPECT_EQ(writes[0].value, (std::vector<std::uint8_t> { 1, 2, 3 }));
    // A write with response reaches BlueZ as type "request" and one without response as "command".
    EXPECT_EQ(writes[0].type, "request");
    EXPECT_EQ(writes[1].type, "command");

    peripheral->readRSSI();
    ASSERT_TRUE(settle([&] { return recorder.saw("rssi -60"); })) << "the last reading from discovery";

    central->cancelPeripheralConnection(peripheral);
    ASSERT_TRUE(settle([&] { return recorder.saw("disconnect"); }));
    // The whole sequence, with no extra callback such as a second discovery or a write result for
    // the unacknowledged write.
    EXPECT_EQ(recorder.events,
        (std::vector<std::string> {
            "discover -60", "connect", "services", "characteristics", "written", "rssi -60", "disconnect" }));
}

TEST_F(BluezCentral, WithoutDuplicatesEachReaderIsHeardOncePerScan)
{
    // Empty options mean no duplicates: the reader should be reported only once for this scan.
    central->scanForPeripherals(std::vector { kReaderService }, {});
    ASSERT_TRUE(settle([&] { return recorder.discovered.size() == 1; }));
    // Two more advertisements from the reader. Without duplicates neither may be reported.
    mock.hear(reader, -50);
    mock.hear(reader, -55);
    // BlueZ's signals arrive in order: once this reader is heard, so were the ones before.
    mock.addDevice("hci0", "C0:FF:EE:00:00:03", { kReaderService }, -70);
    ASSERT_TRUE(settle([&] { return recorder.saw("discover -70"); }));
    // Only the first hearing of each reader is reported: -50 and -55 are absent.
    EXPECT_EQ(recorder.events, (std::vector<std::string> { "discover -60", "discover -70" }));

    // Starting a scan again with duplicates allowed: now every hearing is reported, including the
    // repeats.
    central->scanForPeripherals(std::vector { kReaderService }, { .allowDuplicates = true });
    mock.hear(reader, -52);
    mock.hear(reader, -53);
    ASSERT_TRUE(settle([&] { return recorder.saw("discover -53"); }));
    // Checked after -53 arrived: signals come in order, so -52 must have come first.
    EXPECT_TRUE(recorder.saw("discover -52"));
}

TEST_F(BluezCentral, FailuresReachTheDelegatesAsErrors)
{
    // Only the next Connect fails, so the retry at the next step reaches the mock normally.
    mock.failNext("Connect", "org.bluez.Error.Failed");
    auto peripheral = connectToReader();
    ASSERT_TRUE(peripheral);
    // The failure must be the last event, with no "connect" after it.
    ASSERT_EQ(recorder.events.back(), "fail");
    ASSERT_TRUE(recorder.lastError);

    central->connect(peripheral);
    ASSERT_TRUE(settle([&] { return recorder.saw("connect"); }));
    auto characteristics = characteristicsOf(*peripheral);
    ASSERT_EQ(characteristics.size(), 2u);

    // Scripted failures apply to successive calls in order: the first write is refused and the
    // second gets no answer.
    mock.failNext("WriteValue", "org.bluez.Error.NotPermitted");
    mock.failNext("WriteValue", "");
    peripheral->writeValue({ 1 }, characteristics[0], WriteType::withResponse);
    peripheral->writeValue({ 2 }, characteristics[0], WriteType::withResponse);
    // The refused write is answered in real time, however long that takes on
    // a busy machine; only then may the unanswered one's time run out.
    ASSERT_TRUE(settle([&] { return recorder.writeResults.size() == 1; }));
    // Each check first advances the platform clock by a second, until the unanswered write's time
    // runs out.
    ASSERT_TRUE(settle([&] { return recorder.writeResults.size() == 2; }, [&] { env.fastForwardBy(1s); }));
    ASSERT_TRUE(recorder.writeResults[0] && recorder.writeResults[1]);
    // The refused write's description carries BlueZ's error name.
    EXPECT_NE(recorder.writeResults[0]->description.find("NotPermitted"), std::string::npos)
        << recorder.writeResults[0]->description;
    // The unanswered write is reported with code 6, unlike the refused one.
    EXPECT_EQ(recorder.writeResults[1]->code, 6);

    mock.dropConnection(reader);
    ASSERT_TRUE(settle([&] { return recorder.saw("dropped"); }));
    // A link that BlueZ drops is reported with code 7.
    EXPECT_EQ(recorder.lastError->code, 7);
    // Both requests are made while the link is down and should get no callback, as the checks at
    // the end confirm.
    peripheral->writeValue({ 3 }, characteristics[0], WriteType::withResponse);
    peripheral->discoverServices(std::nullopt);
    central->connect(peripheral);
    ASSERT_TRUE(settle([&] { return std::count(recorder.events.begin(), recorder.events.end(), "connect") == 2; }));
    // A marker: once its answer arrives, any callbacks for the requests made while the link was
    // down would have come before it.
    peripheral->readRSSI();
    ASSERT_TRUE(settle([&] { return recorder.events.back().starts_with("rssi"); }));
    EXPECT_EQ(recorder.writeResults.size(), 2u) << "requests while the link was down are dropped";
    // Service discovery ran only once, before the drop.
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "services"), 1);
}

TEST_F(BluezCentral, PowerOffDropsTheLinkAndStopsTheScan)
{
    auto peripheral = connectToReader();
    ASSERT_TRUE(peripheral);
    // Scanning and connected at the same time, so that turning the power off must end both.
    central->scanForPeripherals(std::vector { kReaderService }, {});
    mock.setPowered("hci0", false);
    ASSERT_TRUE(settle([&] { return central->state() == ManagerState::poweredOff; }));
    // Power loss breaks the link with an error, not as a plain disconnect.
    EXPECT_TRUE(recorder.saw("dropped"));
    EXPECT_FALSE(central->isScanning());
    // Asked while powered off: the connection must not be attempted later, when the power returns.
    central->connect(peripheral);
    mock.setPowered("hci0", true);
    ASSERT_TRUE(settle([&] { return central->state() == ManagerState::poweredOn; }));
    EXPECT_EQ(std::count(recorder.events.begin(), recorder.events.end(), "connect"), 1) << "ignored while off";
}

} // namespace
} // namespace platform::testing

namespace platform::testing {
namespace {

TEST_F(BluezCentral, AnUnansweredConnectionAttemptDoesNotHoldUpTheEnd)
{
    // Connect gets no answer, so the attempt stays pending until the radio is destroyed.
    mock.failNext("Connect", "");
    central->scanForPeripherals(std::vector { kReaderService }, {});
    ASSERT_TRUE(settle([&] { return !recorder.discovered.empty(); }));
    central->connect(recorder.discovered.front().first);
    // Waits until the mock has seen the Connect call, so the attempt is really in flight.
    ASSERT_TRUE(settle([&] { return mock.connects().size() == 1; }));
    // Connection attempts never time out: the radio's end cancels this one.
    central.reset();
    // Drops the test's own references to discovered peripherals before the radio is destroyed.
    recorder.discovered.clear();
    radio.reset();
    // Ending the radio with the attempt pending reports no failure or disconnect, and the test
    // ends instead of hanging.
    EXPECT_EQ(recorder.events, std::vector<std::string> { "discover -60" });
}

} // namespace
} // namespace platform::testing
