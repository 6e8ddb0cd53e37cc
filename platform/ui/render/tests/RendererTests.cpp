/*
 * Builds view trees, draws them with Renderer and checks the colours of single pixels or counts of
 * matching pixels in the pictures. The helpers take rectangles and points in points and multiply
 * them by the picture's scale, so the same geometry works at scales 1, 2 and 3. Tests that show a
 * controller, present an alert or change content run the environment until idle and call
 * layoutIfNeeded before rendering, because the renderer reads the tree as it stands and does no
 * layout itself. The split tests draw onto bare surfaces and compare their parts with the whole
 * screen picture.
 */
#include "platform/ui/AlertController.h"
#include "platform/ui/DrawingContext.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/TableView.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/graphics/ImageAccess.h"
#include "platform/ui/render/Renderer.h"
#include "platform/ui/testing/UiDriver.h"
#include "platform/ui/tests/UiTestSupport.h"

using namespace platform::ui;

namespace {

// Ink test: more than half opaque and a channel sum under 1.5. Black text (0, 0, 0, 1) counts. Mid
// grey (0.5 each, sum 1.5) does not, because the comparison is strict. Dimmed white (0.8 each, sum
// 2.4) does not either.
bool isDark(const Color& color)
{
    return color.alpha > 0.5 && color.red + color.green + color.blue < 1.5;
}

// Each channel may differ by up to 0.03, which absorbs rounding and blending. The trace labels any
// failure with `where`.
void expectColor(const Color& actual, const Color& expected, const char* where)
{
    SCOPED_TRACE(where);
    EXPECT_NEAR(actual.red, expected.red, 0.03);
    EXPECT_NEAR(actual.green, expected.green, 0.03);
    EXPECT_NEAR(actual.blue, expected.blue, 0.03);
    EXPECT_NEAR(actual.alpha, expected.alpha, 0.03);
}

// Pixels of the picture inside a rectangle given in points that `match`.
int pixelsIn(const Image& picture, const Rect& rect, const std::function<bool(const Color&)>& match)
{
    // The bounds are truncated to whole pixels and the range is half-open. At scale 2 the
    // rectangle {14, 12, 57, 36} covers x from 28 to 141 and y from 24 to 95. Each match adds its
    // bool as 0 or 1.
    int count = 0;
    const double scale = picture.scale();
    for (int y = static_cast<int>(rect.minY() * scale); y < static_cast<int>(rect.maxY() * scale); ++y)
        for (int x = static_cast<int>(rect.minX() * scale); x < static_cast<int>(rect.maxX() * scale); ++x)
            count += match(picture.colorAtPixel(x, y));
    return count;
}

int darkPixelsIn(const Image& picture, const Rect& rect)
{
    // The plain function isDark converts to the std::function parameter.
    return pixelsIn(picture, rect, isDark);
}

bool isReddish(const Color& c)
{
    // The loose thresholds let antialiased and dimmed colours count. Dimmed red (0.8, 0, 0) passes
    // because 0.8 > 0.6.
    return c.red > 0.6 && c.green < 0.4 && c.blue < 0.4;
}
bool isBluish(const Color& c)
{
    return c.blue > 0.6 && c.red < 0.4 && c.green < 0.4;
}

std::shared_ptr<View> makeView(const Rect& frame, std::optional<Color> background = std::nullopt)
{
    // The optional is handed to setBackgroundColor unchanged, so calling with no colour passes
    // std::nullopt on.
    auto view = std::make_shared<View>(frame);
    view->setBackgroundColor(background);
    return view;
}

// What `draw` leaves on a transparent picture of the screen, at one pixel a point.
Image drawnPart(const std::function<void(cairo_t*)>& draw)
{
    // 390 × 844 matches the screen the other tests use. With no cairo_scale, user space is in
    // pixels, and these equal points for drawScreen*, which draw in screen points.
    cairo_surface_t* surface = createImageSurface(390, 844);
    cairo_t* cr = cairo_create(surface);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // The surface is adopted at scale 1, so pixel coordinates in the picture are point
    // coordinates.
    return *ImageAccess::adopt(surface, 1);
}

// Supplies show, env and window, which the screen tests below use.
class RendererTest : public platform::ui::testing::UiTest { };

} // namespace

TEST_F(RendererTest, ALabelInsideABorderIsDrawnWhereItsAlignmentPutsIt)
{
    for (auto alignment : { TextAlignment::left, TextAlignment::center, TextAlignment::right }) {
        SCOPED_TRACE(static_cast<int>(alignment));
        auto root = makeView({ 0, 0, 200, 60 }, Color::white());
        auto box = makeView({ 10, 10, 180, 40 });
        box->layer().setBorderWidth(2);
        box->layer().setBorderColor(Color::rgba(1, 0, 0));
        auto label = std::make_shared<Label>();
        label->setFrame({ 4, 0, 172, 40 });
        label->setText("만료 ID");
        label->setFont(Font::boldSystemFont(14));
        label->setTextAlignment(alignment);
        box->addSubview(label);
        root->addSubview(box);

        // Scale 2 doubles every size: the 200 × 60 root becomes 400 × 120 pixels.
        const Image picture = Renderer(2).renderView(*root);
        ASSERT_EQ(picture.pixelWidth(), 400);
        ASSERT_EQ(picture.pixelHeight(), 120);
        // Pixel (21, 60) is point (10.5, 30). The box starts at x 10 and its 2-point border is
        // drawn inside the edge, from 10 to 12.
        expectColor(picture.colorAtPixel(21, 60), Color::rgba(1, 0, 0), "left border");
        // Pixel (300, 21) is point (150, 10.5), inside the top border band from 10 to 12.
        expectColor(picture.colorAtPixel(300, 21), Color::rgba(1, 0, 0), "top border");
        // Point (5, 30) lies left of the box, on the root's white.
        expectColor(picture.colorAtPixel(10, 60), Color::white(), "outside the border");

        // The text is narrower than a third of the label: ink in one third only.
        ASSERT_LT(label->intrinsicContentSize().width, 172.0 / 3);
        // The label starts at 10 + 4 = 14 points and is 172 wide, so its thirds run 14–71, 71–129
        // and 129–186. The rows 12–48 stay inside the 2-point border of the box, which spans
        // 10–50.
        const Rect thirds[] = { { 14, 12, 57, 36 }, { 71, 12, 58, 36 }, { 129, 12, 57, 36 } };
        // Maps the alignment to the third that should hold ink: left 0, centre 1, right 2.
        const int inked = alignment == TextAlignment::left ? 0 : alignment == TextAlignment::center ? 1 : 2;
        for (int third = 0; third < 3; ++third) {
            if (third == inked) {
                EXPECT_GT(darkPixelsIn(picture, thirds[third]), 100);
            } else {
                EXPECT_EQ(darkPixelsIn(picture, thirds[third]), 0);
            }
        }
    }
}

// Inserting at index 0 puts back's layer first among the root's sublayers, and the painter draws
// sublayers in order. Back is therefore painted first and front covers it where they overlap, from
// x 20 to 40.
TEST_F(RendererTest, AViewInsertedAtZeroIsDrawnAndTouchedBelowItsSibling)
{
    auto root = makeView({ 0, 0, 60, 40 }, Color::white());
    auto front = makeView({ 20, 0, 40, 40 }, Color::rgba(1, 0, 0));
    root->addSubview(front);
    auto back = makeView({ 0, 0, 40, 40 }, Color::rgba(0, 0, 1));
    root->insertSubview(back, 0);

    const Image picture = Renderer(1).renderView(*root);
    expectColor(picture.colorAtPixel(30, 20), Color::rgba(1, 0, 0), "where both lie, the sibling on top");
    // Hit testing agrees with the drawing order: the later sibling wins at the overlap.
    EXPECT_EQ(root->hitTest({ 30, 20 }), front.get());
    expectColor(picture.colorAtPixel(10, 20), Color::rgba(0, 0, 1), "the inserted view's own part");
    EXPECT_EQ(root->hitTest({ 10, 20 }), back.get());
}

// A view class of its own, as an application would write one: green under
// its subviews, and a hairline across its middle over them.
class HairlineView final : public View {
public:
    using View::View;
    // The painter calls draw before it paints the sublayers, so this green lies under every
    // subview.
    void draw(DrawingContext& context, const Rect& bounds) const override
    {
        context.fillRectangle(bounds, Color::rgba(0, 1, 0));
    }
    // The painter calls drawOverlay after the sublayers. A height of 1 / scale is one device
    // pixel, so at scale 2 the line is half a point high at midY.
    void drawOverlay(DrawingContext& context, const Rect& bounds) const override
    {
        context.fillRectangle(
            { bounds.minX(), bounds.midY(), bounds.width(), 1 / context.scale() }, Color::rgba(1, 0, 0));
    }
};

TEST_F(RendererTest, AViewClassOfItsOwnDrawsUnderItsSubviewsAndOverThem)
{
    auto root = makeView({ 0, 0, 40, 20 }, Color::white());
    auto custom = std::make_shared<HairlineView>(Rect { 0, 0, 40, 20 });
    custom->addSubview(makeView({ 0, 0, 20, 20 }, Color::rgba(0, 0, 1)));
    root->addSubview(custom);

    // The picture is 80 × 40 pixels, and a point is two pixels.
    const Image picture = Renderer(2).renderView(*root);
    // Point (30, 2.5) lies outside the blue subview, which covers x 0–20.
    expectColor(picture.colorAtPixel(60, 5), Color::rgba(0, 1, 0), "its own drawing");
    // Point (5, 2.5) lies inside the subview, which hides the green draw.
    expectColor(picture.colorAtPixel(10, 5), Color::rgba(0, 0, 1), "its subview over it");
    // The overlay is one pixel high at scale 2, over the subview too.
    expectColor(picture.colorAtPixel(10, 20), Color::rgba(1, 0, 0), "the overlay over the subview");
    expectColor(picture.colorAtPixel(60, 20), Color::rgba(1, 0, 0), "the overlay over its own drawing");
    // midY is 10 points, pixel row 20, so row 21 is already below the one-pixel overlay.
    expectColor(picture.colorAtPixel(10, 21), Color::rgba(0, 0, 1), "under the hairline");
}

// Serves rows 40 points high under a 30-point header. The header has a yellow background view and
// a "HEADER" title label at x 8–158.
class ThreeRows final : public TableViewDataSource, public TableViewDelegate {
public:
    int numberOfRows(TableView&, int) override { return 3; }
    std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath) override
    {
        return std::make_shared<TableViewCell>();
    }
    double heightForRow(TableView&, IndexPath) override { return 40; }
    double heightForHeader(TableView&, int) override { return 30; }
    std::shared_ptr<View> viewForHeader(TableView&, int) override
    {
        auto header = std::make_shared<TableViewHeaderFooterView>();
        header->setFrame({ 0, 0, 200, 30 });
        header->setBackgroundView(makeView({}, Color::rgba(1, 1, 0)));
        auto title = std::make_shared<Label>();
        title->setText("HEADER");
        title->setFrame({ 8, 0, 150, 30 });
        header->contentView().addSubview(title);
        return header;
    }
};

TEST_F(RendererTest, TableRowsDrawTheirSeparatorsAndAHeaderItsTitleOverItsBackground)
{
    for (auto style : { TableViewSeparatorStyle::singleLine, TableViewSeparatorStyle::none }) {
        SCOPED_TRACE(static_cast<int>(style));
        auto rows = std::make_shared<ThreeRows>();
        auto table = std::make_shared<TableView>();
        table->setFrame({ 0, 0, 200, 200 });
        table->setDataSource(rows);
        table->setTableDelegate(rows);
        table->setSeparatorStyle(style);
        table->setSeparatorColor(Color::rgba(1, 0, 0));
        // The table creates and places its rows and header only in layout, which the renderer
        // never runs.
        table->layoutIfNeeded();

        const Image picture = Renderer(1).renderView(*table);
        // The title's frame in the header equals its frame in the picture, because the header sits
        // at the table's top.
        EXPECT_GT(darkPixelsIn(picture, { 8, 0, 150, 30 }), 20) << "the title shows over the header's background";
        // Point (190, 15) is in the header, right of the title's frame, where only the yellow
        // background shows.
        expectColor(picture.colorAtPixel(190, 15), Color::rgba(1, 1, 0), "the header's background");
        // The first row ends at 70: its separator is the last pixel row, after the inset of 16.
        const int separators = pixelsIn(picture, { 0, 69, 200, 1 }, isReddish);
        // With single lines, 200 − 16 = 184 pixels of the separator row are red. With no
        // separators, none are.
        EXPECT_EQ(separators, style == TableViewSeparatorStyle::none ? 0 : 200 - 16);
        // One row above the separator, the row's own white shows.
        expectColor(picture.colorAtPixel(100, 68), Color::white(), "inside the row");
    }
}

TEST_F(RendererTest, ATextViewDrawsItsParagraphsAndScrollsThroughThem)
{
    auto textView = std::make_shared<TextView>();
    textView->setFrame({ 0, 0, 200, 50 });
    textView->setBackgroundColor(Color::white());
    // An empty inset puts the text at the view's top-left, so the pixel bands below line up with
    // the measured line height.
    textView->setTextContainerInset({});
    const ParagraphStyle spaced { .paragraphSpacing = 30 };
    AttributedString text("빨간 첫 문단\n",
        { .font = Font::boldSystemFont(16), .foregroundColor = Color::rgba(1, 0, 0), .paragraphStyle = spaced });
    text.append(AttributedString("Blue second paragraph", { .foregroundColor = Color::rgba(0, 0, 1) }));
    textView->setAttributedText(text);
    textView->layoutIfNeeded();
    // The first line is measured in the same bold 16-point font. Adding its 30-point paragraph
    // spacing gives where the second paragraph begins.
    const double firstHeight = measureText("빨간", Font::boldSystemFont(16)).size.height;
    const double secondTop = firstHeight + 30;
    EXPECT_GT(textView->contentSize().height, secondTop + 10);
    // text() joins the two runs, keeping the newline that ends the first paragraph.
    EXPECT_EQ(textView->text(), "빨간 첫 문단\nBlue second paragraph");

    Image picture = Renderer(2).renderView(*textView);
    EXPECT_GT(pixelsIn(picture, { 0, 0, 200, firstHeight }, isReddish), 50);
    // From the bottom of the first line to the frame's bottom at 50, nothing darker than
    // near-white (channel sum < 2.7) may appear.
    EXPECT_EQ(pixelsIn(picture, { 0, firstHeight, 200, 50 - firstHeight },
                  [](const Color& c) { return c.red + c.green + c.blue < 2.7; }),
        0)
        << "the paragraph spacing stays empty";
    EXPECT_EQ(pixelsIn(picture, { 0, 0, 200, 50 }, isBluish), 0) << "the second paragraph starts below the frame";

    // Scrolled, the second paragraph comes up, in the view's font as the run sets none.
    textView->setContentOffset({ 0, secondTop });
    picture = Renderer(2).renderView(*textView);
    EXPECT_GT(pixelsIn(picture, { 0, 0, 200, 20 }, isBluish), 50);
    // The red paragraph now lies above the bounds and out of the picture.
    EXPECT_EQ(pixelsIn(picture, { 0, 0, 200, 50 }, isReddish), 0);

    // Plain text takes the view's font and colour, also when they change later.
    textView->setText("Plain");
    // The colour is set after the text, so the plain run must follow the view's current colour.
    textView->setTextColor(Color::rgba(1, 0, 0));
    textView->setContentOffset({});
    picture = Renderer(2).renderView(*textView);
    EXPECT_GT(pixelsIn(picture, { 0, 0, 200, 30 }, isReddish), 20);
}

TEST_F(RendererTest, APageControlDrawsItsIndicatorImagesAndItsPlatter)
{
    auto control = std::make_shared<PageControl>();
    control->setFrame({ 0, 0, 100, 30 });
    control->setBackgroundColor(Color::white());
    control->setNumberOfPages(3);
    control->setBackgroundStyle(PageControlBackgroundStyle::prominent);
    control->setCurrentPageIndicatorTintColor(Color::rgba(0, 0, 1));
    // Page 0: a red image drawn as it is; page 1: the same as a template, in its page's tint; page 2: a dot.
    auto red = Image::filled(Color::rgba(1, 0, 0), { 10, 10 });
    // Page 0 keeps the plain red image, drawn in its own colour.
    control->setIndicatorImage(std::make_shared<const Image>(red), 0);
    control->setIndicatorImage(
        std::make_shared<const Image>(red.withRenderingMode(ImageRenderingMode::alwaysTemplate)), 1);
    // Page 1 is current, so its template image takes the current page's blue tint.
    control->setCurrentPage(1);

    // The three indicators span 45 points, centred in 100: (100 − 45) / 2 = 27.5. Page 0 covers
    // about 27–37, page 1 46–56 and the dot 65–72.
    const Image picture = Renderer(1).renderView(*control);
    // 10 + 9 + 10 + 9 + 7 points wide, centred: from 27 to 72.
    expectColor(picture.colorAtPixel(32, 15), Color::rgba(1, 0, 0), "page 0's own image");
    expectColor(
        picture.colorAtPixel(51, 15), Color::rgba(0, 0, 1), "the current page's template image in the current tint");
    const Color dot = picture.colorAtPixel(68, 15);
    EXPECT_GT(dot.red, 0.75) << "the other pages' white dot, over the platter";
    // Point (22, 15) lies left of the first indicator but still on the prominent platter.
    const Color platter = picture.colorAtPixel(22, 15);
    EXPECT_LT(platter.red, 0.9) << "the platter darkens the white behind the indicators";
    expectColor(picture.colorAtPixel(5, 15), Color::white(), "beside the platter");

    control->setBackgroundStyle(PageControlBackgroundStyle::minimal);
    // With the minimal style, the same point stays white, because no platter is drawn.
    expectColor(Renderer(1).renderView(*control).colorAtPixel(22, 15), Color::white(), "no platter");
}

// The row of an alert's action with this title, where it is on screen.
Rect alertRow(ViewController& alert, const std::string& title)
{
    // A default Rect is returned when no view matches. When several match, the last one visited
    // wins.
    Rect found;
    forEachView(*alert.view(), [&](View& v) {
        // An action's row is found by its accessibility label. convertRectTo with nullptr converts
        // to screen space.
        if (v.accessibilityLabel() == title)
            found = v.convertRectTo(v.bounds(), nullptr);
    });
    return found;
}

// The grey level of the picture at a point given in points.
double shadeAt(const Image& picture, Point point)
{
    // Reads the green channel as the grey level; the coordinates are truncated to a pixel.
    return picture
        .colorAtPixel(static_cast<int>(point.x * picture.scale()), static_cast<int>(point.y * picture.scale()))
        .green;
}

TEST_F(RendererTest, AlertsDrawHairlinesBetweenTheirPartsAndASheetKeepsCancelApart)
{
    auto root = std::make_shared<ViewController>();
    root->view()->setBackgroundColor(Color::white());
    show(root);
    auto alert = std::make_shared<AlertController>("Title", "Message", AlertControllerStyle::alert);
    alert->addAction(std::make_shared<AlertAction>("Cancel", AlertActionStyle::cancel));
    alert->addAction(std::make_shared<AlertAction>("OK", AlertActionStyle::defaultStyle));
    // Presenting without animation lets running until idle settle the alert before layout and
    // rendering.
    root->present(alert, false);
    env.runUntilIdle();
    window->layoutIfNeeded();

    // At scale 3 a one-third-point hairline fills one pixel row.
    Image picture = Renderer(3).renderScreen();
    const Rect ok = alertRow(*alert, "OK");
    ASSERT_FALSE(ok.isEmpty());
    // One pixel row at the top of the buttons, one column between them.
    EXPECT_LT(shadeAt(picture, { ok.midX(), ok.minY() }), 0.85);
    // 0.34 points further down is the next pixel row. For example, minY 500 gives pixel row 1500,
    // and 500.34 × 3 = 1501.02 gives row 1501, which must be bright again.
    EXPECT_GT(shadeAt(picture, { ok.midX(), ok.minY() + 0.34 }), 0.93);
    // The same check runs sideways, at the hairline between the two buttons at OK's left edge.
    EXPECT_LT(shadeAt(picture, { ok.minX(), ok.minY() + 4 }), 0.85);
    EXPECT_GT(shadeAt(picture, { ok.minX() + 0.34, ok.minY() + 4 }), 0.93);
    // The first alert is dismissed and the queue settled before the sheet is presented.
    alert->dismiss(false);
    env.runUntilIdle();

    // The sheet has no title, so its hairline lies between the message and the first button.
    auto sheet = std::make_shared<AlertController>(std::nullopt, "Message", AlertControllerStyle::actionSheet);
    sheet->addAction(std::make_shared<AlertAction>("Cancel", AlertActionStyle::cancel));
    sheet->addAction(std::make_shared<AlertAction>("Save", AlertActionStyle::defaultStyle));
    sheet->addAction(std::make_shared<AlertAction>("Delete", AlertActionStyle::destructive));
    root->present(sheet, false);
    env.runUntilIdle();
    window->layoutIfNeeded();

    picture = Renderer(3).renderScreen();
    const Rect save = alertRow(*sheet, "Save");
    const Rect remove = alertRow(*sheet, "Delete");
    const Rect cancel = alertRow(*sheet, "Cancel");
    EXPECT_LT(shadeAt(picture, { save.midX(), save.minY() }), 0.85) << "between the message and the buttons";
    EXPECT_LT(shadeAt(picture, { remove.midX(), remove.minY() }), 0.85) << "between two buttons";
    EXPECT_GT(shadeAt(picture, { remove.midX(), remove.midY() }), 0.93);
    // Cancel comes last, under a gap that shows the dimmed screen.
    EXPECT_GE(cancel.minY(), remove.maxY() + 8);
    // The gap shows white under the dimming, which comes to about 0.8.
    EXPECT_NEAR(shadeAt(picture, { cancel.midX(), (remove.maxY() + cancel.minY()) / 2 }), 0.8, 0.03);
    EXPECT_GT(shadeAt(picture, { cancel.midX(), cancel.minY() + 1 }), 0.97);
    // Cancel was added first but is listed last, matching where the sheet puts it.
    EXPECT_EQ(UiDriver().textsOnTopScreen(), (std::vector<std::string> { "Message", "Save", "Delete", "Cancel" }));
    // Tapping Cancel leaves no sheet presented for the next test.
    EXPECT_TRUE(UiDriver().tapAlertButton("Cancel"));
}

// A small screen of the kinds of views the application's screens are made of.
class SampleScreen final : public ViewController {
public:
    void viewDidLoad() override
    {
        // Builds a header at y 50 with a centred title and a half-point hairline layer at its
        // bottom. It also adds a fitted photo, a bold and a regular label, a two-page control and
        // a text view with two spaced paragraphs. The test samples each of these.
        View& root = *view();
        root.setBackgroundColor(Color::white());
        header = makeView({ 0, 50, 390, 56 }, Color::white());
        auto title = std::make_shared<Label>();
        title->setText("공지사항");
        title->setFont(Font::systemFont(20));
        title->setTextAlignment(TextAlignment::center);
        title->setFrame({ 0, 0, 390, 56 });
        header->addSubview(title);
        auto hairline = std::make_shared<Layer>();
        // In screen points the hairline spans 105.5–106, which at scale 3 is pixels 316.5–318.
        // Pixel row 317 is fully covered and row 316 half covered.
        hairline->setFrame({ 0, 55.5, 390, 0.5 });
        hairline->setBackgroundColor(Color::rgba(0.075, 0.075, 0.075));
        header->layer().addSublayer(hairline);
        root.addSubview(header);

        // A 2:1 image fitted into 80 × 80 becomes 80 × 40, centred vertically: y 140–180 on the
        // screen, leaving 120–140 empty.
        photo = std::make_shared<ImageView>(
            std::make_shared<const Image>(Image::filled(Color::rgba(0, 0.6, 0), { 40, 20 }, 3)));
        photo->setFrame({ 20, 120, 80, 80 });
        photo->setContentMode(ContentMode::scaleAspectFit);
        root.addSubview(photo);
        for (auto weight : { FontWeight::bold, FontWeight::regular }) {
            auto name = std::make_shared<Label>();
            name->setText("HONG GILDONG");
            name->setFont(Font::systemFont(22, weight));
            // The bold label goes at y 130 and the regular one at 170, so their ink can be
            // compared band by band.
            name->setFrame({ 120, weight == FontWeight::bold ? 130.0 : 170.0, 250, 30 });
            root.addSubview(name);
            (weight == FontWeight::bold ? bold : regular) = name;
        }

        pages = std::make_shared<PageControl>();
        pages->setFrame({ 0, 210, 390, 30 });
        pages->setBackgroundColor(Color::white());
        pages->setNumberOfPages(2);
        pages->setBackgroundStyle(PageControlBackgroundStyle::prominent);
        // With a 16-point image, 9 points of spacing and a 7-point dot, the indicators are 32
        // wide. Centred in 390, they start at (390 − 32) / 2 = 179.
        pages->setIndicatorImage(std::make_shared<const Image>(Image::filled(Color::rgba(1, 0, 0), { 16, 8 }, 3)), 0);
        root.addSubview(pages);

        body = std::make_shared<TextView>();
        body->setFrame({ 0, 250, 390, 300 });
        body->setFont(Font::systemFont(14));
        AttributedString text(
            "첫 번째 문단은 공지의 시작입니다.\n", { .paragraphStyle = ParagraphStyle { .paragraphSpacing = 24 } });
        text.append(AttributedString("두 번째 문단입니다."));
        body->setAttributedText(text);
        root.addSubview(body);
    }

    std::shared_ptr<View> header;
    std::shared_ptr<ImageView> photo;
    std::shared_ptr<Label> bold;
    std::shared_ptr<Label> regular;
    std::shared_ptr<PageControl> pages;
    std::shared_ptr<TextView> body;
};

// The pixel rows of a band of the picture (given in points) with dark ink in them.
std::vector<int> inkedRows(const Image& picture, const Rect& band)
{
    // Each pixel row with at least one dark pixel is listed once. The break stops the scan at the
    // first one, so the rows come out ascending.
    std::vector<int> rows;
    const double scale = picture.scale();
    for (int y = static_cast<int>(band.minY() * scale); y < static_cast<int>(band.maxY() * scale); ++y) {
        for (int x = static_cast<int>(band.minX() * scale); x < static_cast<int>(band.maxX() * scale); ++x) {
            if (isDark(picture.colorAtPixel(x, y))) {
                rows.push_back(y);
                break;
            }
        }
    }
    return rows;
}

TEST_F(RendererTest, ASampleScreenShowsEachKindOfViewWithAnActionSheetOverIt)
{
    auto screen = std::make_shared<SampleScreen>();
    show(screen);
    auto sheet = std::make_shared<AlertController>(
        "공지사항 안내", "공지된 내용이 없습니다.", AlertControllerStyle::actionSheet);
    sheet->addAction(std::make_shared<AlertAction>("확인", AlertActionStyle::defaultStyle));
    sheet->addAction(std::make_shared<AlertAction>("취소", AlertActionStyle::cancel));
    // The presentation is animated, and fast-forwarding by its duration lets the painter see the
    // final presentation values.
    screen->present(sheet, true);
    env.fastForwardBy(presentationAnimationDuration);
    window->layoutIfNeeded();

    // With the default scale, the coordinates below multiply points by 3, the main screen's scale
    // here, as the picture size in the alert test below confirms.
    const Image picture = Renderer().renderScreen();
    ASSERT_TRUE(picture.writePng(env.dataFolder() / "sample.png"));
    // Everything lies under the sheet's dimming (20 % black): white shows as 0.8.
    const double dim = 0.8;
    EXPECT_GT(darkPixelsIn(picture, { 150, 60, 90, 40 }), 100) << "the header's title";
    // Pixel row 3 × 106 − 1 = 317 is the row the hairline covers fully.
    const Color line = picture.colorAtPixel(100, 3 * 106 - 1);
    EXPECT_LT(line.red, 0.1) << "the hairline under the header";
    EXPECT_NEAR(picture.colorAtPixel(100, 3 * 106 - 3).red, dim, 0.02) << "one and a half pixels high";
    // Point (60, 160) lies in the fitted photo, and its green is dimmed too: 0.6 × 0.8.
    expectColor(picture.colorAtPixel(3 * 60, 3 * 160), Color::rgba(0, 0.6 * dim, 0), "the photo, fitted");
    expectColor(picture.colorAtPixel(3 * 60, 3 * 130), Color::white(dim), "above the fitted photo");
    // Bold must leave more than a quarter more dark pixels than regular in the same 250 × 30 band.
    EXPECT_GT(darkPixelsIn(picture, { 120, 130, 250, 30 }), darkPixelsIn(picture, { 120, 170, 250, 30 }) * 5 / 4)
        << "bold is heavier";
    // The current page's image from 179 to 195, then a white dot from 204 to 211 on the platter.
    expectColor(picture.colorAtPixel(3 * 187, 3 * 225), Color::rgba(dim, 0, 0), "page 0's image");
    // Point 207.5 lies in the white dot, which must be brighter than the platter at 216.
    EXPECT_GT(picture.colorAtPixel(int(3 * 207.5), 3 * 225).red, picture.colorAtPixel(3 * 216, 3 * 225).red + 0.03);
    EXPECT_LT(picture.colorAtPixel(3 * 216, 3 * 225).red, dim - 0.1) << "the platter";
    // Two paragraphs of the text view, apart by more than a line's gap.
    const std::vector<int> rows = inkedRows(picture, { 0, 250, 390, 100 });
    ASSERT_FALSE(rows.empty());
    int widestGap = 0;
    for (std::size_t i = 1; i < rows.size(); ++i)
        widestGap = std::max(widestGap, rows[i] - rows[i - 1]);
    // The paragraph spacing of 24 points is 72 pixels at scale 3. The widest gap between inked
    // rows must exceed it.
    EXPECT_GT(widestGap, 3 * 24);
    // From the first inked row to the last must span more than 40 points, so both paragraphs are
    // inked.
    EXPECT_GT(rows.back() - rows.front(), 3 * 40);

    const auto texts = UiDriver().textsOnTopScreen();
    EXPECT_EQ(texts, (std::vector<std::string> { "공지사항 안내", "공지된 내용이 없습니다.", "확인", "취소" }));
    EXPECT_TRUE(UiDriver().tapAlertButton("취소"));
}

TEST_F(RendererTest, TreeEffectsShowInThePixels)
{
    auto root = makeView({ 0, 0, 100, 100 }, Color::white());
    // Half-transparent blue over white, by colour and by view alpha.
    root->addSubview(makeView({ 0, 0, 10, 10 }, Color::rgba(0, 0, 1, 0.5)));
    auto faded = makeView({ 10, 0, 10, 10 }, Color::rgba(0, 0, 1));
    // A view alpha below 1 makes the painter draw the layer into a group and paint it at that
    // opacity, giving the same colour as the translucent background.
    faded->setAlpha(0.5);
    root->addSubview(faded);
    auto hidden = makeView({ 20, 0, 10, 10 }, Color::black());
    hidden->setHidden(true);
    root->addSubview(hidden);
    // A clipping parent cuts its child; a rounded one leaves its corners out.
    auto clipping = makeView({ 0, 20, 20, 20 }, Color::rgba(0, 1, 0));
    // A clipping view's layer masks to its bounds. The child spans root x 10–40 but is cut at 20.
    clipping->setClipsToBounds(true);
    clipping->addSubview(makeView({ 10, 10, 30, 30 }, Color::black()));
    root->addSubview(clipping);
    auto rounded = makeView({ 40, 20, 20, 20 }, Color::black());
    // A radius of half the side turns the 20-point square into a circle, so corner point (40, 20)
    // stays white.
    rounded->layer().setCornerRadius(10);
    root->addSubview(rounded);
    // Moved by its transform.
    auto moved = makeView({ 0, 50, 10, 10 }, Color::rgba(1, 0, 0));
    // The transform is applied about the view's centre, so the translation moves the red square
    // from x 0–10 to 30–40.
    moved->setTransform(AffineTransform::translation(30, 0));
    root->addSubview(moved);
    // A gradient sublayer from red at the top to blue at the bottom.
    auto gradient = std::make_shared<GradientLayer>();
    // The gradient fills its 20 × 30 frame in the host at (70, 50). Point y 51 is near the red top
    // and y 78 near the blue bottom.
    gradient->setFrame({ 0, 0, 20, 30 });
    gradient->colors = { Color::rgba(1, 0, 0), Color::rgba(0, 0, 1) };
    auto gradientHost = makeView({ 70, 50, 20, 30 });
    gradientHost->layer().addSublayer(gradient);
    root->addSubview(gradientHost);
    // A tinted symbol, fitted into a wide image view.
    auto symbol
        = std::make_shared<ImageView>(std::make_shared<const Image>(*Image::systemNamed("checkmark.square.fill", 18)));
    symbol->setFrame({ 0, 70, 40, 20 });
    symbol->setContentMode(ContentMode::scaleAspectFit);
    // The symbol is drawn in this tint rather than in its own colours.
    symbol->setTintColor(Color::rgba(0, 0.5, 0));
    root->addSubview(symbol);

    const Image picture = Renderer(1).renderView(*root);
    expectColor(picture.colorAtPixel(5, 5), Color::rgba(0.5, 0.5, 1), "translucent colour");
    expectColor(picture.colorAtPixel(15, 5), Color::rgba(0.5, 0.5, 1), "view alpha");
    expectColor(picture.colorAtPixel(25, 5), Color::white(), "hidden view");
    expectColor(picture.colorAtPixel(15, 35), Color::black(), "child inside the clip");
    expectColor(picture.colorAtPixel(25, 35), Color::white(), "child outside the clip");
    expectColor(picture.colorAtPixel(40, 20), Color::white(), "rounded corner");
    expectColor(picture.colorAtPixel(50, 30), Color::black(), "rounded middle");
    expectColor(picture.colorAtPixel(5, 55), Color::white(), "where the moved view was");
    expectColor(picture.colorAtPixel(35, 55), Color::rgba(1, 0, 0), "where the transform put it");
    EXPECT_GT(picture.colorAtPixel(80, 51).red, 0.9);
    EXPECT_GT(picture.colorAtPixel(80, 78).blue, 0.9);
    expectColor(picture.colorAtPixel(12, 74), Color::rgba(0, 0.5, 0), "tinted symbol");
    // Fitted into the wide 40 × 20 view, the symbol leaves its left edge empty.
    expectColor(picture.colorAtPixel(5, 80), Color::white(), "beside the fitted symbol");
}

TEST_F(RendererTest, TheScreenPictureShowsAPresentedAlertAndIsSavedAsPng)
{
    auto root = std::make_shared<ViewController>();
    root->view()->setBackgroundColor(Color::rgba(1, 0, 0));
    show(root);
    auto alert = std::make_shared<AlertController>("Notice", "Saved", AlertControllerStyle::alert);
    alert->addAction(std::make_shared<AlertAction>("OK", AlertActionStyle::defaultStyle));
    root->present(alert, false);
    env.runUntilIdle();
    window->layoutIfNeeded();

    const Renderer renderer;
    const Image picture = renderer.renderScreen();
    // The default scale gives 3 pixels per point, so the 390 × 844 screen is 1170 × 2532 pixels.
    EXPECT_EQ(picture.pixelWidth(), 390 * 3);
    EXPECT_EQ(picture.pixelHeight(), 844 * 3);
    // Pixel (10, 1500) is near the left edge, where the red screen shows under the dimming: red
    // stays well above 0.3 and green near 0.
    const Color corner = picture.colorAtPixel(10, 1500);
    EXPECT_GT(corner.red, 0.3);
    EXPECT_LT(corner.green, 0.1);
    // The screen's centre lies in the alert box, whose green is high where the red screen's is
    // near 0.
    const Color middle = picture.colorAtPixel(195 * 3, 422 * 3);
    EXPECT_GT(middle.green, 0.6);

    const auto file = env.dataFolder() / "screen.png";
    // The driver writes the screen picture, which is read back to check it holds a whole screen.
    ASSERT_TRUE(UiDriver().savePicture(file));
    auto saved = Image::fromFile(file);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->pixelWidth(), 390 * 3);
}

// What a window that lays a widget over part of the screen needs: the screen
// under a screen's view, and what is presented over it, apart.
TEST_F(RendererTest, TheScreenSplitAtAScreenDrawsWhatIsPresentedOverItApart)
{
    auto root = std::make_shared<ViewController>();
    root->view()->setBackgroundColor(Color::rgba(1, 0, 0));
    // A blue band over the middle of the red screen, at y 300–600, so the checks cover both the
    // root and a subview under the alert.
    root->view()->addSubview(makeView({ 0, 300, 390, 300 }, Color::rgba(0, 0, 1)));
    show(root);
    auto alert = std::make_shared<AlertController>("Notice", "Saved", AlertControllerStyle::alert);
    alert->addAction(std::make_shared<AlertAction>("OK", AlertActionStyle::defaultStyle));
    root->present(alert, false);
    env.runUntilIdle();
    window->layoutIfNeeded();

    const Renderer renderer(1);
    // Each part is drawn on its own transparent surface. The third surface gets both parts, below
    // first, for comparison with renderScreen.
    const Image below = drawnPart([&](cairo_t* cr) { renderer.drawScreenBelow(cr, *root->view()); });
    const Image above = drawnPart([&](cairo_t* cr) { renderer.drawScreenAbove(cr, *root->view()); });
    const Image both = drawnPart([&](cairo_t* cr) {
        renderer.drawScreenBelow(cr, *root->view());
        renderer.drawScreenAbove(cr, *root->view());
    });
    const Image whole = renderer.renderScreen();

    // The dimming and the alert come after the split view, so below shows the red root undimmed.
    expectColor(below.colorAtPixel(10, 100), Color::rgba(1, 0, 0), "the screen, undimmed");
    expectColor(below.colorAtPixel(195, 422), Color::rgba(0, 0, 1), "its subview, with no alert over it");
    // Above holds only the dimming at this point, so the surface is partly transparent and dark.
    const Color dim = above.colorAtPixel(10, 100);
    EXPECT_GT(dim.alpha, 0.05);
    EXPECT_LT(dim.alpha, 0.9) << "the dimming lets the screen show through";
    EXPECT_LT(dim.red, 0.1);
    const Color box = above.colorAtPixel(195, 422);
    EXPECT_GT(box.alpha, 0.9);
    EXPECT_GT(box.green, 0.6) << "the alert's box";
    // Drawn below-then-above onto one surface, the parts must match renderScreen on the red, in
    // the box and on the dimmed blue.
    for (const Point at : { Point { 10, 100 }, Point { 195, 422 }, Point { 10, 500 } }) {
        SCOPED_TRACE(at.y);
        expectColor(both.colorAtPixel(static_cast<int>(at.x), static_cast<int>(at.y)),
            whole.colorAtPixel(static_cast<int>(at.x), static_cast<int>(at.y)), "the parts together");
    }
}

// The split holds while the view split at is not shown: a widget laid over it
// may be what hides it.
TEST_F(RendererTest, TheScreenSplitsAtAViewThatIsHiddenOrTransparent)
{
    auto root = std::make_shared<ViewController>();
    root->view()->setBackgroundColor(Color::rgba(1, 0, 0));
    auto split = makeView({ 0, 0, 390, 300 }, Color::rgba(0, 1, 0));
    root->view()->addSubview(split);
    // This blue view comes after the split view, so only the above part may draw it.
    root->view()->addSubview(makeView({ 0, 400, 390, 100 }, Color::rgba(0, 0, 1)));
    show(root);
    window->layoutIfNeeded();

    const Renderer renderer(1);
    struct Case {
        const char* name;
        bool hidden;
        double alpha;
    };
    for (const auto& c : { Case { "hidden", true, 1 }, Case { "transparent", false, 0 } }) {
        SCOPED_TRACE(c.name);
        // A hidden or fully transparent layer is skipped in paint, which still records the split
        // as passed, so the parts divide at it.
        split->setHidden(c.hidden);
        split->setAlpha(c.alpha);
        const Image below = drawnPart([&](cairo_t* cr) { renderer.drawScreenBelow(cr, *split); });
        const Image above = drawnPart([&](cairo_t* cr) { renderer.drawScreenAbove(cr, *split); });
        // Below draws the red root but neither the skipped green view nor anything after it.
        expectColor(below.colorAtPixel(10, 100), Color::rgba(1, 0, 0), "the screen, without the split view");
        expectColor(below.colorAtPixel(10, 450), Color::rgba(1, 0, 0), "the screen, without what comes after");
        // Above walks the root without drawing it, so where only the root and the split view lie,
        // the surface stays clear.
        expectColor(above.colorAtPixel(10, 100), Color::clear(), "nothing over the split view");
        expectColor(above.colorAtPixel(10, 450), Color::rgba(0, 0, 1), "what comes after the split view");
    }
}
