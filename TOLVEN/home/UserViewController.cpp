/*
 * Fills the signed-in user's details screen once, when its view loads. The registry builds the
 * screen and connects its outlets by name. Then setupUserView wires the back image to open the
 * menu list, sets fonts, draws row dividers, rounds the photo read from user defaults and copies
 * the session's fields into the value labels. Every outlet step goes through withOutlet, so an
 * unconnected outlet is skipped rather than failing.
 */
#include "TOLVEN/home/UserViewController.h"

#include "TOLVEN/home/MenuController.h"
#include "TOLVEN/home/ViewHelpers.h"
#include "TOLVEN/signin/AppSession.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/interface/ClassRegistry.h"

namespace tolven {

using namespace platform::ui;

namespace {

// The photo the home screen saved, when "fileURL" names a readable image file.
std::shared_ptr<const Image> savedPhoto()
{
    // The stored address must be non-empty. A missing or unreadable file also gives no photo,
    // which leaves the image view empty.
    auto address = platform::UserDefaults::standard().stringForKey("fileURL");
    return address && !address->empty() ? imageAtFileURL(*address) : nullptr;
}

} // namespace

void UserViewController::registerClass(ClassRegistry& registry)
{
    const std::string name = "UserViewController";
    // Each outlet is registered under the same string as its field's name.
    registry.registerViewController(name, [] { return std::make_shared<UserViewController>(); });
    registry.registerOutlet(name, "backImg", ClassRegistry::weakOutlet(&UserViewController::backImg));
    registry.registerOutlet(name, "userImg", ClassRegistry::weakOutlet(&UserViewController::userImg));
    registry.registerOutlet(name, "userName", ClassRegistry::weakOutlet(&UserViewController::userName));
    registry.registerOutlet(name, "userLayout", ClassRegistry::weakOutlet(&UserViewController::userLayout));
    registry.registerOutlet(name, "sabunText", ClassRegistry::weakOutlet(&UserViewController::sabunText));
    registry.registerOutlet(name, "sabunLayout", ClassRegistry::weakOutlet(&UserViewController::sabunLayout));
    registry.registerOutlet(name, "groupText", ClassRegistry::weakOutlet(&UserViewController::groupText));
    registry.registerOutlet(name, "groupLayout", ClassRegistry::weakOutlet(&UserViewController::groupLayout));
    registry.registerOutlet(name, "positionText", ClassRegistry::weakOutlet(&UserViewController::positionText));
    registry.registerOutlet(name, "positionLayout", ClassRegistry::weakOutlet(&UserViewController::positionLayout));
    registry.registerOutlet(name, "emailText", ClassRegistry::weakOutlet(&UserViewController::emailText));
    registry.registerOutlet(name, "emailLayout", ClassRegistry::weakOutlet(&UserViewController::emailLayout));
    registry.registerOutlet(name, "title_label", ClassRegistry::weakOutlet(&UserViewController::title_label));
    registry.registerOutlet(name, "sabun_label", ClassRegistry::weakOutlet(&UserViewController::sabun_label));
    registry.registerOutlet(name, "company", ClassRegistry::weakOutlet(&UserViewController::company));
    registry.registerOutlet(name, "position", ClassRegistry::weakOutlet(&UserViewController::position));
    registry.registerOutlet(name, "email", ClassRegistry::weakOutlet(&UserViewController::email));
}

void UserViewController::viewDidLoad()
{
    view()->setBackgroundColor(Color::white());
    setupUserView();
}

void UserViewController::setupUserView()
{
    // The recogniser holds this screen weakly, so a tap after the screen is gone does nothing.
    withOutlet(backImg, [this](View& view) { addTapAction(view, *this, &UserViewController::BackClick); });

    withOutlet(title_label, [](Label& label) { label.setFont(appFont(20)); });
    withOutlet(userName, [](Label& label) { label.setFont(appFont(16)); });
    // Field labels and value labels share 15 points; the title gets 20 and the name 16.
    for (const auto* label :
        { &sabun_label, &company, &position, &email, &sabunText, &groupText, &positionText, &emailText })
        withOutlet(*label, [](Label& label) { label.setFont(appFont(15)); });

    // Borders are sized from the frames these views have now, at load time, so they keep that
    // width if the layout changes later. sabunLayout gets no border.
    withOutlet(
        userLayout, [](View& view) { addBorder(view.layer(), { RectEdge::bottom }, colorFromHex("#131313", 1), 2); });
    for (const auto* row : { &groupLayout, &positionLayout, &emailLayout })
        withOutlet(*row, [](View& view) { addBorder(view.layer(), { RectEdge::top }, colorFromHex("#f0f0f0", 1), 1); });

    withOutlet(userImg, [](ImageView& photo) {
        // Using half the height as the radius turns a square view into a circle: an 80-point-high
        // photo gets radius 40.
        photo.layer().setCornerRadius(photo.frame().height() / 2);
        photo.layer().setBorderWidth(1);
        photo.layer().setBorderColor(Color::clear());
        photo.setClipsToBounds(true);
        photo.setImage(savedPhoto());
    });

    // Session values are copied once, so later changes to the session do not reach this screen
    // while it stays loaded.
    const auto& session = AppSession::shared();
    withOutlet(userName, [&](Label& label) { label.setText(session.name); });
    withOutlet(sabunText, [&](Label& label) { label.setText(session.sabun); });
    withOutlet(groupText, [&](Label& label) { label.setText(session.department); });
    withOutlet(positionText, [&](Label& label) { label.setText(session.rank); });
    withOutlet(emailText, [&](Label& label) { label.setText(session.email); });

    for (const auto* value : { &sabunText, &groupText, &positionText, &emailText }) {
        withOutlet(*value, [](Label& label) {
            label.setTextAlignment(TextAlignment::right);
            Rect bounds = label.bounds();
            // After being right-aligned, each value label keeps its origin and height and loses 20
            // points of width, for example going from 200 to 180.
            label.setBounds({ bounds.origin.x, bounds.origin.y, bounds.width() - 20, bounds.height() });
        });
    }
}

void UserViewController::BackClick()
{
    // Back presents the menu list from this screen.
    presentMenuList(*this);
}

} // namespace tolven
