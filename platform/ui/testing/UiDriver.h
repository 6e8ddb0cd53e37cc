#pragma once

#include "platform/ui/Geometry.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

class PickerView;
class ScrollView;
class TextField;
class View;
class ViewController;
class Window;

// Drives the application as a user would, through the key window: it finds
// views, taps and drags where they are on screen (as touches of the window,
// the path the desktop window's pointer takes, so hit-testing and the gesture
// recognisers decide who gets them), picks, types and moves the application
// between states. It never lets time pass; the test does that with its
// TestEnvironment.
class UiDriver {
public:
    // The key window, laid out.
    Window* window() const;

    // The screen really on top: the end of the presented chain, through
    // navigation and tab containers.
    std::shared_ptr<ViewController> topScreen() const;
    std::string topScreenClassName() const;
    // The texts a user can read on the top screen, in the tree's order.
    std::vector<std::string> textsOnTopScreen() const;

    // The top-most visible view with this accessibility identifier, or with
    // this text; nothing when there is none.
    View* find(const std::string& accessibilityIdentifier) const;
    View* findText(const std::string& text) const;
    // Every visible view with this accessibility identifier, as a user reads
    // them: top to bottom, then left to right (the rows of a table, say).
    std::vector<View*> findAll(const std::string& accessibilityIdentifier) const;
    // The top-most view with this identifier visible in `root`'s tree,
    // whatever window it is in and whether that window is on screen: a
    // screen's own views, say.
    View* findIn(View& root, const std::string& accessibilityIdentifier) const;

    // Taps the middle of `view` as it is on screen; a covered, hidden or
    // disabled view does not get it. True when something took the tap.
    bool tap(View* view);
    bool tapAt(Point pointInWindow);
    // A finger that comes down at `from`, moves to `to` and lets go there. One
    // that moves no further than Window::tapSlop taps. True when something
    // took the touch.
    bool drag(Point from, Point to);
    // Taps the button of the alert on top with this title.
    bool tapAlertButton(const std::string& title);
    // Drags the content to `offset` from the middle of where the scroll view
    // shows, one stroke per axis that changes, and lets go (paging snaps to a
    // page). A hidden view, or one that does not scroll, does not move; a view
    // over it, or one inside it that scrolls the same way, takes the drag
    // instead, as it would a finger's. True when the finger came down on the
    // scroll view or inside it.
    bool scroll(ScrollView& scrollView, Point offset);
    // Turns the picker's wheel with a finger, from the middle of the wheel by
    // as many row heights as it is from `row`, and lets go (the picker tells
    // its delegate, also of the row it was on). True when the wheel came to
    // `row`: a hidden or covered picker, or a row it does not have, does not.
    bool pickRow(PickerView& picker, int row, int component = 0);
    // Types into the field as the keyboard would, once it is editing.
    bool typeText(TextField& field, const std::string& text);

    void resignActive();
    void becomeActive();
    void enterBackground();
    void enterForeground();
    void takeScreenshot();
    // Draws what the screen shows now, laid out, into a PNG file; false when
    // the file could not be written.
    bool savePicture(const std::filesystem::path& path) const;
    void startScreenRecording();
    void stopScreenRecording();
};

} // namespace platform::ui
