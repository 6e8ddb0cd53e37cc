/*
 * Runs WebKitGTK for the web views. start() initialises GTK once per process and installs one
 * shared engine. networkSession() gives each WebsiteDataStore one WebKitNetworkSession, created on
 * demand and replaced once its store has expired. allowServerCertificate() records certificates
 * per host, applying each to every session that exists now and to every session created later.
 * Each session's "download-started" signal goes to downloadStarted, which wraps the WebKit
 * download in a Download, wires its destination, failure and finish signals, and hands it to the
 * page whose view started it.
 */
#include "platform/web/webkit/WebKitEngine.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/Mutex.h"
#include "platform/web/WebView.h"
#include "platform/web/webkit/WebKitPage.h"
#include "platform/web/webkit/WebKitPageHost.h"

#include <webkit/webkit.h>

#include <map>

namespace platform {

namespace {

// A certificate allowed for one host.
struct AllowedCertificate {
    // Holds its own reference to the certificate, which ~Sessions releases.
    GTlsCertificate* certificate;
    std::string host;
};

// Bridges one native download. `page` is null when the native view carries no WebKitPage; the
// Download is still built and wired, but no client is told about it.
void downloadStarted(WebKitNetworkSession*, WebKitDownload* native, gpointer)
{
    auto* page = WebKitPage::fromNativeView(webkit_download_get_web_view(native));
    // The download belongs to the engine's object until it ends.
    g_object_ref(native);
    // The request URL is nullopt when WebKit gives none. Cancelling the Download cancels the
    // native transfer.
    auto download = std::make_shared<Download>(
        WebRequest { webkit_uri_request_get_uri(webkit_download_get_request(native))
                ? std::optional<std::string>(webkit_uri_request_get_uri(webkit_download_get_request(native)))
                : std::nullopt },
        [native] { webkit_download_cancel(native); });
    // Shared state for the three signal handlers. `failed` exists because WebKit follows a failure
    // with a finish.
    struct Transfer {
        std::shared_ptr<Download> download;
        bool failed = false;
    };
    auto* transfer = new Transfer { download };
    // The Transfer is attached to the native object and is deleted when that data is destroyed.
    // Its lifetime is therefore tied to `native`, not to this function.
    g_object_set_data_full(
        G_OBJECT(native), "tolven-download", transfer, [](gpointer data) { delete static_cast<Transfer*>(data); });
    // Returning TRUE tells WebKit the destination is being handled, even though the Download's
    // delegate may give the answer later.
    g_signal_connect(native, "decide-destination",
        G_CALLBACK(+[](WebKitDownload* native, char* suggested, gpointer data) -> gboolean {
            auto* transfer = static_cast<Transfer*>(data);
            WebResponse response;
            if (auto* uriResponse = webkit_download_get_response(native)) {
                response.url = webkit_uri_response_get_uri(uriResponse)
                    ? std::optional<std::string>(webkit_uri_response_get_uri(uriResponse))
                    : std::nullopt;
                response.httpStatusCode = static_cast<int>(webkit_uri_response_get_status_code(uriResponse));
                response.mimeType = webkit_uri_response_get_mime_type(uriResponse)
                    ? webkit_uri_response_get_mime_type(uriResponse)
                    : "";
                // A response without a suggested name is reported with nullopt here, while
                // decideDestination gets "download" as its name.
                response.suggestedFilename = suggested ? std::optional<std::string>(suggested) : std::nullopt;
            }
            // Keeps `native` alive until the completion runs, however late that is; the completion
            // releases it. An empty destination cancels the download.
            g_object_ref(native);
            transfer->download->decideDestination(response, suggested ? suggested : "download",
                [native](std::optional<std::filesystem::path> destination) {
                    if (destination)
                        webkit_download_set_destination(native, destination->c_str());
                    else
                        webkit_download_cancel(native);
                    g_object_unref(native);
                });
            return TRUE;
        }),
        transfer);
    g_signal_connect(native, "failed", G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer data) {
        auto* transfer = static_cast<Transfer*>(data);
        transfer->failed = true;
        // Without a GError, a generic domain, code 0 and a generic message are reported, along
        // with the download's original URL.
        transfer->download->didFail(
            { error ? g_quark_to_string(error->domain) : "WebKitDownloadError", error ? error->code : 0,
                error ? error->message : "The download failed.", transfer->download->originalRequest().url });
    }),
        transfer);
    // A failure is followed by a finish, which is then no success.
    g_signal_connect(native, "finished", G_CALLBACK(+[](WebKitDownload* native, gpointer data) {
        auto* transfer = static_cast<Transfer*>(data);
        // Balances the reference taken when the download started, whether the transfer succeeded
        // or failed.
        if (!transfer->failed)
            transfer->download->didFinish();
        g_object_unref(native);
    }),
        transfer);
    if (page)
        page->downloadStarted(download);
}

// The page host that WebKitPage adopts views into; nullptr means each page gets its own window.
WebKitPageHost* installedHost = nullptr;

} // namespace

WebKitPageHost* WebKitPageHost::installed()
{
    return installedHost;
}

void WebKitPageHost::install(WebKitPageHost* host)
{
    installedHost = host;
}

// Per-store sessions and allowed certificates. Both outlive individual pages and are released only
// when the engine goes.
struct WebKitEngine::Sessions {
    struct Entry {
        std::weak_ptr<WebsiteDataStore> store;
        WebKitNetworkSession* session;
    };
    // Keyed by the store's address. A new store that reuses a freed address is told apart by its
    // entry's expired weak pointer.
    std::map<const WebsiteDataStore*, Entry> entries;
    std::vector<AllowedCertificate> allowed;

    void allowIn(WebKitNetworkSession* session, const AllowedCertificate& allowance)
    {
        webkit_network_session_allow_tls_certificate_for_host(session, allowance.certificate, allowance.host.c_str());
    }

    // Drops the session references taken in networkSession and the certificate references taken in
    // allowServerCertificate.
    ~Sessions()
    {
        for (auto& [store, entry] : entries)
            g_object_unref(entry.session);
        for (auto& allowance : allowed)
            g_object_unref(allowance.certificate);
    }
};

WebKitEngine::WebKitEngine()
    : sessions_(std::make_unique<Sessions>())
{
}

WebKitEngine::~WebKitEngine() = default;

// The engine lives in a function-local static under a mutex, so concurrent or repeated calls share
// one instance. Each call installs it again and returns it.
std::shared_ptr<WebKitEngine> WebKitEngine::start(std::string& whyNot)
{
    static Mutex mutex;
    static std::shared_ptr<WebKitEngine> started GUARDED_BY(mutex);
    MutexLock lock(mutex);
    if (!started) {
        // On failure `started` stays empty, so a later call tries again.
        if (!gtk_init_check()) {
            whyNot = "GTK cannot open a display (set GDK_BACKEND=broadway with gtk4-broadwayd running, or DISPLAY with "
                     "an X server).";
            return nullptr;
        }
        // Built with `new` because the constructor is private to this class.
        started.reset(new WebKitEngine);
    }
    WebEngine::install(started);
    return started;
}

bool WebKitEngine::allowServerCertificate(const std::filesystem::path& pemFile)
{
    GError* error = nullptr;
    auto* certificate = g_tls_certificate_new_from_file(pemFile.c_str(), &error);
    if (!certificate) {
        console("web engine: no certificate in " + pemFile.string() + ": " + (error ? error->message : "unreadable"));
        g_clear_error(&error);
        return false;
    }
    std::vector<std::string> hosts;
    if (auto* names = g_tls_certificate_get_dns_names(certificate)) {
        for (guint i = 0; i < names->len; ++i) {
            auto* name = static_cast<GBytes*>(g_ptr_array_index(names, i));
            gsize size = 0;
            auto* data = static_cast<const char*>(g_bytes_get_data(name, &size));
            // The name is copied by its byte count, since GBytes data is not guaranteed to end in
            // NUL.
            hosts.emplace_back(data, size);
        }
        g_ptr_array_unref(names);
    }
    if (auto* addresses = g_tls_certificate_get_ip_addresses(certificate)) {
        for (guint i = 0; i < addresses->len; ++i) {
            g_autofree char* address
                = g_inet_address_to_string(static_cast<GInetAddress*>(g_ptr_array_index(addresses, i)));
            hosts.emplace_back(address);
        }
        g_ptr_array_unref(addresses);
    }
    if (hosts.empty()) {
        console("web engine: the certificate in " + pemFile.string() + " names no host");
        g_object_unref(certificate);
        return false;
    }
    for (const auto& host : hosts) {
        // Each allowance takes its own reference, so the unref after the loop drops only the
        // reference from loading. With two hosts, two references remain.
        AllowedCertificate allowance { G_TLS_CERTIFICATE(g_object_ref(certificate)), host };
        // Existing sessions get the allowance now; sessions created later get it in
        // networkSession.
        for (auto& [store, entry] : sessions_->entries)
            sessions_->allowIn(entry.session, allowance);
        sessions_->allowed.push_back(allowance);
    }
    g_object_unref(certificate);
    return true;
}

WebKitNetworkSession* WebKitEngine::networkSession(const std::shared_ptr<WebsiteDataStore>& store)
{
    auto found = sessions_->entries.find(store.get());
    // A live entry is reused. An expired one is released and erased below before a fresh session
    // is made for the new store.
    if (found != sessions_->entries.end() && !found->second.store.expired())
        return found->second.session;
    if (found != sessions_->entries.end()) {
        g_object_unref(found->second.session);
        sessions_->entries.erase(found);
    }
    WebKitNetworkSession* session = nullptr;
    // Persistent stores keep "data" and "cache" folders under the store's folder; this relies on a
    // persistent store having a folder. Everything else, and every store once keepDataInMemory()
    // has been called, gets an ephemeral session.
    if (store->isPersistent() && !keepsDataInMemory_) {
        auto folder = *store->folder();
        session = webkit_network_session_new((folder / "data").c_str(), (folder / "cache").c_str());
    } else {
        session = webkit_network_session_new_ephemeral();
    }
    // Certificate errors are never ignored: only the allowed certificates pass.
    webkit_network_session_set_tls_errors_policy(session, WEBKIT_TLS_ERRORS_POLICY_FAIL);
    for (const auto& allowance : sessions_->allowed)
        sessions_->allowIn(session, allowance);
    // Downloads started from any view in this session reach downloadStarted, which finds the page
    // from the view.
    g_signal_connect(session, "download-started", G_CALLBACK(downloadStarted), nullptr);
    sessions_->entries[store.get()] = { store, session };
    return session;
}

std::unique_ptr<WebPage> WebKitEngine::makePage(WebPageClient& client, const WebViewConfiguration& configuration)
{
    // The opener is passed only when it is a page of this engine. Otherwise the new page gets its
    // own session instead of sharing one.
    auto* opener = dynamic_cast<WebKitPage*>(configuration.openingPage);
    return std::make_unique<WebKitPage>(*this, client, configuration, opener);
}

WebKitWebView* WebKitEngine::nativeView(WebView& view)
{
    // nullptr when the view's page belongs to another engine.
    auto* page = dynamic_cast<WebKitPage*>(&view.page());
    return page ? page->view() : nullptr;
}

} // namespace platform
