/*
 * Loads the card's back face from the "main_back" interface file, sizes the first loaded object to
 * the face, sets the caption and value fonts on whichever labels are connected, then adds it.
 */
#include "TOLVEN/home/main_back.h"

#include "platform/ui/interface/Nib.h"

namespace tolven {

using platform::ui::Font;

void main_back::loadFromNib()
{
    auto objects = platform::ui::loadNibNamed("main_back", { nullptr, this }, className());
    // If nothing loads, the face stays empty and no font is set.
    if (objects.empty())
        return;
    auto& content = objects.front();
    content->setFrame(bounds());
    for (const auto& caption : { back_sabun.lock(), back_rank.lock(), back_department.lock() }) {
        if (caption)
            caption->setFont(Font::named(captionFontName, fontSize));
    }
    for (const auto& value : { back_sabun_txt.lock(), back_rank_text.lock(), back_department_text.lock() }) {
        if (value)
            value->setFont(Font::named(valueFontName, fontSize));
    }
    addSubview(content);
}

} // namespace tolven
