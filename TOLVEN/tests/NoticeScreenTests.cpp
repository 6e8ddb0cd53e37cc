#include "MenuScreensFixture.h"

#include "TOLVEN/home/NotiContentController.h"
#include "TOLVEN/home/NotiController.h"
#include "TOLVEN/home/NotiTableViewCell.h"
#include "platform/ui/Animation.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/TextView.h"

using namespace tolven;
using namespace tolven::testing;
using namespace platform::ui;
using namespace std::chrono_literals;

namespace {

Font namedFont(double size)
{
    return Font::named("BrantwickSansApp-Regular", size);
}

class NoticeScreenTest : public MenuScreensTest {
protected:
    // The menu with its notices in, and the list it opens.
    std::shared_ptr<NotiController> openNotices()
    {
        menu = openMenu();
        settle();
        console.clear();
        EXPECT_TRUE(tap("menu_notice"));
        env.runUntilIdle();
        return std::dynamic_pointer_cast<NotiController>(driver.topScreen());
    }

    std::shared_ptr<NotiTableViewCell> row(NotiController& list, int index)
    {
        auto table = list.notiTableView.lock();
        return table ? std::dynamic_pointer_cast<NotiTableViewCell>(table->cellForRow({ 0, index })) : nullptr;
    }

    std::shared_ptr<MenuController> menu;
};

TEST_F(NoticeScreenTest, TheListShowsTheNoticesInOrderAndARowOpensItsNoticeAnimated)
{
    auto list = openNotices();
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->isBeingPresented()) << "shown without animation";
    EXPECT_EQ(list->modalTransitionStyle(), ModalTransitionStyle::coverVertical);
    EXPECT_EQ(list->modalPresentationStyle(), ModalPresentationStyle::fullScreen);
    ASSERT_TRUE(list->noti_dict);
    EXPECT_EQ(*list->noti_dict, menu->noti_dict);
    EXPECT_EQ(list->noti_title.lock()->font(), namedFont(20));
    auto table = list->notiTableView.lock();
    ASSERT_EQ(table->numberOfRows(0), 4);

    const char* titles[] = { "[필독] 모바일 사원증 사용 안내", "5월 주차 정산 일정", "본사 출입 게이트 점검", "사내 식당 운영 시간 변경" };
    const char* dates[] = { "2024-05-02", "2024-04-29", "2024-04-20", "2024-04-02" };
    ASSERT_GE(console.size(), 8u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto cell = row(*list, i);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->title_label.lock()->text(), titles[i]);
        EXPECT_EQ(cell->title_label.lock()->font(), namedFont(16));
        EXPECT_FALSE(cell->title_label.lock()->adjustsFontSizeToFitWidth());
        EXPECT_EQ(cell->update_label.lock()->text(), dates[i]);
        EXPECT_EQ(cell->update_label.lock()->font(), namedFont(13));
        EXPECT_EQ(console[2 * i], titles[i]);
        EXPECT_EQ(console[2 * i + 1], i == 0 ? "true" : "false");
    }

    ASSERT_TRUE(driver.tap(row(*list, 1).get()));
    auto notice = std::dynamic_pointer_cast<NotiContentController>(list->presentedViewController());
    ASSERT_TRUE(notice);
    EXPECT_FALSE(table->indexPathForSelectedRow()) << "the row is deselected";
    EXPECT_EQ(notice->modalTransitionStyle(), ModalTransitionStyle::coverVertical);
    EXPECT_EQ(notice->modalPresentationStyle(), ModalPresentationStyle::fullScreen);
    env.fastForwardBy(presentationAnimationDuration - 1ms);
    EXPECT_TRUE(notice->isBeingPresented());
    env.fastForwardBy(1ms);
    EXPECT_FALSE(notice->isBeingPresented());
    EXPECT_EQ(driver.topScreen(), notice);

    EXPECT_EQ(notice->noti, menu->noti_dict[1]);
    EXPECT_EQ(notice->noti_dict, list->noti_dict);
    EXPECT_EQ(notice->noti_title.lock()->text(), "5월 주차 정산 일정");
    EXPECT_EQ(notice->updateAt_label.lock()->text(), "등록일자 : 2024-04-29");
    EXPECT_EQ(notice->updateUser_label.lock()->text(), "작성자 : 총무팀 관리자");
    EXPECT_EQ(console.back(), "총무팀");
    auto body = notice->content_txt.lock();
    EXPECT_EQ(body->text(), "5월 주차비는 5월 31일까지 결제해 주세요.\n\u2022 P1\n\u2022 P3");
    EXPECT_FALSE(body->isUserInteractionEnabled());
    EXPECT_EQ(body->delegate(), std::static_pointer_cast<ScrollViewDelegate>(notice));
    EXPECT_EQ(body->font(), namedFont(14));
    EXPECT_EQ(notice->notiContent_title.lock()->font(), namedFont(20));
    EXPECT_EQ(notice->noti_title.lock()->font(), namedFont(16));
    EXPECT_EQ(notice->updateAt_label.lock()->font(), namedFont(13));
    EXPECT_EQ(notice->updateUser_label.lock()->font(), namedFont(13));
    auto titleArea = notice->title_layout.lock();
    auto underline = strips(*titleArea);
    ASSERT_EQ(underline.size(), 1u);
    EXPECT_EQ(underline[0]->frame(), (Rect { 0, titleArea->frame().height() - 0.5, 390, 0.5 }));
    EXPECT_EQ(underline[0]->backgroundColor(), kLineBlack);
}

TEST_F(NoticeScreenTest, BackFromANoticeShowsANewListAnimatedAndBackFromTheListANewMenuAtOnce)
{
    auto list = openNotices();
    ASSERT_TRUE(list);
    ASSERT_TRUE(driver.tap(row(*list, 0).get()));
    env.fastForwardBy(presentationAnimationDuration);
    auto notice = list->presentedViewController();
    ASSERT_TRUE(notice);

    console.clear();
    ASSERT_TRUE(tap("notice_back"));
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.front(), "back 클릭");
    auto again = std::dynamic_pointer_cast<NotiController>(notice->presentedViewController());
    ASSERT_TRUE(again);
    EXPECT_NE(again, list);
    EXPECT_EQ(again->modalTransitionStyle(), ModalTransitionStyle::coverVertical);
    EXPECT_EQ(again->noti_dict, list->noti_dict);
    env.fastForwardBy(presentationAnimationDuration - 1ms);
    EXPECT_TRUE(again->isBeingPresented());
    env.fastForwardBy(1ms);
    EXPECT_EQ(driver.topScreen(), again);
    EXPECT_EQ(again->notiTableView.lock()->numberOfRows(0), 4);

    auto requestsBefore = noticeRequests().size();
    console.clear();
    ASSERT_TRUE(tap("notice_list_back"));
    env.runUntilIdle();
    auto newMenu = std::dynamic_pointer_cast<MenuController>(again->presentedViewController());
    ASSERT_TRUE(newMenu);
    EXPECT_EQ(console.front(), "back 클릭");
    EXPECT_NE(newMenu, menu);
    EXPECT_FALSE(newMenu->isBeingPresented()) << "shown without animation";
    EXPECT_EQ(newMenu->modalTransitionStyle(), ModalTransitionStyle::coverVertical);
    EXPECT_EQ(driver.topScreen(), newMenu);
    settle();
    EXPECT_EQ(noticeRequests().size(), requestsBefore + 2) << "the new menu asks for its own notices";
    EXPECT_EQ(newMenu->noti_dict.size(), 4u);
}

TEST_F(NoticeScreenTest, MissingDatesAuthorsAndBodiesShowAsEmptyTexts)
{
    gateway->faults().set(kNoticePath, devstack::EndpointFault::reply(200,
        R"({"content":[{"id":1,"title":"날짜 없는 공지"},{"id":2,"title":"표시만 있는 공지","content":"<p><br></p>","topYn":1}]})"));
    auto list = openNotices();
    ASSERT_TRUE(list);
    EXPECT_EQ(console, (std::vector<std::string> { "날짜 없는 공지", "nil", "표시만 있는 공지", "nil" }));
    EXPECT_EQ(row(*list, 0)->update_label.lock()->text(), std::nullopt);

    for (int index : { 0, 1 }) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(driver.tap(row(*list, index).get()));
        env.fastForwardBy(presentationAnimationDuration);
        auto notice = std::dynamic_pointer_cast<NotiContentController>(list->presentedViewController());
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->updateAt_label.lock()->text(), "등록일자 : ");
        EXPECT_EQ(notice->updateUser_label.lock()->text(), "작성자 : ");
        EXPECT_EQ(notice->content_txt.lock()->text(), "");
        EXPECT_EQ(console.back(), "nil");
        notice->dismiss(false);
        env.runUntilIdle();
    }

    // Screens made without what they are handed show nothing.
    auto bare = std::dynamic_pointer_cast<NotiController>(Storyboard::named("Main")->instantiateViewController("notiVC"));
    bare->loadViewIfNeeded();
    EXPECT_EQ(bare->notiTableView.lock()->numberOfRows(0), 0);
    auto empty = std::dynamic_pointer_cast<NotiContentController>(Storyboard::named("Main")->instantiateViewController("notiContent"));
    empty->loadViewIfNeeded();
    EXPECT_EQ(empty->noti_title.lock()->text(), std::nullopt);
    EXPECT_EQ(empty->updateAt_label.lock()->text(), "등록일자 : ");
    EXPECT_EQ(empty->updateUser_label.lock()->text(), "작성자 : ");
    EXPECT_EQ(empty->content_txt.lock()->text(), "");
}

} // namespace
