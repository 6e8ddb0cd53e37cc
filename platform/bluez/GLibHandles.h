/*
 * Wraps two GLib C handles so that C++ scope frees them: Variant holds one GVariant reference, a
 * copy adds one and a move hands its own over, while ErrorHolder owns one GError that GLib fills
 * through out() and frees it once.
 */
#pragma once

#include <gio/gio.h>

#include <string>
#include <utility>

namespace platform::bluez {

// Owns one reference to a GVariant; a floating one is sunk on adoption.
class Variant {
public:
    Variant() = default;
    // Takes over `value`'s reference (sinking a floating one).
    explicit Variant(GVariant* value)
        : value_(value ? g_variant_take_ref(value) : nullptr)
    {
    }
    // Adds a reference for the new holder, so the caller keeps the one it had.
    static Variant retain(GVariant* value) { return Variant(value ? g_variant_ref(value) : nullptr); }
    Variant(const Variant& other)
        : value_(other.value_ ? g_variant_ref(other.value_) : nullptr)
    {
    }
    Variant(Variant&& other) noexcept
        : value_(std::exchange(other.value_, nullptr))
    {
    }
    // Taking the argument by value lets copy and move assignment share this swap; the old value is
    // released when `other` leaves scope, and self-assignment is harmless.
    Variant& operator=(Variant other) noexcept
    {
        std::swap(value_, other.value_);
        return *this;
    }
    ~Variant()
    {
        if (value_)
            g_variant_unref(value_);
    }

    GVariant* get() const { return value_; }
    explicit operator bool() const { return value_ != nullptr; }
    bool is(const char* type) const { return value_ && g_variant_is_of_type(value_, G_VARIANT_TYPE(type)); }

private:
    GVariant* value_ = nullptr;
};

// Owns a GError and frees it.
class ErrorHolder {
public:
    ErrorHolder() = default;
    ErrorHolder(const ErrorHolder&) = delete;
    ErrorHolder& operator=(const ErrorHolder&) = delete;
    ~ErrorHolder()
    {
        if (error_)
            g_error_free(error_);
    }

    GError** out() { return &error_; }
    GError* get() const { return error_; }
    explicit operator bool() const { return error_ != nullptr; }
    // Gives an empty string when no error is held.
    std::string message() const { return error_ ? error_->message : ""; }

private:
    GError* error_ = nullptr;
};

} // namespace platform::bluez
