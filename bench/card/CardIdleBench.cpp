// The engine advertising on the real clock with nothing else to do. Reports
// CPU time over wall time and wake-ups per second (voluntary context switches
// of the whole process, and of each of its threads by name). Targets: about
// 3.3 wake-ups a second, one per tick, and CPU time under 0.1 % of wall time.
//
// With --bluez the card advertises through BlueZ, played by python-dbusmock on
// a private bus. Each tick changes the registered advertisement with one
// PropertiesChanged signal, which the main thread writes itself on the
// advertisement's own sd-bus connection: no other thread of ours wakes for it
// ("bluez-bus" counts the bus thread and the threads of its request deadlines,
// which wake once, 5 s after start; "gdbus" stays asleep). What a tick costs
// beyond the simulated radio is that message's system call, which also wakes
// the bus daemon (outside this process).
//
// Usage: card_idle_bench [--seconds=N] [--bluez]   (default 30 s, simulated radio)
#include "card/MobileCardEngine.h"
#include "devstack/radio/ReaderCrypto.h"
#include "platform/bluetooth/BluetoothRadio.h"
#include "platform/bluetooth/bluez/BluezRadio.h"
#include "platform/bluetooth/bluez/testing/MockBluez.h"
#include "platform/bluetooth/sim/SimAir.h"
#include "platform/bluetooth/sim/SimDevice.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/location/LocationServices.h"
#include "platform/location/bluez/BluezLocationServices.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

struct Usage {
    double cpuSeconds;
    long voluntarySwitches;
};

Usage usageNow()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return { seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_nvcsw };
}

// Voluntary context switches of each thread of this process, by thread id,
// with the thread's name.
std::map<std::string, std::pair<std::string, long>> threadWakeUps()
{
    std::map<std::string, std::pair<std::string, long>> threads;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("voluntary_ctxt_switches:"))
                threads[task.path().filename().string()] = { name, std::atol(line.c_str() + 24) };
    }
    return threads;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = 30;
    bool bluez = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument.starts_with("--seconds="))
            seconds = std::max(1, std::atoi(argument.c_str() + 10));
        bluez = bluez || argument == "--bluez";
    }

    std::string pattern = (std::filesystem::temp_directory_path() / "card-idle-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    std::filesystem::path root = pattern;
    std::filesystem::create_directories(root / "bundle");
    platform::setDataRoot(root / "data");
    platform::PlistValue::Dictionary info { { "CFBundleIdentifier", "com.brantwick.tolven.bench" },
        { "Mobile Card Key", devstack::ReaderCrypto::makeCardKey("00112233445566778899aabbccddeeff") } };
    platform::writeFileAtomically(root / "bundle" / "Info.plist", platform::serializePropertyList(info));
    platform::Bundle::setMainBundlePath(root / "bundle");

    auto air = platform::SimAir::make();
    auto& phone = air->addDevice("phone");
    std::unique_ptr<platform::testing::MockBluez> mock;
    std::unique_ptr<platform::BluezRadio> radio;
    std::unique_ptr<platform::BluezLocationServices> bluezLocation;
    if (bluez) {
        mock = std::make_unique<platform::testing::MockBluez>();
        if (!mock->available()) {
            std::printf("no mock of BlueZ: %s\n", mock->problem().c_str());
            return 1;
        }
        mock->addAdapter("hci0");
        std::string problem;
        radio = platform::BluezRadio::open("hci0", problem, mock->address());
        if (!radio) {
            std::printf("no BlueZ radio: %s\n", problem.c_str());
            return 1;
        }
        bluezLocation = std::make_unique<platform::BluezLocationServices>(*radio);
    }
    platform::BluetoothRadio* bluetooth = radio ? static_cast<platform::BluetoothRadio*>(radio.get()) : &phone;
    platform::LocationServices* location
        = radio ? static_cast<platform::LocationServices*>(bluezLocation.get()) : &phone;
    platform::BluetoothRadio::install(bluetooth);
    platform::LocationServices::install(location);
    int advertisements = 0;
    phone.setAdvertisementObserver([&](const auto& advertisement) { advertisements += advertisement ? 1 : 0; });

    auto card = lumitrex::MobileCardEngine::create();
    card->setData("1234567890123456", "1234567890123456", std::nullopt);
    // Let the managers look at the radio before advertising starts.
    platform::RunLoop::main().runFor(std::chrono::milliseconds(50));
    card->startAdvertising();
    // Registering with BlueZ is not idle work: measure from the second second on.
    platform::RunLoop::main().runFor(std::chrono::seconds(1));
    int advertisedBefore = mock ? static_cast<int>(mock->advertised().size()) : advertisements;

    auto wallStart = std::chrono::steady_clock::now();
    auto before = usageNow();
    auto threadsBefore = threadWakeUps();
    platform::RunLoop::main().runFor(std::chrono::seconds(seconds));
    auto threadsAfter = threadWakeUps();
    auto after = usageNow();
    if (mock)
        advertisements = static_cast<int>(mock->advertised().size());
    advertisements -= advertisedBefore;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    card->stopAdvertising();

    double cpu = after.cpuSeconds - before.cpuSeconds;
    long wakeUps = after.voluntarySwitches - before.voluntarySwitches;
    std::printf("wall %.2f s, advertisements %d (%.2f/s)\n", wall, advertisements, advertisements / wall);
    std::printf("CPU %.4f s = %.4f %% of wall (target < 0.1 %%)\n", cpu, 100.0 * cpu / wall);
    std::printf("wake-ups %ld = %.2f/s (target about 3.3/s, one per tick)\n", wakeUps, wakeUps / wall);
    // Threads by name; the main thread is the one whose id is the process's.
    std::map<std::string, long> byName;
    auto mainId = std::to_string(::getpid());
    for (const auto& [id, thread] : threadsAfter) {
        auto before = threadsBefore.find(id);
        byName[id == mainId ? "main" : thread.first]
            += thread.second - (before == threadsBefore.end() ? 0 : before->second.second);
    }
    for (const auto& [name, count] : byName)
        std::printf("  %-16s %ld = %.2f/s\n", (name + ":").c_str(), count, count / wall);

    card.reset();
    bluezLocation.reset();
    radio.reset();
    platform::BluetoothRadio::install(nullptr);
    platform::LocationServices::install(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
