#pragma once

#include "platform/ui/layout/Row.h"
#include "platform/ui/layout/Strength.h"

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace platform::ui {

// An incremental solver for linear equations and inequalities with strengths,
// after the Cassowary algorithm of Badros, Borning and Stuckey: a simplex
// tableau in solved form that stays feasible and optimal while constraints
// are added and removed one at a time, and that a change of a constraint's
// constant (an edit) brings back to the optimum with the dual simplex.
//
// Required constraints hold exactly or are refused. The others minimise their
// errors level by level: the objective is one row per priority, compared in
// order, so that a higher priority always wins. Variables that nothing
// decides are zero, whatever came before.
class SimplexSolver {
public:
    using Variable = SymbolId;
    using ConstraintId = std::uint32_t;
    enum class Relation { lessOrEqual, equal, greaterOrEqual };

    // constant + Σ coefficient·variable, compared with zero.
    struct Expression {
        std::vector<std::pair<Variable, double>> terms;
        double constant = 0;
        bool operator==(const Expression&) const = default;
    };

    SimplexSolver() = default;
    SimplexSolver(const SimplexSolver&) = delete;
    SimplexSolver& operator=(const SimplexSolver&) = delete;

    Variable addVariable();
    // Every constraint on the variable must have been removed first.
    void removeVariable(Variable variable);
    // Solves first what was added or removed since.
    double value(Variable variable);

    // Nothing when a required constraint cannot hold together with the
    // required ones already added; the solver is then as it was. Adding and
    // removing keep the tableau feasible; the optimum is sought once for a
    // batch of them, at the next edit or value.
    std::optional<ConstraintId> addConstraint(const Expression& expression, Relation relation, Strength strength);
    void removeConstraint(ConstraintId constraint);
    // Gives the constraint's expression a new constant, as an edit variable's
    // suggested value does, and re-solves with the dual simplex. False when
    // the required constraints cannot all hold with it; the solver is then
    // left inconsistent and must be reset.
    bool setConstant(ConstraintId constraint, double constant);

    // Forgets every variable and constraint.
    void reset();

private:
    struct SymbolInfo {
        SymbolKind kind = SymbolKind::external;
        // The row this symbol is basic in, or -1.
        std::int32_t row = -1;
        // The rows that hold this symbol as a parameter.
        std::vector<std::uint32_t> column;
    };
    struct TableauRow {
        Row row;
        SymbolId basic = noSymbol;
    };
    // One priority's part of the objective, a coefficient per symbol: kept
    // whole rather than sparse, since the stays put nearly every symbol in
    // the weakest one and a pivot should touch only its own row's symbols.
    struct Level {
        float priority;
        std::vector<double> coefficients;
        int users = 0;
    };
    struct ConstraintInfo {
        SymbolId marker = noSymbol;
        SymbolId other = noSymbol;
        // The marker's coefficient in the constraint's own equation.
        double markerCoefficient = 1;
        // -1 for ≤, which is kept as the ≥ of the negated expression.
        double sign = 1;
        double constant = 0;
        Strength strength;
    };

    SymbolId newSymbol(SymbolKind kind);
    void releaseSymbol(SymbolId symbol);
    bool isRestricted(SymbolId symbol) const { return symbols_[symbol].kind != SymbolKind::external; }

    std::uint32_t addRow(SymbolId basic, Row row);
    void dropRow(std::uint32_t index);
    void columnAdd(SymbolId symbol, std::uint32_t row) { symbols_[symbol].column.push_back(row); }
    void columnRemove(SymbolId symbol, std::uint32_t row);
    void addScaledToRow(std::uint32_t index, const Row& source, double factor);
    // Rewrites every row and objective that holds `symbol` with the row it is now basic in.
    void substitute(SymbolId symbol, std::uint32_t sourceRow);
    void pivot(std::uint32_t index, SymbolId entering);
    // Takes a symbol out of every row as if it were zero.
    void purge(SymbolId symbol);

    static double objectiveCoefficient(const Level& level, SymbolId symbol)
    {
        return symbol < level.coefficients.size() ? level.coefficients[symbol] : 0;
    }
    void addToObjective(Level& level, SymbolId symbol, double amount);
    void addRowToObjective(Level& level, const Row& row, double factor);
    // Keeps `improving_` right for one symbol after its coefficients changed.
    void refreshImproving(SymbolId symbol);
    Level& levelFor(float priority);
    void releaseLevel(float priority);
    int levelIndex(float priority) const;

    SymbolId chooseSubject(const Row& row, const ConstraintInfo& info) const;
    bool addWithArtificialVariable(Row row);
    std::uint32_t markerLeavingRow(SymbolId marker) const;

    // Primal simplex on the levels, or on `phaseOne` while an artificial
    // variable is being driven to zero.
    void optimize(Row* phaseOne);
    SymbolId enteringSymbol(const Row* phaseOne) const;
    // Dual simplex over the rows an edit made infeasible; false when they
    // cannot be made feasible.
    bool dualOptimize();
    void noteIfInfeasible(std::uint32_t row);
    // Compares the dual ratios objective(s)/a level by level.
    bool dualRatioLess(SymbolId s, double a, SymbolId t, double b) const;

    std::vector<SymbolInfo> symbols_;
    std::vector<SymbolId> freeSymbols_;
    std::vector<TableauRow> rows_;
    std::vector<std::uint32_t> freeRows_;
    // Highest priority first.
    std::vector<Level> levels_;
    // The parametric symbols whose increase would lower the objective, lowest first.
    std::set<SymbolId> improving_;
    std::vector<ConstraintInfo> constraints_;
    std::vector<ConstraintId> freeConstraints_;
    Row* phaseOne_ = nullptr;
    std::vector<std::uint32_t> infeasible_;
    bool needsOptimize_ = false;
    std::vector<Term> spare_;
};

} // namespace platform::ui
