/*
 * Builds and runs the fee table's section header. The interface file creates it and fills its weak
 * outlets, and awakeFromNib then runs setupHeader once to style the stacks and titles, wire the
 * check box and add the two border layers. Each layout pass frames the borders from the enclosing
 * table's separator insets. The check state lives in isAllSelected: setAllSelected changes it
 * quietly for the screen, while a tap goes through didTapCheck and reports to onToggleSelectAll.
 */
#include "TOLVEN/parking/CostHeaderView.h"

#include "TOLVEN/parking/CheckboxImage.h"
#include "TOLVEN/parking/ParkingColors.h"

#include "platform/ui/Screen.h"
#include "platform/ui/controls/TableView.h"
#include "platform/ui/interface/ClassRegistry.h"

#include <algorithm>

namespace tolven {

using namespace platform::ui;

namespace {

constexpr const char* fontName = "BrantwickSansApp-Regular";

} // namespace

CostHeaderView::CostHeaderView()
    : topBorder(std::make_shared<Layer>())
    , bottomBorder(std::make_shared<Layer>())
    , headerBG(Color::rgba(247 / 255.0, 247 / 255.0, 247 / 255.0, 1))
    , brandBlue(brandBlueColor())
{
}

void CostHeaderView::registerClass(ClassRegistry& registry)
{
    registry.registerView("CostHeaderView", [] { return std::make_shared<CostHeaderView>(); });
    // Each outlet name must match the interface file's name for it. The outlets hold weak
    // references, so every use locks them first.
    auto outlet = [&](const char* name, auto member) {
        registry.registerOutlet("CostHeaderView", name, ClassRegistry::weakOutlet(member));
    };
    outlet("rootStack", &CostHeaderView::rootStack);
    outlet("checkBoxView", &CostHeaderView::checkBoxView);
    outlet("columnsStack", &CostHeaderView::columnsStack);
    outlet("areaKoLabel", &CostHeaderView::areaKoLabel);
    outlet("areaEnLabel", &CostHeaderView::areaEnLabel);
    outlet("monKoLabel", &CostHeaderView::monKoLabel);
    outlet("monEnLabel", &CostHeaderView::monEnLabel);
    outlet("daysKoLabel", &CostHeaderView::daysKoLabel);
    outlet("daysEnLabel", &CostHeaderView::daysEnLabel);
    outlet("feeKoLabel", &CostHeaderView::feeKoLabel);
    outlet("feeEnLabel", &CostHeaderView::feeEnLabel);
}

void CostHeaderView::setupHeader()
{
    // The borders are added here once; layoutBorders only frames them.
    applyHeaderBackground();
    layer().addSublayer(topBorder);
    layer().addSublayer(bottomBorder);

    auto root = rootStack.lock();
    auto box = checkBoxView.lock();
    auto columns = columnsStack.lock();
    if (root) {
        root->setAlignment(StackAlignment::center);
        root->setSpacing(8);
        root->setLayoutMarginsRelativeArrangement(true);
        if (box)
            root->setCustomSpacing(12, *box);
    }
    if (columns) {
        columns->setAlignment(StackAlignment::fill);
        columns->setDistribution(StackDistribution::fillEqually);
        columns->setSpacing(8);
    }

    const std::pair<std::weak_ptr<Label>*, TextAlignment> titles[]
        = { { &areaKoLabel, TextAlignment::left }, { &areaEnLabel, TextAlignment::left },
              { &monKoLabel, TextAlignment::left }, { &monEnLabel, TextAlignment::left },
              { &daysKoLabel, TextAlignment::center }, { &daysEnLabel, TextAlignment::center },
              { &feeKoLabel, TextAlignment::right }, { &feeEnLabel, TextAlignment::right } };
    // The list alternates Hangul and English titles, so the flag flips on every entry, even a
    // missing label's, to keep 14 points for the Hangul titles and 12 for the English ones.
    bool hangul = true;
    for (const auto& [outlet, alignment] : titles) {
        if (auto label = outlet->lock()) {
            label->setFont(Font::named(fontName, hangul ? 14 : 12));
            label->setTextAlignment(alignment);
        }
        hangul = !hangul;
    }

    if (box) {
        // shared_from_this requires the header to be owned by a shared pointer already. The tap
        // handler holds it weakly, so the box's recognizer does not keep the header alive.
        std::weak_ptr<CostHeaderView> weakSelf = std::static_pointer_cast<CostHeaderView>(shared_from_this());
        checkImageView = makeCheckBox(*box, [weakSelf] {
            if (auto self = weakSelf.lock())
                self->didTapCheck();
        });
        showCheckbox(checkImageView, isAllSelected);
    }

    topBorder->setBackgroundColor(brandBlue);
    // Before the header is in a table this is the system separator colour; layoutBorders sets it
    // again once a table can be found.
    bottomBorder->setBackgroundColor(bottomBorderColor());

    if (root)
        root->setDirectionalLayoutMargins({ 8, 16, 8, 16 });
    if (columns) {
        const auto& arranged = columns->arrangedSubviews();
        // Column spacing changes only when every arranged view is a stack view; if any other view
        // is among them, none is changed.
        bool allStacks = std::all_of(
            arranged.begin(), arranged.end(), [](const auto& view) { return dynamic_cast<StackView*>(view.get()); });
        if (allStacks) {
            for (const auto& column : arranged)
                static_cast<StackView&>(*column).setSpacing(4);
        }
    }
    setNeedsLayout();
}

void CostHeaderView::applyHeaderBackground()
{
    // The header's own fill plays the part of the platform's background
    // configuration, so no background view is needed.
    setBackgroundColor(headerBG);
    contentView().setBackgroundColor(headerBG);
}

void CostHeaderView::prepareForReuse()
{
    TableViewHeaderFooterView::prepareForReuse();
    // A reused header must not report to the screen that set it up before; the screen sets a new
    // callback when it hands the header out.
    onToggleSelectAll = nullptr;
    applyHeaderBackground();
}

TableView* CostHeaderView::enclosingTableView() const
{
    // The nearest table up the superview chain wins; the result is nullptr when the header is in
    // no table.
    for (View* view = superview(); view; view = view->superview()) {
        if (auto* table = dynamic_cast<TableView*>(view))
            return table;
    }
    return nullptr;
}

Color CostHeaderView::bottomBorderColor() const
{
    auto* table = enclosingTableView();
    auto color = table ? table->separatorColor() : std::nullopt;
    return color.value_or(Color::separator());
}

void CostHeaderView::layoutBorders()
{
    TableViewHeaderFooterView::layoutSubviews();
    // A hairline is one device pixel: on a 2x screen it is 1 / 2 = 0.5 points.
    const double hairline = 1 / Screen::main().scale();
    auto* table = enclosingTableView();
    double left = table ? table->separatorInset().left : 0;
    double right = table ? table->separatorInset().right : 0;
    // Example: a header 375 wide with insets 16 and 0 gives borders 359 wide that start at x = 16.
    double width = bounds().width() - left - right;
    topBorder->setFrame({ left, 0, width, hairline });
    bottomBorder->setFrame({ left, bounds().height() - hairline, width, hairline });
    bottomBorder->setBackgroundColor(bottomBorderColor());
}

void CostHeaderView::setAllSelected(std::optional<bool> selected)
{
    if (!selected)
        return;
    isAllSelected = *selected;
    showCheckbox(checkImageView, isAllSelected);
}

void CostHeaderView::didTapCheck()
{
    isAllSelected = !isAllSelected;
    showCheckbox(checkImageView, isAllSelected);
    if (onToggleSelectAll)
        onToggleSelectAll(isAllSelected);
}

} // namespace tolven
