#include "platform/ui/render/Renderer.h"

#include "platform/foundation/MainQueueCheck.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "platform/ui/graphics/ImageAccess.h"
#include "platform/ui/render/CairoDrawingContext.h"
#include "platform/ui/render/Painter.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {

// A layer is drawn in its own coordinates: the bounds of its view (whose
// origin is the scroll offset) or (0, 0, width, height) for a plain layer.
// Each view and layer draws itself; the painter only walks the tree. What it
// draws are presentation values: where running animations have them now.
//
// Split at a layer, it draws only what comes up to the end of that layer's
// own drawing (its sublayers and overlay included), or only what comes after
// it; the layers around it still place and clip what it draws. A split layer
// that is hidden or transparent splits all the same.
class LayerTreePainter {
public:
    enum class Part { whole, upToSplit, afterSplit };

    LayerTreePainter(cairo_t* cr, double scale, Part part = Part::whole, const Layer* split = nullptr)
        : cr_(cr)
        , context_(cr, scale)
        , now_(clock().monotonicNow())
        , part_(split ? part : Part::whole)
        , split_(split)
    {
    }

    void paint(const Layer& layer)
    {
        const View* view = layer.owningView();
        const double opacity = layer.presentedOpacity(now_);
        if (layer.isHidden() || opacity < 0.01 || (part_ == Part::upToSplit && passedSplit_)) {
            if (&layer == split_)
                passedSplit_ = true;
            return;
        }
        cairo_save(cr_);
        const Rect frame = layer.presentedFrame(now_);
        const Rect bounds = view ? view->presentedBounds(now_) : Rect { 0, 0, frame.width(), frame.height() };
        moveIntoLayer(view, frame, bounds);
        const bool translucent = opacity < 1;
        if (translucent)
            cairo_push_group(cr_);

        cairo_save(cr_);
        cairo_translate(cr_, -bounds.minX(), -bounds.minY());
        if (drawing()) {
            if (auto color = layer.presentedBackgroundColor(now_))
                fillRectangle(cr_, bounds, *color, layer.cornerRadius());
            layer.drawInContext(context_, bounds);
        }
        if (layer.masksToBounds()) {
            addRoundedRectangle(cr_, bounds, layer.cornerRadius());
            cairo_clip(cr_);
        }
        if (view && drawing())
            view->draw(context_, bounds);
        for (const auto& sublayer : layer.sublayers())
            paint(*sublayer);
        if (view && drawing())
            view->drawOverlay(context_, bounds);
        cairo_restore(cr_);

        const Rect area { 0, 0, bounds.width(), bounds.height() };
        if (drawing())
            strokeInsideRectangle(cr_, area, layer.borderColor(), layer.borderWidth(), layer.cornerRadius());
        if (&layer == split_)
            passedSplit_ = true;
        if (translucent) {
            cairo_pop_group_to_source(cr_);
            cairo_paint_with_alpha(cr_, opacity);
        }
        cairo_restore(cr_);
    }

private:
    // Moves the origin to the top-left corner of the layer's bounds.
    void moveIntoLayer(const View* view, const Rect& frame, const Rect& bounds)
    {
        if (!view) {
            cairo_translate(cr_, frame.minX(), frame.minY());
            return;
        }
        // A view turns about its centre.
        const Point center = view->presentedCenter(now_);
        const AffineTransform t = view->presentedTransform(now_);
        cairo_translate(cr_, center.x, center.y);
        if (!t.isIdentity()) {
            cairo_matrix_t matrix;
            cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
            cairo_transform(cr_, &matrix);
        }
        cairo_translate(cr_, -bounds.width() / 2, -bounds.height() / 2);
    }

    bool drawing() const { return part_ == Part::whole || (part_ == Part::upToSplit) != passedSplit_; }

    cairo_t* cr_;
    CairoDrawingContext context_;
    MonotonicTime now_;
    Part part_;
    const Layer* split_;
    bool passedSplit_ = false;
};

Image paintPicture(Size size, double scale, const Color& background, const std::function<void(cairo_t*)>& draw)
{
    const int width = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
    const int height = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    cairo_surface_t* surface = createImageSurface(width, height);
    if (!surface)
        return Image::filled(background, { 1, 1 });
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    setSourceColor(cr, background);
    cairo_paint(cr);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return *ImageAccess::adopt(surface, scale);
}

} // namespace

Renderer::Renderer(std::optional<double> scale)
    : scale_(scale && *scale > 0 && *scale <= 8 ? *scale : Screen::main().scale())
{
}

Image Renderer::renderScreen() const
{
    return paintPicture(Screen::main().bounds().size, scale_, Color::white(), [this](cairo_t* cr) { drawScreen(cr); });
}

void Renderer::drawScreen(cairo_t* cr) const
{
    drawScreenPart(cr, nullptr, false);
}

void Renderer::drawScreenBelow(cairo_t* cr, const View& view) const
{
    drawScreenPart(cr, &view, false);
}

void Renderer::drawScreenAbove(cairo_t* cr, const View& view) const
{
    drawScreenPart(cr, &view, true);
}

void Renderer::drawScreenPart(cairo_t* cr, const View* split, bool above) const
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    cairo_save(cr);
    const Rect screen = Screen::main().bounds();
    if (!above)
        fillRectangle(cr, screen, Color::white(), 0);
    addRoundedRectangle(cr, screen, 0);
    cairo_clip(cr);
    using Part = LayerTreePainter::Part;
    LayerTreePainter painter(cr, scale_, above ? Part::afterSplit : Part::upToSplit, split ? &split->layer() : nullptr);
    for (const auto& window : windowsOnScreen()) {
        if (!window->isHidden())
            painter.paint(window->layer());
    }
    cairo_restore(cr);
}

std::vector<std::shared_ptr<Window>> Renderer::windowsOnScreen()
{
    // A key window outside every scene (a test's) is still on screen, on top.
    auto windows = Application::shared().windows();
    auto key = Application::shared().keyWindow();
    if (key && std::find(windows.begin(), windows.end(), key) == windows.end())
        windows.push_back(key);
    std::erase(windows, nullptr);
    return windows;
}

Image Renderer::renderView(const View& view) const
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    return paintPicture(view.bounds().size, scale_, Color::clear(), [this, &view](cairo_t* cr) {
        // The view's own position is left out: the picture starts at its corner.
        const MonotonicTime now = clock().monotonicNow();
        const Point center = view.presentedCenter(now);
        const Rect bounds = view.presentedBounds(now);
        cairo_translate(cr, bounds.width() / 2 - center.x, bounds.height() / 2 - center.y);
        LayerTreePainter(cr, scale_).paint(view.layer());
    });
}

bool Renderer::saveScreenPicture(const std::filesystem::path& path) const
{
    return renderScreen().writePng(path);
}

} // namespace platform::ui
