#pragma once

#include "platform/foundation/Mutex.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform::ui::testing {

// A web client of a Broadway display, as a browser is: it connects to the
// daemon's web socket, follows the surfaces the daemon tells it about,
// answers its round trips and configure requests, and sends pointer and key
// input, which reaches GTK through the display's own event path. The
// pictures it is sent are thrown away. Reads on a thread of its own; call it
// from one thread.
class BroadwayClient {
public:
    struct Surface {
        int id = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool visible = false;
    };

    // Connects to the display whose web client listens on `port`; nullptr,
    // with why in `whyNot`, when it cannot.
    static std::unique_ptr<BroadwayClient> connect(int port, std::string& whyNot);
    ~BroadwayClient();
    BroadwayClient(const BroadwayClient&) = delete;
    BroadwayClient& operator=(const BroadwayClient&) = delete;

    // The surfaces the daemon has shown this client so far.
    std::vector<Surface> surfaces() const;
    // Waits (a few seconds at most) until a visible surface of that size is known.
    std::optional<Surface> waitForSurface(int width, int height);

    // The primary button pressed and released at `x`, `y` of the surface.
    void click(const Surface& surface, double x, double y);
    // The primary button pressed at `from`, moved to `to` in `steps` and released.
    void drag(const Surface& surface, double fromX, double fromY, double toX, double toY, int steps);
    // A key (an X keysym) pressed and released with GDK modifier `state`
    // (GDK_CONTROL_MASK, ...), to the surface with the focus.
    void key(std::uint32_t keysym, std::uint32_t state = 0);

private:
    explicit BroadwayClient(int fd);
    void send(std::uint32_t type, const std::vector<std::int32_t>& arguments);
    void pointer(std::uint32_t type, const Surface& surface, double x, double y, std::vector<std::int32_t> more);
    void readLoop();
    // Acts on one message of the daemon's; false when it cannot be read.
    bool handle(const std::vector<std::uint8_t>& message);

    int fd_;
    std::thread reader_;
    mutable Mutex mutex_;
    ConditionVariable changed_;
    // Keeps each frame whole on the socket; the reader thread sends replies too.
    Mutex sending_;
    std::map<int, Surface> surfaces_ GUARDED_BY(mutex_);
    std::uint32_t lastSerial_ GUARDED_BY(mutex_) = 0;
    std::int32_t time_ GUARDED_BY(sending_) = 1000;
    std::int32_t buttonState_ = 0;
};

} // namespace platform::ui::testing
