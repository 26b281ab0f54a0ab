/*
 * Solves a whole board by splitting it into regions, settling them one after another and joining
 * their clicks into one solution. Checks that need no search come first; then a region is either
 * answered from an earlier one of the same shape or searched, by listing its boards when they are
 * few and by iterative deepening otherwise. The clicks already spent and the least the later
 * regions need are carried along, so that a limit met in one region still gives a bound for the
 * whole board. The first region that is unsolvable or meets a limit ends the solve. A separate
 * check tests that undoing a click puts a heart back where it was.
 */
#include "solver/solver.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <thread>

#include "solver/regions.h"
#include "solver/search.h"

namespace vessamire {

using namespace detail;

namespace {

// Depths and bounds up to this still fit the eight-bit fields in which the transposition table
// keeps them.
constexpr int kMostClicks = 250;  // the deepest the search ever looks

// Without a time limit the deadline equals the start, so it means something only when `timed` is
// set.
struct Limits {
    Clock::time_point start, deadline;
    bool timed = false;
    double elapsed() const { return std::chrono::duration<double>(Clock::now() - start).count(); }
};

// How the search of one region ended.
struct RegionSearch {
    // Starts as Solved because breadthFirst fills in only the clicks and the count: a solution it
    // finds is reported without the status being touched.
    SolveStatus status = SolveStatus::Solved;
    std::vector<int> local;  // the clicks, as the region's move indices, when solved
    int bound = 0;           // proven, when a limit came first
    std::string reason;      // why it is unsolvable, or which limit was reached
    uint64_t expanded = 0, generated = 0;
    double tableSeconds = 0;
};

// The counts and table time stay zero here; a caller that has them must add them afterwards.
RegionSearch limited(int bound, std::string why) {
    RegionSearch s;
    s.status = SolveStatus::LimitReached;
    s.bound = bound;
    s.reason = std::move(why);
    return s;
}

RegionSearch unsolvableRegion(std::string why) {
    RegionSearch s;
    s.status = SolveStatus::Unsolvable;
    s.reason = std::move(why);
    return s;
}

constexpr const char* kNeverTogether = "no sequence of clicks makes every heart upright (some of them can never be upright together)";
constexpr const char* kNoSequence = "no sequence of clicks makes every heart upright (every reachable board was tried)";

// The flag is read when the reason is asked for, not when the search stopped, so a cancel that
// arrives just after the deadline is reported as a cancel.
std::string stopReason(const SolveOptions& options) {
    return options.cancel && options.cancel->load() ? "cancelled" : "time limit reached";
}

constexpr int kMostTriples = 200;
// This is 64 MiB, given to the pair sets and to the triples' conflict sets separately, not shared
// between them.
constexpr size_t kConflictBytes = size_t(64) << 20;  // every triple at once, when it fits in this

// The deepening search of a region too large to list: pair tables first, and for a region that
// they leave deep, tables over triples of hearts as well.
RegionSearch deepen(const Region& rg, const Board& board, int firstBound, int maxDepth, const SolveOptions& options,
                    const Limits& limits, const std::function<void(int, uint64_t)>& tick) {
    // `firstBound` serves only if time runs out while the pair tables are being built; from then
    // on the bound comes from the tables and the passes.
    const Clock::time_point tablesFrom = Clock::now();
    Patterns patterns(rg);
    patterns.addGroups();
    std::pair<int, int> never;
    bool timedOut = false;
    const Deadline deadline{limits.deadline, limits.timed, options.cancel};
    if (!patterns.addPairs(never, deadline, timedOut)) {
        // addPairs fails either for lack of time or because two hearts exclude each other, so
        // `timedOut` must be looked at before `never` is used. The pair holds heart numbers within
        // the region, which `heartIndex` turns into the board's.
        if (timedOut) return limited(firstBound, stopReason(options));
        const LevelHeart& ha = board.hearts()[rg.heartIndex[never.first]];
        const LevelHeart& hb = board.hearts()[rg.heartIndex[never.second]];
        return unsolvableRegion("the hearts at " + at(ha.x, ha.y) + " and " + at(hb.x, hb.y) +
                                " can never be upright together");
    }
    // The search keeps pointers to the pair sets and conflict sets, so both are declared before it
    // and outlive it.
    PairSets pairSets;
    const bool hasPairSets = patterns.pairSets(pairSets, kConflictBytes);
    double tableSeconds = std::chrono::duration<double>(Clock::now() - tablesFrom).count();

    Conflicts conflicts;
    // hardware_concurrency may return 0 when the count is unknown; the search then gets one
    // thread.
    const int threads = options.threads > 0 ? options.threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    Search search(rg, limits.deadline, limits.timed, tick, threads, options.stripedTable, options.cancel);
    search.setSplitFrom(options.splitFrom);
    if (hasPairSets) search.setPairSets(&pairSets);
    search.setLookups(patterns.lookups());
    // The huge `enough` keeps the look-up from stopping early, so this is the best bound the
    // tables can give rather than the first that would do.
    int bound = search.heuristic(rg.start.data(), 1 << 20);
    if (bound >= kNever) return unsolvableRegion(kNeverTogether);
    // Starting from Budget sends a region straight to the triple tables when `triplesAfter` is 0.
    // Otherwise a first run gets that many boards, and leaves in `bound` what it proved even if it
    // finds nothing.
    Search::Outcome out = Search::Outcome::Budget;
    if (options.triplesAfter > 0) out = search.run(bound, maxDepth, bound, options.triplesAfter);
    if (out == Search::Outcome::Budget) {
        const Clock::time_point triplesFrom = Clock::now();
        // The triples' tables are built under the same time limit as the search.
        patterns.setThreads(threads);
        const bool built = patterns.addTriples(kMostTriples, deadline);
        if (built) {
            search.setLookups(patterns.lookups());
            // The conflict sets may fail to be built without time having run out. The search then
            // goes on with the pair sets and the triple look-ups set just above, so only
            // `timedOut` counts as a stop.
            if (patterns.conflicts(conflicts, kConflictBytes, deadline, timedOut)) search.setConflicts(&conflicts);
        }
        tableSeconds += std::chrono::duration<double>(Clock::now() - triplesFrom).count();
        if (!built || timedOut) {
            out = Search::Outcome::Stopped;
        } else {
            // Neither bound need be the larger: if the first run proved 14 and the triples give
            // 12, the search resumes at 14, and passes already done are not repeated. This run has
            // no budget, so it cannot end as Budget.
            const int from = std::max(bound, search.heuristic(rg.start.data(), 1 << 20));
            if (from >= kNever) return unsolvableRegion(kNeverTogether);
            out = search.run(from, maxDepth, bound);
        }
    }
    RegionSearch s;
    switch (out) {
        case Search::Outcome::Exhausted: s = unsolvableRegion(kNoSequence); break;
        case Search::Outcome::Stopped: s = limited(bound, stopReason(options)); break;
        case Search::Outcome::Deeper: s = limited(bound, "depth limit reached"); break;
        case Search::Outcome::Budget:  // not asked for a second time
        case Search::Outcome::Found: s.local = search.solution(); break;
    }
    // Set after the switch, since the helpers used there replace the whole of `s`.
    s.expanded = search.expanded();
    s.generated = search.generated();
    s.tableSeconds = tableSeconds;
    return s;
}

// Settles one region: by listing its boards when they are few, by deepening otherwise.
RegionSearch searchRegion(const Region& rg, const Board& board, int firstBound, int maxDepth,
                          const SolveOptions& options, const Limits& limits,
                          const std::function<void(int, uint64_t)>& tick) {
    RegionSearch s;
    BfsOutcome b = breadthFirst(rg, options.breadthFirstCap, s.local, s.expanded);
    if (b == BfsOutcome::Exhausted) {
        s.status = SolveStatus::Unsolvable;
        s.reason = kNoSequence;
        return s;
    }
    if (b == BfsOutcome::TooBig) {
        // deepen returns a fresh result, so the boards listed before giving up are put aside here
        // and added back.
        uint64_t listed = s.expanded;
        s = deepen(rg, board, firstBound, maxDepth, options, limits, tick);
        s.expanded += listed;
        // A region without a solution has no clicks, and must leave before their number is
        // compared with the depth.
        if (s.status != SolveStatus::Solved) return s;
    }
    // The listing knows nothing of `maxDepth`, so its solution is measured here: 12 clicks where
    // 10 are allowed become a reached limit with bound 12. `maxDepth` can be negative when the
    // other regions alone pass the limit, and then even an empty solution is too long.
    if (static_cast<int>(s.local.size()) > maxDepth) {
        RegionSearch over = limited(static_cast<int>(s.local.size()), "depth limit reached");
        over.expanded = s.expanded;
        over.generated = s.generated;
        over.tableSeconds = s.tableSeconds;
        s = over;
    }
    return s;
}

// A solved or unsolvable region, kept by shape so that a moved copy is not searched again.
struct Known {
    // Only Solved or Unsolvable is stored; a region stopped by a limit has settled nothing about
    // its shape.
    SolveStatus status;
    std::vector<int> ranks;  // solution as ranks of the region's moves in shape order
};

// Good for one run only, since regions, clicks and counts pile up in its members. It holds the
// board and options by reference, so both must outlive it.
class Solver {
public:
    Solver(const Board& board, const SolveOptions& options) : m_board(board), m_options(options) {
        m_limits.start = Clock::now();
        m_limits.timed = options.timeLimit > 0;
        m_limits.deadline = m_limits.start + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(m_limits.timed ? options.timeLimit : 0));
    }

    SolveResult run() {
        checkOrientations();
        const Model md = buildModel(m_board);
        RegionSplit split = splitRegions(md, m_board);
        if (!split.unsolvable.empty()) return unsolvable(split.unsolvable);
        m_regions = std::move(split.regions);
        // Done for all regions before the first search, so a hopeless heart in the last region is
        // reported without time spent on the others.
        if (std::string why = singleHeartBounds(); !why.empty()) return unsolvable(why);

        for (size_t r = 0; r < m_regions.size(); ++r)
            if (!solveRegion(md, r)) return m_result;

        m_result.status = SolveStatus::Solved;
        m_result.clicks = m_result.lowerBound = m_doneClicks;
        m_result.seconds = m_limits.elapsed();
        return m_result;
    }

private:
    void checkOrientations() const {
        for (const LevelHeart& h : m_board.hearts())
            if (h.rot > 3)
                throw std::invalid_argument("the heart at " + at(h.x, h.y) + " has orientation " +
                                            std::to_string(h.rot) + ", which has no meaning (0 to 3)");
    }

    // Each heart must be able to reach upright on its own; the farthest one bounds its region.
    std::string singleHeartBounds() {
        m_firstBound.assign(m_regions.size(), 0);
        for (size_t r = 0; r < m_regions.size(); ++r) {
            const Region& rg = m_regions[r];
            for (int k = 0; k < rg.n; ++k) {
                const int d = rg.dist(k, rg.start[k]);
                if (d == kNever) {
                    const LevelHeart& h = m_board.hearts()[rg.heartIndex[k]];
                    return "the heart at " + at(h.x, h.y) + " can never be upright";
                }
                // The largest distance, not the sum, because one click may move several hearts:
                // distances 3, 5 and 2 prove only 5 clicks.
                m_firstBound[r] = std::max(m_firstBound[r], d);
            }
        }
        return {};
    }

    // What the regions after r need at least.
    int boundAfter(size_t r) const {
        // Between regions the bounds do add up, as a click is counted in one region only.
        int total = 0;
        for (size_t o = r + 1; o < m_regions.size(); ++o) total += m_firstBound[o];
        return total;
    }

    SolveResult unsolvable(std::string why) {
        m_result.status = SolveStatus::Unsolvable;
        m_result.reason = std::move(why);
        // Drops the clicks gathered from regions solved earlier; the per-region results and the
        // counts stay.
        m_result.clicks = m_result.lowerBound = 0;
        m_result.solution.clear();
        m_result.seconds = m_limits.elapsed();
        return m_result;
    }

    void stopAtLimit(size_t r, int bound, const std::string& why) {
        m_result.status = SolveStatus::LimitReached;
        // With 7 clicks done, 9 proven here and later regions needing 4 and 3, the board needs at
        // least 23.
        m_result.lowerBound = m_doneClicks + bound + boundAfter(r);
        m_result.reason = why;
        m_result.solution.clear();
        m_result.seconds = m_limits.elapsed();
    }

    std::function<void(int, uint64_t)> progressTick(size_t r, int othersBound) {
        if (!m_options.progress) return {};
        return [this, r, othersBound](int depth, uint64_t count) {
            double now = m_limits.elapsed();
            // The time of the last report is kept across regions, so a run of short regions does
            // not report more often than asked.
            if (now - m_lastTick < m_options.progressEvery) return;
            m_lastTick = now;
            SolveProgress pr;
            pr.region = static_cast<int>(r) + 1;
            pr.regions = static_cast<int>(m_regions.size());
            pr.depth = depth;
            pr.lowerBound = othersBound + depth;
            // This region's boards join `m_result.expanded` only after its search returns, so
            // adding `count` does not count them twice.
            pr.expanded = m_result.expanded + count;
            pr.seconds = now;
            m_options.progress(pr);
        };
    }

    // Solves region r and adds it to the result; false when the whole solve ends here.
    bool solveRegion(const Model& md, size_t r) {
        const Region& rg = m_regions[r];
        RegionResult rr;
        for (int m : rg.moves) rr.cogs.push_back(md.moves[m].cog);
        rr.hearts = rg.allHearts;

        std::vector<int> order;
        const std::string key = shapeKey(md, m_board, rg, order);
        const int othersBound = m_doneClicks + boundAfter(r);
        // The depth limit is for the whole board: with a limit of 30, 12 clicks done and 8 needed
        // later, this region's search may use 10.
        int maxDepth = m_options.depthLimit > 0 ? m_options.depthLimit - othersBound : kMostClicks;
        maxDepth = std::min(maxDepth, kMostClicks);

        std::vector<int> local;
        if (auto it = m_shapes.find(key); it != m_shapes.end()) {
            rr.reused = true;
            if (it->second.status == SolveStatus::Unsolvable) {
                unsolvable("no sequence of clicks makes every heart upright");
                return false;
            }
            // A rank names a move by its place in shape order, and this region's own `order` turns
            // it back into a move index.
            for (int rank : it->second.ranks) local.push_back(order[rank]);
        } else {
            RegionSearch s = searchRegion(rg, m_board, m_firstBound[r], maxDepth, m_options, m_limits,
                                          progressTick(r, othersBound));
            rr.expanded = s.expanded;
            rr.generated = s.generated;
            rr.tableSeconds = s.tableSeconds;
            m_result.expanded += s.expanded;
            m_result.generated += s.generated;
            m_result.tableSeconds += s.tableSeconds;
            if (s.status == SolveStatus::Unsolvable) {
                m_shapes.emplace(key, Known{SolveStatus::Unsolvable, {}});
                unsolvable(s.reason);
                return false;
            }
            if (s.status == SolveStatus::LimitReached) {
                rr.status = SolveStatus::LimitReached;
                // This bound is the region's alone; stopAtLimit works out the one for the board.
                rr.lowerBound = s.bound;
                m_result.regions.push_back(rr);
                stopAtLimit(r, s.bound, s.reason);
                return false;
            }
            local = std::move(s.local);
            // Inverts `order` so that the clicks can be kept free of this region's numbering. With
            // order {2, 0, 1}, clicks 2, 2, 1 are kept as ranks 0, 0, 2; a copy whose order is {1,
            // 2, 0} reads them back as 1, 1, 0.
            std::vector<int> rankOf(rg.M);
            for (int i = 0; i < rg.M; ++i) rankOf[order[i]] = i;
            Known k{SolveStatus::Solved, {}};
            for (int mi : local) k.ranks.push_back(rankOf[mi]);
            m_shapes.emplace(key, std::move(k));
        }
        rr.status = SolveStatus::Solved;
        rr.clicks = rr.lowerBound = static_cast<int>(local.size());
        // Two steps of indices: a region's move leads to the model's move, which names the cog to
        // click.
        for (int mi : local) rr.solution.push_back(md.moves[rg.moves[mi]].cog);
        // Must grow before the next region starts, whose depth allowance and bounds are reckoned
        // from it.
        m_doneClicks += rr.clicks;
        m_result.solution.insert(m_result.solution.end(), rr.solution.begin(), rr.solution.end());
        m_result.regions.push_back(std::move(rr));
        return true;
    }

    const Board& m_board;
    const SolveOptions& m_options;
    Limits m_limits;
    SolveResult m_result;
    std::vector<Region> m_regions;
    std::vector<int> m_firstBound;
    std::map<std::string, Known> m_shapes;
    // In seconds since the start; being 0 at first, it holds back the first report until a full
    // interval has passed.
    double m_lastTick = 0;
    int m_doneClicks = 0;
};

}  // namespace

SolveResult solve(const Board& board, const SolveOptions& options) { return Solver(board, options).run(); }

// Returns an empty string when all clicks undo cleanly, else a message about the first cog and
// square that do not.
std::string undoMismatch(const Board& board) {
    const Model md = buildModel(board);
    for (const Move& m : md.moves) {
        std::vector<Turn> back = board.turnsOf(m.cog, -1);
        for (const Pos& p : md.positions) {
            // A heart at p, clicked and then undone, one square at a time as the game takes them.
            LevelHeart h{p.x, p.y, 0};
            // Stops at the first cog that captures the heart: one click turns it at most once,
            // even if it lands within reach of another cog of the same click.
            for (auto& [cog, ch] : m.turns)
                if (Board::captures(cog, h.x, h.y)) {
                    h = Board::turned(cog, h, ch);
                    break;
                }
            // Looks from where the click left the heart, not from p. A heart the click missed is
            // tried too, and shows up as a mismatch if the undo moves it.
            for (const Turn& t : back)
                if (Board::captures(board.cogs()[t.cog], h.x, h.y)) {
                    h = Board::turned(board.cogs()[t.cog], h, t.change);
                    break;
                }
            if (h.x != p.x || h.y != p.y || h.rot != 0) {
                const LevelCog& c = board.cogs()[m.cog];
                return "undoing a click on " + at(c.x, c.y) + " does not bring a heart at " + at(p.x, p.y) + " back";
            }
        }
    }
    return {};
}

}  // namespace vessamire
