#pragma once

#include "platform/ui/controls/ImageView.h"

#include <memory>

namespace tolven {

// Shows the asset "checkbox-checked" or "checkbox".
void showCheckbox(platform::ui::ImageView& view, bool checked);

// An aspect-fit image view pinned to the four edges of `box`.
std::shared_ptr<platform::ui::ImageView> addPinnedImageView(platform::ui::View& box);

} // namespace tolven
