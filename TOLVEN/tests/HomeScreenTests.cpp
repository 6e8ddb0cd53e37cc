#include "HomeFixture.h"
#include "ScreenPictures.h"

#include "TOLVEN/home/MenuController.h"
#include "TOLVEN/home/PassKitHelper.h"
#include "TOLVEN/signin/TokenManager.h"
#include "devstack/gateway/BackendDirectory.h"
#include "lumitrex/DataError.h"
#include "lumitrex/Error.h"
#include "lumitrex/MobileCard.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileURL.h"
#include "platform/oidc/CredentialStore.h"
#include "platform/passkit/sim/PassLibrarySimulation.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/interface/Storyboard.h"
#include "platform/web/WebAuthenticationSession.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

using namespace tolven;
using namespace tolven::testing;
using devstack::EndpointFault;
using platform::ui::Font;

namespace {

std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The same drawing: the toolkit's images compare by identity.
bool sameDrawing(const std::shared_ptr<const platform::ui::Image>& shown, const std::string& assetName)
{
    auto asset = platform::ui::Image::named(assetName);
    if (!shown || !asset || shown->pixelWidth() != asset->pixelWidth() || shown->pixelHeight() != asset->pixelHeight())
        return false;
    for (int y = 0; y < asset->pixelHeight(); ++y) {
        for (int x = 0; x < asset->pixelWidth(); ++x) {
            if (shown->colorAtPixel(x, y) != asset->colorAtPixel(x, y))
                return false;
        }
    }
    return true;
}

const std::string& kimPortrait()
{
    static const std::string bytes = devstack::BackendDirectory::seeded().photos.at("1001");
    return bytes;
}

// Another person's portrait.
const std::string& leePortrait()
{
    static const std::string bytes = devstack::BackendDirectory::seeded().photos.at("1002");
    return bytes;
}

// The question as the user reads it.
constexpr const char* registrationQuestionText = "앱 설치 후 재 설치를 하셨거나\n새로운 기기에서 로그인을 "
                                                 "하셨습니다.\n지금 로그인 한 사원증으로 등록 하시겠습니까?";

class HomeScreenTest : public HomeTest {
protected:
    // The wallet as the phone starts: nothing suppressed, nothing asked yet.
    HomeScreenTest()
    {
        platform::PassLibrarySimulation::reset();
        PassKitHelper::suppressionRequestToken().reset();
    }

    // A new home screen over the current one, as the menu presents it; its
    // load road runs again.
    std::shared_ptr<MainController> presentAnotherHome()
    {
        auto current = home();
        auto another
            = std::static_pointer_cast<MainController>(current->storyboard()->instantiateViewController("MainVC"));
        another->setModalPresentationStyle(platform::ui::ModalPresentationStyle::fullScreen);
        current->present(another, false);
        env.runUntilIdle();
        return another;
    }

    bool isSetUp(const std::shared_ptr<MainController>& screen) { return !textOn(*screen, "profile_name").empty(); }

    std::string imageNameOn(platform::ui::ViewController& screen, const std::string& identifier)
    {
        auto* image = shownOn<platform::ui::ImageView>(screen, identifier);
        return image ? image->imageName() : std::string();
    }

    platform::ui::Label* labelOn(platform::ui::ViewController& screen, const std::string& identifier)
    {
        return shownOn<platform::ui::Label>(screen, identifier);
    }

    // The signed-in credential's token, as the home screen handed it to the token manager.
    static platform::Token currentToken() { return TokenManager::shared().credential()->token(); }

    // The partner's record that the gateway answers, with `edit` applied to the employee's part.
    std::string leeEmployeeWith(const std::function<void(nlohmann::json& employee)>& edit)
    {
        auto employee = devstack::BackendDirectory::seeded().byEmail(leeEmail)->employeeLoginInfo;
        edit(employee);
        return nlohmann::json {
            { "content", { { { "employeeLoginInfo", employee }, { "userToken", "UT-lee-jiwoo-41b2d8" } } } }
        }.dump();
    }

    // The employee record the gateway answers for the employee, with its photo changed by `edit`.
    std::string kimRecordWith(const std::function<void(nlohmann::json& image)>& edit)
    {
        return kimEmployeeWith([&](nlohmann::json& employee) { edit(employee["mobileId"]["image"][0]); });
    }

    // The same record with `edit` applied to the employee's part.
    std::string kimEmployeeWith(const std::function<void(nlohmann::json& employee)>& edit)
    {
        auto employee = devstack::BackendDirectory::seeded().byEmail(kimEmail)->employeeLoginInfo;
        employee["mobileId"]["image"][0]["downloadUrl"] = gateway.url(photoPath);
        edit(employee);
        return nlohmann::json {
            { "content", { { { "employeeLoginInfo", employee }, { "userToken", "UT-kim-minsu-7f3a9c" } } } }
        }.dump();
    }

    bool signedOut() { return home() && !TokenManager::shared().credential() && !defaults().stringForKey("tokenid"); }
};

} // namespace

TEST_F(HomeScreenTest, AnEmployeeRegistersThisPhoneAndSeesTheCard)
{
    auto& card = lumitrex::MobileCard::sharedInstance();
    card.setProximityLevel(lumitrex::MobileCard::Proximity::far);
    reachCard();
    auto screen = home();
    const auto& session = AppSession::shared();
    EXPECT_EQ(defaults().integerForKey("gubun"), 0);
    EXPECT_EQ(defaults().stringForKey("cardKey"), "2019012300000000");
    EXPECT_EQ(session.sabun, "20190123");
    EXPECT_EQ(session.name, "김민수");
    EXPECT_EQ(session.expireDt, "2027-12-31");
    EXPECT_EQ(session.userToken, "UT-kim-minsu-7f3a9c");
    // The registration wrote this phone's key.
    ASSERT_TRUE(gateway->serverKey(kimEmail));
    EXPECT_TRUE(gateway->serverKey(kimEmail)->starts_with(session.appToken + " "));

    // The employee face: the interface file's captions stay, and the
    // department, not the card's expiry date, is on the back.
    EXPECT_FALSE(session.expireDt.empty());
    EXPECT_EQ(textOn(*screen, "profile_name"), "KIM MINSU");
    EXPECT_EQ(textOn(*screen, "title_label"), "STAFF ID CARD");
    EXPECT_EQ(imageNameOn(*screen, "title_img"), "group22");
    EXPECT_EQ(imageNameOn(*screen, "back_airline_img"), "group22");
    EXPECT_EQ(textOn(*screen, "back_sabun"), "사번 Employee No.");
    EXPECT_EQ(textOn(*screen, "back_sabun_txt"), "20190123");
    EXPECT_EQ(textOn(*screen, "back_department"), "소속 Department");
    EXPECT_EQ(textOn(*screen, "back_department_text"), "운항관리팀");
    EXPECT_EQ(textOn(*screen, "back_rank"), "직급 Position");
    EXPECT_EQ(textOn(*screen, "back_rank_text"), "대리");
    EXPECT_EQ(labelOn(*screen, "profile_name")->font(), Font::named("BrantwickSansApp-Bold", 22));
    EXPECT_EQ(labelOn(*screen, "back_rank")->font(), Font::named("BrantwickSansApp-Bold", 16));
    EXPECT_EQ(labelOn(*screen, "back_rank_text")->font(), Font::named("BrantwickSansApp-Regular", 16));
    auto* pages = shownOn<platform::ui::PageControl>(*screen, "page_control");
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->numberOfPages(), 2);
    EXPECT_EQ(pages->backgroundStyle(), platform::ui::PageControlBackgroundStyle::prominent);
    EXPECT_TRUE(sameDrawing(pages->indicatorImage(0), "paginationDot_sel"));

    // The install report went out once, for this version.
    EXPECT_EQ(gateway->installedVersion(kimEmail), "1.0.0");
    EXPECT_EQ(defaults().stringForKey("version"), "1.0.0");
    EXPECT_TRUE(consoleHas("버전 비교 - 지금 버전 : 1.0.0 / 저장된 버전 : nil"));
    EXPECT_TRUE(consoleHas("버전 저장 완료: 1.0.0"));

    // The photo: downloaded with the file id into the documents folder.
    ASSERT_TRUE(waitUntil([&] { return photoShown(); }));
    auto destination = platform::documentsFolder() / "kim_minsu.jpg";
    EXPECT_EQ(fileBytes(destination), kimPortrait());
    EXPECT_EQ(defaults().stringForKey("downloadURL"), gateway.url(photoPath) + "?id=1001");
    EXPECT_EQ(defaults().stringForKey("fileName"), std::nullopt);
    EXPECT_EQ(defaults().stringForKey("fileURL"), platform::fileURLString(destination));
    auto download = gateway.requestLog().forPath(photoPath).at(0);
    EXPECT_EQ(download.param("id"), "1001");
    EXPECT_EQ(download.header("login-token"), currentToken().idToken);

    // The access card runs with the card key as card and site number.
    EXPECT_TRUE(consoleHas("uid : 2019012300000000, mid : 2019012300000000"));
    EXPECT_EQ(card.proximityLevel(), lumitrex::MobileCard::Proximity::middle);
    env.fastForwardBy(std::chrono::milliseconds(700));
    EXPECT_TRUE(phoneAdvertises());
    EXPECT_EQ(consoleCountStartingWith("mobileCard setData error: "), 0u);

    // The card's appearance kept the wallet from coming up by itself.
    EXPECT_EQ(platform::PassLibrarySimulation::requestCount(), 1);
    EXPECT_TRUE(consoleHas("애플페이 : Automatic Pass Presentation suppressed"));

    // Every line of the road keeps its secrets masked.
    auto token = currentToken();
    auto gatewayToken = TokenManager::shared().currentGatewayToken();
    ASSERT_TRUE(gatewayToken && token.idToken && token.refreshToken);
    EXPECT_EQ(consoleCountStartingWith("Apigee Token : Optional(\""), 1u);
    EXPECT_EQ(consoleCountStartingWith("사용자 정보 가져오기(헤더) : Optional("), 1u);
    EXPECT_EQ(consoleCountStartingWith("$ curl"), 1u);
    for (const auto& secret :
        { *gatewayToken, *token.idToken, *token.refreshToken, token.accessToken, session.userToken }) {
        for (const auto& line : consoleLines())
            EXPECT_EQ(line.find(secret), std::string::npos) << "a secret whole on the console: " << line;
    }
}

TEST_F(HomeScreenTest, APartnerTakesTheCardOverFromTheOtherPhone)
{
    signInAs(leeEmail);
    reachCard();
    auto screen = home();
    EXPECT_EQ(defaults().integerForKey("gubun"), 1);
    EXPECT_EQ(defaults().stringForKey("cardKey"), "7002041700000000");
    EXPECT_EQ(textOn(*screen, "profile_name"), "이지우");
    EXPECT_EQ(textOn(*screen, "title_label"), "스카이라인항공 지상조업");
    EXPECT_EQ(imageNameOn(*screen, "title_img"), "rectangle219");
    EXPECT_EQ(imageNameOn(*screen, "back_airline_img"), "group25");
    EXPECT_EQ(textOn(*screen, "back_sabun"), "출입증번호 ID Number");
    EXPECT_EQ(textOn(*screen, "back_sabun_txt"), "70020417");
    EXPECT_EQ(textOn(*screen, "back_department"), "만료일자 Expiry Date");
    EXPECT_EQ(textOn(*screen, "back_department_text"), "2025-06-30");
    EXPECT_EQ(textOn(*screen, "back_rank"), "출입건물 Authorized Facility");
    EXPECT_EQ(textOn(*screen, "back_rank_text"), "ZEL");

    // The other phone's tokens were revoked, and the key is this phone's now.
    ASSERT_EQ(gatewayRequests(gatewayRevokePath), 1u);
    EXPECT_EQ(
        gateway.requestLog().forPath(gatewayRevokePath)[0].header("Authorization"), "Bearer AT-other-phone-9c0d1e2f");
    ASSERT_EQ(identityRequests(identityRevokePath), 1u);
    EXPECT_EQ(identity.requestLog().forPath(identityRevokePath)[0].param("token"), "RT-other-phone-5e6f7a8b");
    EXPECT_TRUE(gateway->serverKey(leeEmail)->starts_with(AppSession::shared().appToken + " "));
    EXPECT_TRUE(waitUntil([&] { return photoShown(); }));
}

TEST_F(HomeScreenTest, ThePartnersFaceShowsTheExpiryDateAlone)
{
    // An employee's face shows the department whatever the expiry date:
    // the first test's record has one.
    struct Case {
        const char* expireDt;
        const char* departmentText;
    };
    const Case cases[] = {
        { "2025-06-30 23:59:59", "2025-06-30" },
        { "20250630", "20250630" },
        { "", "" },
        { "만료일자는2025년6월30일", "만료일자는2025년" },
    };
    signInAs(leeEmail);
    reachCard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expireDt);
        gateway->faults().set(recordPath, EndpointFault::reply(200, leeEmployeeWith([&](nlohmann::json& employee) {
            employee["department"] = "운항관리팀";
            employee["idcard"]["expireDt"] = c.expireDt;
        })));
        auto screen = presentAnotherHome();
        ASSERT_TRUE(waitUntil([&] { return isSetUp(screen) && !alert(); }));
        EXPECT_EQ(textOn(*screen, "back_department_text"), c.departmentText);
        EXPECT_EQ(textOn(*screen, "title_label"), "운항관리팀");
    }
}

TEST_F(HomeScreenTest, OnlyAnEMailWithTheCompanyDomainAsWrittenIsAnEmployees)
{
    struct Case {
        const char* email;
        std::int64_t gubun;
    };
    const Case cases[] = {
        { "kim.minsu@brantwick.com", 0 },
        { "kim.minsu@brantwick.com.example", 0 },
        { "KIM.MINSU@BRANTWICK.COM", 1 },
        { "kim.minsu@Brantwick.com", 1 },
        { "lee.jiwoo@skyline-air.co.kr", 1 },
        { "", 1 },
    };
    auto board = platform::ui::Storyboard::named("Main");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email);
        defaults().removeObject("gubun");
        AppSession::shared().email = c.email;
        auto screen = std::static_pointer_cast<MainController>(board->instantiateViewController("MainVC"));
        screen->loadViewIfNeeded();
        EXPECT_EQ(defaults().integerForKey("gubun"), c.gubun);
        EXPECT_TRUE(defaults().objectForKey("gubun"));
    }
}

TEST_F(HomeScreenTest, TheCardKeyIsTheEmployeeNumberPaddedToSixteen)
{
    struct Case {
        std::optional<std::string> emp;
        std::string cardKey;
    };
    const Case cases[] = {
        { "12345", "1234500000000000" },
        { "1234567890123456", "1234567890123456" },
        { "12345678901234567890", "12345678901234567890" },
        { std::nullopt, "0000000000000000" },
    };
    reachCard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cardKey);
        gateway->faults().set(recordPath, EndpointFault::reply(200, kimEmployeeWith([&](nlohmann::json& employee) {
            if (c.emp)
                employee["emp"] = *c.emp;
            else
                employee.erase("emp");
        })));
        auto records = gatewayRequests(recordPath);
        auto screen = presentAnotherHome();
        ASSERT_TRUE(waitUntil([&] { return gatewayRequests(recordPath) > records && isSetUp(screen) && !alert(); }));
        EXPECT_EQ(defaults().stringForKey("cardKey"), c.cardKey);
        EXPECT_EQ(AppSession::shared().sabun, c.emp.value_or(""));
        EXPECT_EQ(textOn(*screen, "back_sabun_txt"), c.emp.value_or(""));
    }
}

TEST_F(HomeScreenTest, ACardKeyTheCardRefusesIsReportedAndTheCardStartsAllTheSame)
{
    reachCard();
    struct Case {
        const char* emp;
        lumitrex::DataError error;
        const char* errorName;
    };
    const Case cases[] = {
        { "12345678901234567890", lumitrex::DataError::invalidDataSize, "invalidDataSize" },
        { "2019A123", lumitrex::DataError::invalidDataNumberFormat, "invalidDataNumberFormat" },
        { "2019-0123", lumitrex::DataError::invalidDataFormat, "invalidDataFormat" },
    };
    std::size_t reported = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.emp);
        gateway->faults().set(recordPath,
            EndpointFault::reply(200, kimEmployeeWith([&](nlohmann::json& employee) { employee["emp"] = c.emp; })));
        auto screen = presentAnotherHome();
        ASSERT_TRUE(waitUntil(
            [&] { return isSetUp(screen) && consoleCountStartingWith("mobileCard setData error: ") > reported; }));
        ++reported;
        EXPECT_TRUE(consoleHas("mobileCard setData error: " + std::string(c.errorName) + " "
            + lumitrex::errorDescription(lumitrex::make_error_code(c.error))));
        EXPECT_EQ(lumitrex::MobileCard::sharedInstance().proximityLevel(), lumitrex::MobileCard::Proximity::middle);
        env.fastForwardBy(std::chrono::milliseconds(700));
        EXPECT_TRUE(phoneAdvertises());
    }
}

class UnauthorizedTest : public HomeScreenTest, public ::testing::WithParamInterface<int> { };

TEST_P(UnauthorizedTest, RevokesSignsOutAndEndsTheProcessAFractionOfASecondLater)
{
    gateway->faults().set(recordPath, EndpointFault::withStatus(GetParam()));
    launch();
    // The revocations answer in no virtual time: the sign-out comes with them.
    ASSERT_TRUE(waitWithoutTime([&] { return signedOut(); }));
    EXPECT_EQ(gatewayRequests(gatewayRevokePath), 1u);
    EXPECT_EQ(identityRequests(identityRevokePath), 1u);
    EXPECT_EQ(defaults().stringForKey("refreshToken"), std::nullopt);
    EXPECT_TRUE(AppSession::shared().accessToken.empty());
    EXPECT_EQ(gatewayRequests(getKeyPath), 0u);
    env.fastForwardBy(std::chrono::milliseconds(149));
    EXPECT_FALSE(endedWith);
    env.fastForwardBy(std::chrono::milliseconds(1));
    EXPECT_EQ(endedWith, 0);
    // The one-second wait finds the user signed out already.
    env.fastForwardBy(std::chrono::seconds(2));
    EXPECT_EQ(ends, 1);
}

INSTANTIATE_TEST_SUITE_P(Statuses, UnauthorizedTest, ::testing::Values(401, 403));

TEST_F(HomeScreenTest, RevocationsThatDoNotAnswerGiveWayAfterOneSecond)
{
    gateway->faults().set(recordPath, EndpointFault::withStatus(403));
    gateway->faults().set(gatewayRevokePath, EndpointFault::slow(30));
    launch();
    ASSERT_TRUE(waitWithoutTime([&] { return consoleCountStartingWith("사용자 정보 응답 : ") == 1; }));
    env.fastForwardBy(std::chrono::milliseconds(999));
    EXPECT_FALSE(signedOut());
    env.fastForwardBy(std::chrono::milliseconds(1));
    EXPECT_TRUE(signedOut());
    env.fastForwardBy(std::chrono::milliseconds(149));
    EXPECT_FALSE(endedWith);
    env.fastForwardBy(std::chrono::milliseconds(1));
    EXPECT_EQ(endedWith, 0);
    gateway->stop();
}

struct RecordFailure {
    const char* name;
    EndpointFault fault;
    bool logged;
};

void PrintTo(const RecordFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class RecordFailureTest : public HomeScreenTest, public ::testing::WithParamInterface<RecordFailure> { };

TEST_P(RecordFailureTest, OnlyLogs)
{
    gateway->faults().set(recordPath, GetParam().fault);
    launch();
    ASSERT_TRUE(waitWithoutTime([&] { return consoleCountStartingWith("사용자 정보 응답 : ") == 1; }));
    env.fastForwardBy(std::chrono::seconds(3));
    EXPECT_EQ(consoleCountStartingWith("getEmployee decode failed: "), GetParam().logged ? 1u : 0u);
    EXPECT_FALSE(endedWith);
    EXPECT_TRUE(TokenManager::shared().credential());
    EXPECT_EQ(gatewayRequests(installPath) + gatewayRequests(getKeyPath) + gatewayRequests(gatewayRevokePath), 0u);
    EXPECT_FALSE(defaults().stringForKey("cardKey"));
    EXPECT_TRUE(textOn(*home(), "profile_name").empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, RecordFailureTest,
    ::testing::Values(RecordFailure { "NotFound", EndpointFault::withStatus(404), true },
        RecordFailure { "ServerError", EndpointFault::withStatus(500), true },
        RecordFailure { "EmptyList", EndpointFault::reply(200, R"({"resultMessage":"SUCCESS","content":[]})"), false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HomeScreenTest, TheInstallReportGoesOutOncePerVersionAndAgainAfterAFailure)
{
    gateway->faults().set(installPath, EndpointFault::withStatus(500, 1));
    reachCard();
    ASSERT_TRUE(waitUntil([&] { return consoleCountStartingWith("install logging failed: ") == 1; }));
    EXPECT_TRUE(consoleHas("installIfNeeded 응답 status=500"));
    EXPECT_EQ(defaults().stringForKey("version"), std::nullopt);

    auto second = presentAnotherHome();
    ASSERT_TRUE(waitUntil([&] { return isSetUp(second) && defaults().stringForKey("version"); }));
    EXPECT_EQ(gatewayRequests(installPath), 2u);

    auto third = presentAnotherHome();
    ASSERT_TRUE(waitUntil([&] { return isSetUp(third); }));
    EXPECT_EQ(gatewayRequests(installPath), 2u);
    EXPECT_TRUE(consoleHas("버전 비교 - 지금 버전 : 1.0.0 / 저장된 버전 : 1.0.0"));
}

class RegistrationRefusedTest : public HomeScreenTest, public ::testing::WithParamInterface<bool> { };

TEST_P(RegistrationRefusedTest, RefusingOrLettingTheQuestionRunOutSignsOutAndEnds)
{
    const bool tapsCancel = GetParam();
    launch();
    ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
    ASSERT_EQ(alert()->title(), registrationTitle);
    ASSERT_TRUE(alert()->message()->starts_with(registrationQuestionText)) << *alert()->message();
    if (tapsCancel) {
        ASSERT_TRUE(driver.tapAlertButton("취소"));
    } else {
        env.fastForwardBy(std::chrono::seconds(9));
        ASSERT_TRUE(alert());
        EXPECT_FALSE(signedOut());
        env.fastForwardBy(std::chrono::seconds(1));
    }
    // The dismissal, then the revocations of this phone's tokens.
    env.fastForwardBy(std::chrono::milliseconds(300));
    ASSERT_TRUE(waitWithoutTime([&] { return signedOut(); }));
    EXPECT_EQ(identityRequests(identityRevokePath), 1u);
    env.fastForwardBy(std::chrono::milliseconds(150));
    EXPECT_EQ(endedWith, 0);
    EXPECT_TRUE(textOn(*home(), "profile_name").empty());
}

INSTANTIATE_TEST_SUITE_P(Answers, RegistrationRefusedTest, ::testing::Values(true, false),
    [](const auto& info) { return info.param ? "Refused" : "TimedOut"; });

TEST_F(HomeScreenTest, ThePhotoIsDownloadedAgainAfterAFailureReusedAfterwardsAndKeptWhenAnotherDownloadFails)
{
    gateway->faults().set(photoPath, EndpointFault::withStatus(500, 1));
    reachCard();
    ASSERT_TRUE(waitUntil([&] { return consoleCountStartingWith("download error: ") == 1; }));
    EXPECT_EQ(defaults().stringForKey("downloadURL"), std::nullopt);
    EXPECT_FALSE(photoShown());

    auto second = presentAnotherHome();
    ASSERT_TRUE(waitUntil([&] { return photoShown(); }));
    EXPECT_EQ(gatewayRequests(photoPath), 2u);

    auto third = presentAnotherHome();
    ASSERT_TRUE(waitUntil([&] { return isSetUp(third) && photoShown(); }));
    EXPECT_EQ(gatewayRequests(photoPath), 2u);

    // A failed download leaves the photo there is as it was.
    defaults().removeObject("downloadURL");
    gateway->faults().set(photoPath, EndpointFault::withStatus(500, 1));
    auto fourth = presentAnotherHome();
    ASSERT_TRUE(waitUntil([&] { return consoleCountStartingWith("download error: ") == 2; }));
    EXPECT_EQ(fileBytes(platform::documentsFolder() / "kim_minsu.jpg"), kimPortrait());
    EXPECT_TRUE(photoShown());
}

TEST_F(HomeScreenTest, ANewFileIdBehindTheSameAddressIsDownloadedAndReadUnderTheNameItWasSavedAs)
{
    reachCard();
    ASSERT_TRUE(waitUntil([&] { return photoShown(); }));
    const auto documents = platform::documentsFolder();

    // Every photo has the same download address; the file id tells them apart.
    gateway->faults().set(recordPath, EndpointFault::reply(200, kimRecordWith([](nlohmann::json& image) {
        image["fileId"] = "1002";
        image["originalFileName"] = "kim_minsu_new.jpg";
    })));
    auto second = presentAnotherHome();
    ASSERT_TRUE(waitUntil([&] { return isSetUp(second) && gatewayRequests(photoPath) == 2u; }));
    EXPECT_EQ(gateway.requestLog().forPath(photoPath).back().param("id"), "1002");
    ASSERT_TRUE(waitUntil([&] {
        return defaults().stringForKey("fileURL") == platform::fileURLString(documents / "kim_minsu_new.jpg");
    }));
    EXPECT_EQ(fileBytes(documents / "kim_minsu_new.jpg"), leePortrait());
    EXPECT_EQ(defaults().stringForKey("downloadURL"), gateway.url(photoPath) + "?id=1002");
    EXPECT_EQ(defaults().stringForKey("fileName"), "kim_minsu_new.jpg");

    // The same file under another name in the record: no download, and the
    // file is read where it was saved.
    gateway->faults().set(recordPath, EndpointFault::reply(200, kimRecordWith([](nlohmann::json& image) {
        image["fileId"] = "1002";
        image["originalFileName"] = "renamed.jpg";
    })));
    auto third = presentAnotherHome();
    ASSERT_TRUE(waitUntil([&] { return isSetUp(third); }));
    env.fastForwardBy(std::chrono::milliseconds(100));
    EXPECT_EQ(gatewayRequests(photoPath), 2u);
    EXPECT_EQ(defaults().stringForKey("fileURL"), platform::fileURLString(documents / "kim_minsu_new.jpg"));
    EXPECT_TRUE(photoShown());
}

TEST_F(HomeScreenTest, ANameLeftByAnotherPersonsFailedDownloadIsNotReadForThisPhoto)
{
    // Someone else's photo is still in the documents folder, and a failed
    // download of theirs left its name without an address.
    const auto documents = platform::documentsFolder();
    std::filesystem::create_directories(documents);
    std::ofstream(documents / "lee_jiwoo.jpg", std::ios::binary) << leePortrait();
    defaults().setString("fileName", "lee_jiwoo.jpg");

    reachCard();
    ASSERT_TRUE(waitUntil([&] { return photoShown(); }));
    EXPECT_EQ(defaults().stringForKey("fileName"), std::nullopt);

    auto second = presentAnotherHome();
    ASSERT_TRUE(waitUntil([&] { return isSetUp(second); }));
    env.fastForwardBy(std::chrono::milliseconds(100));
    EXPECT_EQ(gatewayRequests(photoPath), 1u);
    EXPECT_EQ(defaults().stringForKey("fileURL"), platform::fileURLString(documents / "kim_minsu.jpg"));
}

TEST_F(HomeScreenTest, OnlyAPlainFileNameIsWrittenToAndTheDocumentsFolderStays)
{
    reachCard();
    ASSERT_TRUE(waitUntil([&] { return photoShown(); }));
    const auto documents = platform::documentsFolder();
    const char* names[] = { "../escape.jpg", "/tmp/absolute.jpg", "photo/kim.jpg", "..", ".", "" };
    int variant = 0;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto downloads = gatewayRequests(photoPath);
        auto refusals = consoleCountStartingWith("profile photo not downloaded: ");
        gateway->faults().set(recordPath, EndpointFault::reply(200, kimRecordWith([&](nlohmann::json& image) {
            image["originalFileName"] = name;
            image["downloadUrl"] = gateway.url(photoPath) + "?v=" + std::to_string(++variant);
        })));
        auto screen = presentAnotherHome();
        ASSERT_TRUE(waitUntil([&] {
            return isSetUp(screen) && consoleCountStartingWith("profile photo not downloaded: ") == refusals + 1;
        }));
        env.fastForwardBy(std::chrono::milliseconds(100));
        EXPECT_EQ(gatewayRequests(photoPath), downloads);
        EXPECT_TRUE(std::filesystem::is_directory(documents));
        EXPECT_EQ(fileBytes(documents / "kim_minsu.jpg"), kimPortrait());
    }
    EXPECT_FALSE(std::filesystem::exists(documents.parent_path() / "escape.jpg"));
}

TEST_F(HomeScreenTest, APhotoFileThatIsCutOffShowsNoPhoto)
{
    gateway->faults().set(
        photoPath, EndpointFault::reply(200, kimPortrait().substr(0, kimPortrait().size() / 2), "image/jpeg"));
    reachCard();
    ASSERT_TRUE(waitUntil([&] { return defaults().stringForKey("fileURL").has_value(); }));
    env.fastForwardBy(std::chrono::milliseconds(100));
    EXPECT_FALSE(photoShown());
}

TEST_F(HomeScreenTest, AMissingIdTokenIsRefreshedBeforeTheRecordIsAskedFor)
{
    reachCard();
    // The stored token lost its ID token and expires within five minutes.
    auto token = currentToken();
    token.idToken = "";
    token.issuedAt = *token.issuedAt - (*token.expiresIn - std::chrono::seconds(100));
    platform::CredentialStore::shared().storeCredential(token);
    auto records = gatewayRequests(recordPath);

    auto screen = presentAnotherHome();
    ASSERT_TRUE(waitUntil([&] { return gatewayRequests(recordPath) == records + 1; }));
    auto refreshed = currentToken().idToken;
    ASSERT_TRUE(refreshed && !refreshed->empty());
    EXPECT_EQ(gateway.requestLog().forPath(recordPath).back().header("login-token"), refreshed);
    EXPECT_EQ(identity.requestLog().forPath("/oauth2/v1/token").back().param("grant_type"), "refresh_token");
}

TEST_F(HomeScreenTest, ScrollingHalfAPageShowsTheBackAndTheMenuOpensFromTheCard)
{
    reachCard();
    auto screen = home();
    auto* scroll = shownOn<platform::ui::ScrollView>(*screen, "card_pages");
    auto* pages = shownOn<platform::ui::PageControl>(*screen, "page_control");
    ASSERT_TRUE(scroll && pages);
    scroll->setContentOffset({ scroll->bounds().width() / 2, 0 });
    EXPECT_EQ(pages->currentPage(), 1);
    EXPECT_TRUE(sameDrawing(pages->indicatorImage(1), "paginationDot_sel"));
    EXPECT_TRUE(sameDrawing(pages->indicatorImage(0), "paginationDot _nonsel"));

    ASSERT_TRUE(driver.tap(driver.find("menu")));
    env.runUntilIdle();
    auto menu = std::dynamic_pointer_cast<MenuController>(driver.topScreen());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->modalTransitionStyle(), platform::ui::ModalTransitionStyle::coverVertical);
    EXPECT_EQ(menu->modalPresentationStyle(), platform::ui::ModalPresentationStyle::fullScreen);
}

TEST_F(HomeScreenTest, ANewLayoutSizeRebuildsThePagesAndFitsTheFacesAgain)
{
    reachCard();
    auto screen = home();
    driver.window();
    auto* pages = shownOn<platform::ui::ScrollView>(*screen, "card_pages");
    auto* front = viewOn(*screen, "card_front_face");
    auto* back = viewOn(*screen, "card_back_face");
    ASSERT_TRUE(pages && front && back);
    EXPECT_NEAR(front->transform().a, 1, 0.01);

    // Narrower than the card: two pages of the new width, each face filling
    // its page and shrunk to fit it.
    screen->view()->setFrame({ 0, 0, 240, 844 });
    driver.window();
    const auto width = pages->bounds().width();
    const auto height = pages->bounds().height();
    EXPECT_LT(width, 320);
    EXPECT_EQ(pages->contentSize().width, 2 * width);
    EXPECT_EQ(front->superview()->frame(), (platform::ui::Rect { 0, 0, width, height }));
    EXPECT_EQ(back->superview()->frame(), (platform::ui::Rect { width, 0, width, height }));
    for (auto* face : { front, back }) {
        EXPECT_EQ(face->bounds().width(), width);
        EXPECT_EQ(face->bounds().height(), height);
        EXPECT_NEAR(face->transform().a, 238.0 / 320, 0.01);
    }
}

TEST_F(HomeScreenTest, TheSignInPageShowsInTheScreensWindowElseTheKeyWindowElseANewOne)
{
    auto session = platform::WebAuthenticationSession::make(identity.url(), "com.brantwick.tolven", {});
    auto board = platform::ui::Storyboard::named("Main");
    auto outside = std::static_pointer_cast<MainController>(board->instantiateViewController("MainVC"));
    // Before the launch there is no window at all.
    ASSERT_TRUE(platform::ui::Application::shared().windows().empty());
    auto fresh = outside->presentationAnchor(*session);
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(outside->isViewLoaded());

    reachCard();
    auto keyWindow = platform::ui::Application::shared().keyWindow();
    ASSERT_TRUE(keyWindow);
    EXPECT_NE(fresh.get(), keyWindow.get());
    EXPECT_EQ(home()->presentationAnchor(*session).get(), keyWindow.get());
    EXPECT_EQ(outside->presentationAnchor(*session).get(), keyWindow.get());

    // A screen in a window of its own that is not the key window.
    auto own = std::make_shared<platform::ui::Window>();
    auto inOwn = std::static_pointer_cast<MainController>(board->instantiateViewController("MainVC"));
    own->setRootViewController(inOwn);
    ASSERT_TRUE(waitUntil([&] { return isSetUp(inOwn); }));
    EXPECT_EQ(inOwn->presentationAnchor(*session).get(), own.get());
    EXPECT_FALSE(own->isKeyWindow());
}

TEST(CardFit, AFaceTwiceTooWideIsHalvedAndCentredAndOneThatFitsStaysAsItIs)
{
    using platform::ui::Rect;
    using platform::ui::View;
    auto container = std::make_shared<View>(Rect { 0, 0, 200, 100 });
    auto face = std::make_shared<View>(Rect { 0, 1, 396, 98 });
    face->addSubview(std::make_shared<View>(Rect { 0, 0, 396, 98 }));
    container->addSubview(face);
    MainController::fitCardToScreen(*face, *container);
    EXPECT_DOUBLE_EQ(face->transform().a, 0.5);
    EXPECT_DOUBLE_EQ(face->transform().d, 0.5);
    auto content = MainController::contentFrame(*face, *container);
    EXPECT_NEAR(content.midX(), 100, 0.11);
    EXPECT_NEAR(content.midY(), 50, 0.11);
    EXPECT_NEAR(content.width(), 198, 0.01);

    auto fitting = std::make_shared<View>(Rect { 50, 25, 100, 50 });
    container->addSubview(fitting);
    fitting->setTransform(platform::ui::AffineTransform::scale(0.3, 0.3));
    MainController::fitCardToScreen(*fitting, *container);
    EXPECT_TRUE(fitting->transform().isIdentity());
}

TEST_F(HomeScreenTest, ThePictureOfBothFacesShowsTheNameTheNumberAndThePhoto)
{
    ApplicationFonts fonts(platform::Bundle::main());
    reachCard();
    ASSERT_TRUE(waitUntil([&] { return photoShown(); }));
    auto screen = home();
    driver.window();
    auto front = platform::ui::Renderer().renderScreen();
    auto* name = viewOn(*screen, "profile_name");
    auto* photo = viewOn(*screen, "profile_img");
    ASSERT_TRUE(name && photo);
    EXPECT_GT(darkPixels(front, onScreen(*name), 1.2), 100) << "the name is not drawn";
    EXPECT_GT(darkPixels(front, onScreen(*photo), 1.2), 1000) << "the photo area is empty";
    // The photo sits inside its frame, the name below it, both on the card.
    auto card = driver.find("card_front");
    ASSERT_TRUE(card);
    auto cardArea = card->convertRectTo(card->bounds(), nullptr);
    EXPECT_EQ(cardArea.intersection(onScreen(*photo)), onScreen(*photo));
    EXPECT_GT(onScreen(*name).minY(), onScreen(*photo).maxY());
    EXPECT_GE(onScreen(*name).width(), name->intrinsicContentSize().width) << "the name is cut";

    auto* scroll = shownOn<platform::ui::ScrollView>(*screen, "card_pages");
    ASSERT_TRUE(scroll);
    driver.scroll(*scroll, { scroll->bounds().width(), 0 });
    driver.window();
    auto back = platform::ui::Renderer().renderScreen();
    auto* number = viewOn(*screen, "back_sabun_txt");
    ASSERT_TRUE(number);
    EXPECT_GT(darkPixels(back, onScreen(*number), 1.2), 50) << "the employee number is not drawn";
}

class SignInUnderAnAlertTest : public HomeScreenTest {
protected:
    bool signedIn() { return defaults().stringForKey("tokenid") && signInScreen() && !signingIn(); }

    int homeScreens()
    {
        int count = 0;
        for (std::shared_ptr<platform::ui::ViewController> screen = signInScreen(); screen;
             screen = screen->presentedViewController())
            count += std::dynamic_pointer_cast<MainController>(screen) != nullptr;
        return count;
    }

    // The failure alert is still up after the sign-in succeeded: nothing is
    // refused, and answering the alert brings exactly one home screen.
    void expectHomeOnceTheAlertHasGone()
    {
        ASSERT_TRUE(alert());
        EXPECT_EQ(alert()->title(), "로그인 실패");
        EXPECT_EQ(homeScreens(), 0);
        EXPECT_EQ(consoleCountStartingWith("Attempt to present"), 0u);
        ASSERT_TRUE(driver.tapAlertButton("확인"));
        ASSERT_TRUE(waitUntil([&] { return alert() && alert()->title() == registrationTitle; }));
        EXPECT_EQ(homeScreens(), 1);
        // The question runs out, so that its countdown does not outlive the test.
        env.fastForwardBy(std::chrono::seconds(11));
    }
};

TEST_F(SignInUnderAnAlertTest, AfterAFailedRefreshTokenTheBrowserSignInStillReachesTheHomeScreen)
{
    defaults().setString("refreshToken", "not-a-refresh-token");
    launch();
    ASSERT_TRUE(waitUntil([&] { return signedIn() && alert(); }));
    EXPECT_EQ(consoleCountStartingWith("signInWith error: "), 1u);
    expectHomeOnceTheAlertHasGone();
}

TEST_F(SignInUnderAnAlertTest, OnTheFirstLaunchTheDelayedSignInStillReachesTheHomeScreen)
{
    defaults().removeObject("init");
    signInAs("nobody@brantwick.com");
    launch();
    ASSERT_TRUE(waitUntil([&] { return consoleCountStartingWith("signIn error: ") == 1 && alert(); }));
    // The user types the right password the second time.
    signInAs(kimEmail);
    env.fastForwardBy(std::chrono::seconds(2));
    ASSERT_TRUE(waitWithoutTime([&] { return signedIn(); }));
    expectHomeOnceTheAlertHasGone();
}
