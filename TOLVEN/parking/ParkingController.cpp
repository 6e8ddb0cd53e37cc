/*
 * Runs the parking fee screen. Setup wires the fee table, the car field with a picker in place of
 * its keyboard, the bottom bar's fade and the title, and then starts the loads. The car list loads
 * first, and a usable answer starts the fee list, which is kept whole in allCostList and filtered
 * by the chosen car into cost_list, the rows the table shows. selectedRows holds indexes into
 * cost_list, so every change of cost_list clears it, and each change of the selection recomputes
 * the total in allCost and whether the pay button takes taps. Network answers arrive on the main
 * queue and reach the screen only while it is alive.
 */
#include "TOLVEN/parking/ParkingController.h"

#include "TOLVEN/home/MenuController.h"
#include "TOLVEN/parking/CostHeaderView.h"
#include "TOLVEN/parking/CostRowCell.h"
#include "TOLVEN/parking/ParkingAnswers.h"
#include "TOLVEN/parking/ParkingColors.h"
#include "TOLVEN/parking/PaymentPage.h"
#include "TOLVEN/parking/TrimmedText.h"
#include "TOLVEN/parking/WonFormat.h"
#include "TOLVEN/signin/AppSession.h"
#include "TOLVEN/signin/BackendServices.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/controls/Toolbar.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/interface/ClassRegistry.h"
#include "platform/ui/interface/Nib.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace tolven {

using namespace platform::ui;
using platform::DispatchQueue;

namespace {

constexpr const char* fontName = "BrantwickSansApp-Regular";
// Height in points of the fade strip along the bottom bar's top edge.
constexpr double fadeHeight = 12;

platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standard();
}

// The area whose rows show their number of days.
bool showsDays(const std::optional<std::string>& area)
{
    // Example: " p3 " trims and upper-cases to "P3" and shows days; "P30" or a missing area does
    // not. Upper-casing touches ASCII letters only.
    auto text = trimmedText(area.value_or(""));
    std::transform(text.begin(), text.end(), text.begin(),
        [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return text == "P3";
}

} // namespace

ParkingController::ParkingController()
    : brandBlue(brandBlueColor())
    , payBlue(payBlueColor())
    , bottomBarTopFadeView(std::make_shared<View>())
    , bottomBarTopFadeGradient(std::make_shared<GradientLayer>())
    , bottomBarTopDivider(std::make_shared<Layer>())
    , paymentPage_(std::make_unique<PaymentPage>(*this, [this] { finishPaymentAndReload(); }))
{
}

ParkingController::~ParkingController() = default;

void ParkingController::registerClass(ClassRegistry& registry)
{
    registry.registerViewController("ParkingController", [] { return std::make_shared<ParkingController>(); });
    auto outlet = [&](const char* name, auto member) {
        // The name strings must match the interface file's outlet names exactly, spelling
        // included.
        registry.registerOutlet("ParkingController", name, ClassRegistry::weakOutlet(member));
    };
    outlet("backImg", &ParkingController::backImg);
    outlet("carNumberTextField", &ParkingController::carNumberTextField);
    outlet("carLabel", &ParkingController::carLabel);
    outlet("carNumView", &ParkingController::carNumView);
    outlet("subTitleLabel", &ParkingController::subTitleLabel);
    outlet("subTtileView", &ParkingController::subTtileView);
    outlet("bottomBar", &ParkingController::bottomBar);
    outlet("costTableView", &ParkingController::costTableView);
    outlet("costBtn", &ParkingController::costBtn);
    outlet("allCost", &ParkingController::allCost);
    outlet("parking_tilte", &ParkingController::parking_tilte);
    outlet("total_label", &ParkingController::total_label);
    outlet("won_label", &ParkingController::won_label);
    registry.registerAction(
        "ParkingController", "tapCostBtn", ClassRegistry::memberAction(&ParkingController::tapCostBtn));
    // The header, row and picker field classes are registered along with the screen, so its
    // interface files can create them.
    CostHeaderView::registerClass(registry);
    CostRowCell::registerClass(registry);
    ReadonlyPickerTextField::registerClass(registry);
}

// Runs the setup steps in order and ends with the first load, so the outlets and the picker exist
// before any answer arrives.
void ParkingController::setupParkingScreen()
{
    view()->setBackgroundColor(Color::white());
    setAdditionalSafeAreaInsets({ 4, 0, 12, 0 });

    if (auto table = costTableView.lock()) {
        table->setDataSource(as<TableViewDataSource>());
        table->setTableDelegate(as<TableViewDelegate>());
        // The nibs are registered under their nib names, which cellForRow and viewForHeader use to
        // dequeue.
        table->registerHeaderFooterNib(Nib::named(CostHeaderView::nibName), CostHeaderView::nibName);
        table->registerCellNib(Nib::named(CostRowCell::nibName), CostRowCell::nibName);
        // Row and header heights come from Auto Layout, with 56 and 70 points as estimates.
        table->setRowHeight(TableView::automaticDimension);
        table->setEstimatedRowHeight(56);
        table->setSectionHeaderHeight(TableView::automaticDimension);
        table->setEstimatedSectionHeaderHeight(70);
        table->setSectionHeaderTopPadding(0);
        table->setSeparatorStyle(TableViewSeparatorStyle::singleLine);
        table->setSeparatorColor(Color::systemGray4());
        // Zero insets and margins make separators run edge to edge; cellForRow clears each cell's
        // own insets and margins to match.
        table->setSeparatorInset({});
        table->setLayoutMargins({});
        table->setSeparatorInsetReference(SeparatorInsetReference::fromCellEdges);
    }

    if (auto field = carNumberTextField.lock()) {
        field->iconWidth = 20;
        field->rightPadding = 12;
        field->leftPadding = 12;
        field->outlineColor = brandBlue;
        field->applyOutlineColor();
        // A clear tint hides the caret, since the picker, not typing, fills the field.
        field->setTintColor(Color::clear());
        field->setAutocorrectionType(TextInputFeature::no);
        field->setSpellCheckingType(TextInputFeature::no);
        field->setDelegate(as<TextFieldDelegate>());

        // The picker opens in the keyboard's place.
        auto picker = std::make_shared<PickerView>();
        picker->setAccessibilityIdentifier("car_picker");
        picker->setDataSource(as<PickerViewDataSource>());
        picker->setDelegate(as<PickerViewDelegate>());
        field->setInputView(picker);
    }
    setupPickerToolbar();
    // The fade view is added only once; a repeated setup finds it already in place.
    if (!bottomBarTopFadeView->superview())
        setupBottomBarFade();
    setupBackTapAndFonts();
    setupTitleLayout();
    fetchParkingList();
}

void ParkingController::setupPickerToolbar()
{
    auto field = carNumberTextField.lock();
    if (!field)
        return;
    auto toolbar = std::make_shared<Toolbar>();
    toolbar->sizeToFit();
    auto weak = weakSelf();
    // Makes a toolbar handler that calls the given member on the controller while it is alive and
    // does nothing afterwards.
    auto action = [weak](void (ParkingController::*method)()) {
        return [weak, method](BarButtonItem&) {
            if (auto self = weak.lock())
                (self.get()->*method)();
        };
    };
    toolbar->setItems({ std::make_shared<BarButtonItem>(
                            "취소", BarButtonItemStyle::plain, action(&ParkingController::cancelPicker)),
        std::make_shared<BarButtonItem>(BarButtonSystemItem::flexibleSpace),
        std::make_shared<BarButtonItem>("완료", BarButtonItemStyle::done, action(&ParkingController::donePicker)) });
    // Both buttons end editing, which closes the picker; the choice itself is made in
    // didSelectRow.
    field->setInputAccessoryView(toolbar);
}

void ParkingController::setupBottomBarFade()
{
    auto bar = bottomBar.lock();
    if (!bar)
        return;
    auto& fade = *bottomBarTopFadeView;
    fade.setAccessibilityIdentifier("parking_bottom_fade");
    fade.setUserInteractionEnabled(false);
    fade.setBackgroundColor(Color::clear());
    fade.setTranslatesAutoresizingMaskIntoConstraints(false);
    bar->addSubview(bottomBarTopFadeView);
    LayoutConstraint::activate({ fade.leadingAnchor().constraintEqualTo(bar->leadingAnchor()),
        fade.trailingAnchor().constraintEqualTo(bar->trailingAnchor()),
        fade.topAnchor().constraintEqualTo(bar->topAnchor()),
        fade.heightAnchor().constraintEqualToConstant(fadeHeight) });

    auto& gradient = *bottomBarTopFadeGradient;
    // Taking the layers out of their parents first lets setup run again without adding a second
    // gradient or divider.
    gradient.removeFromSuperlayer();
    gradient.setName("bottomTopGradient");
    // Top to bottom, from black at 5% opacity to fully clear.
    gradient.colors = { Color::black().withAlphaComponent(0.05), Color::black().withAlphaComponent(0) };
    gradient.locations = { 0, 1 };
    gradient.startPoint = { 0.5, 0 };
    gradient.endPoint = { 0.5, 1 };
    fade.layer().addSublayer(bottomBarTopFadeGradient);

    bottomBarTopDivider->removeFromSuperlayer();
    bottomBarTopDivider->setName("bottomBarTopDivider");
    bottomBarTopDivider->setBackgroundColor(Color::systemGray4());
    // The divider is only added here; layoutParkingScreen gives it its hairline frame.
    bar->layer().addSublayer(bottomBarTopDivider);
}

void ParkingController::setupBackTapAndFonts()
{
    if (auto back = backImg.lock()) {
        back->setUserInteractionEnabled(true);
        // The handler holds the controller weakly, so the back image's recognizer does not keep
        // the screen alive.
        back->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak = weakSelf()](TapGestureRecognizer&) {
            if (auto self = weak.lock())
                self->BackClick();
        }));
    }
    if (auto title = parking_tilte.lock())
        title->setFont(Font::named(fontName, 20));
    if (auto field = carNumberTextField.lock())
        field->setFont(Font::named(fontName, 15));
    for (const auto& outlet : { carLabel, allCost, total_label, won_label }) {
        if (auto label = outlet.lock())
            label->setFont(Font::named(fontName, 14));
    }
}

void ParkingController::setupTitleLayout()
{
    auto title = parking_tilte.lock();
    if (!title)
        return;
    title->setNumberOfLines(1);
    title->setAdjustsFontSizeToFitWidth(true);
    // The title may shrink to 80% of 20 points, which is 16, before its tail is cut.
    title->setMinimumScaleFactor(0.8);
    title->setLineBreakMode(LineBreakMode::byTruncatingTail);
    // The title gives way before the back image.
    title->setContentCompressionResistancePriority(250, LayoutAxis::horizontal);
    title->setContentHuggingPriority(250, LayoutAxis::horizontal);
    if (auto back = backImg.lock()) {
        back->setContentCompressionResistancePriority(1000, LayoutAxis::horizontal);
        back->setContentHuggingPriority(1000, LayoutAxis::horizontal);
    }
}

// Everything here depends on current sizes, so each call recomputes it from the bounds.
void ParkingController::layoutParkingScreen()
{
    roundPayButton();
    stylePayButton();
    bottomBarTopFadeGradient->setFrame(bottomBarTopFadeView->bounds());
    if (auto bar = bottomBar.lock())
        bottomBarTopDivider->setFrame({ 0, 0, bar->bounds().width(), 1 / Screen::main().scale() });
    updateTableBottomInset();
}

void ParkingController::roundPayButton()
{
    auto button = costBtn.lock();
    // Example: a button 48 points high gets radius 24, a capsule. Nothing happens while its height
    // is still zero.
    if (!button || button->bounds().height() <= 0)
        return;
    button->layer().setCornerRadius(button->bounds().height() / 2);
    button->setClipsToBounds(true);
}

void ParkingController::stylePayButton()
{
    auto button = costBtn.lock();
    if (!button)
        return;
    if (button->hasConfiguration())
        button->setHasConfiguration(false);
    // One resizable 1 by 1 fill serves every state, so the button looks the same whether disabled,
    // pressed or selected. Whether it takes taps is set in refreshTotalAndPayButton.
    auto fill = std::make_shared<const Image>(Image::filled(payBlue, { 1, 1 }).resizableImage({}));
    for (unsigned state : { controlStateNormal, controlStateDisabled, controlStateHighlighted, controlStateSelected })
        button->setBackgroundImage(fill, state);
    button->setTitleColor(brandBlue, controlStateNormal);
    button->setTitleColor(brandBlue, controlStateDisabled);
    button->setTintColor(brandBlue);
    button->titleLabel().setFont(Font::named(fontName, 16));
    button->setAdjustsImageWhenDisabled(false);
    button->setTintAdjustmentMode(TintAdjustmentMode::normal);
    button->setAlpha(1);
}

void ParkingController::updateTableBottomInset()
{
    auto table = costTableView.lock();
    auto bar = bottomBar.lock();
    if (!table || !bar)
        return;
    // Example: a 34-point safe area, an 80-point bar and the 12-point gap give 126, so the last
    // row scrolls clear of the bar.
    double bottom = view()->safeAreaInsets().bottom + bar->bounds().height() + 12;
    auto insets = table->contentInset();
    insets.bottom = bottom;
    table->setContentInset(insets);
    auto indicator = table->verticalScrollIndicatorInsets();
    indicator.bottom = bottom;
    table->setVerticalScrollIndicatorInsets(indicator);
}

void ParkingController::BackClick()
{
    presentMenuList(*this);
}

void ParkingController::donePicker()
{
    if (auto field = carNumberTextField.lock())
        field->endEditing(true);
}

void ParkingController::cancelPicker()
{
    if (auto field = carNumberTextField.lock())
        field->endEditing(true);
}

bool ParkingController::textFieldShouldBeginEditing(TextField& field)
{
    // The car field is the only one ever refused, and only while there are no cars to pick.
    return !(&field == carNumberTextField.lock().get() && parking_list.empty());
}

void ParkingController::textFieldDidBeginEditing(TextField& field)
{
    field.layer().setBorderWidth(2);
    // The border is 2 points while editing and goes back to 1 point in textFieldDidEndEditing.
    field.layer().setBorderColor(brandBlue.withAlphaComponent(0.95));
}

void ParkingController::textFieldDidEndEditing(TextField& field)
{
    field.layer().setBorderWidth(1);
    field.layer().setBorderColor(brandBlue);
}

int ParkingController::numberOfRows(PickerView&, int)
{
    // The count is clamped to the largest int, so a huge list cannot overflow the cast.
    return static_cast<int>(std::min<std::size_t>(parking_list.size(), std::numeric_limits<int>::max()));
}

std::shared_ptr<View> ParkingController::viewForRow(PickerView&, int row, int, std::shared_ptr<View> reusing)
{
    // A reused view is kept only when it is a label; anything else is replaced.
    auto label = std::dynamic_pointer_cast<Label>(reusing);
    if (!label)
        label = std::make_shared<Label>();
    label->setFont(Font::named(fontName, 15));
    label->setTextAlignment(TextAlignment::center);
    // Rows outside the list, and cars without a number, show empty text.
    bool known = row >= 0 && static_cast<std::size_t>(row) < parking_list.size();
    label->setText(known ? parking_list[static_cast<std::size_t>(row)].carNumber.value_or("") : "");
    return label;
}

void ParkingController::didSelectRow(PickerView&, int row, int)
{
    if (row < 0 || static_cast<std::size_t>(row) >= parking_list.size())
        return;
    auto car = parking_list[static_cast<std::size_t>(row)].carNumber.value_or("");
    auto field = carNumberTextField.lock();
    if (field)
        field->setText(car);
    // The choice is remembered under lastCarKey, so the next car answer selects it again if it is
    // still listed.
    defaults().setString(lastCarKey, car);
    if (field)
        field->endEditing(true);
    // Filtering reads the field's text, so it must run after the text is set.
    applyCarFilter();
}

int ParkingController::numberOfRows(TableView&, int)
{
    return static_cast<int>(std::min<std::size_t>(cost_list.size(), std::numeric_limits<int>::max()));
}

std::shared_ptr<TableViewCell> ParkingController::cellForRow(TableView& table, IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<CostRowCell>(table.dequeueReusableCell(CostRowCell::nibName, indexPath));
    // A dequeued view of another class is returned as it is, and a row past cost_list comes back
    // unconfigured; a missing cell becomes a plain one.
    if (!cell || indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= cost_list.size())
        return cell ? cell : std::make_shared<TableViewCell>();
    cell->setSeparatorInset({});
    cell->setLayoutMargins({});
    cell->setPreservesSuperviewLayoutMargins(false);

    const auto& row = cost_list[static_cast<std::size_t>(indexPath.row)];
    // Days show only for area P3, with a missing count reading as 0; a missing area or month shows
    // "-".
    auto days = showsDays(row.parkingArea) ? std::to_string(row.parkingCount.value_or(0)) : std::string();
    cell->configure(row.parkingArea.value_or("-"), row.parkingMonth.value_or("-"), days, wonString(row.cost),
        selectedRows.count(indexPath.row) > 0);
    // The cell holds its callback, and the table holds the cell: the
    // callback holds the table weakly so that neither outlives the screen.
    std::weak_ptr<CostRowCell> weakCell = cell;
    cell->onToggle = [weak = weakSelf(), weakCell] {
        auto self = weak.lock();
        auto cell = weakCell.lock();
        if (self && cell)
            self->toggleCostRow(cell);
    };
    return cell;
}

std::shared_ptr<View> ParkingController::viewForHeader(TableView& table, int)
{
    auto header
        = std::dynamic_pointer_cast<CostHeaderView>(table.dequeueReusableHeaderFooterView(CostHeaderView::nibName));
    if (!header)
        return nullptr;
    // Example: 3 rows with 3 checked show the box on, and no rows at all show it off.
    header->setAllSelected(!cost_list.empty() && selectedRows.size() == cost_list.size());
    header->applyHeaderBackground();
    // The callback is replaced each time the header is handed out, since prepareForReuse clears
    // the previous one.
    header->onToggleSelectAll = [weak = weakSelf()](bool selected) {
        if (auto self = weak.lock())
            self->setAllRowsSelected(selected);
    };
    return header;
}

void ParkingController::fetchParkingList()
{
    // The employee number is taken once and passed on, so the fee load asks for the same employee
    // as the car load.
    auto employeeNumber = AppSession::shared().sabun;
    backend::parkingCars(url, employeeNumber)
        ->onRawResponse(DispatchQueue::main(), [weak = weakSelf(), employeeNumber](const platform::RawResponse& raw) {
            if (auto self = weak.lock())
                self->handleParkingListResponse(raw, employeeNumber);
        });
}

void ParkingController::handleParkingListResponse(const platform::RawResponse& raw, const std::string& employeeNumber)
{
    using Shape = parkingAnswers::ContentAnswer::Shape;
    // Failed loads and bodies that are not JSON objects are at most logged, and they leave the
    // current cars and fees as they were.
    if (raw.error) {
        platform::console("parking list error: " + raw.error->description());
        return;
    }
    auto answer = parkingAnswers::readContentAnswer(raw.data);
    if (answer.shape == Shape::notJson)
        platform::console("parking parse error: " + answer.parseError);
    if (answer.shape != Shape::object)
        return;

    // appendParkingInfo skips elements that ParkingInfo::fromJson rejects.
    parking_list.clear();
    for (const auto& element : answer.content)
        appendParkingInfo(element);

    std::optional<std::string> chosen;
    auto remembered = defaults().stringForKey(lastCarKey);
    // The remembered car wins only while it is still listed; otherwise the first car is chosen,
    // and with no cars nothing is.
    if (remembered && indexOfCar(*remembered))
        chosen = remembered;
    else if (!parking_list.empty())
        chosen = parking_list.front().carNumber;

    auto field = carNumberTextField.lock();
    if (field) {
        // With no cars, the field takes no taps and shows empty text.
        field->setUserInteractionEnabled(!parking_list.empty());
        field->setText(chosen ? *chosen : std::string());
    }
    // The picker makes its rows again only when told its cars changed.
    if (auto picker = carPicker()) {
        picker->reloadAllComponents();
        if (auto index = chosen ? indexOfCar(*chosen) : std::nullopt)
            picker->selectRow(static_cast<int>(*index), 0, false);
    }
    // Fees load only after a usable car answer, since the filter reads the chosen car from the
    // field.
    fetchCostList(employeeNumber);
}

void ParkingController::appendParkingInfo(const nlohmann::json& element)
{
    if (auto info = ParkingInfo::fromJson(element))
        parking_list.push_back(std::move(*info));
}

void ParkingController::appendCostInfo(const nlohmann::json& element)
{
    if (auto info = CostInfo::fromJson(element))
        allCostList.push_back(std::move(*info));
}

void ParkingController::fetchCostList(const std::string& employeeNumber)
{
    allCostList.clear();
    selectedRows.clear();
    // The rows stay until the answer, but none of them is checked any more:
    // show it now, as the answer may never come.
    showCostRows();
    // The stored integer "gubun" goes to the fee request as it is.
    auto gubun = defaults().integerForKey("gubun");
    backend::parkingFees(url, employeeNumber, gubun)
        ->onRawResponse(DispatchQueue::main(), [weak = weakSelf()](const platform::RawResponse& raw) {
            if (auto self = weak.lock())
                self->handleCostListResponse(raw);
        });
}

void ParkingController::handleCostListResponse(const platform::RawResponse& raw)
{
    using Shape = parkingAnswers::ContentAnswer::Shape;
    // Errors and non-JSON bodies leave the shown rows as fetchCostList left them, unchecked. An
    // empty or non-object body has an empty list and so clears the rows.
    if (raw.error) {
        platform::console("cost list error: " + raw.error->description());
        return;
    }
    auto answer = parkingAnswers::readContentAnswer(raw.data);
    if (answer.shape == Shape::notJson) {
        platform::console("cost parse error: " + answer.parseError);
        return;
    }
    // Loads can overlap: each answer replaces the rows, so none is held twice.
    allCostList.clear();
    for (const auto& element : answer.content)
        appendCostInfo(element);
    // The new rows are filtered by the car now in the field, which also clears the selection and
    // redraws.
    applyCarFilter();
}

std::optional<std::size_t> ParkingController::indexOfCar(const std::string& carNumber) const
{
    for (std::size_t index = 0; index < parking_list.size(); ++index) {
        // Matches exactly and returns the first match; cars without a number never match.
        if (parking_list[index].carNumber == carNumber)
            return index;
    }
    return std::nullopt;
}

std::vector<CostInfo> ParkingController::costRowsOfCar(const std::string& carNumber) const
{
    // Both sides are trimmed, so " AB12" and "AB12 " match.
    auto car = trimmedText(carNumber);
    std::vector<CostInfo> rows;
    std::copy_if(allCostList.begin(), allCostList.end(), std::back_inserter(rows),
        [&](const CostInfo& row) { return trimmedText(row.carNumber.value_or("")) == car; });
    return rows;
}

void ParkingController::applyCarFilter()
{
    auto car = trimmedText(carFieldText());
    // selectedRows holds indexes into cost_list, so they are dropped before cost_list is replaced.
    selectedRows.clear();
    // An empty field shows every fee row.
    cost_list = car.empty() ? allCostList : costRowsOfCar(car);
    showCostRows();
}

void ParkingController::showCostRows()
{
    // The reload, the total and the header all follow cost_list and selectedRows, so they are
    // refreshed together.
    if (auto table = costTableView.lock())
        table->reloadData();
    refreshTotalAndPayButton();
    syncSelectAllHeader();
}

std::int64_t ParkingController::selectedTotal() const
{
    std::int64_t total = 0;
    for (auto index : selectedRows) {
        // Indexes past the rows are skipped, and a missing cost counts as 0.
        if (index < 0 || static_cast<std::uint64_t>(index) >= cost_list.size())
            continue;
        auto cost = cost_list[static_cast<std::size_t>(index)].cost.value_or(0);
        // On overflow the total is set to the int64 limit in the cost's direction; for example,
        // max - 1 plus 5 gives max.
        if (__builtin_add_overflow(total, cost, &total))
            total = cost > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return total;
}

void ParkingController::refreshTotalAndPayButton()
{
    auto total = selectedTotal();
    if (auto label = allCost.lock())
        label->setText(formatWon(total));
    if (auto button = costBtn.lock()) {
        // Taps are taken only for a total above 0, and the not-enabled trait marks the same case
        // for accessibility.
        button->setUserInteractionEnabled(total > 0);
        button->setAccessibilityTraits(
            accessibilityTraitButton | (total < 1 ? accessibilityTraitNotEnabled : accessibilityTraitNone));
    }
    // The button is restyled after each change, so it looks the same whether it takes taps or not.
    stylePayButton();
    roundPayButton();
}

void ParkingController::syncSelectAllHeader()
{
    auto table = costTableView.lock();
    // This is the header of section 0, found only while the table shows it. setAllSelected does
    // not call back, so there is no loop with setAllRowsSelected.
    auto header = table ? std::dynamic_pointer_cast<CostHeaderView>(table->headerView(0)) : nullptr;
    if (header)
        header->setAllSelected(!cost_list.empty() && selectedRows.size() == cost_list.size());
}

void ParkingController::toggleCostRow(const std::shared_ptr<CostRowCell>& cell)
{
    auto table = costTableView.lock();
    // The row is looked up from the cell at tap time instead of being captured, since a reused
    // cell may show another row by then.
    auto path = table ? table->indexPathForCell(*cell) : std::nullopt;
    if (!path)
        return;
    // erase returns 0 when the row was not checked, so the row is inserted instead; one call
    // toggles it.
    if (!selectedRows.erase(path->row))
        selectedRows.insert(path->row);
    syncSelectAllHeader();
    refreshTotalAndPayButton();
}

void ParkingController::setAllRowsSelected(bool selected)
{
    auto table = costTableView.lock();
    if (!table)
        return;
    // Selecting all inserts every index of cost_list, for example 0, 1 and 2 for three rows.
    selectedRows.clear();
    if (selected) {
        for (std::size_t index = 0; index < cost_list.size(); ++index)
            selectedRows.insert(static_cast<std::int64_t>(index));
    }
    // Reloading makes cellForRow redraw each visible box from selectedRows.
    table->reloadData();
    refreshTotalAndPayButton();
}

std::shared_ptr<PickerView> ParkingController::carPicker() const
{
    auto field = carNumberTextField.lock();
    // Returns the picker installed as the field's input view during setup; nothing once the field
    // is gone or its input view is of another kind.
    return field ? std::dynamic_pointer_cast<PickerView>(field->inputView()) : nullptr;
}

std::string ParkingController::carFieldText() const
{
    auto field = carNumberTextField.lock();
    // Empty when the field or its text is missing.
    return field ? field->text().value_or("") : std::string();
}

} // namespace tolven
