/*
 * Keeps the proximity level and the background-mode flag in a user-defaults suite, and falls back
 * to defaults when no suite was given.
 */
#include "card/CardSettings.h"

#include "card/CardStrings.h"

namespace lumitrex {

CardSettings::CardSettings(std::shared_ptr<platform::UserDefaults> suite)
    : ud_(std::move(suite))
{
}

MobileCard::Proximity CardSettings::proximityLevel() const
{
    if (!ud_)
        return MobileCard::Proximity::near;
    // A stored value outside the known range, such as 7, also gives near.
    return MobileCard::proximityFromRawValue(ud_->integerForKey(CardStrings::proximityLevelKey))
        .value_or(MobileCard::Proximity::near);
}

void CardSettings::setProximityLevel(MobileCard::Proximity level)
{
    if (ud_)
        ud_->setInteger(CardStrings::proximityLevelKey, static_cast<int>(level));
}

bool CardSettings::backgroundModeIsOn() const
{
    // With no suite, background mode always reads as off.
    return ud_ && ud_->boolForKey(CardStrings::backgroundModeKey);
}

void CardSettings::setBackgroundMode(bool on)
{
    if (ud_)
        ud_->setBool(CardStrings::backgroundModeKey, on);
}

} // namespace lumitrex
