#pragma once

#include "platform/bluetooth/CentralManager.h"
#include "platform/oidc/BrowserSignIn.h"
#include "platform/oidc/Credential.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebAuthenticationSession.h"

#include <memory>
#include <optional>
#include <string>

namespace tolven {

// The sign-in screen, the application's first. Each time it appears it makes
// sure a valid token of the identity provider is held (the stored credential,
// a token from the stored refresh token, or the browser sign-in), records it,
// and presents the home screen "MainVC". On the first launch it raises the
// Bluetooth permission prompt that the access card needs later.
//
// Its state is its own: a user, a test or a tour sees it through its views
// and what it stores.
class ViewController final : public platform::ui::ViewController, private platform::CentralManagerDelegate {
public:
    static constexpr const char* notAssignedText = "User is not assigned to the client application";

    std::string className() const override { return "ViewController"; }

    // The home screen asks this before presenting the screen: on appearing
    // it logs out, forgets the credential and signs in again, once.
    void requireReauthentication() { shouldForceReauth = true; }

private:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void centralManagerDidUpdateState(platform::CentralManager& manager) override;

    void signIn();
    void signInWithRefreshToken(const std::string& refreshToken);
    void handleSignInResult(const platform::OidcResult<platform::Token>& result);
    void handleRefreshSignInResult(const platform::OidcResult<platform::Token>& result);
    void presentMain();
    void showLoginError(const std::string& description);
    void showAlert(const std::string& title, const std::string& message);
    void showPermissionAlert(const std::string& message);
    void forceReauthenticate();
    void openLogoutPage(const std::optional<std::string>& idToken, std::shared_ptr<platform::Credential> credential);
    void clearSessionAndSignIn(const std::shared_ptr<platform::Credential>& credential);

    // The browser sign-in of the client's configuration; computed once, also when absent.
    platform::BrowserSignIn* auth();

    std::string access_token;
    std::string refreshToken;
    std::string idToken;
    // Set through requireReauthentication(); read and cleared on appearing.
    bool shouldForceReauth = false;
    bool isSigningIn = false;
    std::unique_ptr<platform::CentralManager> centralManager;

    // Records a valid token; false (after printing why) when its ID token cannot be decoded.
    void acceptToken(const platform::Token& token);
    // Presents the home screen that waited for this screen's alert to go.
    void presentWaitingHome();

    // A home screen instantiated while an alert of this screen was up: a
    // screen presents one screen at a time, so it follows once the alert has
    // gone. A later sign-in replaces it, so one home screen comes.
    std::shared_ptr<platform::ui::ViewController> waitingHome_;

    std::optional<platform::BrowserSignIn*> auth_;
    // The logout page while it shows.
    std::unique_ptr<platform::WebAuthenticationSession> logoutSession_;
};

} // namespace tolven
