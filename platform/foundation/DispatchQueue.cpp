/*
 * Gives each queue a shared QueueIdentity (label, kind and system backing). Every submission goes
 * with that identity to the global scheduler, which does the queuing and running; copies of a
 * queue share one identity.
 */
#include "platform/foundation/DispatchQueue.h"

#include "platform/foundation/internal/SystemQueueBacking.h"

namespace platform {

namespace {

std::shared_ptr<QueueIdentity> makeIdentity(std::string label, QueueKind kind)
{
    return std::make_shared<QueueIdentity>(QueueIdentity { std::move(label), kind, makeSystemQueueBacking(kind) });
}

} // namespace

DispatchQueue& DispatchQueue::main()
{
    // Created once and never destroyed, so it stays usable while the program exits.
    static auto* instance = new DispatchQueue(makeIdentity("com.apple.main-thread", QueueKind::main));
    return *instance;
}

DispatchQueue::DispatchQueue(std::string label, Attributes attributes)
    : identity_(
        makeIdentity(std::move(label), attributes == Attributes::serial ? QueueKind::serial : QueueKind::concurrent))
{
}

DispatchQueue::DispatchQueue(std::shared_ptr<QueueIdentity> identity)
    : identity_(std::move(identity))
{
}

void DispatchQueue::async(Task block) const
{
    // async() is asyncAfter() with a zero delay.
    scheduler().post(identity_, Duration::zero(), std::move(block));
}

void DispatchQueue::asyncAfter(Duration delay, Task block) const
{
    scheduler().post(identity_, delay, std::move(block));
}

void DispatchQueue::sync(Task block) const
{
    scheduler().runSync(identity_, std::move(block));
}

} // namespace platform
