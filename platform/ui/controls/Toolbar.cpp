/*
 * Builds the toolbar's buttons from its items and lays them out in a row. buttons_ runs parallel
 * to items_, holding a Button for plain items and null for system items and null entries, so
 * layoutSubviews can index both vectors together.
 */
#include "platform/ui/controls/Toolbar.h"

#include "platform/ui/controls/Button.h"

namespace platform::ui {

Toolbar::Toolbar()
{
    setBackgroundColor(Color::systemGray6());
}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items)
{
    // The old buttons leave the view before the new set is built.
    for (auto& button : buttons_)
        button->removeFromSuperview();
    buttons_.clear();
    items_ = std::move(items);
    for (auto& item : items_) {
        std::shared_ptr<Button> button;
        if (item && item->systemItem() == BarButtonSystemItem::none) {
            button = std::make_shared<Button>();
            button->setTitle(item->title());
            button->titleLabel().setFont(Font::systemFont(
                17, item->style() == BarButtonItemStyle::done ? FontWeight::semibold : FontWeight::regular));
            // The action holds the item weakly, so a button does not keep its item alive.
            std::weak_ptr<BarButtonItem> weakItem = item;
            button->addTarget(ControlEvent::primaryActionTriggered, [weakItem](Control&) {
                if (auto i = weakItem.lock())
                    i->trigger();
            });
            addSubview(button);
        }
        buttons_.push_back(button);
    }
    setNeedsLayout();
}

void Toolbar::layoutSubviews()
{
    constexpr double margin = 16;
    double fixed = 0;
    int flexible = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (buttons_[i])
            fixed += buttons_[i]->intrinsicContentSize().width;
        else if (items_[i] && items_[i]->systemItem() == BarButtonSystemItem::flexibleSpace)
            ++flexible;
        else if (items_[i])
            fixed += items_[i]->width();
    }
    // Flexible spaces split what is left after the 16-point margins. A width of 390 and 100 of
    // fixed widths leave 258, so two flexible spaces get 129 each; the division runs only when a
    // flexible space exists.
    double spare = std::max(0.0, bounds().width() - 2 * margin - fixed);
    double x = margin;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (buttons_[i]) {
            double width = buttons_[i]->intrinsicContentSize().width;
            buttons_[i]->setFrame({ x, 0, width, bounds().height() });
            x += width;
        } else if (items_[i] && items_[i]->systemItem() == BarButtonSystemItem::flexibleSpace) {
            x += spare / flexible;
        } else if (items_[i]) {
            x += items_[i]->width();
        }
    }
}

} // namespace platform::ui
