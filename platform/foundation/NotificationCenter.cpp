/*
 * Stores observers by token in a vector under a mutex, each in a shared_ptr so that post() can
 * call it after releasing the lock. post() snapshots the matching observers, then calls each one
 * outside the lock. Observers may therefore add, remove or post themselves.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static auto* instance = new NotificationCenter;
    return *instance;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, Observer observer)
{
    MutexLock lock(mutex_);
    auto token = nextToken_++;
    registrations_.push_back({ token, std::move(name), std::make_shared<Observer>(std::move(observer)) });
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    MutexLock lock(mutex_);
    // An unknown or already removed token changes nothing.
    std::erase_if(registrations_, [token](const Registration& r) { return r.token == token; });
}

void NotificationCenter::post(const Notification& notification)
{
    std::vector<std::pair<Token, std::shared_ptr<Observer>>> matching;
    {
        MutexLock lock(mutex_);
        for (const auto& registration : registrations_)
            if (registration.name == notification.name)
                matching.emplace_back(registration.token, registration.observer);
    }
    for (const auto& [token, observer] : matching) {
        bool stillRegistered;
        {
            MutexLock lock(mutex_);
            // Rechecked for each observer, so one removed by an earlier observer in this post is
            // skipped; one added during the post is not called.
            stillRegistered = std::any_of(registrations_.begin(), registrations_.end(),
                [token = token](const Registration& r) { return r.token == token; });
        }
        if (stillRegistered)
            (*observer)(notification);
    }
}

} // namespace platform
