#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/graphics/TextMeasurement.h"
#include "platform/ui/interface/InterfaceObject.h"

#include <optional>

namespace platform::ui {

// Values that several classes read from their interface-file keys. Each
// gives nothing for a missing key or a name it does not know, and throws
// InterfaceFileError for a value of the wrong type, as InterfaceObject does.

// "#rrggbb", "#rrggbbaa" or a system colour name ("white", "systemGray4")
// under `key`; nothing for null too.
std::optional<Color> decodeColor(const InterfaceObject& spec, const char* key);
// {"font": {"name": ..., "size": ..., "bold": ...}}: the named font, or the
// system font, at 17 points unless the size is given.
std::optional<Font> decodeFont(const InterfaceObject& spec);
// "textAlignment": "natural", "left", "center" or "right".
std::optional<TextAlignment> decodeTextAlignment(const InterfaceObject& spec);

} // namespace platform::ui
