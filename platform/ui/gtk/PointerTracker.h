#pragma once

#include "platform/foundation/Clock.h"
#include "platform/ui/Geometry.h"

#include <chrono>
#include <memory>
#include <optional>

namespace platform::ui {

class PickerView;
class ScrollView;
class Window;

// Reads a mouse button or a finger on a window as the phone reads a finger.
// A press that lets go within a few points of where it began is a tap,
// delivered through the toolkit's hit-testing; one that moves further drags
// the scroll view under it along the way it moved (and, let go, settles
// inside its content, on a page when it pages) or spins the picker under it
// a row per row height. Points are in the key window's coordinates. Main
// queue only.
class PointerTracker {
public:
    // How far a finger may wander and still tap.
    static constexpr double tapSlop = 8;
    static constexpr Duration settleDuration = std::chrono::milliseconds(250);

    void press(Point point);
    void move(Point point);
    void release(Point point);
    // The pointer went away (a grab was lost): a drag stays where it is
    // dragged to, and nothing is tapped.
    void cancel();

    bool isPressed() const { return pressedAt_.has_value(); }
    bool isDragging() const { return dragging_; }

private:
    void beginDrag(Point point);
    void drag(Point point);
    void endDrag(Point point);
    // Rows the picker's wheel turns for a drag that reached `point`.
    int pickerSteps(Point point) const;

    std::weak_ptr<Window> window_;
    std::optional<Point> pressedAt_;
    bool dragging_ = false;
    std::weak_ptr<ScrollView> scrollView_;
    bool horizontal_ = false;
    Point startOffset_;
    std::weak_ptr<PickerView> picker_;
    int pickerComponent_ = 0;
    int pickerStartRow_ = 0;
};

} // namespace platform::ui
