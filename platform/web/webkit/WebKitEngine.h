#pragma once

#include "platform/web/WebEngine.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

typedef struct _WebKitNetworkSession WebKitNetworkSession;
typedef struct _WebKitWebView WebKitWebView;

namespace platform {

class WebView;

// The web engine on WebKitGTK 6.0 (GTK 4). Pages live in windows of GTK's
// display, or in the installed page host's (WebKitPageHost.h), and deliver
// their events through GLib's default main context, so
// the thread that starts the engine must run both that context and the main
// queue: in a program, install GLibScheduler and run the main run loop; under
// a test scheduler, TestEnvironment::runUntil() does.
//
// TLS is always verified against the system's authorities; beside them, only
// server certificates allowed here are accepted, each for the hosts it names.
class WebKitEngine final : public WebEngine {
public:
    // Starts GTK on the calling thread and installs the engine, once per
    // process. nullptr, with why in `whyNot`, when no display can be opened.
    static std::shared_ptr<WebKitEngine> start(std::string& whyNot);
    ~WebKitEngine() override;

    // Accepts the server certificate in `pemFile` for the hosts in its subject
    // alternative names, in every web view's network session. False, with a
    // console line, when the file holds no certificate or it names no host.
    bool allowServerCertificate(const std::filesystem::path& pemFile);

    std::unique_ptr<WebPage> makePage(WebPageClient& client, const WebViewConfiguration& configuration) override;

    // From now on, persistent stores keep their data in memory as
    // non-persistent ones do, and nothing is written to their folders. For
    // tests, whose folders go at the end: the network process writes a
    // store's files on queues of its own, which no test can wait for.
    void keepDataInMemory() { keepsDataInMemory_ = true; }

    // The network session of a data store, made on first use.
    WebKitNetworkSession* networkSession(const std::shared_ptr<WebsiteDataStore>& store);
    // The engine's own view behind a web view of this engine, for tests that
    // act as the engine (ending its web process).
    static WebKitWebView* nativeView(WebView& view);

private:
    WebKitEngine();
    struct Sessions;
    std::unique_ptr<Sessions> sessions_;
    bool keepsDataInMemory_ = false;
};

} // namespace platform
