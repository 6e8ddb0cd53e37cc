/*
 * Provides the base fixture for application tests: one simulated phone per process as the
 * Bluetooth radio, a fresh test environment loaded with the application's Info.plist values,
 * storyboard and a card key, and every console line captured into a vector. Tests call launch to
 * start the application with a new AppDelegate, then move virtual time through env. The destructor
 * stops the card, resets the application, drains pending work and removes the console sink and
 * radio, in that order, so the next test starts from a reset application.
 */
#pragma once

#include "TOLVEN/AppDelegate.h"
#include "TOLVEN/ApplicationClasses.h"
#include "devstack/radio/ReaderCrypto.h"
#include "lumitrex/MobileCard.h"
#include "platform/bluetooth/BluetoothRadio.h"
#include "platform/bluetooth/sim/SimAir.h"
#include "platform/bluetooth/sim/SimDevice.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/testing/Seams.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/interface/ClassRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace tolven::testing {

using namespace std::chrono_literals;

// Sixteen digits that tests pass as both of the card's data values.
inline constexpr const char* kCardNumber = "1234567890123456";

// The phone of every test in this process: the access card is made once per
// process and keeps the radio it was made with.
inline platform::SimDevice& simulatedPhone()
{
    // Function-local statics: the air and the phone are made on the first call and live until the
    // process ends, so every fixture gets the same device.
    static auto air = platform::SimAir::make();
    static platform::SimDevice& phone = air->addDevice("phone");
    return phone;
}

// The application's bundle (its Info.plist and storyboard) in a test
// environment, the simulated phone as the radio, and the console captured.
class ShellTest : public ::testing::Test {
protected:
    ShellTest()
    {
        auto info = platform::readPropertyListFile(std::filesystem::path(TOLVEN_RESOURCES_FOLDER) / "Info.plist");
        for (const auto& [key, value] : *info->get<platform::PlistValue::Dictionary>())
            env.setInfoValue(key, value);
        // Replaces any card key from Info.plist with one the devstack's reader crypto makes from a
        // fixed hex string.
        env.setInfoValue("Mobile Card Key", devstack::ReaderCrypto::makeCardKey("00112233445566778899aabbccddeeff"));
        std::filesystem::copy_file(std::filesystem::path(TOLVEN_RESOURCES_FOLDER) / "Main.storyboard.json",
            env.bundleFolder() / "Main.storyboard.json");
        // The radio is installed and powered on before the application is reset, so whatever the
        // reset and later launches make runs against the simulated phone, advertising unless a
        // test switches Bluetooth off.
        platform::BluetoothRadio::install(&simulatedPhone());
        simulatedPhone().setBluetoothState(platform::ManagerState::poweredOn);
        platform::ui::resetApplicationForTesting();
        platform::ui::resetScreenForTesting();
        registerApplicationClasses();
        // Each line the application writes to the console is appended to console in order, which
        // count and the tests read.
        platform::setConsoleSinkForTesting([this](std::string_view line) { console.emplace_back(line); });
    }

    ~ShellTest() override
    {
        // The card is one instance per process, so it is stopped first or it would keep
        // advertising into the next test.
        lumitrex::MobileCard::sharedInstance().stopAdvertising();
        platform::ui::resetApplicationForTesting();
        // Drains work the reset queued before the console sink and radio are taken away.
        env.runUntilIdle();
        platform::setConsoleSinkForTesting({});
        platform::BluetoothRadio::install(nullptr);
    }

    void launch(std::vector<std::string> urls = {})
    {
        appDelegate = std::make_shared<AppDelegate>();
        // The given addresses go in as the launch's URLs; running until idle lets the scene
        // connect and the first screen load before launch returns.
        platform::ui::Application::shared().launch(appDelegate, { std::move(urls) });
        env.runUntilIdle();
    }

    void simulateBluetoothState(platform::ManagerState state)
    {
        simulatedPhone().setBluetoothState(state);
        env.runUntilIdle();
    }

    bool phoneAdvertises() const { return simulatedPhone().advertisement().has_value(); }

    // Covers `screen` with another screen and uncovers it: it shows again.
    void showAgain(platform::ui::ViewController& screen)
    {
        // A full-screen cover hides the screen completely, so dismissing it makes the screen
        // appear again and run its appearance code.
        auto cover = std::make_shared<platform::ui::ViewController>();
        cover->setModalPresentationStyle(platform::ui::ModalPresentationStyle::fullScreen);
        screen.present(cover, false);
        env.runUntilIdle();
        cover->dismiss(false);
        env.runUntilIdle();
    }

    std::size_t count(const std::string& line) const
    {
        return static_cast<std::size_t>(std::count(console.begin(), console.end(), line));
    }

    platform::TestEnvironment env;
    std::shared_ptr<AppDelegate> appDelegate;
    std::vector<std::string> console;
};

} // namespace tolven::testing
