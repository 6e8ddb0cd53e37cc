#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace platform {

// Wraps `answer` in a handler for a delegate: the first call goes through,
// later ones are ignored, and a handler dropped unanswered answers `fallback`,
// so the engine never waits for ever on a delegate that forgot to decide.
template<typename Value> std::function<void(Value)> answerOnce(std::function<void(Value)> answer, Value fallback)
{
    struct Pending {
        std::function<void(Value)> answer;
        Value fallback;
        ~Pending()
        {
            if (answer)
                answer(std::move(fallback));
        }
    };
    auto pending = std::make_shared<Pending>();
    pending->answer = std::move(answer);
    pending->fallback = std::move(fallback);
    return [pending](Value value) {
        if (auto answer = std::exchange(pending->answer, nullptr))
            answer(std::move(value));
    };
}

} // namespace platform
