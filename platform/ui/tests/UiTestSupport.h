/*
 * Base fixture for UI tests that gives each test a TestEnvironment for virtual time, a freshly
 * reset application and screen, every console line captured into `console`, and a helper that puts
 * a root controller on screen.
 */
#pragma once

#include "platform/foundation/Console.h"
#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/testing/Seams.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::ui::testing {

// Virtual time, a fresh application and screen, and the console captured.
class UiTest : public ::testing::Test {
protected:
    UiTest()
    {
        resetApplicationForTesting();
        resetScreenForTesting();
        // The sink captures `this`, so the destructor must replace it with an empty function
        // before `console` is destroyed.
        platform::setConsoleSinkForTesting([this](std::string_view line) { console.emplace_back(line); });
    }
    ~UiTest() override
    {
        // The window is released before the application is reset again.
        window.reset();
        resetApplicationForTesting();
        platform::setConsoleSinkForTesting({});
    }

    // A visible key window whose root is `root`.
    void show(std::shared_ptr<ViewController> root)
    {
        window = std::make_shared<Window>();
        window->setRootViewController(std::move(root));
        window->makeKeyAndVisible();
        // Runs pending work so the root's load, appearance and layout calls have finished when
        // show returns.
        env.runUntilIdle();
    }

    // A substring match against any captured line, not only the last one.
    bool consoleContains(const std::string& part) const
    {
        for (const auto& line : console) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    platform::TestEnvironment env;
    std::vector<std::string> console;
    std::shared_ptr<Window> window;
};

} // namespace platform::ui::testing
