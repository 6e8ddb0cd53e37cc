/*
 * Keeps linear constraints in a simplex tableau whose rows each give one basic symbol in terms of
 * parametric ones, with a column list per symbol naming the rows that hold it, so substitution
 * touches only those rows. Non-required constraints add error symbols weighted in objective levels
 * ordered from highest priority down. A symbol improves the objective when its first nonzero level
 * coefficient is negative. addConstraint and removeConstraint edit the tableau and mark it for
 * optimize, which value() runs lazily. setConstant instead optimizes first and then restores
 * feasibility with the dual simplex. Symbols, rows and constraint ids are recycled through free
 * lists.
 */
#include "platform/ui/layout/SimplexSolver.h"

#include <algorithm>
#include <limits>

namespace platform::ui {

namespace {

// A tableau this size never needs more; the limit only guards against a loop
// that rounding could start.
constexpr int pivotLimit = 100000;

} // namespace

SymbolId SimplexSolver::newSymbol(SymbolKind kind)
{
    SymbolId id;
    // A released id is reused, which keeps the per-level coefficient vectors, indexed by id,
    // short; the entry is reset to parametric (row -1) with an empty column.
    if (!freeSymbols_.empty()) {
        id = freeSymbols_.back();
        freeSymbols_.pop_back();
    } else {
        id = static_cast<SymbolId>(symbols_.size());
        symbols_.emplace_back();
    }
    SymbolInfo& info = symbols_[id];
    info.kind = kind;
    info.row = -1;
    info.column.clear();
    return id;
}

void SimplexSolver::releaseSymbol(SymbolId symbol)
{
    // Zeroing every level's coefficient lets a later reuse of this id start neutral. Rows are not
    // touched here, so callers first take the symbol out through dropRow or purge.
    for (Level& level : levels_) {
        // Level vectors grow lazily, so a level may not yet reach this id.
        if (symbol < level.coefficients.size())
            level.coefficients[symbol] = 0;
    }
    improving_.erase(symbol);
    freeSymbols_.push_back(symbol);
}

// The basic symbol is not a term of its own row; only the term symbols get this index in their
// columns.
std::uint32_t SimplexSolver::addRow(SymbolId basic, Row row)
{
    std::uint32_t index;
    if (!freeRows_.empty()) {
        index = freeRows_.back();
        freeRows_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(rows_.size());
        rows_.emplace_back();
    }
    rows_[index] = { std::move(row), basic };
    for (const Term& term : rows_[index].row.terms())
        columnAdd(term.symbol, index);
    symbols_[basic].row = static_cast<std::int32_t>(index);
    return index;
}

// Unlinks the row from its terms' columns, leaves its basic symbol parametric, and queues the
// emptied slot for reuse by addRow.
void SimplexSolver::dropRow(std::uint32_t index)
{
    TableauRow& row = rows_[index];
    for (const Term& term : row.row.terms())
        columnRemove(term.symbol, index);
    symbols_[row.basic].row = -1;
    row = {};
    freeRows_.push_back(index);
}

// Column order carries no meaning, so removal swaps in the last entry and pops; a row that is not
// listed is ignored.
void SimplexSolver::columnRemove(SymbolId symbol, std::uint32_t row)
{
    auto& column = symbols_[symbol].column;
    auto it = std::find(column.begin(), column.end(), row);
    if (it == column.end())
        return;
    *it = column.back();
    column.pop_back();
}

// Keeps the columns in step with the terms that addScaled brings into or cancels out of this row.
void SimplexSolver::addScaledToRow(std::uint32_t index, const Row& source, double factor)
{
    rows_[index].row.addScaled(source, factor, spare_, [&](SymbolId symbol, bool added) {
        if (added)
            columnAdd(symbol, index);
        else
            columnRemove(symbol, index);
    });
}

// Called once `symbol` has just become basic at sourceRow: every row, every level and the active
// phase-one row that still hold it are rewritten with that row's expression.
void SimplexSolver::substitute(SymbolId symbol, std::uint32_t sourceRow)
{
    const Row& source = rows_[sourceRow].row;
    auto& column = symbols_[symbol].column;
    // Each rewritten row leaves the column, and the source row never holds
    // the symbol, so the column empties.
    while (!column.empty()) {
        std::uint32_t index = column.back();
        column.pop_back();
        Row& row = rows_[index].row;
        double coefficient = row.coefficient(symbol);
        row.remove(symbol);
        addScaledToRow(index, source, coefficient);
        // A rewritten row may go negative; dualOptimize rechecks each noted row, so an extra entry
        // costs only a look.
        noteIfInfeasible(index);
    }
    for (Level& level : levels_) {
        double coefficient = objectiveCoefficient(level, symbol);
        if (coefficient == 0)
            continue;
        // The level's weight on the symbol is replaced by the same weight spread over the source
        // row's terms.
        level.coefficients[symbol] = 0;
        addRowToObjective(level, source, coefficient);
    }
    // The symbol is basic now, so refreshImproving takes it out of the improving set.
    refreshImproving(symbol);
    // Without this, the phase-one objective would still price a symbol that has just turned basic.
    if (phaseOne_) {
        double coefficient = phaseOne_->coefficient(symbol);
        if (coefficient != 0) {
            phaseOne_->remove(symbol);
            phaseOne_->addScaled(source, coefficient, spare_, [](SymbolId, bool) {});
        }
    }
}

void SimplexSolver::addToObjective(Level& level, SymbolId symbol, double amount)
{
    // The vector is sized to the full symbol count on first need. Snapping tiny sums to zero keeps
    // rounding from making a symbol look improving.
    if (level.coefficients.size() <= symbol)
        level.coefficients.resize(symbols_.size(), 0);
    double& coefficient = level.coefficients[symbol];
    coefficient += amount;
    if (std::abs(coefficient) <= nearZero)
        coefficient = 0;
    refreshImproving(symbol);
}

void SimplexSolver::addRowToObjective(Level& level, const Row& row, double factor)
{
    for (const Term& term : row.terms())
        addToObjective(level, term.symbol, term.coefficient * factor);
}

void SimplexSolver::refreshImproving(SymbolId symbol)
{
    // A symbol improves the objective when its first coefficient that is
    // not zero, from the highest priority down, is negative.
    const SymbolInfo& info = symbols_[symbol];
    bool improves = false;
    // Dummies must stay at zero and externals never enter, so neither is a candidate. Example over
    // levels 750 and 250: weights (0, -1) improve, but (2, -5) do not, because the higher level
    // decides.
    if (info.kind != SymbolKind::dummy && info.kind != SymbolKind::external && info.row < 0) {
        for (const Level& level : levels_) {
            double coefficient = objectiveCoefficient(level, symbol);
            if (coefficient != 0) {
                improves = coefficient < 0;
                break;
            }
        }
    }
    if (improves)
        improving_.insert(symbol);
    else
        improving_.erase(symbol);
}

void SimplexSolver::pivot(std::uint32_t index, SymbolId entering)
{
    TableauRow& tableauRow = rows_[index];
    SymbolId leaving = tableauRow.basic;
    Row& row = tableauRow.row;
    // leaving = c + a·entering + rest, so entering = (leaving - c - rest) / a.
    double a = row.coefficient(entering);
    row.remove(entering);
    columnRemove(entering, index);
    // Example: leaving = 3 + 2e + x turns into 3 + x - leaving, and scaling by -1/2 gives e = -1.5
    // - 0.5x + 0.5·leaving.
    row.insert(leaving, -1);
    columnAdd(leaving, index);
    row.scale(-1 / a);
    tableauRow.basic = entering;
    symbols_[leaving].row = -1;
    symbols_[entering].row = static_cast<std::int32_t>(index);
    // Every other row, level and phase-one row holding entering is rewritten from the new row.
    substitute(entering, index);
}

// Strikes the symbol from every row and objective without substituting, which fixes it at zero.
// Callers first drop its row when it is basic.
void SimplexSolver::purge(SymbolId symbol)
{
    auto& column = symbols_[symbol].column;
    while (!column.empty()) {
        std::uint32_t index = column.back();
        column.pop_back();
        rows_[index].row.remove(symbol);
    }
    for (Level& level : levels_) {
        if (symbol < level.coefficients.size())
            level.coefficients[symbol] = 0;
    }
    improving_.erase(symbol);
    if (phaseOne_)
        phaseOne_->remove(symbol);
}

// Exact float match; -1 when no level has this priority.
int SimplexSolver::levelIndex(float priority) const
{
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        if (levels_[i].priority == priority)
            return static_cast<int>(i);
    }
    return -1;
}

// Levels stay sorted by descending priority: the new one goes before the first level whose
// priority is lower or equal. With 750 and 250 present, asking for 500 puts it between them. Each
// call counts one user, which releaseLevel gives back.
SimplexSolver::Level& SimplexSolver::levelFor(float priority)
{
    auto it
        = std::find_if(levels_.begin(), levels_.end(), [&](const Level& level) { return level.priority <= priority; });
    if (it == levels_.end() || it->priority != priority)
        it = levels_.insert(it, Level { priority, {}, 0 });
    ++it->users;
    return *it;
}

void SimplexSolver::releaseLevel(float priority)
{
    int index = levelIndex(priority);
    // An unknown priority is ignored, and the level survives while another constraint still uses
    // it.
    if (index < 0 || --levels_[static_cast<std::size_t>(index)].users > 0)
        return;
    // Only rounding can be left in it; the symbols it held are judged without it.
    std::vector<double> leftover = std::move(levels_[static_cast<std::size_t>(index)].coefficients);
    levels_.erase(levels_.begin() + index);
    // For these symbols the deciding coefficient may now come from a lower level, so each is
    // judged again.
    for (std::size_t symbol = 0; symbol < leftover.size(); ++symbol) {
        if (leftover[symbol] != 0)
            refreshImproving(static_cast<SymbolId>(symbol));
    }
}

SimplexSolver::Variable SimplexSolver::addVariable()
{
    // A new variable is parametric, so it reads zero until some constraint makes it basic.
    return newSymbol(SymbolKind::external);
}

void SimplexSolver::removeVariable(Variable variable)
{
    // A basic variable first gives up its row, then every remaining reference is purged.
    if (symbols_[variable].row >= 0)
        dropRow(static_cast<std::uint32_t>(symbols_[variable].row));
    purge(variable);
    releaseSymbol(variable);
}

double SimplexSolver::value(Variable variable)
{
    // Optimizes once after any batch of edits; a variable basic in no row reads zero.
    if (needsOptimize_) {
        needsOptimize_ = false;
        optimize(nullptr);
    }
    std::int32_t row = symbols_[variable].row;
    return row >= 0 ? rows_[static_cast<std::size_t>(row)].row.constant() : 0;
}

SymbolId SimplexSolver::chooseSubject(const Row& row, const ConstraintInfo& info) const
{
    // An unrestricted variable can take whatever value the equation needs.
    for (const Term& term : row.terms()) {
        if (!isRestricted(term.symbol))
            return term.symbol;
    }
    // A restricted one with a negative coefficient comes out at constant/|a| ≥ 0,
    // which is safe when no other row holds it: the constraint's own slack or
    // error, or a parameter that only the objective holds.
    for (SymbolId own : { info.marker, info.other }) {
        // A dummy is skipped because a required equality's marker must stay exactly zero.
        if (own != noSymbol && symbols_[own].kind != SymbolKind::dummy && row.coefficient(own) < 0)
            return own;
    }
    for (const Term& term : row.terms()) {
        const SymbolInfo& symbol = symbols_[term.symbol];
        // An empty column means no row holds the symbol, so making it basic rewrites only the
        // objectives and leaves every other row feasible.
        if (symbol.kind != SymbolKind::dummy && term.coefficient < 0 && symbol.column.empty())
            return term.symbol;
    }
    return noSymbol;
}

std::optional<SimplexSolver::ConstraintId> SimplexSolver::addConstraint(
    const Expression& expression, Relation relation, Strength strength)
{
    ConstraintInfo info;
    // For ≤ the expression is negated, so every inequality is kept as expression ≥ 0: x - 10 ≤ 0
    // becomes -x + 10 ≥ 0. The sign is stored for setConstant.
    info.sign = relation == Relation::lessOrEqual ? -1 : 1;
    info.constant = expression.constant;
    info.strength = strength;

    Row row(info.sign * expression.constant);
    for (const auto& [variable, coefficient] : expression.terms) {
        // A variable that is already basic is replaced by its row, so the new row mentions only
        // parametric symbols.
        std::int32_t basic = symbols_[variable].row;
        if (basic >= 0)
            row.addScaled(
                rows_[static_cast<std::size_t>(basic)].row, info.sign * coefficient, spare_, [](SymbolId, bool) {});
        else
            row.insert(variable, info.sign * coefficient);
    }
    bool required = strength.isRequired();
    std::vector<SymbolId> errors;
    if (relation != Relation::equal) {
        // expression ≥ 0 becomes expression - slack = 0, and, when it may be
        // broken, expression - slack + error = 0 with the error minimised.
        info.marker = newSymbol(SymbolKind::slack);
        info.markerCoefficient = -1;
        row.insert(info.marker, -1);
        if (!required) {
            info.other = newSymbol(SymbolKind::error);
            row.insert(info.other, 1);
            errors.push_back(info.other);
        }
    } else if (required) {
        // The dummy marks the constraint's row so that removeConstraint and setConstant can find
        // it; the optimizer never lets it enter.
        info.marker = newSymbol(SymbolKind::dummy);
        row.insert(info.marker, 1);
    } else {
        // expression = plus - minus, both minimised.
        info.marker = newSymbol(SymbolKind::error);
        info.other = newSymbol(SymbolKind::error);
        info.markerCoefficient = -1;
        row.insert(info.marker, -1);
        row.insert(info.other, 1);
        errors = { info.marker, info.other };
    }
    // Every error of one constraint shares one level with weight 1 each, and the constraint counts
    // once as a user of that level.
    if (!errors.empty()) {
        Level& level = levelFor(strength.priority);
        for (SymbolId error : errors)
            addToObjective(level, error, 1);
    }
    // Negating keeps 0 = row valid, and a nonnegative constant lets a subject with a negative
    // coefficient start at constant/|a| ≥ 0.
    if (row.constant() < 0)
        row.scale(-1);

    SymbolId subject = chooseSubject(row, info);
    bool onlyDummies = std::all_of(row.terms().begin(), row.terms().end(),
        [&](const Term& term) { return symbols_[term.symbol].kind == SymbolKind::dummy; });
    bool added = true;
    if (subject == noSymbol && onlyDummies) {
        // Nothing but other equalities' markers: the constraint either follows
        // from those (its marker then stays basic at zero) or contradicts them.
        if (std::abs(row.constant()) <= nearZero)
            subject = info.marker;
        else
            added = false;
    }
    if (subject != noSymbol) {
        row.solveFor(subject);
        // Making the subject basic rewrites every other row and level that held it.
        substitute(subject, addRow(subject, std::move(row)));
    } else if (added) {
        // Without a usable subject, phase one decides whether the row can reach zero at all.
        added = addWithArtificialVariable(std::move(row));
    }
    // A rejected constraint leaves nothing behind: its markers are purged and released, and its
    // level user is returned.
    if (!added) {
        for (SymbolId own : { info.marker, info.other }) {
            if (own != noSymbol) {
                purge(own);
                releaseSymbol(own);
            }
        }
        if (!errors.empty())
            releaseLevel(strength.priority);
        needsOptimize_ = true;
        return std::nullopt;
    }
    needsOptimize_ = true;

    ConstraintId id;
    // Ids of removed constraints are reused; the stored info keeps the constant and sign that
    // setConstant compares against.
    if (!freeConstraints_.empty()) {
        id = freeConstraints_.back();
        freeConstraints_.pop_back();
        constraints_[id] = info;
    } else {
        id = static_cast<ConstraintId>(constraints_.size());
        constraints_.push_back(info);
    }
    return id;
}

bool SimplexSolver::addWithArtificialVariable(Row row)
{
    // Phase one: a new variable stands for the row's value, which is ≥ 0 now
    // and must be brought to zero while every other row stays feasible.
    SymbolId artificial = newSymbol(SymbolKind::slack);
    // The copy is the phase-one objective, the artificial's value; phaseOne_ points at it only
    // during this optimize, so substitute keeps it current at each pivot.
    Row phaseOne = row;
    std::uint32_t index = addRow(artificial, std::move(row));
    phaseOne_ = &phaseOne;
    optimize(&phaseOne);
    phaseOne_ = nullptr;
    // This is looser than nearZero to allow for rounding over many pivots. A minimum above it
    // means the row cannot reach zero, so the constraint conflicts with those already held.
    bool satisfied = std::abs(phaseOne.constant()) <= 1e-7;

    if (symbols_[artificial].row >= 0) {
        index = static_cast<std::uint32_t>(symbols_[artificial].row);
        // A satisfied row with no terms means the equation already follows from the others, so
        // nothing is kept.
        if (!satisfied || rows_[index].row.isEmpty()) {
            // Unsatisfied: the other rows never took in the new equation (the
            // artificial variable, being basic, is in none of them), so
            // dropping its row undoes the addition.
            dropRow(index);
        } else {
            // The artificial, basic at zero, is swapped for a non-dummy term when the row has one,
            // so the equation stays in the tableau without it.
            const auto& terms = rows_[index].row.terms();
            auto entering = std::find_if(terms.begin(), terms.end(),
                [&](const Term& term) { return symbols_[term.symbol].kind != SymbolKind::dummy; });
            pivot(index, entering != terms.end() ? entering->symbol : terms.front().symbol);
        }
    }
    // Parametric at zero: taking it out of every row fixes it there.
    purge(artificial);
    releaseSymbol(artificial);
    return satisfied;
}

std::uint32_t SimplexSolver::markerLeavingRow(SymbolId marker) const
{
    // Prefer the row that keeps every restricted variable feasible when the
    // marker enters; an unrestricted row can always give it up.
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t negative = none, positive = none, unrestricted = none;
    double negativeRatio = 0, positiveRatio = 0;
    for (std::uint32_t index : symbols_[marker].column) {
        const TableauRow& row = rows_[index];
        double a = row.row.coefficient(marker);
        if (!isRestricted(row.basic)) {
            // Among unrestricted rows the lowest basic id wins, keeping the choice deterministic.
            if (unrestricted == none || row.basic < rows_[unrestricted].basic)
                unrestricted = index;
        } else if (a < 0) {
            // Here the smallest constant/|a| is the row that hits zero first as the marker grows:
            // constants 4 with a = -2 (ratio 2) and 3 with a = -1 (ratio 3) pick the first.
            double ratio = -row.row.constant() / a;
            if (negative == none || ratio < negativeRatio) {
                negative = index;
                negativeRatio = ratio;
            }
        } else {
            double ratio = row.row.constant() / a;
            if (positive == none || ratio < positiveRatio) {
                positive = index;
                positiveRatio = ratio;
            }
        }
    }
    // The caller passes only a marker with a non-empty column, and each listed row falls into one
    // of the three groups, so a row is found.
    return negative != none ? negative : positive != none ? positive : unrestricted;
}

void SimplexSolver::removeConstraint(ConstraintId constraint)
{
    ConstraintInfo info = constraints_[constraint];
    freeConstraints_.push_back(constraint);

    // Each error's current weight leaves its level first: a basic error contributes its row, a
    // parametric one its own coefficient. This undoes the +1 that addConstraint added.
    if (!info.strength.isRequired()) {
        Level& level = levels_[static_cast<std::size_t>(levelIndex(info.strength.priority))];
        for (SymbolId own : { info.marker, info.other }) {
            if (own == noSymbol || symbols_[own].kind != SymbolKind::error)
                continue;
            std::int32_t basic = symbols_[own].row;
            if (basic >= 0)
                addRowToObjective(level, rows_[static_cast<std::size_t>(basic)].row, -1);
            else
                addToObjective(level, own, -1);
        }
    }
    // The marker appears only through this constraint's equation: made basic,
    // its row is that equation, and dropping the row removes the constraint.
    SymbolId marker = info.marker;
    if (symbols_[marker].row < 0 && !symbols_[marker].column.empty()) {
        std::uint32_t index = markerLeavingRow(marker);
        pivot(index, marker);
    }
    // The marker is basic either because it was chosen as subject or because it was pivoted in
    // above; its row is the constraint's equation.
    if (symbols_[marker].row >= 0)
        dropRow(static_cast<std::uint32_t>(symbols_[marker].row));
    for (SymbolId own : { info.marker, info.other }) {
        if (own == noSymbol)
            continue;
        // The other error may still be basic in a row of its own; both symbols are then purged and
        // released.
        if (symbols_[own].row >= 0)
            dropRow(static_cast<std::uint32_t>(symbols_[own].row));
        purge(own);
        releaseSymbol(own);
    }
    // Required constraints never took a level, so only the others give one back.
    if (!info.strength.isRequired())
        releaseLevel(info.strength.priority);
    needsOptimize_ = true;
}

bool SimplexSolver::setConstant(ConstraintId constraint, double constant)
{
    ConstraintInfo& info = constraints_[constraint];
    // The delta carries the stored sign, matching how the row was built: a ≤ constraint moved from
    // 10 to 12 gives delta -2. An unchanged constant returns early.
    double delta = (constant - info.constant) * info.sign;
    info.constant = constant;
    if (delta == 0)
        return true;
    // The dual simplex starts from an optimal tableau.
    if (needsOptimize_) {
        needsOptimize_ = false;
        optimize(nullptr);
    }
    // The new equation is the old one with marker = marker' + delta / b (b
    // the marker's coefficient in it), so every row moves by its marker
    // coefficient times that.
    double shift = delta / info.markerCoefficient;
    SymbolId marker = info.marker;
    infeasible_.clear();
    // A basic marker's own row takes the whole shift; otherwise each row holding the marker moves
    // by its coefficient times the shift. With markerCoefficient -1 and delta 3 the shift is -3,
    // so a row holding the marker at 2 gains -6.
    if (std::int32_t basic = symbols_[marker].row; basic >= 0) {
        rows_[static_cast<std::size_t>(basic)].row.addToConstant(-shift);
        noteIfInfeasible(static_cast<std::uint32_t>(basic));
    } else {
        for (std::uint32_t index : symbols_[marker].column) {
            rows_[index].row.addToConstant(rows_[index].row.coefficient(marker) * shift);
            noteIfInfeasible(index);
        }
    }
    // Returns false when dualOptimize cannot restore feasibility; the new constant stays recorded
    // either way.
    return dualOptimize();
}

void SimplexSolver::noteIfInfeasible(std::uint32_t index)
{
    const TableauRow& row = rows_[index];
    SymbolKind kind = symbols_[row.basic].kind;
    // External basics may take any sign. Others must be ≥ 0, and a dummy must be exactly zero, so
    // a positive dummy constant counts as infeasible too.
    if (kind == SymbolKind::external)
        return;
    double constant = row.row.constant();
    if (constant < -nearZero || (kind == SymbolKind::dummy && constant > nearZero))
        infeasible_.push_back(index);
}

SymbolId SimplexSolver::enteringSymbol(const Row* phaseOne) const
{
    // Bland's rule, the lowest symbol that improves the objective, so that
    // the many degenerate pivots of a layout cannot cycle.
    auto eligible = [&](SymbolId symbol) {
        SymbolKind kind = symbols_[symbol].kind;
        return kind != SymbolKind::dummy && kind != SymbolKind::external;
    };
    // In phase one the artificial row itself is the objective. Its terms are sorted by id, so the
    // first eligible negative term is the lowest one.
    if (phaseOne) {
        for (const Term& term : phaseOne->terms()) {
            if (term.coefficient < -nearZero && eligible(term.symbol))
                return term.symbol;
        }
        return noSymbol;
    }
    // Otherwise the improving set, kept current by refreshImproving, supplies its first element.
    return improving_.empty() ? noSymbol : *improving_.begin();
}

void SimplexSolver::optimize(Row* phaseOne)
{
    for (int step = 0; step < pivotLimit; ++step) {
        SymbolId entering = enteringSymbol(phaseOne);
        if (entering == noSymbol)
            return;
        // The restricted row that the entering symbol drives to zero first.
        constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
        std::uint32_t leaving = none;
        double leavingRatio = 0;
        for (std::uint32_t index : symbols_[entering].column) {
            const TableauRow& row = rows_[index];
            SymbolKind kind = symbols_[row.basic].kind;
            // An external basic is unrestricted, so it never limits how far the entering symbol
            // may grow.
            if (kind == SymbolKind::external)
                continue;
            double a = row.row.coefficient(entering);
            double ratio;
            if (kind == SymbolKind::dummy)
                ratio = 0; // held at zero: blocks any move at all
            else if (a < -nearZero)
                ratio = -row.row.constant() / a;
            else
                continue;
            // Ratios within nearZero count as ties, broken by the lowest basic id.
            if (leaving == none || ratio < leavingRatio - nearZero
                || (ratio <= leavingRatio + nearZero && row.basic < rows_[leaving].basic)) {
                leaving = index;
                leavingRatio = ratio;
            }
        }
        if (leaving == none)
            return; // unbounded; the objective is a sum of errors ≥ 0, so never here
        pivot(leaving, entering);
    }
}

// Compares reduced cost divided by row coefficient level by level, highest priority first, and
// lets the lower id win a full tie. With levels 750 and 250, s at (0, 2)/1 beats t at (0, 3)/1, so
// the objective stays optimal.
bool SimplexSolver::dualRatioLess(SymbolId s, double a, SymbolId t, double b) const
{
    for (const Level& level : levels_) {
        double left = objectiveCoefficient(level, s) / a;
        double right = objectiveCoefficient(level, t) / b;
        if (left < right - nearZero)
            return true;
        if (left > right + nearZero)
            return false;
    }
    return s < t;
}

bool SimplexSolver::dualOptimize()
{
    for (int step = 0; step < pivotLimit; ++step) {
        // The infeasible row with the lowest basic symbol leaves.
        std::uint32_t leaving = std::numeric_limits<std::uint32_t>::max();
        std::size_t kept = 0;
        for (std::uint32_t index : infeasible_) {
            const TableauRow& row = rows_[index];
            // A slot with no basic is skipped, and rows that became feasible are pruned from the
            // list in place.
            if (row.basic == noSymbol)
                continue;
            SymbolKind kind = symbols_[row.basic].kind;
            double constant = row.row.constant();
            bool stillInfeasible = kind != SymbolKind::external
                && (constant < -nearZero || (kind == SymbolKind::dummy && constant > nearZero));
            if (!stillInfeasible)
                continue;
            infeasible_[kept++] = index;
            if (leaving == std::numeric_limits<std::uint32_t>::max() || row.basic < rows_[leaving].basic)
                leaving = index;
        }
        infeasible_.resize(kept);
        if (kept == 0)
            return true;
        // A required equality that no longer holds cannot be mended by pivoting.
        if (symbols_[rows_[leaving].basic].kind == SymbolKind::dummy)
            return false;
        SymbolId entering = noSymbol;
        double enteringCoefficient = 0;
        for (const Term& term : rows_[leaving].row.terms()) {
            SymbolKind kind = symbols_[term.symbol].kind;
            // Only a positive coefficient can lift a negative constant, and dummies and externals
            // may not enter.
            if (term.coefficient <= nearZero || kind == SymbolKind::dummy || kind == SymbolKind::external)
                continue;
            if (entering == noSymbol || dualRatioLess(term.symbol, term.coefficient, entering, enteringCoefficient)) {
                entering = term.symbol;
                enteringCoefficient = term.coefficient;
            }
        }
        if (entering == noSymbol)
            return false;
        pivot(leaving, entering);
    }
    // Reaching the pivot limit counts as failure.
    return false;
}

void SimplexSolver::reset()
{
    // Every id handed out earlier loses its meaning, so holders of variables and constraint ids
    // must discard them.
    symbols_.clear();
    freeSymbols_.clear();
    rows_.clear();
    freeRows_.clear();
    levels_.clear();
    improving_.clear();
    constraints_.clear();
    freeConstraints_.clear();
    infeasible_.clear();
    needsOptimize_ = false;
}

} // namespace platform::ui
