/*
 * Acts as a browser client of a GTK Broadway display daemon for tests. It upgrades a loopback TCP
 * connection to a web socket, and a reader thread then decodes the daemon's binary messages into a
 * table of surfaces, answering configure and roundtrip requests as a browser would. Test code
 * sends synthetic pointer and key events through send(), which stamps each with the last serial
 * seen and a time that rises by 16 per event. mutex_ guards the surface table and the serial,
 * sending_ keeps frames from interleaving, and changed_ wakes waitForSurface after each handled
 * message.
 */
#include "platform/ui/gtk/testing/BroadwayClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>

namespace platform::ui::testing {

namespace {

// The daemon's operations (its output) and events (its input), as its own
// web client numbers them.
enum Operation : std::uint8_t {
    grabPointer = 0,
    ungrabPointer = 1,
    newSurface = 2,
    showSurface = 3,
    hideSurface = 4,
    raiseSurface = 5,
    lowerSurface = 6,
    destroySurface = 7,
    moveResize = 8,
    setTransientFor = 9,
    disconnected = 10,
    surfaceUpdate = 11,
    setShowKeyboard = 12,
    uploadTexture = 13,
    releaseTexture = 14,
    setNodes = 15,
    roundtrip = 16,
};
enum Event : std::uint32_t {
    enter = 0,
    pointerMove = 2,
    buttonPress = 3,
    buttonRelease = 4,
    keyPress = 7,
    keyRelease = 8,
    configureNotify = 11,
    screenSizeChanged = 12,
    roundtripNotify = 14,
};
// Bit for the first button in the state word that every pointer event carries; it is set between
// press and release.
constexpr std::int32_t button1Mask = 1 << 8;
constexpr std::int32_t crossingNormal = 0;

bool sendAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE.
        // A zero or negative result ends the send with false.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool receiveAll(int fd, std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        // recv returns 0 when the peer closes. That, or an error, makes the read fail, which ends
        // the reader loop.
        const ssize_t got = ::recv(fd, data, size, 0);
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Little-endian fields of the daemon's output, read with bounds checks.
class Reader {
public:
    explicit Reader(const std::vector<std::uint8_t>& data)
        : data_(data)
    {
    }
    // Callers check has() before take(), because take() reads without checking bounds.
    bool has(std::size_t bytes) const { return pos_ + bytes <= data_.size(); }
    bool atEnd() const { return pos_ >= data_.size(); }
    // Assembles up to four bytes with the least significant first; bytes 0x34 0x12, for example,
    // give 0x1234.
    std::uint32_t take(std::size_t bytes)
    {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            value |= static_cast<std::uint32_t>(data_[pos_ + i]) << (8 * i);
        pos_ += bytes;
        return value;
    }
    std::int16_t takeSigned16() { return static_cast<std::int16_t>(take(2)); }
    // skip may move past the end; atEnd then reports true and has reports false.
    void skip(std::size_t bytes) { pos_ += bytes; }

private:
    const std::vector<std::uint8_t>& data_;
    std::size_t pos_ = 0;
};

} // namespace

std::unique_ptr<BroadwayClient> BroadwayClient::connect(int port, std::string& whyNot)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A socket failure and a connect failure share one message, and the descriptor is closed if it
    // was made.
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        whyNot = "nothing listens on 127.0.0.1:" + std::to_string(port);
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    int noDelay = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
    const std::string request = "GET /socket HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port)
        + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
          "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: broadway\r\n\r\n";
    std::string response;
    std::uint8_t byte = 0;
    bool sent = sendAll(fd, reinterpret_cast<const std::uint8_t*>(request.data()), request.size());
    // The response is read one byte at a time, up to the blank line that ends the headers and at
    // most 4096 bytes, so no web socket data after it is consumed.
    while (sent && response.size() < 4096 && !response.ends_with("\r\n\r\n") && receiveAll(fd, &byte, 1))
        response.push_back(static_cast<char>(byte));
    // Only a 101 status is accepted, and whyNot gets the status line.
    if (!response.starts_with("HTTP/1.1 101")) {
        whyNot = "the display refused the web socket: " + response.substr(0, response.find('\r'));
        ::close(fd);
        return nullptr;
    }
    // The constructor starts the reader thread, so messages may be handled before connect returns.
    std::unique_ptr<BroadwayClient> client(new BroadwayClient(fd));
    // What a browser says first: the size of its page.
    client->send(screenSizeChanged, { 1600, 1200, 1 });
    return client;
}

BroadwayClient::BroadwayClient(int fd)
    : fd_(fd)
{
    reader_ = std::thread([this] { readLoop(); });
}

BroadwayClient::~BroadwayClient()
{
    ::shutdown(fd_, SHUT_RDWR);
    reader_.join();
    ::close(fd_);
}

std::vector<BroadwayClient::Surface> BroadwayClient::surfaces() const
{
    // Copies the table under the lock, so callers get a snapshot.
    MutexLock lock(mutex_);
    std::vector<Surface> all;
    for (const auto& [id, surface] : surfaces_)
        all.push_back(surface);
    return all;
}

std::optional<BroadwayClient::Surface> BroadwayClient::waitForSurface(int width, int height)
{
    MutexLock lock(mutex_);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // When several visible surfaces match, the last one in iteration order wins.
    auto visibleOfSize = [&]() REQUIRES(mutex_) {
        std::optional<Surface> found;
        for (const auto& [id, surface] : surfaces_) {
            if (surface.visible && surface.width == width && surface.height == height)
                found = surface;
        }
        return found;
    };
    auto found = visibleOfSize();
    // Rechecks after every wake, spurious ones included. One last check after the ten-second
    // deadline still catches a surface shown at that moment.
    while (!found) {
        const bool timedOut = changed_.waitUntil(mutex_, giveUp) == std::cv_status::timeout;
        found = visibleOfSize();
        if (timedOut)
            break;
    }
    return found;
}

void BroadwayClient::click(const Surface& surface, double x, double y)
{
    // A click is a drag with zero steps: enter, move, press and release at one point, with no
    // moves between and no division by steps.
    drag(surface, x, y, x, y, 0);
}

void BroadwayClient::drag(const Surface& surface, double fromX, double fromY, double toX, double toY, int steps)
{
    pointer(enter, surface, fromX, fromY, { crossingNormal });
    pointer(pointerMove, surface, fromX, fromY, {});
    // The bit is set before the press and cleared before the release, so the press event carries
    // it and the release event does not.
    buttonState_ |= button1Mask;
    pointer(buttonPress, surface, fromX, fromY, { 1 });
    // With 4 steps from x 0 to 100, the moves go to 25, 50, 75 and 100, and the release follows at
    // 100.
    for (int step = 1; step <= steps; ++step) {
        const double t = static_cast<double>(step) / steps;
        pointer(pointerMove, surface, fromX + (toX - fromX) * t, fromY + (toY - fromY) * t, {});
    }
    buttonState_ &= ~button1Mask;
    pointer(buttonRelease, surface, toX, toY, { 1 });
}

void BroadwayClient::key(std::uint32_t keysym, std::uint32_t state)
{
    // Press and release are sent back to back with the same state.
    send(keyPress, { static_cast<std::int32_t>(keysym), static_cast<std::int32_t>(state) });
    send(keyRelease, { static_cast<std::int32_t>(keysym), static_cast<std::int32_t>(state) });
}

void BroadwayClient::pointer(
    std::uint32_t type, const Surface& surface, double x, double y, std::vector<std::int32_t> more)
{
    // Coordinates are rounded to whole pixels, and the root position adds the surface's origin. A
    // surface at 10,20 and a point at 5.4,7.6, for example, give root 15,28 and window 5,8.
    const auto winX = static_cast<std::int32_t>(std::lround(x));
    const auto winY = static_cast<std::int32_t>(std::lround(y));
    std::vector<std::int32_t> arguments { surface.id, surface.id, surface.x + winX, surface.y + winY, winX, winY,
        buttonState_ };
    arguments.insert(arguments.end(), more.begin(), more.end());
    send(type, arguments);
}

void BroadwayClient::send(std::uint32_t type, const std::vector<std::int32_t>& arguments)
{
    // sending_ serialises whole frames from the test thread and the reader's replies. mutex_ is
    // held only while the serial is read, never while writing.
    MutexLock lock(sending_);
    std::vector<std::int32_t> words { static_cast<std::int32_t>(type), 0, 0 };
    {
        MutexLock state(mutex_);
        words[1] = static_cast<std::int32_t>(lastSerial_);
    }
    // Each event's time is 16 more than the last: 16, 32, 48 and so on.
    time_ += 16;
    words[2] = time_;
    words.insert(words.end(), arguments.begin(), arguments.end());
    // One masked binary frame (the mask is all zeroes), as a browser sends.
    const std::size_t size = words.size() * 4;
    // 0x82 opens a final binary frame. The second byte holds the mask bit and the payload length
    // in its low seven bits, and four mask bytes follow.
    std::vector<std::uint8_t> frame { 0x82, static_cast<std::uint8_t>(0x80 | size) };
    frame.insert(frame.end(), { 0, 0, 0, 0 });
    for (auto word : words) {
        // Words go out big-endian, unlike the little-endian fields the daemon sends.
        const std::uint32_t bigEndian = htonl(static_cast<std::uint32_t>(word));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&bigEndian);
        frame.insert(frame.end(), bytes, bytes + 4);
    }
    // A failed write returns nothing to the caller; the reader notices a closed connection on its
    // own.
    sendAll(fd_, frame.data(), frame.size());
}

void BroadwayClient::readLoop()
{
    std::vector<std::uint8_t> message;
    for (;;) {
        std::uint8_t header[2];
        if (!receiveAll(fd_, header, 2))
            return;
        // No mask key is read for the daemon's frames. A length of 126 or 127 means a 16-bit or
        // 64-bit big-endian length follows.
        std::uint64_t size = header[1] & 0x7f;
        if (size == 126 || size == 127) {
            std::uint8_t extended[8];
            const std::size_t bytes = size == 126 ? 2 : 8;
            if (!receiveAll(fd_, extended, bytes))
                return;
            size = 0;
            for (std::size_t i = 0; i < bytes; ++i)
                size = (size << 8) | extended[i];
        }
        // The buffer is reused across frames and resized to each payload.
        message.resize(size);
        if (size > 0 && !receiveAll(fd_, message.data(), size))
            return;
        const int opcode = header[0] & 0x0f;
        // A close frame ends the loop. Binary frames go to handle, and a malformed one also ends
        // the loop. Frames with any other opcode are read and dropped.
        if (opcode == 8)
            return;
        if (opcode == 2 && !handle(message))
            return;
    }
}

bool BroadwayClient::handle(const std::vector<std::uint8_t>& message)
{
    Reader in(message);
    // Replies are collected while mutex_ is held and sent after it is released, because send
    // itself takes mutex_ to read the serial.
    std::vector<std::pair<std::uint32_t, std::vector<std::int32_t>>> replies;
    {
        MutexLock lock(mutex_);
        // A message may hold several operations back to back, each starting with a one-byte
        // operation and a four-byte serial.
        while (!in.atEnd()) {
            if (!in.has(5))
                return false;
            const auto operation = static_cast<std::uint8_t>(in.take(1));
            // Every event sent after this one is stamped with the latest serial.
            lastSerial_ = in.take(4);
            switch (operation) {
            case newSurface: {
                if (!in.has(10))
                    return false;
                Surface surface;
                surface.id = static_cast<int>(in.take(2));
                surface.x = in.takeSigned16();
                surface.y = in.takeSigned16();
                surface.width = static_cast<int>(in.take(2));
                surface.height = static_cast<int>(in.take(2));
                // A new surface replaces any entry with the same id and is acknowledged with a
                // configure notify carrying its geometry.
                surfaces_[surface.id] = surface;
                replies.push_back(
                    { configureNotify, { surface.id, surface.x, surface.y, surface.width, surface.height } });
                break;
            }
            case showSurface:
            case hideSurface:
            case raiseSurface:
            case lowerSurface:
            case destroySurface: {
                if (!in.has(2))
                    return false;
                const int id = static_cast<int>(in.take(2));
                // Show and hide on an unknown id create a default entry; raise and lower only
                // consume the id.
                if (operation == destroySurface)
                    surfaces_.erase(id);
                else if (operation == showSurface || operation == hideSurface)
                    surfaces_[id].visible = operation == showSurface;
                break;
            }
            case moveResize: {
                if (!in.has(3))
                    return false;
                const int id = static_cast<int>(in.take(2));
                Surface& surface = surfaces_[id];
                surface.id = id;
                const auto flags = in.take(1);
                // Position and size are read only when their flag bit is set and the bytes are
                // there; flags 2, for example, reads only width and height.
                if ((flags & 1) && in.has(4)) {
                    surface.x = in.takeSigned16();
                    surface.y = in.takeSigned16();
                }
                if ((flags & 2) && in.has(4)) {
                    surface.width = static_cast<int>(in.take(2));
                    surface.height = static_cast<int>(in.take(2));
                }
                replies.push_back(
                    { configureNotify, { surface.id, surface.x, surface.y, surface.width, surface.height } });
                break;
            }
            case roundtrip: {
                if (!in.has(6))
                    return false;
                const auto id = static_cast<std::int32_t>(in.take(2));
                const auto tag = static_cast<std::int32_t>(in.take(4));
                // A roundtrip is answered by echoing its id and tag.
                replies.push_back({ roundtripNotify, { id, tag } });
                break;
            }
            // Operations the client does not track are skipped by their fixed payload sizes.
            case setTransientFor: in.skip(4); break;
            case grabPointer: in.skip(3); break;
            case setShowKeyboard: in.skip(2); break;
            case releaseTexture: in.skip(4); break;
            case uploadTexture:
            case setNodes: {
                in.skip(operation == uploadTexture ? 4 : 2);
                if (!in.has(4))
                    return false;
                const std::uint64_t length = in.take(4);
                // A texture upload carries length bytes, and a node list carries length four-byte
                // words.
                in.skip(operation == uploadTexture ? length : length * 4);
                break;
            }
            case ungrabPointer:
            case disconnected:
            case surfaceUpdate: break;
            // An unknown operation cannot be skipped, so the message is rejected and reading
            // stops.
            default: return false;
            }
        }
    }
    // Waiters are woken after every handled message, whether or not a surface changed.
    changed_.notifyAll();
    for (const auto& [type, arguments] : replies)
        send(type, arguments);
    return true;
}

} // namespace platform::ui::testing
