/*
 * Turns the active constraints of a view tree into linear expressions for a simplex solver and
 * writes the solved frames back to the views. layoutTree repeats passes of update, writeBack and
 * the views' own layoutSubviews until nothing is dirty. fittingSize uses a separate per-view
 * engine that also solves the root and pulls its size toward a target. update works incrementally:
 * sync walks the tree under a new stamp, installs new or changed constraints in activation order,
 * and removes what the stamp did not touch. When the solver can no longer keep the required
 * constraints, needsRebuild_ makes the next round start from an empty solver.
 */
#include "platform/ui/layout/LayoutEngine.h"

#include "platform/foundation/Console.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/layout/LayoutConstraint.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace platform::ui {

namespace {

using Relation = SimplexSolver::Relation;

// A non-finite value becomes 0. Everything else is rounded to six decimals to absorb solver noise,
// and -0 becomes 0. For example, 99.99999997 gives 100.
double tidy(double value)
{
    if (!std::isfinite(value))
        return 0;
    double rounded = std::round(value * 1e6) / 1e6;
    return rounded == 0 ? 0 : rounded;
}

// Returns 0 for horizontal and 1 for vertical. Leading, trailing and the other horizontal
// attributes fall into the default.
int axisOf(LayoutAttribute attribute)
{
    switch (attribute) {
    case LayoutAttribute::top:
    case LayoutAttribute::bottom:
    case LayoutAttribute::height:
    case LayoutAttribute::centerY: return 1;
    default: return 0;
    }
}

bool isDimension(LayoutAttribute attribute)
{
    return attribute == LayoutAttribute::width || attribute == LayoutAttribute::height;
}

// Brings both views to the same depth, then climbs both in step until they meet. A view and its
// own subview give back the view itself. The walk expects both views to share a root.
const View& commonAncestor(const View& a, const View& b)
{
    auto depth = [](const View* v) {
        int d = 0;
        for (; v->superview(); v = v->superview())
            ++d;
        return d;
    };
    const View* x = &a;
    const View* y = &b;
    int dx = depth(x), dy = depth(y);
    for (; dx > dy; --dx)
        x = x->superview();
    for (; dy > dx; --dy)
        y = y->superview();
    while (x != y) {
        x = x->superview();
        y = y->superview();
    }
    return *x;
}

// Sorts the terms by variable, sums the coefficients of repeated variables and drops sums near
// zero. For example, {v3:1, v1:2, v3:-1} becomes {v1:2}. This lets sync compare term lists
// directly.
void normalize(SimplexSolver::Expression& expression)
{
    auto& terms = expression.terms;
    std::sort(terms.begin(), terms.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < terms.size();) {
        auto variable = terms[i].first;
        double sum = 0;
        for (; i < terms.size() && terms[i].first == variable; ++i)
            sum += terms[i].second;
        if (std::abs(sum) > nearZero)
            terms[kept++] = { variable, sum };
    }
    terms.resize(kept);
}

// Counts nested layoutTree calls, such as a layoutSubviews that lays out another tree. Levels
// deeper than five return without work.
int nestingDepth = 0;

// Far beyond any screen; larger values (from a damaged interface file) could
// overflow inside the solver, so constraints with them are left out and
// views' values are held to it.
constexpr double valueLimit = 1e7;

// NaN and infinities become 0, and everything else is held within ±valueLimit.
double sane(double value)
{
    return std::isfinite(value) ? std::clamp(value, -valueLimit, valueLimit) : 0;
}

} // namespace

// Reads a view's present geometry for one parameter. A frame origin is the center less half the
// bounds: a center of 100 and a width of 40 give 80. The grow quantities are the view's size less
// its superview's, so a width of 300 inside 320 gives -20.
double LayoutEngine::currentValue(const View& view, Quantity quantity, GuideInsets& guides)
{
    Rect bounds = view.bounds();
    // The guides cost a walk up the tree, so each is read once for all four sides.
    auto safe = [&] {
        if (!guides.safeArea)
            guides.safeArea = view.safeAreaInsets();
        return *guides.safeArea;
    };
    auto margins = [&] {
        if (!guides.margins)
            guides.margins = view.layoutMarginsFrame();
        return *guides.margins;
    };
    double value = 0;
    switch (quantity) {
    case Quantity::x: value = view.center().x - bounds.width() / 2; break;
    case Quantity::y: value = view.center().y - bounds.height() / 2; break;
    case Quantity::width: value = bounds.width(); break;
    case Quantity::height: value = bounds.height(); break;
    case Quantity::growWidth:
        // Without a superview, the whole size counts as growth.
        value = bounds.width() - (view.superview() ? view.superview()->bounds().width() : 0);
        break;
    case Quantity::growHeight:
        value = bounds.height() - (view.superview() ? view.superview()->bounds().height() : 0);
        break;
    case Quantity::originX: value = bounds.minX(); break;
    case Quantity::originY: value = bounds.minY(); break;
    case Quantity::safeLeft: value = safe().left; break;
    case Quantity::safeRight: value = safe().right; break;
    case Quantity::safeTop: value = safe().top; break;
    case Quantity::safeBottom: value = safe().bottom; break;
    case Quantity::marginLeft: value = margins().minX() - bounds.minX(); break;
    case Quantity::marginRight: value = bounds.maxX() - margins().maxX(); break;
    case Quantity::marginTop: value = margins().minY() - bounds.minY(); break;
    case Quantity::marginBottom: value = bounds.maxY() - margins().maxY(); break;
    case Quantity::count: break;
    }
    return sane(value);
}

// Passes

void LayoutEngine::layoutTree(View& root)
{
    // Skips work when nesting is too deep or nothing in the subtree needs layout.
    if (nestingDepth > 4 || !root.subtreeNeedsLayout_)
        return;
    // Holds the root alive through the pass when it is owned by a shared_ptr, since layout
    // callbacks run inside it.
    auto keepAlive = root.weak_from_this().lock();
    // Created on first use and kept on the root. The false argument makes it the non-fitting kind,
    // which leaves the root's frame as a given.
    if (!root.layoutEngine_)
        root.layoutEngine_ = std::make_unique<LayoutEngine>(root, false);
    LayoutEngine& engine = *root.layoutEngine_;
    ++nestingDepth;
    // Runs at most 12 passes, each solving, writing back and running pending layoutSubviews. It
    // stops once write-back asks for no new measurement and the subtree is clean.
    for (int pass = 0; pass < 12; ++pass) {
        bool remeasure = false;
        // busy_ blocks re-entry. A nested call on the same root skips solving but still runs
        // pending layouts.
        if (!engine.busy_) {
            engine.busy_ = true;
            engine.update();
            remeasure = engine.writeBack();
            engine.busy_ = false;
        }
        runPendingLayouts(root);
        if (!remeasure && !root.subtreeNeedsLayout_)
            break;
    }
    --nestingDepth;
}

// Runs depth first. Each view flagged for layout gets layoutSubviews, wrapped in its controller's
// will and did callbacks. Afterwards subtreeNeedsLayout_ is worked out again from the view's own
// flag and its children's.
void LayoutEngine::runPendingLayouts(View& view)
{
    if (!view.subtreeNeedsLayout_)
        return;
    if (view.needsLayout_) {
        // The flag is cleared before the call, so a layoutSubviews that marks the view again
        // leaves it flagged for the next pass.
        view.needsLayout_ = false;
        ViewController* controller = view.owningViewController();
        if (controller)
            controller->viewWillLayoutSubviews();
        view.layoutSubviews();
        if (controller)
            controller->viewDidLayoutSubviews();
    }
    bool dirty = view.needsLayout_;
    if (!view.subviews().empty()) {
        // A copy: a layout may add or remove subviews.
        auto children = view.subviews();
        for (auto& child : children) {
            // Skips a child that an earlier sibling's layout moved to another parent.
            if (child->superview() == &view)
                runPendingLayouts(*child);
        }
        // Reads the live list after the children ran, so subviews added during layout count toward
        // the flag.
        for (const auto& child : view.subviews())
            dirty = dirty || child->subtreeNeedsLayout_;
    }
    view.subtreeNeedsLayout_ = dirty;
}

// Solves with the root wished toward target at the given per-axis priorities. If re-entered during
// its own solve, it returns the current bounds. The result is the solved width and height, tidied
// and never negative.
Size LayoutEngine::fittingSize(View& view, Size target, LayoutPriority horizontal, LayoutPriority vertical)
{
    if (!view.fittingEngine_)
        view.fittingEngine_ = std::make_unique<LayoutEngine>(view, true);
    LayoutEngine& engine = *view.fittingEngine_;
    if (engine.busy_)
        return view.bounds().size;
    engine.busy_ = true;
    engine.fittingTarget_ = target;
    engine.fittingPriorities_[0] = horizontal;
    engine.fittingPriorities_[1] = vertical;
    engine.update();
    // A label that wraps counts its lines at the width it is given, which a
    // fresh cell learns only from this solve (as a pass that moves views
    // measures again at the width it laid out).
    for (int round = 0; round < 4 && !engine.needsRebuild_ && engine.offerSolvedWidths(); ++round)
        engine.update();
    engine.busy_ = false;
    const ViewRecord* root = engine.recordIn(view);
    // Falls back to the current bounds when the root has no solved record.
    if (!root || !root->solved)
        return view.bounds().size;
    return { std::max(0.0, tidy(engine.solver_.value(root->frame[2]))),
        std::max(0.0, tidy(engine.solver_.value(root->frame[3]))) };
}

// Each step after sync is skipped once a rebuild is requested. Returning at the end of the first
// round happens only when none was.
void LayoutEngine::update()
{
    // A rebuild starts from nothing, so the second round cannot need another.
    for (int round = 0; round < 2; ++round) {
        if (needsRebuild_)
            rebuild();
        // sync runs on first use, after a rebuild, and whenever the shared change counter differs
        // from what the last sync saw.
        std::uint64_t generation = generation_.load(std::memory_order_relaxed);
        if (!synced_ || generation != seenGeneration_) {
            seenGeneration_ = generation;
            synced_ = true;
            sync();
        }
        if (!needsRebuild_)
            refreshIntrinsicSizes();
        if (!needsRebuild_)
            addStays();
        if (!needsRebuild_ && fitting_)
            refreshWishes();
        if (!needsRebuild_)
            refreshParameters();
        // Broken constraints are retried only when some parameter value changed in this update.
        if (!needsRebuild_ && valuesMoved_)
            retryBrokenConstraints();
        if (!needsRebuild_)
            return;
    }
}

// The solver is reset, so the records are just forgotten and their ids are not removed one by one.
// synced_ false makes the next sync rebuild everything from the tree.
void LayoutEngine::rebuild()
{
    // The required constraints stopped holding together after an edit: start
    // again from the tree, in activation order, dropping what conflicts as it
    // comes.
    solver_.reset();
    views_.clear();
    graveyard_.clear();
    constraints_.clear();
    order_.clear();
    solved_.clear();
    needStays_.clear();
    pending_.clear();
    // Wishes are cleared too, so refreshWishes adds them again to the new solver.
    for (Wish& wish : wishes_)
        wish = {};
    synced_ = false;
    valuesMoved_ = false;
    needsRebuild_ = false;
}

// The tree

void LayoutEngine::sync()
{
    // Each sync gets a new stamp. Records and constraints reached in this walk take it, and the
    // rest are removed further down.
    ++stamp_;
    order_.clear();
    solved_.clear();
    visit(root_);

    // Constraints are gathered first and installed only after stale ones are removed. This way one
    // that clashed only with a removed constraint can now hold.
    pending_.clear();
    for (ViewRecord* record : order_) {
        for (const auto& constraint : record->view->constraints()) {
            // Keyed by raw pointer. The entry keeps a shared_ptr, so the key stays valid while the
            // entry exists.
            auto [it, fresh] = constraints_.try_emplace(constraint.get());
            ConstraintRecord& entry = it->second;
            if (fresh)
                entry.constraint = constraint;
            // A constraint held by more than one view is handled once per sync. One whose views
            // are outside this tree, or whose numbers exceed the limit, is skipped, and since it
            // lacks the stamp it is removed below.
            if (entry.stamp == stamp_ || !buildExpression(*constraint, scratch_))
                continue;
            entry.stamp = stamp_;
            Relation relation = constraint->relation() == LayoutRelation::equal ? Relation::equal
                : constraint->relation() == LayoutRelation::lessThanOrEqual     ? Relation::lessOrEqual
                                                                                : Relation::greaterOrEqual;
            Strength strength = Strength::forPriority(constraint->priority());
            // Same shape means the same normalized terms, relation and priority, so only the
            // constant may differ.
            bool sameShape = entry.expression.terms == scratch_.terms && entry.relation == relation
                && entry.strength.priority == strength.priority;
            // A change in shape is uninstalled here and goes back in through pending_.
            if (entry.installed && !sameShape) {
                uninstallConstraint(entry);
            } else if (entry.installed && entry.expression.constant != scratch_.constant) {
                // An edit: the dual simplex moves to the new optimum. A
                // required one that fails is dropped instead, so it is
                // removed and added again to find out.
                if (strength.isRequired())
                    uninstallConstraint(entry);
                else if (!solver_.setConstant(*entry.installed, scratch_.constant))
                    needsRebuild_ = true;
            }
            entry.expression = scratch_;
            entry.relation = relation;
            entry.strength = strength;
            // New, changed, or broken before: what it conflicted with may be gone.
            if (!entry.installed)
                pending_.push_back(&entry);
        }
    }
    // Uninstalls and forgets every constraint this sync did not reach.
    for (auto it = constraints_.begin(); it != constraints_.end();) {
        if (it->second.stamp == stamp_) {
            ++it;
            continue;
        }
        if (it->second.installed)
            uninstallConstraint(it->second);
        it = constraints_.erase(it);
    }
    // Records of views replaced at a reused address are dropped only now, after the constraints
    // using their variables are gone.
    for (ViewRecord& record : graveyard_)
        dropRecord(record);
    graveyard_.clear();
    // Drops records of views not visited. Visited ones lose their solved variables when no longer
    // wanted, and lose parameters and content variables that no expression used in this sync.
    for (auto it = views_.begin(); it != views_.end();) {
        ViewRecord& record = it->second;
        if (record.stamp != stamp_) {
            dropRecord(record);
            it = views_.erase(it);
            continue;
        }
        if (record.solved && !record.wantsSolved)
            dropSolved(record);
        for (Parameter& parameter : record.parameters) {
            if (parameter.variable != noSymbol && parameter.used != stamp_)
                dropParameter(parameter);
        }
        if (record.content[0] != noSymbol && record.contentUsed != stamp_)
            dropContent(record);
        ++it;
    }
    // After a failed edit, installing is pointless, because update's next round rebuilds.
    if (needsRebuild_)
        return;
    // Installing in activation order makes an earlier activation win any clash, so the later
    // constraint is the one broken.
    std::sort(pending_.begin(), pending_.end(), [](const ConstraintRecord* a, const ConstraintRecord* b) {
        return a->constraint->activationOrder() < b->constraint->activationOrder();
    });
    for (ConstraintRecord* entry : pending_)
        installConstraint(*entry);
    pending_.clear();
}

// Walks in pre-order, so order_ lists parents before children, and solved_ keeps the views the
// solver places.
void LayoutEngine::visit(View& view)
{
    auto [it, fresh] = views_.try_emplace(&view);
    ViewRecord* record = &it->second;
    // The expired weak pointer shows that a new view now lives at a removed view's address.
    if (!fresh && record->alive.expired()) {
        // Another view now lives where a removed one did; the old record goes
        // once nothing refers to its variables any more.
        graveyard_.push_back(std::move(*record));
        *record = ViewRecord();
        fresh = true;
    }
    if (fresh) {
        record->view = &view;
        record->alive = view.weak_from_this();
    }
    record->stamp = stamp_;
    bool constrained = !view.translatesAutoresizingMaskIntoConstraints();
    // In normal mode the root's frame is a given, so only non-root views placed by constraints are
    // solved. Fitting mode also solves the root so its size can come out. For example, a root that
    // translates its autoresizing mask is solved only when fitting.
    record->wantsSolved = fitting_ ? (&view == &root_ || constrained) : (&view != &root_ && constrained);
    if (record->wantsSolved && !record->solved)
        makeSolved(*record);
    order_.push_back(record);
    if (record->wantsSolved)
        solved_.push_back(record);
    for (const auto& child : view.subviews())
        visit(*child);
}

// Returns null for records not visited in the current sync.
LayoutEngine::ViewRecord* LayoutEngine::recordIn(const View& view)
{
    auto it = views_.find(&view);
    return it != views_.end() && it->second.stamp == stamp_ ? &it->second : nullptr;
}

// Adds four variables: frame[0] and frame[1] for the origin, frame[2] and frame[3] for the size.
// Their stays come later in addStays, and measured false forces an intrinsic measurement.
void LayoutEngine::makeSolved(ViewRecord& record)
{
    for (Variable& variable : record.frame)
        variable = solver_.addVariable();
    record.solved = true;
    record.measured = false;
    needStays_.push_back(&record);
}

// Removes the stays, intrinsic constraints and intrinsic size parameters before the frame
// variables they refer to.
void LayoutEngine::dropSolved(ViewRecord& record)
{
    for (auto& stay : record.frameStays) {
        if (stay)
            solver_.removeConstraint(*stay);
        stay.reset();
    }
    for (IntrinsicAxis& axis : record.intrinsic) {
        for (auto* constraint : { &axis.hugging, &axis.compression }) {
            if (*constraint)
                solver_.removeConstraint(**constraint);
            constraint->reset();
        }
        if (axis.size.variable != noSymbol)
            dropParameter(axis.size);
    }
    for (Variable variable : record.frame)
        solver_.removeVariable(variable);
    record.solved = false;
    record.measured = false;
}

// Removes each axis's stay before its variable, then marks the content as absent with noSymbol.
void LayoutEngine::dropContent(ViewRecord& record)
{
    for (int axis = 0; axis < 2; ++axis) {
        if (record.contentStays[axis])
            solver_.removeConstraint(*record.contentStays[axis]);
        record.contentStays[axis].reset();
        solver_.removeVariable(record.content[axis]);
        record.content[axis] = noSymbol;
    }
}

void LayoutEngine::dropRecord(ViewRecord& record)
{
    if (record.solved)
        dropSolved(record);
    if (record.content[0] != noSymbol)
        dropContent(record);
    for (Parameter& parameter : record.parameters) {
        if (parameter.variable != noSymbol)
            dropParameter(parameter);
    }
}

// Removes the edit constraint before its variable, then resets the parameter so its variable reads
// as noSymbol again.
void LayoutEngine::dropParameter(Parameter& parameter)
{
    solver_.removeConstraint(parameter.edit);
    solver_.removeVariable(parameter.variable);
    parameter = {};
}

// An empty result means the solver could not add the required constraint. The entry stays
// uninstalled and can be retried later. The report is printed at most once per constraint and
// never from a fitting engine.
void LayoutEngine::installConstraint(ConstraintRecord& entry)
{
    entry.installed = solver_.addConstraint(entry.expression, entry.relation, entry.strength);
    if (!entry.installed && !fitting_ && entry.constraint->takeFirstConflictReport())
        platform::console("Unable to simultaneously satisfy constraints. Will attempt to recover by breaking "
            + entry.constraint->description());
}

void LayoutEngine::uninstallConstraint(ConstraintRecord& entry)
{
    solver_.removeConstraint(*entry.installed);
    entry.installed.reset();
}

// Values that change between passes

void LayoutEngine::refreshIntrinsicSizes()
{
    // Skips views already measured at the same intrinsic revision and width. A fitting engine
    // measures at the width offered from its last solve when there is one.
    for (ViewRecord* record : solved_) {
        View& view = *record->view;
        double width = fitting_ && record->offeredWidth ? *record->offeredWidth : view.bounds().width();
        // A label that wraps measures at its width, so a new width measures again.
        if (record->measured && record->intrinsicRevision == view.intrinsicRevision_ && record->measuredWidth == width)
            continue;
        record->measured = true;
        record->intrinsicRevision = view.intrinsicRevision_;
        record->measuredWidth = width;
        Size size = view.intrinsicContentSizeForWidth(width);
        // Negative (none) and not a number stay so; the rest is held to the limit.
        refreshIntrinsicAxis(*record, 0, std::min(size.width, valueLimit));
        refreshIntrinsicAxis(*record, 1, std::min(size.height, valueLimit));
        if (needsRebuild_)
            return;
    }
}

// The intrinsic size is a parameter pinned by a required edit. Hugging (frame size <= it) and
// compression resistance (frame size >= it) each use the view's own priority. For example, with an
// intrinsic width of 80, hugging 250 and compression 750, the frame leans toward 80 and resists
// shrinking more strongly than growing.
void LayoutEngine::refreshIntrinsicAxis(ViewRecord& record, int axis, double value)
{
    IntrinsicAxis& intrinsic = record.intrinsic[axis];
    auto drop = [&](std::optional<ConstraintId>& constraint) {
        if (constraint)
            solver_.removeConstraint(*constraint);
        constraint.reset();
    };
    // A missing or invalid intrinsic size removes both constraints and the parameter.
    if (!std::isfinite(value) || value < 0) {
        drop(intrinsic.hugging);
        drop(intrinsic.compression);
        if (intrinsic.size.variable != noSymbol)
            dropParameter(intrinsic.size);
        return;
    }
    if (intrinsic.size.variable == noSymbol) {
        intrinsic.size.variable = solver_.addVariable();
        intrinsic.size.value = value;
        intrinsic.size.edit = *solver_.addConstraint(
            { { { intrinsic.size.variable, 1 } }, -value }, Relation::equal, Strength::required());
    } else {
        setParameter(intrinsic.size, value);
    }
    LayoutAxis layoutAxis = axis == 0 ? LayoutAxis::horizontal : LayoutAxis::vertical;
    LayoutPriority hugging = record.view->contentHuggingPriority(layoutAxis);
    LayoutPriority compression = record.view->contentCompressionResistancePriority(layoutAxis);
    // A changed priority removes that constraint, and it is added again below at the new strength.
    if (intrinsic.huggingPriority != hugging)
        drop(intrinsic.hugging);
    if (intrinsic.compressionPriority != compression)
        drop(intrinsic.compression);
    // Hugging keeps the view from growing past its content, compression
    // resistance from shrinking below it.
    Expression difference { { { record.frame[2 + axis], 1 }, { intrinsic.size.variable, -1 } }, 0 };
    if (!intrinsic.hugging) {
        intrinsic.huggingPriority = hugging;
        intrinsic.hugging = solver_.addConstraint(difference, Relation::lessOrEqual, Strength::forPriority(hugging));
    }
    if (!intrinsic.compression) {
        intrinsic.compressionPriority = compression;
        intrinsic.compression
            = solver_.addConstraint(difference, Relation::greaterOrEqual, Strength::forPriority(compression));
    }
}

// Each queued frame and content variable gets a stay-strength equality pulling it toward 0, so a
// variable nothing else fixes still has a value.
void LayoutEngine::addStays()
{
    // Last, so that the constraints before them could take their variables as
    // subjects directly.
    Expression stay { { { noSymbol, 1 } }, 0 };
    for (ViewRecord* record : needStays_) {
        // A queued record may have stopped being solved since it was queued, so its frame is
        // skipped.
        for (int i = 0; record->solved && i < 4; ++i) {
            if (!record->frameStays[i]) {
                stay.terms[0].first = record->frame[i];
                record->frameStays[i] = solver_.addConstraint(stay, Relation::equal, Strength::stay());
            }
        }
        for (int axis = 0; record->content[0] != noSymbol && axis < 2; ++axis) {
            if (!record->contentStays[axis]) {
                stay.terms[0].first = record->content[axis];
                record->contentStays[axis] = solver_.addConstraint(stay, Relation::equal, Strength::stay());
            }
        }
    }
    needStays_.clear();
}

// Reads every parameter's current value again. One GuideInsets per view means the guides are read
// once for all their quantities.
void LayoutEngine::refreshParameters()
{
    for (ViewRecord* record : order_) {
        GuideInsets guides;
        for (std::size_t q = 0; q < record->parameters.size(); ++q) {
            Parameter& parameter = record->parameters[q];
            if (parameter.variable != noSymbol)
                setParameter(parameter, currentValue(*record->view, static_cast<Quantity>(q), guides));
            if (needsRebuild_)
                return;
        }
    }
}

// Used only when fitting: the root's width and height are pulled toward the target at the
// requested priority.
void LayoutEngine::refreshWishes()
{
    ViewRecord* root = recordIn(root_);
    for (int axis = 0; axis < 2 && root && root->solved; ++axis) {
        Wish& wish = wishes_[axis];
        double target = axis == 0 ? fittingTarget_.width : fittingTarget_.height;
        target = sane(target);
        LayoutPriority priority = fittingPriorities_[axis];
        // A new priority needs a new constraint, since an edit changes only the constant.
        if (wish.constraint && wish.priority != priority) {
            solver_.removeConstraint(*wish.constraint);
            wish.constraint.reset();
        }
        if (!wish.constraint) {
            wish.target = target;
            wish.priority = priority;
            wish.constraint = solver_.addConstraint(
                { { { root->frame[2 + axis], 1 } }, -target }, Relation::equal, Strength::forPriority(priority));
        } else if (wish.target != target) {
            // A required target the constraints cannot meet is left out, and
            // the view comes out at the size they give.
            if (!solver_.setConstant(*wish.constraint, -target)) {
                // If the old target no longer holds either, the solver state is unusable, and a
                // rebuild is requested.
                if (!solver_.setConstant(*wish.constraint, -wish.target)) {
                    needsRebuild_ = true;
                    return;
                }
                // Re-adding at the new target lets addConstraint leave it out when it cannot be
                // met.
                solver_.removeConstraint(*wish.constraint);
                wish.constraint = solver_.addConstraint(
                    { { { root->frame[2 + axis], 1 } }, -target }, Relation::equal, Strength::forPriority(priority));
            }
            wish.target = target;
        }
    }
}

// Gathers uninstalled constraints reached in this sync and tries them again in activation order.
void LayoutEngine::retryBrokenConstraints()
{
    // A constraint broken over a value that has moved again may hold now, as
    // it would in a tree built afresh.
    valuesMoved_ = false;
    std::vector<ConstraintRecord*> broken;
    for (auto& [key, entry] : constraints_) {
        if (!entry.installed && entry.stamp == stamp_)
            broken.push_back(&entry);
    }
    std::sort(broken.begin(), broken.end(), [](const ConstraintRecord* a, const ConstraintRecord* b) {
        return a->constraint->activationOrder() < b->constraint->activationOrder();
    });
    for (ConstraintRecord* entry : broken)
        installConstraint(*entry);
}

// An unchanged value does nothing. The edit expression is variable - value = 0, hence the negated
// constant.
void LayoutEngine::setParameter(Parameter& parameter, double value)
{
    if (value == parameter.value)
        return;
    valuesMoved_ = true;
    double old = parameter.value;
    parameter.value = value;
    if (solver_.setConstant(parameter.edit, -value))
        return;
    // The required constraints cannot all hold with the new value (a view
    // placed by its frame became too small for what is pinned inside it).
    // Back to the old value, which held; then take out what uses the value,
    // move it, and add those back in activation order, so that what
    // conflicts now is dropped as when it was added.
    if (!solver_.setConstant(parameter.edit, -old)) {
        needsRebuild_ = true;
        return;
    }
    // What can conflict over the value is everything tied to it through the
    // views' own variables (a table cell's constraints, say): all of it comes
    // out and goes back in activation order, as in a tree built afresh.
    std::unordered_map<Variable, ViewRecord*> owners;
    for (ViewRecord* record : order_) {
        for (Variable variable : record->frame) {
            if (record->solved)
                owners[variable] = record;
        }
        for (Variable variable : record->content) {
            if (variable != noSymbol)
                owners[variable] = record;
        }
    }
    // A flood fill: users lists the constraints that use each view variable, and take adds a
    // constraint to the group along with its view variables not yet reached. For example, a
    // frame-placed cell's width reaches a label pinned to the cell, and then every constraint on
    // that label's frame.
    std::unordered_map<Variable, std::vector<ConstraintRecord*>> users;
    std::vector<Variable> frontier;
    std::unordered_set<Variable> reached;
    std::unordered_set<ConstraintRecord*> group;
    auto take = [&](ConstraintRecord* entry) {
        if (!group.insert(entry).second)
            return;
        for (const auto& [variable, coefficient] : entry->expression.terms) {
            if (owners.count(variable) && reached.insert(variable).second)
                frontier.push_back(variable);
        }
    };
    std::vector<ConstraintRecord*> seeds;
    for (auto& [key, entry] : constraints_) {
        if (entry.stamp != stamp_)
            continue;
        for (const auto& [variable, coefficient] : entry.expression.terms) {
            if (owners.count(variable))
                users[variable].push_back(&entry);
            if (variable == parameter.variable)
                seeds.push_back(&entry);
        }
    }
    for (ConstraintRecord* entry : seeds)
        take(entry);
    // An intrinsic size parameter seeds the fill through its view's frame size, because hugging
    // and compression are not constraint records.
    for (ViewRecord* record : solved_) {
        for (int axis = 0; axis < 2; ++axis) {
            Variable size = record->frame[static_cast<std::size_t>(2 + axis)];
            if (record->intrinsic[axis].size.variable == parameter.variable && reached.insert(size).second)
                frontier.push_back(size);
        }
    }
    while (!frontier.empty()) {
        Variable variable = frontier.back();
        frontier.pop_back();
        for (ConstraintRecord* entry : users[variable])
            take(entry);
    }

    std::vector<ConstraintRecord*> members(group.begin(), group.end());
    for (ConstraintRecord* entry : members) {
        if (entry->installed)
            uninstallConstraint(*entry);
    }
    // Views the fill reached also lose their hugging and compression, which come back after the
    // reinstall.
    std::vector<ViewRecord*> views;
    for (ViewRecord* record : solved_) {
        if (!reached.count(record->frame[2]) && !reached.count(record->frame[3]) && !reached.count(record->frame[0])
            && !reached.count(record->frame[1]))
            continue;
        views.push_back(record);
        for (IntrinsicAxis& intrinsic : record->intrinsic) {
            for (auto* constraint : { &intrinsic.hugging, &intrinsic.compression }) {
                if (*constraint)
                    solver_.removeConstraint(**constraint);
                constraint->reset();
            }
        }
    }
    // With the whole group out, the new value should hold. If it does not, a rebuild is requested.
    if (!solver_.setConstant(parameter.edit, -value)) {
        needsRebuild_ = true;
        return;
    }
    std::sort(members.begin(), members.end(), [](const ConstraintRecord* a, const ConstraintRecord* b) {
        return a->constraint->activationOrder() < b->constraint->activationOrder();
    });
    // Reinstalls in activation order, so whatever clashes at the new value is broken and reported,
    // as it would be in a fresh tree.
    for (ConstraintRecord* entry : members)
        installConstraint(*entry);
    // Passing the stored value makes setParameter a no-op, so only the removed hugging and
    // compression are added again.
    for (ViewRecord* record : views) {
        for (int axis = 0; axis < 2; ++axis) {
            if (record->intrinsic[axis].size.variable != noSymbol)
                refreshIntrinsicAxis(*record, axis, record->intrinsic[axis].size.value);
        }
    }
}

// Saves each solved width for the next measurement. Returns true when a measured view's width
// differs from the one it was measured at.
bool LayoutEngine::offerSolvedWidths()
{
    bool moved = false;
    for (ViewRecord* record : solved_) {
        record->offeredWidth = std::max(0.0, tidy(solver_.value(record->frame[2])));
        moved = moved || (record->measured && *record->offeredWidth != record->measuredWidth);
    }
    return moved;
}

// A fitting engine never touches views. For example, x 10 and width 100 give a center of 60. A
// view that moved or resized marks its superview dirty. The result is true when a measured view's
// width changed, so the pass measures again.
bool LayoutEngine::writeBack()
{
    if (fitting_)
        return false;
    bool remeasure = false;
    for (ViewRecord* record : solved_) {
        View& view = *record->view;
        double x = tidy(solver_.value(record->frame[0]));
        double y = tidy(solver_.value(record->frame[1]));
        Size size { std::max(0.0, tidy(solver_.value(record->frame[2]))),
            std::max(0.0, tidy(solver_.value(record->frame[3]))) };
        Point center { x + size.width / 2, y + size.height / 2 };
        Rect bounds = view.bounds();
        bool resized = !(bounds.size == size);
        bool moved = !(view.center() == center);
        if (resized)
            view.setBounds({ bounds.origin, size });
        if (moved)
            view.setCenter(center);
        if ((resized || moved) && view.superview())
            view.superview()->setNeedsLayout();
        if (resized && record->measured && size.width != record->measuredWidth)
            remeasure = true;
    }
    // Writes solved content sizes back to views that have content variables, only when they
    // changed.
    for (ViewRecord* record : order_) {
        if (record->content[0] == noSymbol)
            continue;
        Size size { std::max(0.0, tidy(solver_.value(record->content[0]))),
            std::max(0.0, tidy(solver_.value(record->content[1]))) };
        if (record->view->layoutContentSize() != size)
            record->view->setLayoutContentSize(size);
    }
    return remeasure;
}

// Constraints as expressions

LayoutEngine::Variable LayoutEngine::parameter(ViewRecord& record, Quantity quantity)
{
    // Created on first use at the view's current value and pinned by a required edit. Marking it
    // used keeps sync from dropping it.
    Parameter& parameter = record.parameters[static_cast<std::size_t>(quantity)];
    parameter.used = stamp_;
    if (parameter.variable == noSymbol) {
        GuideInsets guides;
        parameter.value = currentValue(*record.view, quantity, guides);
        parameter.variable = solver_.addVariable();
        parameter.edit = *solver_.addConstraint(
            { { { parameter.variable, 1 } }, -parameter.value }, Relation::equal, Strength::required());
    }
    return parameter.variable;
}

// Both axes are created together on first use and queued for stays.
LayoutEngine::Variable LayoutEngine::contentVariable(ViewRecord& record, int axis)
{
    record.contentUsed = stamp_;
    if (record.content[0] == noSymbol) {
        record.content = { solver_.addVariable(), solver_.addVariable() };
        needStays_.push_back(&record);
    }
    return record.content[static_cast<std::size_t>(axis)];
}

// Returns false when either view is gone or outside this tree, or when the multiplier or constant
// is NaN or beyond the limit (the !(<=) form catches NaN). Otherwise it builds first - multiplier
// × second - constant. For example, a.width == 0.5 × b.width + 10 becomes a.w - 0.5 b.w - 10, with
// the relation taken against 0.
bool LayoutEngine::buildExpression(const LayoutConstraint& constraint, Expression& out)
{
    auto first = constraint.firstAnchor().view().lock();
    if (!first || !recordIn(*first))
        return false;
    const auto& secondAnchor = constraint.secondAnchor();
    std::shared_ptr<View> second;
    if (secondAnchor) {
        second = secondAnchor->view().lock();
        if (!second || !recordIn(*second))
            return false;
    }
    double multiplier = constraint.multiplier();
    double constant = constraint.constant();
    if (!(std::abs(multiplier) <= valueLimit) || !(std::abs(constant) <= valueLimit))
        return false;
    // Both sides in the coordinates of the nearest view holding both, so that
    // what moves them together (a scroll offset) leaves the constraint alone.
    // A lone position is taken in its superview.
    const View* reference = first.get();
    if (second)
        reference = &commonAncestor(*first, *second);
    else if (!isDimension(constraint.firstAnchor().attribute()) && first.get() != &root_ && first->superview())
        reference = first->superview();
    out.terms.clear();
    out.constant = -constant;
    addAnchor(out, constraint.firstAnchor(), *first, *reference, 1);
    if (second)
        addAnchor(out, *secondAnchor, *second, *reference, -multiplier);
    normalize(out);
    return true;
}

void LayoutEngine::addAnchor(
    Expression& out, const LayoutAnchor& anchor, View& view, const View& reference, double factor)
{
    // The factors give right = start + length, centerX = start + 0.5 length and width = length.
    LayoutAttribute attribute = anchor.attribute();
    int axis = axisOf(attribute);
    // The anchor is start × startFactor + length × lengthFactor.
    double startFactor = 1, lengthFactor = 0;
    switch (attribute) {
    case LayoutAttribute::right:
    case LayoutAttribute::trailing:
    case LayoutAttribute::bottom: lengthFactor = 1; break;
    case LayoutAttribute::centerX:
    case LayoutAttribute::centerY: lengthFactor = 0.5; break;
    case LayoutAttribute::width:
    case LayoutAttribute::height:
        startFactor = 0;
        lengthFactor = 1;
        break;
    default: break;
    }
    ViewRecord& record = *recordIn(view);
    LayoutGuide* guide = anchor.guide();
    // With no guide the anchor is taken on the view's own frame, handled the same as scrollFrame.
    auto kind = guide ? guide->kind() : LayoutGuide::Kind::scrollFrame;
    // Applies only when the view has a layout content size. Otherwise a content guide falls back
    // to the frame.
    if (kind == LayoutGuide::Kind::scrollContent && view.layoutContentSize()) {
        // The content starts at the scroll view's own origin, whatever the
        // offset, and is as large as the solved content size.
        if (startFactor != 0) {
            addStart(out, view, reference, axis, factor * startFactor);
            // The frame edge in the reference, less the view's bounds origin, is where content
            // position 0 lies.
            out.terms.emplace_back(
                parameter(record, axis == 0 ? Quantity::originX : Quantity::originY), -factor * startFactor);
        }
        out.terms.emplace_back(contentVariable(record, axis), factor * lengthFactor);
        return;
    }
    if (startFactor != 0)
        addStart(out, view, reference, axis, factor * startFactor);
    addLength(out, view, axis, factor * lengthFactor);
    if (kind == LayoutGuide::Kind::safeArea || kind == LayoutGuide::Kind::layoutMargins) {
        // The guide starts `before` inside the view and ends `after` short of its far edge.
        bool safe = kind == LayoutGuide::Kind::safeArea;
        Quantity before = axis == 0 ? (safe ? Quantity::safeLeft : Quantity::marginLeft)
                                    : (safe ? Quantity::safeTop : Quantity::marginTop);
        Quantity after = axis == 0 ? (safe ? Quantity::safeRight : Quantity::marginRight)
                                   : (safe ? Quantity::safeBottom : Quantity::marginBottom);
        // The coefficients follow start × before - length × (before + after). For example, left
        // adds before, right subtracts after, centerX adds half of before less half of after, and
        // width subtracts both.
        if (startFactor != lengthFactor)
            out.terms.emplace_back(parameter(record, before), factor * (startFactor - lengthFactor));
        if (lengthFactor != 0)
            out.terms.emplace_back(parameter(record, after), -factor * lengthFactor);
    }
}

// In the reference's own coordinates, a start is its bounds origin. Otherwise each view up to the
// reference adds its frame position and subtracts its parent's bounds origin. A view not placed by
// constraints contributes its current position as a parameter.
void LayoutEngine::addStart(Expression& out, View& view, const View& reference, int axis, double factor)
{
    Quantity origin = axis == 0 ? Quantity::originX : Quantity::originY;
    if (&view == &reference) {
        out.terms.emplace_back(parameter(*recordIn(view), origin), factor);
        return;
    }
    // The frame's edge in the superview, carried up to the reference through
    // each view between: its position less its bounds origin.
    for (View* v = &view;;) {
        ViewRecord& record = *recordIn(*v);
        Variable position = record.solved ? record.frame[static_cast<std::size_t>(axis)]
                                          : parameter(record, axis == 0 ? Quantity::x : Quantity::y);
        out.terms.emplace_back(position, factor);
        View* parent = v->superview();
        if (!parent || parent == &reference)
            return;
        out.terms.emplace_back(parameter(*recordIn(*parent), origin), -factor);
        v = parent;
    }
}

// A solved view uses its frame size variable, and a view sized by frame uses its current size as a
// parameter.
void LayoutEngine::addLength(Expression& out, View& view, int axis, double factor)
{
    if (factor == 0)
        return;
    ViewRecord& record = *recordIn(view);
    if (record.solved) {
        out.terms.emplace_back(record.frame[static_cast<std::size_t>(2 + axis)], factor);
        return;
    }
    // A view that resizes with its superview is the superview's size plus its own margin.
    bool flexible = (view.autoresizingMask() & (axis == 0 ? View::flexibleWidth : View::flexibleHeight)) != 0;
    // A flexible view's length is its superview's length plus the grow parameter. For example, 320
    // + (-20) gives 300, which follows the superview when it resizes.
    if (flexible && &view != &root_ && view.superview()) {
        addLength(out, *view.superview(), axis, factor);
        out.terms.emplace_back(parameter(record, axis == 0 ? Quantity::growWidth : Quantity::growHeight), factor);
        return;
    }
    out.terms.emplace_back(parameter(record, axis == 0 ? Quantity::width : Quantity::height), factor);
}

} // namespace platform::ui
