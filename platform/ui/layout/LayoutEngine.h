#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/layout/LayoutPriority.h"
#include "platform/ui/layout/SimplexSolver.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform::ui {

class View;
class LayoutAnchor;
class LayoutConstraint;

// Places the views of one tree that do not translate their autoresizing mask.
// Every active constraint, intrinsic size (as hugging and compression
// resistance at their priorities) and layout guide becomes a linear equation
// or inequality of one incremental solver that the tree's root keeps between
// passes. A pass hands the solver only what changed: constraints activated,
// deactivated or edited, views added or removed, and new values for what
// views placed by their frames, intrinsic sizes, guides and scroll offsets
// contribute. A required constraint that cannot hold with the others is
// dropped and reported once on the console. What nothing decides comes out
// zero, so the answer never depends on earlier passes.
class LayoutEngine {
public:
    // Solves the tree and runs every pending layoutSubviews(), top-down, until
    // nothing needs layout.
    static void layoutTree(View& root);
    // The size `view`'s own subtree gives it with `target` as a wish at the
    // two priorities; nothing is moved. A view whose content wraps is measured
    // again at the width it is solved at. The view keeps a solver for this too,
    // so measuring it again (a reused table cell) only re-solves what changed.
    static Size fittingSize(View& view, Size target, LayoutPriority horizontal, LayoutPriority vertical);
    // Views added, removed or switched to constraints, and constraints
    // activated or edited: every engine looks at its tree again at its next pass.
    static void noteConstraintsChanged() { generation_.fetch_add(1, std::memory_order_relaxed); }

    LayoutEngine(View& root, bool fitting)
        : root_(root)
        , fitting_(fitting)
    {
    }
    LayoutEngine(const LayoutEngine&) = delete;
    LayoutEngine& operator=(const LayoutEngine&) = delete;

private:
    using Variable = SimplexSolver::Variable;
    using ConstraintId = SimplexSolver::ConstraintId;
    using Expression = SimplexSolver::Expression;

    // What a view contributes as a known value, kept as a variable pinned by
    // a required edit constraint that each pass moves to the current value.
    enum class Quantity : std::uint8_t {
        x,
        y,
        width,
        height, // the frame of a view placed by its frame
        growWidth,
        growHeight, // how much a flexible view exceeds its superview
        originX,
        originY, // the bounds origin, a scroll view's offset
        safeLeft,
        safeRight,
        safeTop,
        safeBottom,
        marginLeft,
        marginRight,
        marginTop,
        marginBottom,
        count
    };
    struct Parameter {
        Variable variable = noSymbol;
        ConstraintId edit = 0;
        double value = 0;
        std::uint64_t used = 0;
    };
    struct IntrinsicAxis {
        Parameter size;
        std::optional<ConstraintId> hugging;
        std::optional<ConstraintId> compression;
        LayoutPriority huggingPriority = 0;
        LayoutPriority compressionPriority = 0;
    };
    struct ViewRecord {
        View* view = nullptr;
        std::weak_ptr<View> alive;
        std::uint64_t stamp = 0;
        bool solved = false;
        bool wantsSolved = false;
        // x, y, width and height of the frame while solved, and their stays.
        std::array<Variable, 4> frame {};
        std::array<std::optional<ConstraintId>, 4> frameStays;
        std::array<Parameter, static_cast<std::size_t>(Quantity::count)> parameters;
        IntrinsicAxis intrinsic[2];
        std::uint32_t intrinsicRevision = 0;
        double measuredWidth = 0;
        // Fitting: the width the view was last solved at.
        std::optional<double> offeredWidth;
        bool measured = false;
        // A scroll view's content size when its content guide is constrained.
        std::array<Variable, 2> content { noSymbol, noSymbol };
        std::array<std::optional<ConstraintId>, 2> contentStays;
        std::uint64_t contentUsed = 0;
    };
    struct ConstraintRecord {
        std::shared_ptr<LayoutConstraint> constraint;
        Expression expression;
        SimplexSolver::Relation relation = SimplexSolver::Relation::equal;
        Strength strength;
        std::optional<ConstraintId> installed;
        std::uint64_t stamp = 0;
        bool pending = false;
    };
    struct Wish {
        std::optional<ConstraintId> constraint;
        double target = 0;
        LayoutPriority priority = 0;
    };

    void update();
    void rebuild();
    void sync();
    void visit(View& view);
    ViewRecord* recordIn(const View& view);
    void makeSolved(ViewRecord& record);
    void dropSolved(ViewRecord& record);
    void dropRecord(ViewRecord& record);
    void dropContent(ViewRecord& record);
    void dropParameter(Parameter& parameter);
    void installConstraint(ConstraintRecord& record);
    void uninstallConstraint(ConstraintRecord& record);
    void refreshIntrinsicSizes();
    void refreshIntrinsicAxis(ViewRecord& record, int axis, double value);
    void addStays();
    void refreshParameters();
    void refreshWishes();
    void retryBrokenConstraints();
    void setParameter(Parameter& parameter, double value);
    // True when a measured view changed width, so it must be measured again.
    bool writeBack();
    // Fitting moves nothing, so each measured view is offered the width it
    // was solved at for its next measuring; true when one differs from the
    // width it was measured at.
    bool offerSolvedWidths();
    static void runPendingLayouts(View& view);

    // Builds `constraint` as an expression over the solver's variables;
    // false when it cannot count (a view gone, outside this tree, or a value
    // that is not a number).
    bool buildExpression(const LayoutConstraint& constraint, Expression& out);
    void addAnchor(Expression& out, const LayoutAnchor& anchor, View& view, const View& reference, double factor);
    void addStart(Expression& out, View& view, const View& reference, int axis, double factor);
    void addLength(Expression& out, View& view, int axis, double factor);
    Variable parameter(ViewRecord& record, Quantity quantity);
    Variable contentVariable(ViewRecord& record, int axis);
    struct GuideInsets {
        std::optional<EdgeInsets> safeArea;
        std::optional<Rect> margins;
    };
    static double currentValue(const View& view, Quantity quantity, GuideInsets& guides);

    static inline std::atomic<std::uint64_t> generation_ { 0 };

    View& root_;
    bool fitting_;
    bool busy_ = false;
    bool needsRebuild_ = false;
    bool valuesMoved_ = false;
    SimplexSolver solver_;
    std::uint64_t stamp_ = 0;
    std::uint64_t seenGeneration_ = 0;
    bool synced_ = false;
    std::unordered_map<const View*, ViewRecord> views_;
    // Records of views that died, kept until the constraints on them are gone.
    std::vector<ViewRecord> graveyard_;
    // This pass's views in tree order, and the solved ones among them.
    std::vector<ViewRecord*> order_;
    std::vector<ViewRecord*> solved_;
    std::vector<ViewRecord*> needStays_;
    std::unordered_map<const LayoutConstraint*, ConstraintRecord> constraints_;
    std::vector<ConstraintRecord*> pending_;
    Expression scratch_;
    // Fitting: the wished width and height of the root.
    Wish wishes_[2];
    Size fittingTarget_;
    LayoutPriority fittingPriorities_[2] = { 0, 0 };
};

} // namespace platform::ui
