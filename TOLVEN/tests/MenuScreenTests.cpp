/*
 * Drives the menu screen against the development gateway and checks several behaviours: how many
 * notice requests it sends and with which headers, its styling, and what each item tap presents.
 * It also checks the sheet shown when there are no notices, which of two overlapping answers is
 * kept, how failed answers are logged, and how the stored credential reaches the token manager.
 * Each test opens a new menu over the home screen with `openMenu` and lets pending work finish
 * with `settle`. It then reads the gateway's request log, the recording transport's requests or
 * the console lines.
 */
#include "MenuScreensFixture.h"

#include "TOLVEN/home/UserViewController.h"
#include "TOLVEN/signin/AppSession.h"
#include "TOLVEN/testing/RecordingTransport.h"
#include "platform/security/Keychain.h"
#include "platform/ui/Animation.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"

using namespace tolven;
using namespace tolven::testing;
using namespace platform::ui;

namespace {

using MenuScreenTest = MenuScreensTest;

TEST_F(MenuScreenTest, TheFirstShowingAsksForTheNoticesTwiceAndEveryLaterOneOnce)
{
    auto transport = recordApiSessionRequests();
    auto menu = openMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->modalTransitionStyle(), ModalTransitionStyle::coverVertical);
    EXPECT_EQ(menu->modalPresentationStyle(), ModalPresentationStyle::fullScreen);
    ASSERT_TRUE(TokenManager::shared().credential());
    EXPECT_EQ(TokenManager::shared().credential()->id(), kSignedInTokenId);

    settle();
    auto requests = noticeRequests();
    // On its first showing the menu sends two notice requests. All of them must use the same
    // method, the query `type=MOBILE` and the same user agent.
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.query, "type=MOBILE");
        EXPECT_EQ(request.header("User-Agent"), "brantwickMcard");
        EXPECT_TRUE(request.header("Authorization").value_or("").starts_with("Bearer "));
    }
    // The gateway does not record a header whose value is empty: the requests as sent tell.
    auto sent = transport->requests(kNoticePath);
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& request : sent)
        EXPECT_FALSE(request.headers.contains("User-Token")) << "no user token yet, so no header at all";

    // Showing again, once the user screen over it goes away: one request, now with the user token.
    AppSession::shared().userToken = "UT-kim-minsu-7f3a9c";
    ASSERT_TRUE(tap("menu_user"));
    env.runUntilIdle();
    ASSERT_TRUE(menu->presentedViewController());
    // Dismissing the user screen without animation puts the menu back on top, and that showing
    // sends exactly one more request.
    menu->presentedViewController()->dismiss(false);
    env.runUntilIdle();
    settle();
    requests = noticeRequests();
    // Two requests from the first showing plus one from this showing make three, so index 2 is the
    // newest.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].header("User-Token"), "UT-kim-minsu-7f3a9c");

    // The menu holds the answer's notices for the list, in its order.
    ASSERT_TRUE(tap("menu_notice"));
    env.runUntilIdle();
    auto titles = texts("notice_row_title");
    // The seeded backend answers with four notices, and the list keeps them in the answer's order.
    ASSERT_EQ(titles.size(), 4u);
    EXPECT_EQ(titles[0], "[필독] 모바일 사원증 사용 안내");
    EXPECT_EQ(titles[3], "사내 식당 운영 시간 변경");
}

TEST_F(MenuScreenTest, TheMenuIsStyledAsItLoads)
{
    auto menu = openMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->view()->backgroundColor(), Color::white());
    for (const char* item : { "menu_user", "menu_notice", "menu_parking" }) {
        auto* view = driver.find(item);
        ASSERT_TRUE(view);
        // Border strips are layers with no owning view, and each item must carry exactly one: a
        // 1-point line at y 63 that spans the 390-point width.
        auto added = strips(*view);
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0]->frame(), (Rect { 0, 63, 390, 1 }));
        EXPECT_EQ(added[0]->backgroundColor(), kLineGray);
    }
    struct Expected {
        const char* text;
        double size;
    };
    // Each label is found by its text and must use the application's regular face at the listed
    // size.
    for (const auto& [text, size] : { Expected { "버전 1.0.0", 13 }, Expected { "메뉴", 20 },
             Expected { "내 정보", 16 }, Expected { "공지사항", 16 }, Expected { "주차요금 정산", 16 } }) {
        SCOPED_TRACE(text);
        auto* label = labelReading(text);
        ASSERT_TRUE(label);
        EXPECT_EQ(label->font(), Font::named("BrantwickSansApp-Regular", size));
    }
}

TEST_F(MenuScreenTest, EachTapStacksANewScreenWithoutAnimationAndDismissesNothing)
{
    struct Case {
        const char* item;
        const char* screen;
        ModalTransitionStyle transition;
    };
    // Back leads to a new main screen that cross-dissolves in. The other two items present screens
    // that cover vertically.
    const Case cases[] = {
        { "menu_back", "MainController", ModalTransitionStyle::crossDissolve },
        { "menu_user", "UserViewController", ModalTransitionStyle::coverVertical },
        { "menu_parking", "ParkingController", ModalTransitionStyle::coverVertical },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        auto menu = openMenu();
        ASSERT_TRUE(menu);
        ASSERT_TRUE(tap(c.item));
        env.runUntilIdle();
        auto shown = menu->presentedViewController();
        ASSERT_TRUE(shown);
        EXPECT_EQ(driver.topScreen(), shown);
        EXPECT_EQ(shown->className(), c.screen);
        // The back item presents a new main screen over the menu instead of returning to the home
        // screen underneath.
        EXPECT_NE(shown, home);
        EXPECT_FALSE(shown->isBeingPresented()) << "shown without animation";
        EXPECT_EQ(shown->modalTransitionStyle(), c.transition);
        EXPECT_EQ(shown->modalPresentationStyle(), ModalPresentationStyle::fullScreen);
        EXPECT_EQ(menu->presentingViewController(), home) << "the menu stays underneath";
        settle();
        // A new home screen as the window's root starts the next case from a clean stack.
        window->setRootViewController(home = Storyboard::named("Main")->instantiateViewController("MainVC"));
        env.runUntilIdle();
    }
}

TEST_F(MenuScreenTest, NoticesTappedBeforeAnyAnswerShowTheSheetEvenWhenTheBackendHasNotices)
{
    // No idle pass runs after presenting, so the tap below happens while both notice requests are
    // still unanswered.
    presentMenuList(*home);
    auto menu = home->presentedViewController();
    ASSERT_TRUE(menu && menu->className() == "MenuController");
    // Before the main queue has run once, no answer can have landed.
    ASSERT_TRUE(tap("menu_notice"));
    env.runUntilIdle();
    // The sheet is presented animated, so the clock passes the animation before the sheet is read.
    env.fastForwardBy(presentationAnimationDuration);
    auto sheet = std::dynamic_pointer_cast<AlertController>(driver.topScreen());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->preferredStyle(), AlertControllerStyle::actionSheet);
    EXPECT_EQ(sheet->title(), "공지사항 안내");
    EXPECT_EQ(sheet->message(), "공지된 내용이 없습니다.");
    ASSERT_EQ(sheet->actions().size(), 1u);
    EXPECT_EQ(sheet->actions()[0]->title(), "확인");
    EXPECT_EQ(sheet->actions()[0]->style(), AlertActionStyle::defaultStyle);

    EXPECT_TRUE(driver.tapAlertButton("확인"));
    env.fastForwardBy(presentationAnimationDuration);
    // Tapping the only button dismisses the sheet and leaves the menu on top.
    EXPECT_EQ(driver.topScreen(), menu);

    settle();
    // After `settle` the answers have landed, so the same tap now opens the list instead of the
    // sheet.
    ASSERT_TRUE(tap("menu_notice"));
    env.runUntilIdle();
    EXPECT_EQ(driver.topScreenClassName(), "NotiController");
}

TEST_F(MenuScreenTest, TheAnswerThatArrivesLastWinsAndAFailedOneEmptiesTheList)
{
    // Whichever request the gateway sees first is answered half a second
    // later with a list of one; the other gets the seeded four at once.
    gateway->faults().set(kNoticePath,
        devstack::EndpointFault {
            200, R"({"content":[{"id":9,"title":"늦게 온 공지"}]})", "application/json", 0.5, 1 });
    auto menu = openMenu();
    settle();
    ASSERT_TRUE(tap("menu_notice"));
    env.runUntilIdle();
    // The delayed one-item answer lands after the four-item one, and the list shows it: the later
    // answer replaces the earlier one.
    EXPECT_EQ(texts("notice_row_title"), std::vector<std::string> { "늦게 온 공지" });
    menu->presentedViewController()->dismiss(false);
    env.runUntilIdle();
    settle();

    struct Case {
        devstack::EndpointFault answer;
        std::optional<std::string> failure;
    };
    // The first three cases fail (bad status, missing "content", a string id) and must log the
    // quoted line. The empty list logs nothing. Every case ends with the sheet, so a failed answer
    // leaves no notices from earlier answers.
    const Case cases[] = {
        { devstack::EndpointFault::withStatus(500), "공지 조회 실패: Response status code was unacceptable: 500." },
        { devstack::EndpointFault::reply(200, R"({"statusCode":"OK"})"),
            "공지 조회 실패: Response could not be decoded: No value associated with key \"content\"." },
        { devstack::EndpointFault::reply(200, R"({"content":[{"id":"1","title":"번호가 글자"}]})"),
            "공지 조회 실패: Response could not be decoded: Expected to decode Int but found another type." },
        { devstack::EndpointFault::reply(200, R"({"content":[]})"), std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure.value_or("an empty list"));
        console.clear();
        gateway->faults().set(kNoticePath, c.answer);
        // Showing the menu again sends new requests, which the fault just set now answers.
        showAgain(*menu);
        settle();
        if (c.failure) {
            EXPECT_TRUE(consoleHas(*c.failure));
        } else {
            EXPECT_TRUE(console.empty());
        }
        ASSERT_TRUE(tap("menu_notice"));
        env.runUntilIdle();
        env.fastForwardBy(presentationAnimationDuration);
        // No notices to list: the sheet says so.
        ASSERT_TRUE(std::dynamic_pointer_cast<AlertController>(driver.topScreen()));
        EXPECT_TRUE(driver.tapAlertButton("확인"));
        env.fastForwardBy(presentationAnimationDuration);
    }
}

TEST_F(MenuScreenTest, TheStoredCredentialGoesToTheTokenManagerAndWithoutOneTheMenuStillAsks)
{
    struct Case {
        const char* name;
        std::function<void()> store;
        std::optional<std::string> consoleLine;
    };
    // With no "tokenid" in the defaults, no credential is loaded and nothing is logged. A damaged
    // keychain item also yields no credential, but it logs the quoted line.
    const Case cases[] = {
        { "no token identifier", [] { platform::UserDefaults::standard().removeObject("tokenid"); }, std::nullopt },
        { "a damaged stored credential",
            [] {
                std::string garbage = "not a token";
                platform::Keychain::standard().updateItem(
                    { platform::CredentialStore::tokenService, kSignedInTokenId, platform::SynchronizableMatch::any },
                    { garbage.begin(), garbage.end() });
            },
            "Token 검증 실패: The stored credential is damaged (keychain status -26275)." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shared sign-in state from the fixture or an earlier case is cleared, so each case starts
        // with no credential in the token manager.
        resetSigninSharedState();
        c.store();
        console.clear();
        auto menu = openMenu();
        ASSERT_TRUE(menu);
        settle();
        EXPECT_FALSE(TokenManager::shared().credential());
        if (c.consoleLine) {
            EXPECT_TRUE(consoleHas(*c.consoleLine));
        }
        // The requests still go out; without a credential they fail before reaching the gateway.
        EXPECT_EQ(std::count(console.begin(), console.end(),
                      "공지 조회 실패: Request adaptation failed with error: idToken is nil"),
            2);
        EXPECT_TRUE(noticeRequests().empty());
        storeSignedInCredential();
        // The credential is stored again and a new home screen becomes root, so the next case
        // starts from the signed-in state.
        window->setRootViewController(home = Storyboard::named("Main")->instantiateViewController("MainVC"));
        env.runUntilIdle();
    }
}

} // namespace
