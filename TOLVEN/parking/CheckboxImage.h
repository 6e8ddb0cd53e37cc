#pragma once

#include "platform/ui/controls/ImageView.h"

#include <functional>
#include <memory>

namespace tolven {

// Shows the asset "checkbox-checked" or "checkbox"; nothing without a view.
void showCheckbox(const std::shared_ptr<platform::ui::ImageView>& view, bool checked);

// Makes `box` a check box: it takes taps, each running `tapped`, and shows
// an aspect-fit image view pinned to its four edges, which is returned.
std::shared_ptr<platform::ui::ImageView> makeCheckBox(platform::ui::View& box, std::function<void()> tapped);

} // namespace tolven
