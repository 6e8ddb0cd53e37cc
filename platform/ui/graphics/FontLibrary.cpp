/*
 * Keeps one process-wide Fontconfig configuration, with the Pango font map and context built from
 * it, and turns Font values into Pango font descriptions. The configuration comes from the system,
 * from a fonts.conf file, or from a bundle's fonts.conf. Each change runs on the checked main
 * queue and goes through Backend::use, which swaps the map, context and configuration together.
 * resolvedFamily and resolvedWeight ask the current map which face it actually loads.
 */
#include "platform/ui/graphics/FontLibrary.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/MainQueueCheck.h"
#include "platform/ui/graphics/FontBackend.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <optional>
#include <string_view>

namespace platform::ui {

namespace {

// Lets unique_ptr destroy a Fontconfig configuration when the pointer goes away.
struct FcConfigRelease {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using FcConfigPtr = std::unique_ptr<FcConfig, FcConfigRelease>;

PangoWeight pangoWeight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::ultraLight: return PANGO_WEIGHT_ULTRALIGHT;
    case FontWeight::thin: return PANGO_WEIGHT_THIN;
    case FontWeight::light: return PANGO_WEIGHT_LIGHT;
    case FontWeight::regular: return PANGO_WEIGHT_NORMAL;
    case FontWeight::medium: return PANGO_WEIGHT_MEDIUM;
    case FontWeight::semibold: return PANGO_WEIGHT_SEMIBOLD;
    case FontWeight::bold: return PANGO_WEIGHT_BOLD;
    // Pango's scale names differ: heavy maps to ultrabold, and black maps to Pango's heavy.
    case FontWeight::heavy: return PANGO_WEIGHT_ULTRABOLD;
    case FontWeight::black: return PANGO_WEIGHT_HEAVY;
    }
    // Reached only for a value outside the enum.
    return PANGO_WEIGHT_NORMAL;
}

// The weight a face name ends in ("...-Bold", "...-SemiBold"), if it ends in one.
std::optional<FontWeight> weightOfName(std::string_view name)
{
    static const std::pair<std::string_view, FontWeight> suffixes[] = {
        { "ultralight", FontWeight::ultraLight },
        { "extralight", FontWeight::ultraLight },
        { "thin", FontWeight::thin },
        { "light", FontWeight::light },
        { "regular", FontWeight::regular },
        { "medium", FontWeight::medium },
        { "semibold", FontWeight::semibold },
        { "demibold", FontWeight::semibold },
        { "bold", FontWeight::bold },
        { "extrabold", FontWeight::heavy },
        { "heavy", FontWeight::heavy },
        { "black", FontWeight::black },
    };
    // Only the text after the last dash counts: "Brand-SemiBold" gives semibold, while "Brand" or
    // "Brand-Condensed" give nothing.
    const auto dash = name.rfind('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const std::string_view suffix = name.substr(dash + 1);
    for (const auto& [word, weight] : suffixes) {
        // Lengths are compared first, so only whole words match, ASCII case-insensitively: "bold"
        // does not match "SemiBold".
        if (suffix.size() == word.size() && g_ascii_strncasecmp(suffix.data(), word.data(), word.size()) == 0)
            return weight;
    }
    return std::nullopt;
}

} // namespace

// The font map and context are replaced together whenever the configuration
// changes; the font map keeps its configuration alive.
struct FontLibrary::Backend {
    FcConfigPtr config;
    GObjectPtr<PangoFontMap> fontMap;
    GObjectPtr<PangoContext> context;

    void use(FcConfigPtr newConfig)
    {
        // A Cairo FreeType font map that reads the new configuration.
        GObjectPtr<PangoFontMap> map(pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT));
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map.get()), newConfig.get());
        GObjectPtr<PangoContext> newContext(pango_font_map_create_context(map.get()));

        cairo_font_options_t* options = cairo_font_options_create();
        // Hinting off, together with unrounded glyph positions below, keeps metrics and positions
        // fractional instead of snapping them to whole units.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(newContext.get(), options);
        // The context keeps its own copy of the options.
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(newContext.get(), FALSE);

        // Assigning releases the old context, then the old map, then the old configuration, each
        // before what it was built from.
        context = std::move(newContext);
        fontMap = std::move(map);
        config = std::move(newConfig);
    }
};

FontLibrary& FontLibrary::shared()
{
    static FontLibrary* library = new FontLibrary; // lives to the end of the process
    return *library;
}

FontLibrary::FontLibrary()
    : backend_(std::make_unique<Backend>())
{
    // The shared context is usable as soon as the library exists.
    useSystemConfiguration();
}

FontLibrary::~FontLibrary() = default;

void FontLibrary::useSystemConfiguration()
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    // The system's default configuration, with its fonts already scanned.
    FcConfigPtr config(FcInitLoadConfigAndFonts());
    backend_->use(std::move(config));
}

bool FontLibrary::loadConfiguration(const std::filesystem::path& fontsConf)
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    // Loads the default configuration without fonts, parses the given file on top and builds its
    // fonts; on any failure the configuration in use stays and false is returned.
    FcConfigPtr config(FcInitLoadConfig());
    if (!config || !FcConfigParseAndLoad(config.get(), reinterpret_cast<const FcChar8*>(fontsConf.c_str()), FcTrue)
        || !FcConfigBuildFonts(config.get())) {
        console("Font configuration " + fontsConf.filename().string() + " could not be loaded; using the system fonts");
        return false;
    }
    backend_->use(std::move(config));
    return true;
}

bool FontLibrary::loadConfigurationOfBundle(const Bundle& bundle)
{
    PLATFORM_DCHECK_ON_MAIN_QUEUE();
    if (auto file = bundle.pathForResource("fonts", "conf"))
        return loadConfiguration(*file);
    // A bundle without fonts.conf falls back to the system fonts and still counts as success.
    useSystemConfiguration();
    return true;
}

namespace {

// What the font map loads for `font`: its actual family and weight.
FontDescriptionPtr loadedDescription(const FontLibrary::Backend& backend, const Font& font)
{
    auto description = fontDescription(font);
    GObjectPtr<PangoFont> loaded(
        pango_font_map_load_font(backend.fontMap.get(), backend.context.get(), description.get()));
    // Null when the map loads no font, which both callers turn into empty results.
    return FontDescriptionPtr(loaded ? pango_font_describe(loaded.get()) : nullptr);
}

} // namespace

std::string FontLibrary::resolvedFamily(const Font& font) const
{
    auto actual = loadedDescription(*backend_, font);
    const char* family = actual ? pango_font_description_get_family(actual.get()) : nullptr;
    // Returns an empty string when no font could be loaded.
    return family ? family : "";
}

int FontLibrary::resolvedWeight(const Font& font) const
{
    auto actual = loadedDescription(*backend_, font);
    // Pango's numeric weight, such as 400 for normal, or 0 when nothing loaded.
    return actual ? static_cast<int>(pango_font_description_get_weight(actual.get())) : 0;
}

PangoContext* pangoContext()
{
    // The pointer may be released once the next configuration change replaces the context.
    return FontLibrary::shared().backend().context.get();
}

FontDescriptionPtr fontDescription(const Font& font, double scale)
{
    FontDescriptionPtr description(pango_font_description_new());
    // The system font is whatever sans-serif face the configuration prefers.
    // A face named with a weight ("Brand-Bold") draws in that weight, in the
    // family of its full name when the configuration knows it, else of the
    // name before the weight.
    FontWeight weight = font.weight;
    if (font.isSystemFont()) {
        pango_font_description_set_family(description.get(), "system-ui,sans-serif");
    } else if (auto named = weightOfName(font.name)) {
        // The dash exists because weightOfName matched, so "Brand-Bold" lists the families
        // "Brand-Bold,Brand".
        const std::string families = font.name + "," + font.name.substr(0, font.name.rfind('-'));
        pango_font_description_set_family(description.get(), families.c_str());
        // An explicit non-regular weight wins over the one in the name.
        if (weight == FontWeight::regular)
            weight = *named;
    } else {
        pango_font_description_set_family(description.get(), font.name.c_str());
    }
    pango_font_description_set_weight(description.get(), pangoWeight(weight));
    // A size that is not positive gets the default size rather than an invisible font.
    double size = (font.pointSize > 0 ? font.pointSize : Font {}.pointSize) * scale;
    // The size is absolute, in device units times PANGO_SCALE: 17 points at scale 2 gives 34 ×
    // 1024.
    pango_font_description_set_absolute_size(description.get(), size * PANGO_SCALE);
    return description;
}

} // namespace platform::ui
