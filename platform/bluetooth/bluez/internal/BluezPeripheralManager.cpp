/*
 * Splits the peripheral role in two. The manager works on the main queue and keeps the wanted
 * advertisement, request generations and the service list. A Link on the bus thread owns the BlueZ
 * advertisement and GATT application objects and watches the adapter. Requests go to the bus
 * thread through bus().invoke with the Link held by shared_ptr. Results come back through toMain,
 * which drops them once the manager is gone. Both halves share one BluezLiveAdvertisement, so the
 * main queue can change a held advertisement directly and skip the bus thread.
 */
#include "platform/bluetooth/bluez/internal/BluezPeripheralManager.h"

#include "platform/bluetooth/bluez/internal/BluezAdvertisement.h"
#include "platform/bluetooth/bluez/internal/BluezGattApplication.h"
#include "platform/bluetooth/bluez/internal/BluezManagerState.h"
#include "platform/foundation/Console.h"

#include <utility>

namespace platform::bluez {

// The bus-thread half: our advertisement and GATT application, and the
// adapter's state as this role sees it.
class BluezPeripheralManager::Link final : public AdapterObserver {
public:
    // alive_ is a weak copy of the manager's token, so bus-thread callbacks can tell whether the
    // manager still exists; the live advertisement gets its own fresh object path on the
    // advertising connection.
    Link(BluezPeripheralManager& manager, BluezSession& session)
        : manager_(&manager)
        , alive_(manager.alive_)
        , session_(session)
        , live_(std::make_shared<BluezLiveAdvertisement>(
              session.advertisingConnection(), session.newObjectPath("advertisement")))
        , applicationPath_(session.newObjectPath("application"))
    {
    }

    // Any thread.
    BluezLiveAdvertisement& live() const { return *live_; }

    // Bus thread from here on.
    void attach()
    {
        auto& adapter = session_.adapter();
        // Failures come with the generation of the request they belong to, so the manager can tell
        // stale failures from current ones; a release carries nothing.
        advertisement_ = std::make_unique<BluezAdvertisement>(adapter, live_,
            BluezAdvertisement::Events { [this](std::uint64_t generation, const BusError& error) {
                                            toMain([generation, error](BluezPeripheralManager& manager) {
                                                manager.advertisingFailed(generation, error);
                                            });
                                        },
                [this] { toMain([](BluezPeripheralManager& manager) { manager.advertisementReleased(); }); } });
        application_ = std::make_unique<BluezGattApplication>(adapter, applicationPath_, [](const BusError& error) {
            console("Bluetooth: BlueZ refused our services: " + error.name + " (" + error.message + ")");
        });
        // A state the adapter already knows is reported right away. unknown is skipped because the
        // manager starts in that state and adoptState ignores repeats.
        adapter.addObserver(this);
        if (adapter.state() != AdapterState::unknown)
            adapterStateChanged(adapter.state());
    }

    void detach()
    {
        // The observer is removed before the objects are destroyed, so no state callback runs
        // while they are being torn down.
        session_.adapter().removeObserver(this);
        advertisement_.reset();
        application_.reset();
    }

    void adapterStateChanged(AdapterState state) override
    {
        auto managerState = managerStateFor(state);
        // Without LE advertising this adapter cannot be a peripheral.
        if (state == AdapterState::poweredOn && !session_.adapter().hasInterface(kAdvertisingManagerInterface))
            managerState = ManagerState::unsupported;
        toMain([managerState](BluezPeripheralManager& manager) { manager.adoptState(managerState); });
    }

    void advertise(std::optional<AdvertisementData> advertisement, std::uint64_t generation)
    {
        advertisement_->advertise(std::move(advertisement), generation);
    }
    void publish(std::vector<MutableService> services) { application_->publish(std::move(services)); }

private:
    template<typename Task> void toMain(Task task)
    {
        // manager is a raw pointer and is used only after checking that alive still points to the
        // manager's token. That token dies with the manager on the main queue, where this task
        // also runs.
        DispatchQueue::main().async([alive = alive_, manager = manager_, task = std::move(task)] {
            if (!alive.expired())
                task(*manager);
        });
    }

    BluezPeripheralManager* const manager_;
    const std::weak_ptr<void> alive_;
    BluezSession& session_;
    const std::shared_ptr<BluezLiveAdvertisement> live_;
    const std::string applicationPath_;
    std::unique_ptr<BluezAdvertisement> advertisement_;
    std::unique_ptr<BluezGattApplication> application_;
};

BluezPeripheralManager::BluezPeripheralManager(std::shared_ptr<BluezSession> session)
    : session_(std::move(session))
    , link_(std::make_shared<Link>(*this, *session_))
{
    // The lambda holds its own reference to the Link, so attach finds it alive even if the manager
    // is destroyed first.
    session_->bus().invoke([link = link_] { link->attach(); });
}

BluezPeripheralManager::~BluezPeripheralManager()
{
    // The link goes on the bus thread, where its objects live.
    session_->bus().invoke([link = std::move(link_)] { link->detach(); });
}

void BluezPeripheralManager::adoptState(ManagerState state)
{
    if (state == state_)
        return;
    state_ = state;
    // Leaving poweredOn stops any advertising and publishes an empty service list. state_ is
    // already updated, and the delegate hears of every change, including a return to poweredOn.
    if (state != ManagerState::poweredOn) {
        if (advertising_)
            stopAdvertising();
        services_.clear();
        publish();
    }
    if (auto delegate = delegate_.lock())
        delegate->peripheralManagerDidUpdateState(*this);
}

void BluezPeripheralManager::startAdvertising(const AdvertisementData& advertisement)
{
    if (state_ != ManagerState::poweredOn)
        return;
    advertising_ = true;
    wanted_ = advertisement;
    // Each start bumps the generation even for identical data, so a failure reported for an older
    // request is not taken as the current one.
    ++generation_;
    scheduleAdvertise();
}

void BluezPeripheralManager::stopAdvertising()
{
    if (!advertising_)
        return;
    advertising_ = false;
    wanted_.reset();
    ++generation_;
    scheduleAdvertise();
}

void BluezPeripheralManager::scheduleAdvertise()
{
    // An advertising tick stops the advertisement and starts the next one at
    // once: only where the running block leaves it reaches BlueZ, as one
    // change rather than a removal and a new advertisement.
    if (std::exchange(advertiseScheduled_, true))
        return;
    // The block reads wanted_ and generation_ only when it runs, so any number of start and stop
    // calls within one turn reach BlueZ as one request for where they ended. The weak token skips
    // the block if the manager was destroyed before it ran.
    DispatchQueue::main().async([alive = std::weak_ptr<void>(alive_), this] {
        if (alive.expired())
            return;
        advertiseScheduled_ = false;
        // previous is the last generation handed over. The change goes straight to the bus only
        // when the live advertisement has settled exactly that one. Example: if generation 3 went
        // through the bus thread and only 2 is settled, generation 4 also takes the bus thread, so
        // it cannot overtake 3.
        auto previous = std::exchange(handedOver_, generation_);
        // The tick's usual case, a registered advertisement changed in place,
        // goes straight to the bus without a turn of the bus thread.
        if (wanted_ && link_->live().changeAfter(previous, *wanted_, generation_))
            return;
        // A stop, an unregistered or differently shaped advertisement, or an unsettled earlier
        // request all go through the bus thread, with copies of the wanted advertisement and its
        // generation.
        session_->bus().invoke([link = link_, advertisement = wanted_, generation = generation_] {
            link->advertise(advertisement, generation);
        });
    });
}

void BluezPeripheralManager::advertisingFailed(std::uint64_t generation, const BusError& error)
{
    console("Bluetooth: BlueZ did not take the advertisement: " + error.name + " (" + error.message + ")");
    // Failures of older generations are only logged; they do not clear advertising_.
    if (generation == generation_)
        advertising_ = false;
}

void BluezPeripheralManager::advertisementReleased()
{
    advertising_ = false;
}

void BluezPeripheralManager::addService(const MutableService& service)
{
    if (state_ != ManagerState::poweredOn)
        return;
    // Services are kept only while powered on, and each addition publishes the whole list again.
    services_.push_back(service);
    publish();
}

void BluezPeripheralManager::removeAllServices()
{
    // Every advertising tick asks for this: only a real change reaches BlueZ.
    if (services_.empty())
        return;
    services_.clear();
    publish();
}

void BluezPeripheralManager::publish()
{
    // The bus thread gets a copy of the list, so later changes on the main queue do not reach a
    // publish already queued.
    session_->bus().invoke([link = link_, services = services_] { link->publish(services); });
}

} // namespace platform::bluez
