/*
 * Builds the screen that the layout and drawing benchmarks measure, inside a window's root view: a
 * title label, a horizontally paging scroll view with two faces of four labels each, and a table
 * whose rows come from a Rows object. makeRow is the cell factory the table registers under "Row",
 * and configuredRow reaches into the exact nesting that makeRow creates, so the two must change
 * together. FullScreenWindow creates the window and its root view controller, makes the window
 * key, and then builds the screen. No layout pass runs until a caller asks for one.
 */
#include "bench/uilayout/FullScreen.h"

#include "platform/ui/ViewController.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/controls/StackView.h"
#include "platform/ui/controls/TableView.h"

namespace platform::ui {

namespace {

// Every label on the screen comes from here, so each one uses the same named regular font and
// differs only in text and point size.
std::shared_ptr<Label> label(const std::string& text, double size)
{
    auto l = std::make_shared<Label>();
    l->setText(text);
    l->setFont(Font::named("BrantwickSansApp-Regular", size));
    return l;
}

// Nesting: contentView holds rowStack, rowStack holds [box, columns], and columns holds four
// labels; configuredRow indexes into exactly this order.
std::shared_ptr<TableViewCell> makeRow()
{
    auto cell = std::make_shared<TableViewCell>();
    auto box = std::make_shared<ImageView>();
    auto columns = std::make_shared<StackView>(std::vector<std::shared_ptr<View>> {
        label("P3", 14), label("2024-05", 14), label("12", 14), label("30,000", 14) });
    columns->setDistribution(StackDistribution::fillEqually);
    columns->setSpacing(8);
    auto rowStack = std::make_shared<StackView>(std::vector<std::shared_ptr<View>> { box, columns });
    rowStack->setAlignment(StackAlignment::center);
    rowStack->setLayoutMarginsRelativeArrangement(true);
    rowStack->setDirectionalLayoutMargins({ 20, 16, 20, 16 });
    // Overrides the stack's default spacing only between the check box and the columns, leaving a
    // 12-point gap after the box.
    rowStack->setCustomSpacing(12, *box);
    rowStack->setTranslatesAutoresizingMaskIntoConstraints(false);
    cell->contentView().addSubview(rowStack);
    View& content = cell->contentView();
    // Pinning the stack to all four content edges makes the stack's content plus its margins
    // decide the cell's height. The box is fixed at 28 by 28.
    LayoutConstraint::activate({ rowStack->leadingAnchor().constraintEqualTo(content.leadingAnchor()),
        rowStack->trailingAnchor().constraintEqualTo(content.trailingAnchor()),
        rowStack->topAnchor().constraintEqualTo(content.topAnchor()),
        rowStack->bottomAnchor().constraintEqualTo(content.bottomAnchor()),
        box->widthAnchor().constraintEqualToConstant(28), box->heightAnchor().constraintEqualTo(box->widthAnchor()) });
    return cell;
}

} // namespace

std::shared_ptr<TableViewCell> Rows::configuredRow(TableView& table, IndexPath path)
{
    // Dequeues by the identifier that makeRowTable registers. subviews()[0] is rowStack, [1] is
    // columns and [0] is the first label, so row 5 shows "P5"; the unchecked cast holds only while
    // makeRow keeps that order.
    auto cell = table.dequeueReusableCell("Row", path);
    static_cast<Label&>(*cell->contentView().subviews()[0]->subviews()[1]->subviews()[0])
        .setText("P" + std::to_string(path.row));
    return cell;
}

std::shared_ptr<TableView> makeRowTable(const std::shared_ptr<Rows>& rows)
{
    auto table = std::make_shared<TableView>();
    // The same Rows object serves as both data source and delegate. Cells are created only on the
    // first layout pass, and 56 is the height used until they are measured.
    table->registerCell(makeRow, "Row");
    table->setDataSource(rows);
    table->setTableDelegate(rows);
    table->setEstimatedRowHeight(56);
    return table;
}

void buildFullScreen(View& root, const std::shared_ptr<Rows>& rows)
{
    auto title = label("주차 요금", 20);
    title->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto scroll = std::make_shared<ScrollView>();
    scroll->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto table = makeRowTable(rows);
    table->setTranslatesAutoresizingMaskIntoConstraints(false);
    root.addSubview(title);
    root.addSubview(scroll);
    root.addSubview(table);
    // Vertical chain: the title sits 8 below the safe-area top, the scroll view 8 below the title
    // and 240 high, and the table fills the rest down to the safe-area bottom.
    ConstraintList constraints {
        title->topAnchor().constraintEqualTo(root.safeAreaLayoutGuide().topAnchor(), 8),
        title->centerXAnchor().constraintEqualTo(root.centerXAnchor()),
        scroll->topAnchor().constraintEqualTo(title->bottomAnchor(), 8),
        scroll->leadingAnchor().constraintEqualTo(root.leadingAnchor()),
        scroll->trailingAnchor().constraintEqualTo(root.trailingAnchor()),
        scroll->heightAnchor().constraintEqualToConstant(240),
        table->topAnchor().constraintEqualTo(scroll->bottomAnchor()),
        table->leadingAnchor().constraintEqualTo(root.leadingAnchor()),
        table->trailingAnchor().constraintEqualTo(root.trailingAnchor()),
        table->bottomAnchor().constraintEqualTo(root.safeAreaLayoutGuide().bottomAnchor()),
    };
    std::shared_ptr<View> previous;
    // Each face is as wide and high as the scroll view and starts at the previous face's trailing
    // edge. With a 375-wide scroll view, the two faces make content 750 wide.
    for (int page = 0; page < 2; ++page) {
        auto face = std::make_shared<View>();
        face->setTranslatesAutoresizingMaskIntoConstraints(false);
        scroll->addSubview(face);
        auto& content = scroll->contentLayoutGuide();
        constraints.push_back(
            face->leadingAnchor().constraintEqualTo(previous ? previous->trailingAnchor() : content.leadingAnchor()));
        constraints.push_back(face->topAnchor().constraintEqualTo(content.topAnchor()));
        constraints.push_back(face->bottomAnchor().constraintEqualTo(content.bottomAnchor()));
        constraints.push_back(face->widthAnchor().constraintEqualTo(scroll->widthAnchor()));
        constraints.push_back(face->heightAnchor().constraintEqualTo(scroll->heightAnchor()));
        std::shared_ptr<View> above;
        // Four labels run down each face, 24 in from its leading edge, with 12 above each one; the
        // first is measured from the face's top.
        for (int line = 0; line < 4; ++line) {
            auto text = label("홍길동 Hong Gildong", 16);
            text->setTranslatesAutoresizingMaskIntoConstraints(false);
            face->addSubview(text);
            constraints.push_back(text->leadingAnchor().constraintEqualTo(face->leadingAnchor(), 24));
            constraints.push_back(
                text->topAnchor().constraintEqualTo(above ? above->bottomAnchor() : face->topAnchor(), 12));
            above = text;
        }
        previous = face;
    }
    // Closes the horizontal chain so the content guide gets a right edge. previous is never null
    // here because the loop always runs twice.
    constraints.push_back(previous->trailingAnchor().constraintEqualTo(scroll->contentLayoutGuide().trailingAnchor()));
    LayoutConstraint::activate(constraints);
}

FullScreenWindow::FullScreenWindow()
    : window(std::make_shared<Window>())
{
    // This must come before buildFullScreen, because root() dereferences the root view
    // controller's view.
    window->setRootViewController(std::make_shared<ViewController>());
    window->makeKeyAndVisible();
    buildFullScreen(root(), rows);
}

View& FullScreenWindow::root() const
{
    return *window->rootViewController()->view();
}

} // namespace platform::ui
