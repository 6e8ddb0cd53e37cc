/*
 * Checks SimplexSolver against itself and against its priority rules. The first test drives a
 * solver through seeded random histories of adding, removing and re-setting constants of
 * constraints, and after every step compares it with a fresh solver given only the constraints
 * still held. The second checks that strengths act as strict priorities and that a refused
 * required constraint changes nothing. Both build on Fixture, which gives every variable a weak
 * stay at zero so each system has a single optimum.
 */
#include "platform/ui/layout/SimplexSolver.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace platform::ui {
namespace {

using Relation = SimplexSolver::Relation;

// A constraint as handed to addConstraint, kept so it can be replayed into a fresh solver or
// evaluated later; the solver holds `expression relation 0`.
struct Spec {
    SimplexSolver::Expression expression;
    Relation relation;
    Strength strength;
};

// The expression's value at the solver's current solution: the constant plus each coefficient
// times its variable's value, used to check that required constraints hold.
double evaluate(SimplexSolver& solver, const SimplexSolver::Expression& expression)
{
    double total = expression.constant;
    for (const auto& [variable, coefficient] : expression.terms)
        total += coefficient * solver.value(variable);
    return total;
}

// Variables with stays at distinct weak levels, so that every system has one
// optimum and a solver's answer can be compared with another's.
struct Fixture {
    SimplexSolver solver;
    std::vector<SimplexSolver::Variable> variables;

    // Stay i has strength 0.1 × (i + 1), so 0.1, 0.2, 0.3 and 0.4 for four variables; each pulls
    // its variable toward 0 through the expression `v + 0`.
    explicit Fixture(int count)
    {
        for (int i = 0; i < count; ++i)
            variables.push_back(solver.addVariable());
        for (int i = 0; i < count; ++i)
            solver.addConstraint({ { { variables[static_cast<std::size_t>(i)], 1 } }, 0 }, Relation::equal,
                Strength { 0.1f * static_cast<float>(i + 1) });
    }
};

TEST(SimplexSolver, AnyHistoryOfAddsRemovesAndEditsEndsWhereAFreshSolverDoes)
{
    // A fixed seed, so every run replays the same forty histories and a failing trial can be
    // reproduced.
    std::mt19937 random(20240521);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const Strength strengths[] = { Strength::required(), { 999 }, { 750 }, { 250 } };

    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        Fixture incremental(4);
        std::map<SimplexSolver::ConstraintId, Spec> held;
        for (int step = 0; step < 30; ++step) {
            // With nothing held the step must add; otherwise 0 to 4 adds, 5 to 7 removes and 8 or
            // 9 edits a constant.
            int action = held.empty() ? 0 : pick(0, 9);
            if (action < 5) {
                Spec spec { { {}, static_cast<double>(pick(-60, 60)) }, static_cast<Relation>(pick(0, 2)),
                    strengths[pick(0, 3)] };
                // Each variable joins with a nonzero coefficient in −2..2 about half the time; a
                // draw with no terms is skipped because it constrains no variable.
                for (auto variable : incremental.variables) {
                    if (int coefficient = pick(-2, 2); coefficient != 0 && pick(0, 1))
                        spec.expression.terms.emplace_back(variable, coefficient);
                }
                if (spec.expression.terms.empty())
                    continue;
                // Only a required constraint may be refused; a refused one is not held, so the
                // fresh solver never sees it.
                if (auto id = incremental.solver.addConstraint(spec.expression, spec.relation, spec.strength))
                    held[*id] = spec;
                else
                    EXPECT_TRUE(spec.strength.isRequired()) << "only a required constraint can be refused";
            } else {
                auto it = std::next(held.begin(), pick(0, static_cast<int>(held.size()) - 1));
                // Only non-required constraints are edited; a required one picked at 8 or 9 is
                // removed instead.
                if (action < 8 || it->second.strength.isRequired()) {
                    incremental.solver.removeConstraint(it->first);
                    held.erase(it);
                } else {
                    it->second.expression.constant = pick(-60, 60);
                    ASSERT_TRUE(incremental.solver.setConstant(it->first, it->second.expression.constant));
                }
            }

            Fixture fresh(4);
            // Replayed in id order from the held specs; each must be accepted, and each required
            // one must also hold in the incremental solution within 1e-6.
            for (const auto& [id, spec] : held) {
                ASSERT_TRUE(fresh.solver.addConstraint(spec.expression, spec.relation, spec.strength))
                    << "what one solver holds together, another does too";
                if (!spec.strength.isRequired())
                    continue;
                double value = evaluate(incremental.solver, spec.expression);
                if (spec.relation == Relation::equal)
                    EXPECT_NEAR(value, 0, 1e-6);
                else
                    EXPECT_GE(spec.relation == Relation::greaterOrEqual ? value : -value, -1e-6);
            }
            // The values must agree within 1e-6 after every step, not only at the end of a trial.
            for (std::size_t i = 0; i < 4; ++i)
                ASSERT_NEAR(
                    incremental.solver.value(incremental.variables[i]), fresh.solver.value(fresh.variables[i]), 1e-6)
                    << "variable " << i << " after step " << step;
        }
    }
}

TEST(SimplexSolver, NoAmountOfErrorAtOnePriorityOutweighsAHigherOne)
{
    Fixture f(1);
    auto x = f.variables[0];
    // Ten equal wishes for x = 0, all at 750.
    for (int i = 0; i < 10; ++i)
        f.solver.addConstraint({ { { x, 1 } }, 0 }, Relation::equal, { 750 });
    // x − 100 = 0 at 751. One level higher wins outright, so x is 100 despite ten errors of 100
    // below it.
    auto wish = f.solver.addConstraint({ { { x, 1 } }, -100 }, Relation::equal, { 751 });
    EXPECT_NEAR(f.solver.value(x), 100, 1e-9) << "ten errors of 100 at 750 against none at 751";
    // x − 150 ≥ 0 as required moves x up to 150.
    ASSERT_TRUE(f.solver.addConstraint({ { { x, 1 } }, -150 }, Relation::greaterOrEqual, Strength::required()));
    EXPECT_NEAR(f.solver.value(x), 150, 1e-9);
    f.solver.removeConstraint(*wish);
    EXPECT_NEAR(f.solver.value(x), 150, 1e-9) << "the wishes at 750 pull down to the required minimum";
    // x − 120 ≤ 0 cannot hold together with x ≥ 150, so it is refused and addConstraint returns an
    // empty result.
    EXPECT_FALSE(f.solver.addConstraint({ { { x, 1 } }, -120 }, Relation::lessOrEqual, Strength::required()));
    EXPECT_NEAR(f.solver.value(x), 150, 1e-9) << "a refused constraint leaves the solver as it was";
}

} // namespace
} // namespace platform::ui
