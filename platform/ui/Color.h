/*
 * A colour as four doubles, with factory functions for fixed and named colours. The defaulted
 * equality compares all four components exactly.
 */
#pragma once

namespace platform::ui {

// An sRGB colour with components from 0 to 1. The named system colours are
// their light-appearance values; the toolkit draws in light appearance only.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    // Alpha defaults to 0, so a default-constructed Color equals clear().
    double alpha = 0;

    static Color rgba(double red, double green, double blue, double alpha = 1) { return { red, green, blue, alpha }; }
    static Color white(double white, double alpha = 1) { return { white, white, white, alpha }; }

    static Color clear() { return { 0, 0, 0, 0 }; }
    static Color black() { return { 0, 0, 0, 1 }; }
    static Color white() { return { 1, 1, 1, 1 }; }
    // Calls the one-argument white(double), not white(), so the result is 0.5 grey at full alpha.
    static Color gray() { return white(0.5); }
    static Color lightGray() { return white(2.0 / 3); }
    static Color darkGray() { return white(1.0 / 3); }

    static Color systemBlue();
    static Color systemRed();
    static Color systemGray();
    static Color systemGray2();
    static Color systemGray3();
    static Color systemGray4();
    static Color systemGray5();
    static Color systemGray6();
    static Color systemBackground() { return white(); }
    static Color label() { return black(); }
    static Color secondaryLabel();
    static Color placeholderText();
    static Color separator();

    Color withAlphaComponent(double newAlpha) const { return { red, green, blue, newAlpha }; }
    // Any alpha of 1 or more counts as opaque. rgba() does not clamp, so components can lie
    // outside 0–1.
    bool isOpaque() const { return alpha >= 1; }

    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace platform::ui
