#pragma once

#include "platform/ui/View.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"

#include <memory>

namespace tolven {

// The back face of the staff ID card: three captions with their values under
// the airline's mark. Its content comes from the interface file "main_back";
// the screen fills it.
class main_back final : public platform::ui::View {
public:
    static constexpr const char* captionFontName = "BrantwickSansApp-Bold";
    static constexpr const char* valueFontName = "BrantwickSansApp-Regular";
    static constexpr double fontSize = 16;

    main_back() { loadFromNib(); }
    std::string className() const override { return "main_back"; }

    // Loads the face's interface file with the face as owner, which
    // connects the outlets, and puts its content view into the face.
    void loadFromNib();

    std::weak_ptr<platform::ui::ImageView> back_airline_img;
    std::weak_ptr<platform::ui::Label> back_sabun;
    std::weak_ptr<platform::ui::Label> back_sabun_txt;
    std::weak_ptr<platform::ui::Label> back_department;
    std::weak_ptr<platform::ui::Label> back_department_text;
    std::weak_ptr<platform::ui::Label> back_rank;
    std::weak_ptr<platform::ui::Label> back_rank_text;
};

} // namespace tolven
