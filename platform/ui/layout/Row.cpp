/*
 * Carries out Row's edits on its id-sorted term vector: each lookup is a binary search, and a
 * coefficient that cancels to within nearZero removes its term instead of lingering as rounding.
 */
#include "platform/ui/layout/Row.h"

#include <algorithm>

namespace platform::ui {

namespace {

// lower_bound yields either the symbol's term or the place where inserting it keeps the ids
// sorted.
auto findTerm(auto& terms, SymbolId symbol)
{
    return std::lower_bound(
        terms.begin(), terms.end(), symbol, [](const Term& term, SymbolId s) { return term.symbol < s; });
}

} // namespace

double Row::coefficient(SymbolId symbol) const
{
    auto it = findTerm(terms_, symbol);
    return it != terms_.end() && it->symbol == symbol ? it->coefficient : 0;
}

bool Row::insert(SymbolId symbol, double coefficient)
{
    auto it = findTerm(terms_, symbol);
    if (it != terms_.end() && it->symbol == symbol) {
        it->coefficient += coefficient;
        if (std::abs(it->coefficient) > nearZero)
            return false;
        terms_.erase(it);
        return true;
    }
    if (std::abs(coefficient) <= nearZero)
        return false;
    terms_.insert(it, { symbol, coefficient });
    return true;
}

bool Row::remove(SymbolId symbol)
{
    auto it = findTerm(terms_, symbol);
    if (it == terms_.end() || it->symbol != symbol)
        return false;
    terms_.erase(it);
    return true;
}

void Row::scale(double factor)
{
    constant_ *= factor;
    for (auto& term : terms_)
        term.coefficient *= factor;
}

// From 0 = c + a·s + rest comes s = -(c + rest)/a: for 0 = 4 + 2s + x the row becomes -2 - 0.5x.
// The symbol must be present, or a is zero.
void Row::solveFor(SymbolId symbol)
{
    double coefficient = this->coefficient(symbol);
    remove(symbol);
    scale(-1 / coefficient);
}

} // namespace platform::ui
