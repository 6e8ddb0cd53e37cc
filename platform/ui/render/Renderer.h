#pragma once

#include "platform/ui/graphics/Image.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

typedef struct _cairo cairo_t;

namespace platform::ui {

class View;
class Window;

// Draws view trees into pictures with Cairo and Pango. It reads the tree and
// never changes it: no layout pass, no lifecycle call. Use it on the main queue.
class Renderer {
public:
    // `scale` pixels per point; the main screen's scale by default.
    explicit Renderer(std::optional<double> scale = std::nullopt);

    // What the main screen shows: every visible window of the application, in
    // order, with the screens presented in it and their alerts, over white.
    Image renderScreen() const;
    // One window (or any view) and what it holds, on a picture of its bounds' size.
    Image renderView(const View& view) const;
    // What renderScreen() draws, drawn onto `cr` (a window that shows the
    // screen), whose user space is in the screen's points.
    void drawScreen(cairo_t* cr) const;
    // drawScreen() in two parts, split after `view` (a screen's view in its
    // window, say): below, everything up to and including `view` and what it
    // holds, over white; above, what is drawn after it (later subviews of the
    // views around it, later windows), over nothing. The above part drawn
    // over the below part is drawScreen()'s picture.
    void drawScreenBelow(cairo_t* cr, const View& view) const;
    void drawScreenAbove(cairo_t* cr, const View& view) const;

    // The windows drawScreen() draws (when shown), bottom first.
    static std::vector<std::shared_ptr<Window>> windowsOnScreen();

    // renderScreen() as a PNG file, written atomically.
    bool saveScreenPicture(const std::filesystem::path& path) const;

    double scale() const { return scale_; }

private:
    // The whole screen without `split`, or one of its parts.
    void drawScreenPart(cairo_t* cr, const View* split, bool above) const;

    double scale_;
};

} // namespace platform::ui
