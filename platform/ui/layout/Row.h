#pragma once

#include "platform/ui/layout/Symbol.h"

#include <cmath>
#include <vector>

namespace platform::ui {

// Coefficients this small are rounding left over from cancellation.
constexpr double nearZero = 1e-9;

struct Term {
    SymbolId symbol;
    double coefficient;
};

// constant + Σ coefficient·symbol, over distinct symbols kept sorted by id. In
// the tableau a row gives the value of its basic symbol in terms of the
// parametric ones.
class Row {
public:
    Row() = default;
    explicit Row(double constant)
        : constant_(constant)
    {
    }

    double constant() const { return constant_; }
    void addToConstant(double amount) { constant_ += amount; }
    const std::vector<Term>& terms() const { return terms_; }
    bool isEmpty() const { return terms_.empty(); }

    double coefficient(SymbolId symbol) const;
    // Adds to a symbol's coefficient; true when the symbol came in or went
    // out of the row.
    bool insert(SymbolId symbol, double coefficient);
    // False when the symbol was not there.
    bool remove(SymbolId symbol);
    void scale(double factor);

    // Adds factor × other. `changed(symbol, added)` hears of every symbol that
    // comes in or goes out, so that column indexes can follow. The terms are
    // merged into `spare`, which then trades places with them, so that steady
    // work allocates nothing.
    template<typename Changed>
    void addScaled(const Row& other, double factor, std::vector<Term>& spare, Changed&& changed);

    // Solves 0 = this for `symbol`, which must be in the row: afterwards the
    // row gives the symbol's value and no longer holds it.
    void solveFor(SymbolId symbol);

private:
    double constant_ = 0;
    std::vector<Term> terms_;
};

template<typename Changed>
void Row::addScaled(const Row& other, double factor, std::vector<Term>& merged, Changed&& changed)
{
    constant_ += other.constant_ * factor;
    if (other.terms_.empty())
        return;
    merged.clear();
    auto a = terms_.begin();
    auto b = other.terms_.begin();
    while (a != terms_.end() || b != other.terms_.end()) {
        if (b == other.terms_.end() || (a != terms_.end() && a->symbol < b->symbol)) {
            merged.push_back(*a++);
        } else if (a == terms_.end() || b->symbol < a->symbol) {
            double value = b->coefficient * factor;
            if (std::abs(value) > nearZero) {
                merged.push_back({ b->symbol, value });
                changed(b->symbol, true);
            }
            ++b;
        } else {
            double value = a->coefficient + b->coefficient * factor;
            if (std::abs(value) > nearZero)
                merged.push_back({ a->symbol, value });
            else
                changed(a->symbol, false);
            ++a;
            ++b;
        }
    }
    terms_.swap(merged);
}

} // namespace platform::ui
