/*
 * Sets up and fills the rows of the fee table. The interface file creates each cell and its weak
 * outlets. awakeFromNib runs setupRow once to lay out the stacks and make the check box, and the
 * screen then calls configure each time it hands the cell out. A tap on the box goes through
 * toggle, which flips isChecked and calls onToggle so the screen can update its own selection.
 */
#include "TOLVEN/parking/CostRowCell.h"

#include "TOLVEN/parking/CheckboxImage.h"

#include "platform/ui/interface/ClassRegistry.h"
#include "platform/ui/layout/LayoutConstraint.h"

namespace tolven {

using namespace platform::ui;

namespace {

// The row's measures, shared by every row.
struct RowMetrics {
    double verticalMargin = 12;
    double horizontalMargin = 16;
    double spacingAfterBox = 12;
    double columnSpacing = 8;
    double boxSize = 28;
};

const RowMetrics& rowMetrics()
{
    // Built on first use and then shared by every row.
    static const RowMetrics metrics;
    return metrics;
}

} // namespace

void applyCostRowLayout(StackView& rootStack, StackView& columnsStack, View& checkBoxView)
{
    const auto& metrics = rowMetrics();
    rootStack.setAlignment(StackAlignment::center);
    // There is no spacing between arranged views except the 12 points set for the gap after the
    // box.
    rootStack.setSpacing(0);
    rootStack.setLayoutMarginsRelativeArrangement(true);
    rootStack.setDirectionalLayoutMargins(
        { metrics.verticalMargin, metrics.horizontalMargin, metrics.verticalMargin, metrics.horizontalMargin });
    rootStack.setCustomSpacing(metrics.spacingAfterBox, checkBoxView);

    columnsStack.setAlignment(StackAlignment::fill);
    columnsStack.setDistribution(StackDistribution::fillEqually);
    columnsStack.setSpacing(metrics.columnSpacing);
    columnsStack.setTranslatesAutoresizingMaskIntoConstraints(false);
    // At priority 999 the columns' pin to the trailing margin gives way instead of breaking
    // required constraints.
    auto trailing = columnsStack.trailingAnchor().constraintEqualTo(rootStack.layoutMarginsGuide().trailingAnchor());
    trailing->setPriority(999);
    trailing->setActive(true);

    checkBoxView.setTranslatesAutoresizingMaskIntoConstraints(false);
    LayoutConstraint::activate({ checkBoxView.widthAnchor().constraintEqualToConstant(metrics.boxSize),
        checkBoxView.heightAnchor().constraintEqualTo(checkBoxView.widthAnchor()) });
}

void CostRowCell::registerClass(ClassRegistry& registry)
{
    registry.registerView("CostRowCell", [] { return std::make_shared<CostRowCell>(); });
    auto outlet = [&](const char* name, auto member) {
        registry.registerOutlet("CostRowCell", name, ClassRegistry::weakOutlet(member));
    };
    outlet("rootStack", &CostRowCell::rootStack);
    outlet("checkBoxView", &CostRowCell::checkBoxView);
    outlet("columnsStack", &CostRowCell::columnsStack);
    outlet("areaLabel", &CostRowCell::areaLabel);
    outlet("monLabel", &CostRowCell::monLabel);
    outlet("daysLabel", &CostRowCell::daysLabel);
    outlet("feeLabel", &CostRowCell::feeLabel);
}

// Runs once from awakeFromNib. The margins set at its end must come after applyCostRowLayout,
// which would otherwise replace them with its own 12-point ones.
void CostRowCell::setupRow()
{
    // Taps do not highlight the row; the check box alone keeps the selection.
    setSelectionStyle(TableViewCellSelectionStyle::none);
    auto root = rootStack.lock();
    auto columns = columnsStack.lock();
    auto box = checkBoxView.lock();
    // The shared layout runs only when all three stack outlets are connected.
    if (root && columns && box)
        applyCostRowLayout(*root, *columns, *box);

    const std::pair<std::weak_ptr<Label>*, TextAlignment> texts[]
        = { { &areaLabel, TextAlignment::left }, { &monLabel, TextAlignment::left },
              { &daysLabel, TextAlignment::center }, { &feeLabel, TextAlignment::right } };
    for (const auto& [outlet, alignment] : texts) {
        if (auto label = outlet->lock()) {
            label->setTextAlignment(alignment);
            // The fee is never squeezed: the other columns give way first.
            label->setContentCompressionResistancePriority(outlet == &feeLabel ? 1000 : 250, LayoutAxis::horizontal);
            label->setFont(Font::named("BrantwickSansApp-Regular", 14));
            label->setAdjustsFontSizeToFitWidth(false);
        }
    }

    if (box) {
        // shared_from_this requires the cell to be owned by a shared pointer already. The handler
        // holds it weakly, so the box does not keep the cell alive.
        std::weak_ptr<CostRowCell> weakSelf = std::static_pointer_cast<CostRowCell>(shared_from_this());
        checkImageView = makeCheckBox(*box, [weakSelf] {
            if (auto self = weakSelf.lock())
                self->toggle();
        });
    }
    // With no box the image view stays null, and this call does nothing.
    showCheckbox(checkImageView, isChecked);
    // Taller rows than the shared layout's margins give.
    if (root)
        root->setDirectionalLayoutMargins({ 20, 16, 20, 16 });
}

// Missing labels are skipped; the check state is shown, but onToggle is not called.
void CostRowCell::configure(
    const std::string& area, const std::string& month, const std::string& days, const std::string& fee, bool checked)
{
    const std::pair<std::weak_ptr<Label>*, const std::string*> texts[]
        = { { &areaLabel, &area }, { &monLabel, &month }, { &daysLabel, &days }, { &feeLabel, &fee } };
    for (const auto& [outlet, text] : texts) {
        if (auto label = outlet->lock())
            label->setText(*text);
    }
    isChecked = checked;
    showCheckbox(checkImageView, isChecked);
}

void CostRowCell::toggle()
{
    isChecked = !isChecked;
    showCheckbox(checkImageView, isChecked);
    // onToggle takes no arguments: the listener finds the cell's row itself.
    if (onToggle)
        onToggle();
}

} // namespace tolven
