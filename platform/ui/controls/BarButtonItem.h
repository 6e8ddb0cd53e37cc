/*
 * A toolbar item is one of two kinds. The first constructor makes a titled button with a style and
 * an action. The second makes a system spacing item with a width. The fields the chosen
 * constructor does not set keep their defaults, so spacing items have no title and no action.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform::ui {

enum class BarButtonItemStyle { plain, done };
enum class BarButtonSystemItem { none, flexibleSpace, fixedSpace };

// An item of a toolbar: a titled button, or space between buttons.
class BarButtonItem {
public:
    using Action = std::function<void(BarButtonItem&)>;

    // A button item's width stays 0 and its systemItem stays none.
    BarButtonItem(std::string title, BarButtonItemStyle style, Action action)
        : title_(std::move(title))
        , style_(style)
        , action_(std::move(action))
    {
    }
    explicit BarButtonItem(BarButtonSystemItem systemItem, double width = 0)
        : systemItem_(systemItem)
        , width_(width)
    {
    }

    const std::optional<std::string>& title() const { return title_; }
    BarButtonItemStyle style() const { return style_; }
    BarButtonSystemItem systemItem() const { return systemItem_; }
    double width() const { return width_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Nothing happens when the item is disabled or has no action, as with spacing items. The
    // action receives the item that fired it.
    void trigger()
    {
        if (enabled_ && action_)
            action_(*this);
    }

private:
    std::optional<std::string> title_;
    BarButtonItemStyle style_ = BarButtonItemStyle::plain;
    BarButtonSystemItem systemItem_ = BarButtonSystemItem::none;
    double width_ = 0;
    Action action_;
    bool enabled_ = true;
};

} // namespace platform::ui
