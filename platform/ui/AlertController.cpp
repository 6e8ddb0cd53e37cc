/*
 * Builds the views of an alert or action sheet from its title, message and actions, and lays them
 * out whenever the backdrop lays out its subviews. loadView() fixes the order of subviews that
 * layoutBox() relies on. The box holds the title label, then the message label, then one row per
 * action. The backdrop holds the box, then an optional cancel group. A tap on a row goes through
 * performAction(), which lets only the first enabled choice dismiss the alert and then run that
 * action's handler.
 */
#include "platform/ui/AlertController.h"

#include "platform/ui/DrawingContext.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/controls/Label.h"

#include <algorithm>

namespace platform::ui {

namespace {

// Sizes in points. An alert box is 270 wide, each action row 44 high, and the texts are inset by
// 16. An action sheet leaves 8 between its two groups.
constexpr double alertWidth = 270;
constexpr double rowHeight = 44;
constexpr double padding = 16;
constexpr double sheetGap = 8;

// The dimmed backdrop; it lays out the box whenever the alert's size or texts change.
class AlertBackdrop final : public View {
public:
    explicit AlertBackdrop(std::function<void(View&)> layout)
        : layout_(std::move(layout))
    {
    }
    std::string className() const override { return "AlertBackdrop"; }
    // The layout is a callback, so the backdrop holds no strong reference to the controller.
    void layoutSubviews() override { layout_(*this); }

private:
    std::function<void(View&)> layout_;
};

// A rounded group of an alert, its texts and buttons with hairlines between them.
class AlertGroup final : public View {
public:
    struct Hairline {
        Point from;
        double length;
        bool vertical;
    };

    AlertGroup()
    {
        layer().setCornerRadius(14);
        setClipsToBounds(true);
    }
    std::string className() const override { return "AlertGroup"; }
    void setHairlines(std::vector<Hairline> hairlines)
    {
        hairlines_ = std::move(hairlines);
        setNeedsDisplay();
    }

    void drawOverlay(DrawingContext& context, const Rect&) const override
    {
        // One device pixel: at scale 2 a hairline is 0.5 points thick.
        const double width = 1 / context.scale();
        for (const auto& line : hairlines_) {
            const Rect rect = line.vertical ? Rect { line.from.x, line.from.y, width, line.length }
                                            : Rect { line.from.x, line.from.y, line.length, width };
            context.fillRectangle(rect, Color::separator());
        }
    }

private:
    std::vector<Hairline> hairlines_;
};

// Stacks `rows` from `top` in a group `width` wide, a hairline above each
// row (above the first only when something lies over it); returns the bottom.
double stackRows(const std::vector<View*>& rows, double top, double width, bool lineAboveFirst,
    std::vector<AlertGroup::Hairline>& hairlines)
{
    // With three rows and a top of 100, the frames start at 100, 144 and 188, and 232 is returned.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i]->setFrame({ 0, top, width, rowHeight });
        if (i > 0 || lineAboveFirst)
            hairlines.push_back({ { 0, top }, width, false });
        top += rowHeight;
    }
    return top;
}

} // namespace

AlertController::AlertController(
    std::optional<std::string> title, std::optional<std::string> message, AlertControllerStyle style)
    : title_(std::move(title))
    , message_(std::move(message))
    , style_(style)
{
    // The screen beneath stays visible behind the dimmed backdrop.
    setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
    setModalTransitionStyle(ModalTransitionStyle::crossDissolve);
}

void AlertController::setMessage(std::optional<std::string> message)
{
    message_ = std::move(message);
    // The label exists only once the view has loaded. Before that, loadView() picks up message_
    // when it makes the label.
    if (auto label = messageLabel_.lock()) {
        label->setText(message_);
        if (isViewLoaded())
            view()->setNeedsLayout();
    }
}

void AlertController::addAction(std::shared_ptr<AlertAction> action)
{
    // A null action is dropped. Rows are built from actions_ as it stands when loadView() runs.
    if (action)
        actions_.push_back(std::move(action));
}

void AlertController::performAction(const AlertAction& action)
{
    // After the first choice, any later tap, or a tap on a disabled action, is ignored.
    if (chosen_ || !action.isEnabled())
        return;
    chosen_ = true;
    // The owning pointer is looked up in actions_ and captured, so the action stays alive until
    // its handler runs after the dismissal. An action not in actions_ still dismisses the alert,
    // but no handler runs.
    std::shared_ptr<AlertAction> chosen;
    for (const auto& a : actions_) {
        if (a.get() == &action)
            chosen = a;
    }
    dismiss(true, [chosen] {
        if (chosen && chosen->handler())
            chosen->handler()(*chosen);
    });
}

void AlertController::loadView()
{
    // Views capture the controller only weakly, so the view tree does not keep it alive.
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    auto backdrop = std::make_shared<AlertBackdrop>([weakSelf](View& root) {
        if (auto self = std::static_pointer_cast<AlertController>(weakSelf.lock()))
            self->layoutBox(root);
    });
    backdrop->setFrame(Screen::main().bounds());
    backdrop->setBackgroundColor(Color::black().withAlphaComponent(0.2));

    auto box = std::make_shared<AlertGroup>();
    box->setBackgroundColor(Color::white(0.97));
    box->setAccessibilityIdentifier("alert");
    backdrop->addSubview(box);

    // The labels must be added before any row, because layoutBox() takes the box's first two
    // subviews as title and message.
    auto makeLabel = [&](const std::optional<std::string>& text, const Font& font) {
        auto label = std::make_shared<Label>();
        label->setText(text);
        label->setFont(font);
        label->setNumberOfLines(0);
        label->setTextAlignment(TextAlignment::center);
        box->addSubview(label);
        return label;
    };
    makeLabel(title_, Font::systemFont(17, FontWeight::semibold));
    // Kept weakly so that setMessage() can update the text on screen.
    messageLabel_ = makeLabel(message_, Font::systemFont(13));

    // An action sheet's cancel action sits in a group of its own, below the others.
    std::shared_ptr<AlertGroup> cancelGroup;
    for (const auto& action : actions_) {
        auto row = std::make_shared<View>();
        row->setAccessibilityElement(true);
        row->setAccessibilityLabel(action->title());
        row->setAccessibilityTraits(accessibilityTraitButton);
        auto label = std::make_shared<Label>();
        label->setText(action->title());
        label->setTextAlignment(TextAlignment::center);
        label->setFont(Font::systemFont(
            17, action->style() == AlertActionStyle::cancel ? FontWeight::semibold : FontWeight::regular));
        label->setTextColor(
            action->style() == AlertActionStyle::destructive ? Color::systemRed() : Color::systemBlue());
        row->addSubview(label);
        std::weak_ptr<AlertAction> weakAction = action;
        // Both are held weakly. A tap after the controller or the action is gone does nothing.
        row->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weakSelf, weakAction](TapGestureRecognizer&) {
            auto self = std::static_pointer_cast<AlertController>(weakSelf.lock());
            auto chosen = weakAction.lock();
            if (self && chosen)
                self->performAction(*chosen);
        }));
        // In an alert, a cancel action stays among the other rows in the box.
        if (style_ == AlertControllerStyle::actionSheet && action->style() == AlertActionStyle::cancel) {
            if (!cancelGroup) {
                cancelGroup = std::make_shared<AlertGroup>();
                cancelGroup->setBackgroundColor(Color::white());
                backdrop->addSubview(cancelGroup);
            }
            cancelGroup->addSubview(row);
        } else {
            box->addSubview(row);
        }
    }
    setView(backdrop);
}

void AlertController::layoutBox(View& root)
{
    // The root has no subviews before loadView() fills it.
    if (root.subviews().empty())
        return;
    auto& box = static_cast<AlertGroup&>(*root.subviews().front());
    auto* cancelGroup = root.subviews().size() > 1 ? static_cast<AlertGroup*>(root.subviews()[1].get()) : nullptr;
    const auto& parts = box.subviews();
    // An alert is 270 wide. A sheet spans the root less 16, for example 374 on a root 390 wide.
    const double width = style_ == AlertControllerStyle::alert ? alertWidth : root.bounds().width() - 16;
    const double textWidth = width - 2 * padding;
    double y = padding;
    // A label without text gets height 0 and no 4-point gap. With a 20-high title and no message,
    // y goes 16, 40, 40, then 52 after the next step.
    for (std::size_t i = 0; i < 2 && i < parts.size(); ++i) {
        auto* label = static_cast<Label*>(parts[i].get());
        Size size = label->text() ? label->sizeThatFits({ textWidth, 0 }) : Size {};
        label->setFrame({ padding, y, textWidth, size.height });
        y += size.height + (size.height > 0 ? 4 : 0);
    }
    // Replaces the last label's 4-point gap with the rest of the bottom padding.
    y += padding - 4;

    std::vector<View*> rows;
    for (std::size_t i = 2; i < parts.size(); ++i)
        rows.push_back(parts[i].get());
    std::vector<AlertGroup::Hairline> hairlines;
    double height = y;
    // Two actions of an alert sit side by side; otherwise one per row.
    if (style_ == AlertControllerStyle::alert && rows.size() == 2) {
        rows[0]->setFrame({ 0, y, width / 2, rowHeight });
        rows[1]->setFrame({ width / 2, y, width / 2, rowHeight });
        hairlines.push_back({ { 0, y }, width, false });
        hairlines.push_back({ { width / 2, y }, rowHeight, true });
        height = y + rowHeight;
    } else {
        height = stackRows(rows, y, width, true, hairlines);
    }
    box.setHairlines(std::move(hairlines));

    std::vector<View*> cancelRows;
    if (cancelGroup) {
        for (const auto& row : cancelGroup->subviews())
            cancelRows.push_back(row.get());
        std::vector<AlertGroup::Hairline> cancelLines;
        // The cancel group's top lies at its own edge, so its first row gets no hairline above it.
        stackRows(cancelRows, 0, width, false, cancelLines);
        cancelGroup->setHairlines(std::move(cancelLines));
    }
    for (const auto* group : { &rows, &cancelRows }) {
        for (View* row : *group) {
            // Each row's label fills the row, so its centred text sits in the middle of the
            // button.
            if (!row->subviews().empty())
                row->subviews().front()->setFrame({ 0, 0, row->bounds().width(), row->bounds().height() });
        }
    }

    const Rect bounds = root.bounds();
    // An alert 270 wide on a root 390 wide starts at x = 60.
    const double x = (bounds.width() - width) / 2;
    if (style_ == AlertControllerStyle::alert) {
        // max() keeps the top of a box taller than the screen on screen.
        box.setFrame({ x, std::max(0.0, (bounds.height() - height) / 2), width, height });
        return;
    }
    const double cancelHeight = cancelRows.size() * rowHeight;
    // The sheet sits above the bottom safe-area inset, with the cancel group lowest and the box 8
    // points above it.
    double bottom = bounds.height() - Screen::main().safeAreaInsets().bottom;
    if (cancelGroup) {
        cancelGroup->setFrame({ x, bottom - cancelHeight, width, cancelHeight });
        bottom -= cancelHeight + sheetGap;
    }
    box.setFrame({ x, std::max(0.0, bottom - height), width, height });
}

} // namespace platform::ui
