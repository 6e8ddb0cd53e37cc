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

    bool settle(const std::function<bool()>& done, const std::function<void()>& between = {})
    {
        return platform::testing::settle(env, done, between);
    }

    TestEnvironment env;
    MockBluez mock;
    std::string adapter;
    std::unique_ptr<BluezRadio> radio;
    std::vector<std::string> console;
};

} // namespace platform::testing
