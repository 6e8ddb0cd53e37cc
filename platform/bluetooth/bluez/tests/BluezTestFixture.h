#pragma once

#include "platform/bluetooth/bluez/BluezRadio.h"
#include "platform/bluetooth/bluez/testing/MockBluez.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/testing/Seams.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::testing {

using namespace std::chrono_literals;

// A BluezRadio on adapter "hci0" of a mock BlueZ. The bus thread answers in
// real time, so tests wait for its reports with settle(); the platform clock
// stays virtual. Skipped without the mock's tools.
class BluezTest : public ::testing::Test {
protected:
    explicit BluezTest(std::string extraPolicy = {})
        : mock(std::move(extraPolicy))
    {
        setConsoleSinkForTesting([this](std::string_view line) { console.emplace_back(line); });
    }
    ~BluezTest() override
    {
        radio.reset();
        setConsoleSinkForTesting({});
    }

    void SetUp() override
    {
        if (!mock.available())
            GTEST_SKIP() << "no mock of BlueZ on a private bus: " << mock.problem();
        adapter = mock.addAdapter("hci0");
        std::string problem;
        radio = BluezRadio::open("hci0", problem, mock.address());
        ASSERT_TRUE(radio) << problem;
    }

    // Runs the main queue until `done` holds, checking again whenever a task
    // arrives and every few milliseconds, as the mock changes by itself.
    // `between` runs before each check (to let virtual time pass, say).
    bool settle(const std::function<bool()>& done, const std::function<void()>& between = {})
    {
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < giveUp) {
            if (between)
                between();
            if (env.runUntil(done, std::chrono::milliseconds(2)))
                return true;
        }
        return false;
    }

    TestEnvironment env;
    MockBluez mock;
    std::string adapter;
    std::unique_ptr<BluezRadio> radio;
    std::vector<std::string> console;
};

} // namespace platform::testing
