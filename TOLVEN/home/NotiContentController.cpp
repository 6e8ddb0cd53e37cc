/*
 * Implements the single-notice screen: on load it fills the labels and body from the notice that
 * showNotice handed over, then styles them and wires the back button. A missing notice or field
 * leaves only the fixed prefix, or empty text. The title area's bottom border is a layer kept
 * weakly and resized on each layout pass. Back builds a new list screen from the stored list
 * rather than returning to the old one.
 */
#include "TOLVEN/home/NotiContentController.h"

#include "TOLVEN/home/HtmlText.h"
#include "TOLVEN/home/NotiController.h"
#include "TOLVEN/home/ViewHelpers.h"

#include "platform/foundation/Console.h"
#include "platform/ui/Font.h"
#include "platform/ui/Layer.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/interface/ClassRegistry.h"

namespace tolven {

using namespace platform::ui;

void NotiContentController::registerClass(ClassRegistry& registry)
{
    const std::string name = "NotiContentController";
    registry.registerViewController(name, [] { return std::make_shared<NotiContentController>(); });
    registry.registerOutlet(name, "back_btn", ClassRegistry::weakOutlet(&NotiContentController::back_btn));
    registry.registerOutlet(name, "noti_title", ClassRegistry::weakOutlet(&NotiContentController::noti_title));
    registry.registerOutlet(name, "updateAt_label", ClassRegistry::weakOutlet(&NotiContentController::updateAt_label));
    registry.registerOutlet(
        name, "updateUser_label", ClassRegistry::weakOutlet(&NotiContentController::updateUser_label));
    registry.registerOutlet(name, "content_txt", ClassRegistry::weakOutlet(&NotiContentController::content_txt));
    registry.registerOutlet(name, "title_layout", ClassRegistry::weakOutlet(&NotiContentController::title_layout));
    registry.registerOutlet(
        name, "notiContent_title", ClassRegistry::weakOutlet(&NotiContentController::notiContent_title));
}

void NotiContentController::viewDidLoad()
{
    view()->setBackgroundColor(Color::white());
    // With no notice or no title, the label gets nullopt.
    std::optional<std::string> title = noti ? noti->title : std::nullopt;
    withOutlet(noti_title, [&](Label& label) { label.setText(title); });
    withOutlet(updateAt_label,
        [this](Label& label) { label.setText("등록일자 : " + (noti ? noti->updateDt.value_or("") : "")); });
    withOutlet(updateUser_label,
        [this](Label& label) { label.setText("작성자 : " + (noti ? noti->updateUser.value_or("") : "")); });
    // Logs the creator, or the text nil; the labels show updateUser, not this.
    platform::console(noti && noti->createUser ? *noti->createUser : "nil");
    withOutlet(content_txt, [this](TextView& text) {
        // Only the plain string of the converted HTML is kept, so its formatting is dropped.
        text.setText(noti && noti->content ? htmlToAttributedString(*noti->content).string() : std::string());
        // The aliasing shared_ptr constructor makes the delegate share ownership of the controller
        // while pointing at its TextViewDelegate base.
        text.setDelegate(std::shared_ptr<TextViewDelegate>(shared_from_this(), static_cast<TextViewDelegate*>(this)));
        // A long notice is read by scrolling; it is not for editing.
        text.setEditable(false);
        text.setScrollEnabled(true);
        text.setUserInteractionEnabled(true);
    });
    // setupUI runs after the texts are set and only adds fonts, the border and the back tap.
    setupUI();
}

void NotiContentController::setupUI()
{
    withOutlet(back_btn, [this](View& view) { addTapAction(view, *this, &NotiContentController::presentNoticeList); });
    withOutlet(notiContent_title, [](Label& label) { label.setFont(appFont(20)); });
    withOutlet(noti_title, [](Label& label) { label.setFont(appFont(16)); });
    withOutlet(updateAt_label, [](Label& label) { label.setFont(appFont(13)); });
    withOutlet(updateUser_label, [](Label& label) { label.setFont(appFont(13)); });
    withOutlet(content_txt, [](TextView& text) { text.setFont(appFont(14)); });
    withOutlet(title_layout, [this](View& view) {
        addBorder(view.layer(), { RectEdge::bottom }, colorFromHex("#131313", 1), titleUnderlineThickness);
        // The border is read back as the last sublayer right after addBorder adds it, so
        // viewDidLayoutSubviews can move it.
        titleUnderline_ = view.layer().sublayers().back();
    });
}

void NotiContentController::viewDidLayoutSubviews()
{
    // The title area grows with a title of several lines after loading, so
    // its underline follows the area as laid out.
    auto underline = titleUnderline_.lock();
    auto area = title_layout.lock();
    // Before setupUI has run, or with no title area, there is nothing to move.
    if (!underline || !area)
        return;
    const Rect bounds = area->bounds();
    // For an area 320 wide and 44 high, the frame is x 0, y 43.5, 320 wide and 0.5 high, flush
    // with the bottom edge.
    underline->setFrame({ 0, bounds.height() - titleUnderlineThickness, bounds.width(), titleUnderlineThickness });
}

void NotiContentController::presentNoticeList()
{
    platform::console("back 클릭");
    if (auto list = instantiateFullScreen<NotiController>(*this, "notiVC", ModalTransitionStyle::coverVertical)) {
        // A missing list becomes an empty one, so the new list screen shows no rows.
        list->showNotices(noti_dict.value_or(std::vector<NotiInfo> {}));
        present(list, true);
    }
}

} // namespace tolven
