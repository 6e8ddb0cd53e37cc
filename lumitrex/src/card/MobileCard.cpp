/*
 * The public card API. Each operation checks in debug builds that it runs on the main queue, then
 * forwards to the one MobileCardEngine that the card creates at construction.
 */
#include "lumitrex/MobileCard.h"

#include "card/MobileCardEngine.h"

#include "platform/foundation/MainQueueCheck.h"

namespace lumitrex {

std::optional<MobileCard::Proximity> MobileCard::proximityFromRawValue(std::int64_t rawValue)
{
    // Only raw values 0 to 2 name a proximity: 2 maps to a case, while 3 or -1 give nullopt.
    if (rawValue < 0 || rawValue > 2)
        return std::nullopt;
    return static_cast<Proximity>(rawValue);
}

MobileCard& MobileCard::sharedInstance()
{
    // Never destroyed: the card lives until the process ends.
    static MobileCard* instance = new MobileCard();
    return *instance;
}

MobileCard::MobileCard()
    : engine_(MobileCardEngine::create())
{
}

MobileCard::~MobileCard() = default;

// The engine runs on the main queue, where the platform delivers its events;
// the card's operations join it there.
MobileCard::Proximity MobileCard::proximityLevel() const
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    return engine_->proximityLevel();
}

void MobileCard::setProximityLevel(Proximity level)
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    engine_->setProximityLevel(level);
}

bool MobileCard::isAdvertising() const
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    return engine_->isAdvertising();
}

bool MobileCard::setData(
    const std::optional<std::string>& uid, const std::optional<std::string>& mid, const std::optional<std::string>& key)
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    // Errors come out as thrown Error values with the DataError or KeyError code; a normal return
    // is true.
    return engine_->setData(uid, mid, key);
}

bool MobileCard::startAdvertising()
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    return engine_->startAdvertising();
}

void MobileCard::stopAdvertising()
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    engine_->stopAdvertising();
}

bool MobileCard::startBackgroundRunning()
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    return engine_->startBackgroundRunning();
}

void MobileCard::stopBackgroundRunning()
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    engine_->stopBackgroundRunning();
}

} // namespace lumitrex
