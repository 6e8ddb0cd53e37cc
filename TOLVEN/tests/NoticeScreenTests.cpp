/*
 * Tests the notice list and single-notice screens opened from the menu. It covers their texts,
 * fonts, presentation styles and back navigation, empty fields, a long scrolling body, the title
 * area's underline and row heights. `openNotices` opens a menu, waits for its answers, clears the
 * console and taps the notices item. `openNotice` first makes the gateway answer with one given
 * notice, then opens it from the list's first row. The opened menu is kept in `menu`, so back
 * navigation can be compared against it. The lines the screens print to the console are checked
 * alongside the views.
 */
#include "MenuScreensFixture.h"

#include "platform/ui/Animation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/TableView.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/interface/Storyboard.h"

using namespace tolven;
using namespace tolven::testing;
using namespace platform::ui;
using namespace std::chrono_literals;

namespace {

// Every font checked on these screens is the application's regular face, so only the size varies.
Font namedFont(double size)
{
    return Font::named("BrantwickSansApp-Regular", size);
}

class NoticeScreenTest : public MenuScreensTest {
protected:
    // The menu with its notices in, and the list it opens.
    std::shared_ptr<ViewController> openNotices()
    {
        menu = openMenu();
        // Settling first lets both notice answers land before the tap, so the list gets the
        // notices. Clearing the console then leaves only lines printed from here on.
        settle();
        console.clear();
        EXPECT_TRUE(tap("menu_notice"));
        env.runUntilIdle();
        auto list = driver.topScreen();
        return list && list->className() == "NotiController" ? list : nullptr;
    }

    // The one notice of `notice` (a JSON object), opened from its list.
    std::shared_ptr<ViewController> openNotice(const nlohmann::json& notice)
    {
        // Replaces the seeded answer with a one-item list, so row 0 is this notice. For example
        // {"id":1,"title":"t"} is served as {"content":[{"id":1,"title":"t"}]}.
        gateway->faults().set(
            kNoticePath, devstack::EndpointFault::reply(200, nlohmann::json { { "content", { notice } } }.dump()));
        auto list = openNotices();
        // Returns null both when the list did not open and when it has no row 0 to tap.
        if (!list || !tapNoticeRow(0))
            return nullptr;
        env.fastForwardBy(presentationAnimationDuration);
        return driver.topScreen();
    }

    // Set by `openNotices` so that tests can tell the menu a back tap presents from this one.
    std::shared_ptr<ViewController> menu;
};

TEST_F(NoticeScreenTest, TheListShowsTheNoticesInOrderAndARowOpensItsNoticeAnimated)
{
    auto list = openNotices();
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->isBeingPresented()) << "shown without animation";
    EXPECT_EQ(list->modalTransitionStyle(), ModalTransitionStyle::coverVertical);
    EXPECT_EQ(list->modalPresentationStyle(), ModalPresentationStyle::fullScreen);
    ASSERT_TRUE(labelReading("공지사항"));
    EXPECT_EQ(labelReading("공지사항")->font(), namedFont(20));
    auto* table = shown<TableView>("notice_table");
    ASSERT_TRUE(table);
    ASSERT_EQ(noticeRows().size(), 4u);

    const char* titles[] = { "[필독] 모바일 사원증 사용 안내", "5월 주차 정산 일정", "본사 출입 게이트 점검",
        "사내 식당 운영 시간 변경" };
    const char* dates[] = { "2024-05-02", "2024-04-29", "2024-04-20", "2024-04-02" };
    // The list prints two lines per row, the title then a flag. Four rows give at least 8 lines,
    // and only the first row's flag reads "true".
    ASSERT_GE(console.size(), 8u);
    auto rowTitles = labels("notice_row_title");
    auto rowDates = labels("notice_row_date");
    ASSERT_EQ(rowTitles.size(), 4u);
    ASSERT_EQ(rowDates.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto* title = rowTitles[static_cast<std::size_t>(i)];
        auto* date = rowDates[static_cast<std::size_t>(i)];
        ASSERT_TRUE(title && date);
        EXPECT_EQ(title->text(), titles[i]);
        EXPECT_EQ(title->font(), namedFont(16));
        EXPECT_FALSE(title->adjustsFontSizeToFitWidth());
        EXPECT_EQ(date->text(), dates[i]);
        EXPECT_EQ(date->font(), namedFont(13));
        EXPECT_EQ(console[2 * i], titles[i]);
        EXPECT_EQ(console[2 * i + 1], i == 0 ? "true" : "false");
    }

    ASSERT_TRUE(tapNoticeRow(1));
    auto notice = list->presentedViewController();
    ASSERT_TRUE(notice && notice->className() == "NotiContentController");
    // Tapping a row presents the notice at once and clears the row's selection.
    EXPECT_FALSE(table->indexPathForSelectedRow()) << "the row is deselected";
    EXPECT_EQ(notice->modalTransitionStyle(), ModalTransitionStyle::coverVertical);
    EXPECT_EQ(notice->modalPresentationStyle(), ModalPresentationStyle::fullScreen);
    // The animation is still running 1 ms before its duration ends and is over exactly at it.
    env.fastForwardBy(presentationAnimationDuration - 1ms);
    EXPECT_TRUE(notice->isBeingPresented());
    env.fastForwardBy(1ms);
    EXPECT_FALSE(notice->isBeingPresented());
    EXPECT_EQ(driver.topScreen(), notice);

    // The second row's notice, whole.
    auto* title = shown<Label>("notice_title");
    auto* date = shown<Label>("notice_date");
    auto* author = shown<Label>("notice_author");
    ASSERT_TRUE(title && date && author);
    EXPECT_EQ(title->text(), "5월 주차 정산 일정");
    EXPECT_EQ(date->text(), "등록일자 : 2024-04-29");
    EXPECT_EQ(author->text(), "작성자 : 총무팀 관리자");
    EXPECT_EQ(console.back(), "총무팀");
    auto* body = shown<TextView>("notice_body");
    ASSERT_TRUE(body);
    // The body shows plain text, with list items as lines that start with a U+2022 bullet.
    EXPECT_EQ(body->text(), "5월 주차비는 5월 31일까지 결제해 주세요.\n\u2022 P1\n\u2022 P3");
    EXPECT_TRUE(body->isUserInteractionEnabled()) << "a long body is read by scrolling";
    EXPECT_TRUE(body->isScrollEnabled());
    EXPECT_FALSE(body->isEditable());
    // The screen is the body's delegate.
    ASSERT_TRUE(body->delegate());
    // When neither pointer orders before the other, both share one owner, so the body's delegate
    // is the notice screen itself.
    EXPECT_FALSE(body->delegate().owner_before(notice) || notice.owner_before(body->delegate()));
    EXPECT_EQ(body->font(), namedFont(14));
    ASSERT_TRUE(labelReading("공지사항"));
    EXPECT_EQ(labelReading("공지사항")->font(), namedFont(20));
    EXPECT_EQ(title->font(), namedFont(16));
    EXPECT_EQ(date->font(), namedFont(13));
    EXPECT_EQ(author->font(), namedFont(13));
    auto* titleArea = driver.find("notice_title_area");
    ASSERT_TRUE(titleArea);
    auto underline = strips(*titleArea);
    ASSERT_EQ(underline.size(), 1u);
    // The underline is a half-point strip along the title area's bottom, across the full 390
    // points, coloured 19/255 gray.
    EXPECT_EQ(underline[0]->frame(), (Rect { 0, titleArea->frame().height() - 0.5, 390, 0.5 }));
    EXPECT_EQ(underline[0]->backgroundColor(), kLineBlack);
}

TEST_F(NoticeScreenTest, BackFromANoticeShowsANewListAnimatedAndBackFromTheListANewMenuAtOnce)
{
    auto list = openNotices();
    ASSERT_TRUE(list);
    auto listed = texts("notice_row_title");
    ASSERT_EQ(listed.size(), 4u);
    ASSERT_TRUE(tapNoticeRow(0));
    env.fastForwardBy(presentationAnimationDuration);
    auto notice = list->presentedViewController();
    ASSERT_TRUE(notice);

    console.clear();
    ASSERT_TRUE(tap("notice_back"));
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.front(), "back 클릭");
    // Back from a notice does not dismiss anything. It presents a new list over the notice,
    // animated like the first.
    auto again = notice->presentedViewController();
    ASSERT_TRUE(again && again->className() == "NotiController");
    EXPECT_NE(again, list);
    EXPECT_EQ(again->modalTransitionStyle(), ModalTransitionStyle::coverVertical);
    env.fastForwardBy(presentationAnimationDuration - 1ms);
    EXPECT_TRUE(again->isBeingPresented());
    env.fastForwardBy(1ms);
    EXPECT_EQ(driver.topScreen(), again);
    // The new list shows the same titles without needing a fresh showing of the menu.
    EXPECT_EQ(texts("notice_row_title"), listed) << "the same notices";

    auto requestsBefore = noticeRequests().size();
    console.clear();
    ASSERT_TRUE(tap("notice_list_back"));
    env.runUntilIdle();
    // Back from that list presents a new menu over it without animation, again stacking rather
    // than dismissing.
    auto newMenu = again->presentedViewController();
    ASSERT_TRUE(newMenu && newMenu->className() == "MenuController");
    EXPECT_EQ(console.front(), "back 클릭");
    EXPECT_NE(newMenu, menu);
    EXPECT_FALSE(newMenu->isBeingPresented()) << "shown without animation";
    EXPECT_EQ(newMenu->modalTransitionStyle(), ModalTransitionStyle::coverVertical);
    EXPECT_EQ(driver.topScreen(), newMenu);
    settle();
    // The new menu's first showing sends its own two requests, like any first showing.
    EXPECT_EQ(noticeRequests().size(), requestsBefore + 2) << "the new menu asks for its own notices";
    ASSERT_TRUE(tap("menu_notice"));
    env.runUntilIdle();
    EXPECT_EQ(texts("notice_row_title"), listed) << "and lists them";
}

TEST_F(NoticeScreenTest, MissingDatesAuthorsAndBodiesShowAsEmptyTexts)
{
    // The first notice has no date, author or body. The second has a body of only an empty
    // paragraph, and a numeric topYn.
    gateway->faults().set(kNoticePath,
        devstack::EndpointFault::reply(200,
            R"({"content":[{"id":1,"title":"날짜 없는 공지"},{"id":2,"title":"표시만 있는 공지","content":"<p><br></p>","topYn":1}]})"));
    auto list = openNotices();
    ASSERT_TRUE(list);
    // Each row prints its title and then "nil" for these two notices.
    EXPECT_EQ(console, (std::vector<std::string> { "날짜 없는 공지", "nil", "표시만 있는 공지", "nil" }));
    auto dates = labels("notice_row_date");
    ASSERT_FALSE(dates.empty());
    // A missing date leaves the row's date label with no text at all, not an empty string.
    EXPECT_EQ(dates[0]->text(), std::nullopt);

    for (int index : { 0, 1 }) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(tapNoticeRow(static_cast<std::size_t>(index)));
        env.fastForwardBy(presentationAnimationDuration);
        auto notice = list->presentedViewController();
        ASSERT_TRUE(notice && notice->className() == "NotiContentController");
        // On the notice screen the fixed prefixes stay even when the value after them is missing,
        // and an empty-paragraph body shows as "".
        EXPECT_EQ(shown<Label>("notice_date")->text(), "등록일자 : ");
        EXPECT_EQ(shown<Label>("notice_author")->text(), "작성자 : ");
        EXPECT_EQ(shown<TextView>("notice_body")->text(), "");
        EXPECT_EQ(console.back(), "nil");
        notice->dismiss(false);
        env.runUntilIdle();
    }

    // Screens made without what they are handed show nothing.
    auto bare = Storyboard::named("Main")->instantiateViewController("notiVC");
    bare->loadViewIfNeeded();
    EXPECT_EQ(shownOn<TableView>(*bare, "notice_table")->numberOfRows(0), 0);
    auto empty = Storyboard::named("Main")->instantiateViewController("notiContent");
    empty->loadViewIfNeeded();
    EXPECT_EQ(shownOn<Label>(*empty, "notice_title")->text(), std::nullopt);
    EXPECT_EQ(shownOn<Label>(*empty, "notice_date")->text(), "등록일자 : ");
    EXPECT_EQ(shownOn<Label>(*empty, "notice_author")->text(), "작성자 : ");
    EXPECT_EQ(shownOn<TextView>(*empty, "notice_body")->text(), "");
}

TEST_F(NoticeScreenTest, ALongBodyScrollsToItsLastParagraph)
{
    std::string paragraphs;
    // Sixty numbered paragraphs make the body far taller than the screen; only the last one is
    // looked for.
    for (int i = 1; i <= 60; ++i)
        paragraphs += "<p>" + std::to_string(i) + "번째 문단: 주차 정산과 출입 게이트 점검 일정을 알려 드립니다.</p>";
    auto notice = openNotice({ { "id", 1 }, { "title", "긴 공지" }, { "content", paragraphs } });
    ASSERT_TRUE(notice);
    auto* body = shown<TextView>("notice_body");
    ASSERT_TRUE(body);
    const double visible = body->bounds().height();
    // The scrollable bottom is the content height plus the bottom inset, so an offset of bottom
    // minus visible shows the last line.
    const double bottom = body->contentSize().height + body->adjustedContentInset().bottom;
    ASSERT_GT(bottom, visible * 2) << "sixty paragraphs do not fit";
    EXPECT_TRUE(body->text().ends_with("60번째 문단: 주차 정산과 출입 게이트 점검 일정을 알려 드립니다."));

    EXPECT_TRUE(driver.scroll(*body, { 0, bottom }));
    // After scrolling to the bottom, the offset plus the visible height must reach exactly that
    // bottom.
    EXPECT_DOUBLE_EQ(body->contentOffset().y + visible, bottom) << "the last paragraph comes into view";
    EXPECT_EQ(driver.topScreen(), notice);
}

TEST_F(NoticeScreenTest, TheUnderlineRunsUnderATitleOfSeveralLines)
{
    auto notice = openNotice({ { "id", 1 },
        { "title",
            "[필독] 본사 출입 게이트 점검과 주차장 공사로 인한 출입 경로 변경, 모바일 사원증 재발급 절차 및 문의처 "
            "안내" },
        { "updateDt", "2024-05-02" }, { "updateUser", "총무팀 관리자" }, { "content", "<p>본문</p>" } });
    ASSERT_TRUE(notice);
    auto* titleArea = driver.find("notice_title_area");
    auto* title = driver.find("notice_title");
    auto* author = driver.find("notice_author");
    ASSERT_TRUE(titleArea && title && author);
    // A single line at size 16 is well under 40 points, so a taller title has wrapped.
    ASSERT_GT(title->frame().height(), 40) << "the title takes several lines";
    auto underline = strips(*titleArea);
    ASSERT_EQ(underline.size(), 1u);
    const Rect area = titleArea->bounds();
    EXPECT_EQ(underline[0]->frame(), (Rect { 0, area.height() - 0.5, area.width(), 0.5 }));
    // The underline follows the title area's grown height, so it must start at or below the author
    // label's bottom edge.
    EXPECT_GE(underline[0]->frame().minY(), author->frame().maxY())
        << "below the date and the author, not through them";
}

TEST_F(NoticeScreenTest, ARowIsTallEnoughForATitleOfTwoLines)
{
    gateway->faults().set(kNoticePath, devstack::EndpointFault::reply(200, R"({"content":[
        {"id":1,"title":"[필독] 본사 출입 게이트 점검과 주차장 공사로 인한 출입 경로 변경 및 모바일 사원증 재발급 안내","updateDt":"2024-05-02"},
        {"id":2,"title":"5월 주차 정산 일정","updateDt":"2024-05-01"}]})"));
    ASSERT_TRUE(openNotices());
    auto rows = noticeRows();
    auto titles = labels("notice_row_title");
    auto dates = labels("notice_row_date");
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_TRUE(titles.size() == 2 && dates.size() == 2 && titles[0] && titles[1] && dates[0] && dates[1]);
    double oneLine = titles[1]->frame().height();
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Width fixed and height 0 asks for the height the text needs at that width. The frame
        // must match it whether the title takes one line or two.
        EXPECT_EQ(titles[i]->frame().height(), titles[i]->sizeThatFits({ titles[i]->frame().width(), 0 }).height)
            << "the title has the height its text needs";
        // The date starts 6 points below the title, and the row ends 16 below the date. A title
        // spanning y 10 to 30 gives a date at 36; a date ending at 52 gives a row 68 tall.
        EXPECT_EQ(dates[i]->frame().minY(), titles[i]->frame().maxY() + 6) << "the date sits below the whole title";
        EXPECT_EQ(rows[i]->frame().height(), dates[i]->frame().maxY() + 16);
    }
    // The second row's one-line title height is the yardstick: the long title must exceed 1.5
    // times it.
    EXPECT_GT(titles[0]->frame().height(), oneLine * 1.5) << "the long title takes two lines";
}

TEST_F(NoticeScreenTest, TheListKeepsTheBackendsOrderAndShowsTheDateOfTheLastChange)
{
    // The pinned notice ("Y") comes second in the answer and stays second in the list. Both
    // notices have different create and update dates.
    gateway->faults().set(kNoticePath, devstack::EndpointFault::reply(200, R"({"content":[
        {"id":7,"title":"보통 공지","topYn":"N","createDt":"2024-03-01","updateDt":"2024-05-10","updateUser":"인사팀"},
        {"id":8,"title":"고정 공지","topYn":"Y","createDt":"2024-02-01","updateDt":"2024-04-01","updateUser":"총무팀"}]})"));
    auto list = openNotices();
    ASSERT_TRUE(list);
    ASSERT_EQ(noticeRows().size(), 2u);
    EXPECT_EQ(texts("notice_row_title"), (std::vector<std::string> { "보통 공지", "고정 공지" }))
        << "a pinned notice keeps its place";
    // Rows show updateDt, not createDt: 2024-05-10 rather than 2024-03-01 for the first notice.
    EXPECT_EQ(texts("notice_row_date"), (std::vector<std::string> { "2024-05-10", "2024-04-01" }));

    ASSERT_TRUE(tapNoticeRow(1));
    env.fastForwardBy(presentationAnimationDuration);
    ASSERT_EQ(driver.topScreenClassName(), "NotiContentController");
    // The notice screen also labels updateDt as its date: 2024-04-01 rather than 2024-02-01.
    EXPECT_EQ(shown<Label>("notice_date")->text(), "등록일자 : 2024-04-01");
}

} // namespace
