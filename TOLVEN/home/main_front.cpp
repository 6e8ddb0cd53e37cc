/*
 * Loads the front face from the "main_front" interface file, sizes the first object to the face,
 * gives the connected name and title labels the title font, then adds it.
 */
#include "TOLVEN/home/main_front.h"

#include "platform/ui/interface/Nib.h"

namespace tolven {

using platform::ui::Font;

void main_front::loadFromNib()
{
    auto objects = platform::ui::loadNibNamed("main_front", { nullptr, this }, className());
    if (objects.empty())
        return;
    auto& content = objects.front();
    content->setFrame(bounds());
    for (const auto& label : { profile_name.lock(), title_label.lock() }) {
        if (label)
            label->setFont(Font::named(titleFontName, titleFontSize));
    }
    addSubview(content);
}

} // namespace tolven
