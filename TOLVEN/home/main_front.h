#pragma once

#include "platform/ui/View.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"

#include <memory>

namespace tolven {

// The front face of the staff ID card: the photo, the name and the card's
// title. Its content comes from the interface file "main_front"; the
// screen fills it.
class main_front final : public platform::ui::View {
public:
    static constexpr const char* titleFontName = "BrantwickSansApp-Bold";
    static constexpr double titleFontSize = 22;

    main_front() { loadFromNib(); }
    std::string className() const override { return "main_front"; }

    // Loads the face's interface file with the face as owner, which
    // connects the outlets, and puts its content view into the face.
    void loadFromNib();

    std::weak_ptr<platform::ui::ImageView> profile_img;
    std::weak_ptr<platform::ui::Label> profile_name;
    std::weak_ptr<platform::ui::ImageView> title_img;
    std::weak_ptr<platform::ui::Label> title_label;
};

} // namespace tolven
