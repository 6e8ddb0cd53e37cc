// Interface files and storyboards come from a designer's tools or a damaged
// bundle. Each input is read as both; decoding gives views, or nothing with
// one console line, and never throws or crashes.
#include "platform/foundation/testing/TestEnvironment.h"
#include "platform/testing/Seams.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/interface/Nib.h"
#include "platform/ui/interface/Storyboard.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

namespace {

struct Stage {
    Stage()
    {
        platform::setConsoleSinkForTesting([](std::string_view) {});
    }
    platform::TestEnvironment env;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Stage stage;
    for (const char* name : { "Fuzz.nib.json", "Fuzz.storyboard.json" }) {
        // A new file each time: ext4 flushes a file that is truncated and written again.
        std::filesystem::remove(stage.env.bundleFolder() / name);
        std::ofstream(stage.env.bundleFolder() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    auto owner = std::make_shared<platform::ui::ViewController>();
    if (auto nib = platform::ui::Nib::named("Fuzz"))
        nib->instantiate({ owner.get(), nullptr });
    if (auto storyboard = platform::ui::Storyboard::named("Fuzz")) {
        if (auto screen = storyboard->instantiateInitialViewController())
            screen->view();
    }
    stage.env.runUntilIdle();
    return 0;
}
