// Hostile-input stress driver: calls every export with random shapes
// (0, 1, 2 and larger), NaN, infinities, denormals, huge magnitudes,
// all-missing rows and columns, random masks, every metric and method code
// and invalid ones, odd transpose values, cluster counts from 0 to N + 1,
// negative and zero pass counts and grid sizes, out-of-range cluster and
// item numbers, and checks what must hold for any input (checked_calls.h).
// A quarter of the calls with a mask run twice, with different values
// stored behind the missing entries: the results must be bit for bit the
// same.  Built with AddressSanitizer and UBSan in the sanitizer build,
// where any invalid access ends the run with a report.
//
// Deterministic: case i of seed s is always the same call.
//   test_hostile_stress [--cases N] [--seed S] [--case I] [--timeout SECONDS]
//                       [--skip EXPORT]...
// LACUNA_STRESS_CASES and LACUNA_STRESS_SEED set the defaults (20000 and
// 1; CTest runs 100000);
// LACUNA_STRESS_TRACE=1 names every case on stderr before it runs;
// LACUNA_STRESS_DUMP=1 with --case prints the case's matrix and weights.
// A case that runs longer than the timeout (default 10 s; every sound case
// takes milliseconds, also under valgrind) counts as a hang:
// the driver names it and stops.
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "checked_calls.h"
#include "lacuna.h"
#include "random_state.h"

namespace reliability {
namespace {

// SplitMix64 generator. One 64-bit counter is the whole state, so two objects built from the same
// seed yield the same sequence; replaying a case with --case and the twin run in main both depend
// on that.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    // Each call steps the counter once by a constant and returns a scrambled copy. Unsigned
    // arithmetic wraps, so overflow is well defined here. unit, between, chance and pick each
    // spend exactly one call.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
    // Uniform integer in [low, high].
    int between(int low, int high) {
        // Needs high >= low: with high == low - 1 the divisor is 0, which is why callers guard
        // empty ranges before calling. For between(-1, 1) the remainder is 0, 1 or 2, giving -1, 0
        // or 1. The span is computed in int, so it must fit there too.
        return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    // Spends one draw whatever p is. Since unit() stays below 1, p = 1.0 is always true and p =
    // 0.0 never is.
    bool chance(double p) { return unit() < p; }
    // N is deduced from the array, so a list can grow without touching the call. Repeating an
    // entry is how the callers weight a choice: from {1, 1, 0, 2} the value 1 comes up half of the
    // time.
    template <class T, std::size_t N>
    T pick(const T (&choices)[N]) {
        return choices[next() % N];
    }

private:
    std::uint64_t state_;
};

// How the values of one matrix are drawn.
enum class Flavour { plain, specials, tiny_and_huge, ties, constant, rank_deficient };

// Mixes NaN of both signs, infinities, denormals, the largest double, both zeros and extreme but
// normal magnitudes. Takes one draw.
double special_value(Rng& rng) {
    const double values[] = {NAN, -NAN, INFINITY, -INFINITY, 4.9406564584124654e-324,
                             -2.2250738585072009e-310, 1.7976931348623157e308,
                             -1e300, 0.0, -0.0, 1e-300};
    return rng.pick(values);
}

// The twin run of a case stores other values behind the missing entries
// (drawing the same random numbers); its results must not change.
bool hidden_twin = false;

// Both runs spend the same single draw, so all later draws line up. In the twin run every value
// from special_value turns into a different one: NaN becomes 1e300, either zero becomes NaN,
// -1e300 becomes about 3e300, and infinity changes sign.
double hidden_value(Rng& rng) {
    double value = special_value(rng);
    if (!hidden_twin) return value;
    return std::isnan(value) ? 1e300 : value == 0.0 ? NAN : -3.0 * value + 1.0;
}

// The number of draws depends on the flavour: none for constant, one for plain, two for specials.
// That does no harm to the twin run, which draws the same flavour and the same mask and so takes
// the same path.
double draw_value(Rng& rng, Flavour flavour) {
    switch (flavour) {
        case Flavour::plain:
        // Starts out as plain values; draw_data then overwrites the rows from the third on with
        // multiples of the first two.
        case Flavour::rank_deficient:
            return (rng.unit() - 0.5) * 20.0;
        case Flavour::specials:
            return rng.chance(0.15) ? special_value(rng) : (rng.unit() - 0.3) * 10.0;
        case Flavour::tiny_and_huge: {
            const double scales[] = {1e-310, 1e-200, 1e-20, 1.0, 1e20, 1e150, 1e300};
            // The factor in front lies in [-0.5, 0.5), so the scale sets the magnitude: 1e-310
            // gives denormals, and 1e300 gives values whose squares overflow.
            return (rng.unit() - 0.5) * rng.pick(scales);
        }
        case Flavour::ties:
            // Six possible integers, so equal values, and with them tied ranks and tied distances,
            // are frequent.
            return static_cast<double>(rng.between(-2, 3));
        case Flavour::constant:
            return 2.5;
    }
    return 0.0;
}

// About 30% of sides are 0 to 3 long, 60% are 4 to 12 and 10% are 13 to 48. Zero is included, so
// matrices without rows or columns occur regularly.
int draw_extent(Rng& rng) {
    double u = rng.unit();
    if (u < 0.3) return rng.between(0, 3);
    if (u < 0.9) return rng.between(4, 12);
    return rng.between(13, 48);
}

// Draws the flavour and density once per matrix, then mask and value cell by cell. It does not
// print the matrix; callers that want the dump do it themselves. With with_mask false every entry
// is present, for exports that take no mask.
DataInput draw_data(Rng& rng, int rows, int columns, bool with_mask = true) {
    DataInput in(rows, columns);
    const Flavour flavours[] = {Flavour::plain, Flavour::plain, Flavour::specials,
                                Flavour::tiny_and_huge, Flavour::ties, Flavour::constant,
                                Flavour::rank_deficient};
    const Flavour flavour = rng.pick(flavours);
    // A third of the masked matrices start with nothing missing, and one in six has density 0, so
    // no entry at all is present.
    const double densities[] = {1.0, 1.0, 0.9, 0.6, 0.2, 0.0};
    const double density = with_mask ? rng.pick(densities) : 1.0;
    // Any non-zero mark means present, so -1 and 7 catch code that compares the mask with 1.
    const int present_marks[] = {1, 1, 1, 1, -1, 7};
    // The rows > 0 test keeps between from being called with the empty range 0 to -1. The fallback
    // -1 equals no row index, so no row is blanked.
    const int empty_row = with_mask && rows > 0 && rng.chance(0.15) ? rng.between(0, rows - 1) : -1;
    const int empty_column =
        with_mask && columns > 0 && rng.chance(0.15) ? rng.between(0, columns - 1) : -1;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // chance comes first in the condition, so a cell in a blanked row or column still
            // spends its draw.
            bool is_present = rng.chance(density) && r != empty_row && c != empty_column;
            in.mask[r][c] = is_present ? rng.pick(present_marks) : 0;
            // Behind a missing entry the host may keep anything.
            in.data[r][c] = is_present ? draw_value(rng, flavour) : hidden_value(rng);
        }
        // Row r becomes (r - 1) times row r % 2: row 2 is 1 x row 0, row 3 is 2 x row 1, row 4 is
        // 3 x row 0. With nothing missing the rank is therefore at most 2. The source rows 0 and 1
        // are never rewritten.
        if (flavour == Flavour::rank_deficient && r >= 2) {
            for (int c = 0; c < columns; ++c) {
                // Missing entries keep their hidden value, so the twin run still differs from the
                // first one there.
                if (in.mask[r][c] == 0) continue;
                // A missing source entry is replaced by 1.0. Reading its hidden value instead
                // would carry it into a present entry, and the twin run would then differ in real
                // input, not just behind the mask.
                double source = in.mask[r % 2][c] != 0 ? in.data[r % 2][c] : 1.0;
                in.data[r][c] = source * (r - 1);
            }
        }
    }
    if (rng.chance(0.3)) {
        const int switches[] = {0, 0, 1, 1, 2, -1};
        // Items of a braced list are evaluated left to right, so the order of these draws is set
        // by the language. The switches include 2 and -1 as well as 0 and 1. The other 70% of
        // matrices keep the default adjustments.
        in.row_adjust = {rng.pick(switches), rng.pick(switches), rng.pick(switches),
                         rng.pick(switches)};
        in.column_adjust = {rng.pick(switches), rng.pick(switches), rng.pick(switches),
                            rng.pick(switches)};
    }
    return in;
}

// Set once in main for a single replayed case and switched off during its twin run, so each input
// is printed once. The draw helpers read it directly.
bool dump_inputs = false;

void dump(const DataInput& in) {
    std::printf("data %d x %d, row_adjust {%d %d %d %d}, column_adjust {%d %d %d %d}\n", in.rows,
                in.columns, in.row_adjust.log_transform, in.row_adjust.center_mean,
                in.row_adjust.center_median, in.row_adjust.normalize,
                in.column_adjust.log_transform, in.column_adjust.center_mean,
                in.column_adjust.center_median, in.column_adjust.normalize);
    for (int r = 0; r < in.rows; ++r) {
        for (int c = 0; c < in.columns; ++c) {
            // 17 significant digits are enough to read back the same double. Missing entries print
            // as a dash, so their hidden values do not show.
            if (in.mask[r][c] != 0) std::printf(" %.17g", in.data[r][c]);
            else std::printf(" -");
        }
        std::printf("\n");
    }
}

// The general form: random shape, mask allowed, printed when dumping is on. Rows are drawn before
// columns; swapping the two would change what every seed produces.
DataInput draw_data(Rng& rng) {
    int rows = draw_extent(rng);
    int columns = draw_extent(rng);
    DataInput in = draw_data(rng, rows, columns);
    if (dump_inputs) dump(in);
    return in;
}

// Now and then a few items with hundreds of features (or the transpose),
// which takes the measures' long-input paths (radix ranks, merge-count
// Kendall).
DataInput draw_wide_or_any(Rng& rng) {
    // About 3% of calls get one side of 2 to 4 and the other of 400 to 460, with the long side
    // equally likely to be the rows or the columns.
    if (!rng.chance(0.03)) return draw_data(rng);
    const int few = rng.between(2, 4), many = rng.between(400, 460);
    const bool tall = rng.chance(0.5);
    DataInput in = draw_data(rng, tall ? many : few, tall ? few : many);
    if (dump_inputs) dump(in);
    return in;
}

// The kind is chosen once for the whole array: 20% all ones, 70% values in [0.05, 2.05), 10% drawn
// from the hostile list. A negative count gives an empty array; without the clamp the cast to
// size_t would make it enormous.
HostArray<double> draw_weights(Rng& rng, int count) {
    HostArray<double> w(static_cast<std::size_t>(count > 0 ? count : 0));
    double u = rng.unit();
    for (int k = 0; k < count; ++k) {
        if (u < 0.2) {
            w[k] = 1.0;
        } else if (u < 0.9) {
            w[k] = 0.05 + rng.unit() * 2.0;
        } else {
            const double hostile[] = {0.0, 0.0, -1.5, NAN, INFINITY, 1e300, 1.0};
            w[k] = rng.pick(hostile);
        }
    }
    if (dump_inputs) {
        std::printf("weights");
        for (int k = 0; k < count; ++k) std::printf(" %.17g", w[k]);
        std::printf("\n");
    }
    return w;
}

// About one call in eight gets a code from the invalid list, which includes the NUL character and
// a byte that is negative where char is signed.
char draw_metric(Rng& rng) {
    const char valid[] = {'e', 'b', 'c', 'a', 'u', 'x', 's', 'k'};
    const char invalid[] = {'E', 'z', '0', '\0', static_cast<char>(0xC3)};
    return rng.chance(0.88) ? rng.pick(valid) : rng.pick(invalid);
}

// Five of the eight entries are non-zero. The values 2 and -1 exercise transpose as a zero or
// non-zero flag, which is how draw_centroids reads it.
int draw_transpose(Rng& rng) {
    const int values[] = {0, 0, 0, 1, 1, 1, 2, -1};
    return rng.pick(values);
}

// 10% give -1 or 0, 10% one more cluster than items, 10% exactly one per item, and the rest 1 to
// min(items, 6); with 4 items that is 1 to 4. Without items the last branch returns 1, since the
// range 1 to 0 would be empty.
int draw_cluster_count(Rng& rng, int items) {
    double u = rng.unit();
    if (u < 0.1) return rng.between(-1, 0);
    if (u < 0.2) return items + 1;
    if (u < 0.3) return items;
    return items > 0 ? rng.between(1, items < 6 ? items : 6) : 1;
}

int draw_passes(Rng& rng) {
    const int values[] = {-1, 0, 0, 1, 1, 2, 3, 6};
    return rng.pick(values);
}

// Cluster numbers for a start: usually a valid assignment using every
// cluster, sometimes with holes or numbers out of range.
HostArray<int> draw_ids(Rng& rng, int items, int clusters) {
    HostArray<int> ids(static_cast<std::size_t>(items > 0 ? items : 0));
    double u = rng.unit();
    for (int i = 0; i < items; ++i) {
        // No valid cluster number exists here, so small numbers around zero are used; the range 0
        // to clusters - 1 would be empty or reversed.
        if (clusters < 1) {
            ids[i] = rng.between(-1, 1);
        } else if (u < 0.75) {
            // The first items take clusters 0, 1, 2 and so on, which leaves no cluster empty as
            // long as there are at least as many items as clusters. With items + 1 clusters the
            // last one stays empty.
            ids[i] = i < clusters ? i : rng.between(0, clusters - 1);
        } else if (u < 0.9) {
            // In range, but nothing ensures that each cluster gets an item.
            ids[i] = rng.between(0, clusters - 1);
        } else {
            // The range reaches one step past both ends: with 3 clusters the numbers run from -1
            // to 3, of which -1 and 3 are invalid.
            ids[i] = rng.between(-1, clusters);
        }
    }
    // Shuffle so that the first clusters are not always the first items.
    for (int i = items - 1; i > 0; --i) {
        // Fisher-Yates shuffle. It only swaps entries, so the cluster sizes set above stay as they
        // are.
        int j = rng.between(0, i);
        int t = ids[i];
        ids[i] = ids[j];
        ids[j] = t;
    }
    return ids;
}

// Items may repeat within a list. One list in ten is hostile, and there each entry has a 30%
// chance of becoming -1 or items, the nearest numbers outside the valid range. With no items even
// the ordinary entry 0 is out of range.
HostArray<int> draw_items(Rng& rng, int size, int items) {
    HostArray<int> list(static_cast<std::size_t>(size > 0 ? size : 0));
    bool hostile = rng.chance(0.1);
    for (int i = 0; i < size; ++i) {
        list[i] = items > 0 ? rng.between(0, items - 1) : 0;
        if (hostile && rng.chance(0.3)) list[i] = rng.chance(0.5) ? -1 : items;
    }
    return list;
}

// 8% give -1 or 0 and 7% give items + 2, more than there are distinct items, so such a list must
// hold repeats or invalid numbers. The rest run from 1 to items, or are 1 when there are no items.
int draw_group_size(Rng& rng, int items) {
    double u = rng.unit();
    if (u < 0.08) return rng.between(-1, 0);
    if (u < 0.15) return items + 2;
    return rng.between(1, items > 1 ? items : 1);
}

// Four in five are ordinary, in [0.05, 5.05); the others cover zero, negative, non-finite and
// vanishingly small cutoffs.
double draw_cutoff(Rng& rng) {
    const double hostile[] = {0.0, -1.0, NAN, INFINITY, 1e-300};
    return rng.chance(0.8) ? 0.05 + rng.unit() * 5.0 : rng.pick(hostile);
}

// Four in five lie in [0, 4). Among the others, 200 drives powers towards overflow or underflow.
double draw_exponent(Rng& rng) {
    const double hostile[] = {0.0, -1.0, NAN, INFINITY, 200.0};
    return rng.chance(0.8) ? rng.unit() * 4.0 : rng.pick(hostile);
}

// A host's distance matrix over n items (n from -1 on; no rows for n < 1):
// ordinary, tied or hostile values.
HostTriangle draw_triangle(Rng& rng, int n) {
    // Row i holds the distances to items 0 to i - 1, so row 0 is never written and n = 4 gives 1 +
    // 2 + 3 = 6 values. In a matrix that is both hostile and tied, a hostile value wins and the
    // other entries are 0, 1 or 2.
    HostTriangle distances(n);
    const bool hostile = rng.chance(0.15);
    const bool ties = rng.chance(0.3);
    for (int i = 1; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            distances[i][j] = hostile && rng.chance(0.2) ? special_value(rng)
                              : ties                      ? rng.between(0, 2)
                                                          : rng.unit() * 10.0;
        }
    }
    return distances;
}

// Centroids for the data's orientation (k x features, or features x k),
// ordinary or hostile values, now and then a centroid with nothing present.
void draw_centroids(Rng& rng, const DataInput& in, int transpose, int k,
                    HostMatrix<double>& centroids, HostMatrix<int>& centroid_mask) {
    // Replaces both output matrices. With k = 3 and 5 features they become 3 x 5 for transpose 0
    // and 5 x 3 for any other value. A negative k or feature count is taken as 0.
    const int features = in.feature_count(transpose);
    const int count = k > 0 ? k : 0;
    const int rows = transpose == 0 ? count : (features > 0 ? features : 0);
    const int columns = transpose == 0 ? (features > 0 ? features : 0) : count;
    centroids = HostMatrix<double>(rows, columns, 0.0);
    centroid_mask = HostMatrix<int>(rows, columns, 1);
    const bool hostile = rng.chance(0.15);
    // In 30% of calls each entry is missing with probability 0.4; otherwise the probability is 0
    // and the mask stays full, though the draw is still spent.
    const double gaps = rng.chance(0.3) ? 0.4 : 0.0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            centroids[r][c] = hostile && rng.chance(0.2) ? special_value(rng) : rng.unit() * 10.0;
            centroid_mask[r][c] = rng.chance(gaps) ? 0 : 1;
        }
    }
}

// The position in this list is the case number in run_case and the number tested in takes_mask, so
// the three must be changed together. The names are also what --skip expects, and the summary
// drops their first four characters.
const char* const export_names[] = {
    "CLibDistancematrix", "CLibCalculate_weights", "CLibGetclustercentroids",
    "CLibKcluster",       "CLibKmedoids",          "CLibGetclustermedoids",
    "CLibClusterdistance", "CLibHierarchicalCluster", "CLibSomcluster", "CLibPca",
    "CLibHierarchicalTree", "CLibGetdistancematrix", "CLibTreefromdistances",
    "CLibKmedoidsfromdistances", "CLibPam", "CLibPamfromdistances", "CLibKclusterstart",
    "CLibNearestcentroids", "CLibIterativePca", "CLibLinkagetreefromdistances",
    "CLibLinkagetree", "CLibSilhouette", "CLibLinkagetreefromcondensed"};
// Must equal the length of export_names. main picks the export as the case index modulo this
// number, so changing it gives existing case numbers a different export.
constexpr int export_total = 23;

// Exports whose inputs hold no mask, so no values behind missing entries.
bool takes_mask(int which) {
    // The numbers are positions in export_names: the exports fed with distances alone, and CLibPca
    // at 9, whose matrix is drawn without a mask.
    return which != 5 && which != 9 && which != 12 && which != 13 && which != 15 &&
           which != 19 && which != 22;
}

// Six of the eight entries are 'b' or 'r'; the other two are 'x' and an upper-case 'B'.
char draw_pam_start(Rng& rng) {
    const char starts[] = {'b', 'b', 'b', 'r', 'r', 'r', 'x', 'B'};
    return rng.pick(starts);
}

// Draws the input for one export and hands it to that export's check function. An empty string
// means everything held; otherwise it says what did not. The order of the draws is part of what a
// seed means, but each case has its own generator, so changing one branch leaves the cases of the
// other exports as they were.
std::string run_case(int which, Rng& rng) {
    switch (which) {
        case 0: {
            DataInput in = draw_wide_or_any(rng);
            int transpose = draw_transpose(rng);
            HostArray<double> w = draw_weights(rng, in.feature_count(transpose));
            return check_distancematrix(in, w, draw_metric(rng), transpose);
        }
        case 1: {
            DataInput in = draw_data(rng);
            int transpose = draw_transpose(rng);
            // As long as the longer side of the matrix, so it suffices whether it is indexed by
            // row or by column.
            HostArray<double> w = draw_weights(rng, in.rows > in.columns ? in.rows : in.columns);
            double cutoff = draw_cutoff(rng);
            return check_calculate_weights(in, w, transpose, draw_metric(rng), cutoff,
                                           draw_exponent(rng));
        }
        case 2: {
            DataInput in = draw_data(rng);
            int transpose = draw_transpose(rng);
            int n = in.item_count(transpose);
            int k = draw_cluster_count(rng, n);
            HostArray<int> ids = draw_ids(rng, n, k);
            const char methods[] = {'a', 'm', 'a', 'm', 'A', 'x'};
            return check_clustercentroids(in, k, ids, transpose, rng.pick(methods));
        }
        case 3: {
            DataInput in = draw_data(rng);
            int transpose = draw_transpose(rng);
            int n = in.item_count(transpose);
            int k = draw_cluster_count(rng, n);
            HostArray<double> w = draw_weights(rng, in.feature_count(transpose));
            HostArray<int> ids = draw_ids(rng, n, k);
            const char methods[] = {'a', 'm', 'a', 'm', 'x'};
            // Drawn into locals first because C++ does not specify the order in which function
            // arguments are evaluated. With one draw left inside the call, the sequence is the
            // same under any compiler.
            int passes = draw_passes(rng);
            char method = rng.pick(methods);
            return check_kcluster(in, k, w, transpose, passes, method, draw_metric(rng), ids);
        }
        case 4: {
            DataInput in = draw_data(rng);
            int transpose = draw_transpose(rng);
            int n = in.item_count(transpose);
            int k = draw_cluster_count(rng, n);
            HostArray<double> w = draw_weights(rng, in.feature_count(transpose));
            HostArray<int> ids = draw_ids(rng, n, k);
            int passes = draw_passes(rng);
            return check_kmedoids(in, k, w, transpose, passes, draw_metric(rng), ids);
        }
        case 5: {
            int n = rng.between(0, 15);
            int k = draw_cluster_count(rng, n);
            // A square matrix, of which the loop below fills just the part under the diagonal.
            HostMatrix<double> distances(n, n > 0 ? n : 0);
            bool hostile = rng.chance(0.15);
            bool ties = rng.chance(0.3);
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < i; ++j) {
                    distances[i][j] = hostile && rng.chance(0.2) ? special_value(rng)
                                      : ties                      ? rng.between(0, 2)
                                                                  : rng.unit() * 10.0;
                }
            }
            HostArray<int> ids = draw_ids(rng, n, k);
            return check_clustermedoids(k, n, distances, ids);
        }
        case 6: {
            DataInput in = draw_wide_or_any(rng);
            int transpose = draw_transpose(rng);
            int n = in.item_count(transpose);
            HostArray<double> w = draw_weights(rng, in.feature_count(transpose));
            int size1 = draw_group_size(rng, n), size2 = draw_group_size(rng, n);
            HostArray<int> items1 = draw_items(rng, size1, n);
            HostArray<int> items2 = draw_items(rng, size2, n);
            const char methods[] = {'a', 'm', 's', 'x', 'v', 'a', 'm', 'v', 'S', 'q'};
            char metric = draw_metric(rng);
            // Drawn before the first check runs, so the draws that follow do not depend on its
            // outcome.
            bool order_check = rng.chance(0.3);
            std::string problem = check_clusterdistance(in, w, items1, size1, items2, size2,
                                                        metric, rng.pick(methods), transpose);
            // The order check runs on valid lists only. Each loop stops at the first bad number:
            // with n = 3 and items 0, -1, 2 it ends after the second entry and the check is
            // skipped.
            bool lists_valid = size1 >= 1 && size2 >= 1;
            for (int i = 0; lists_valid && i < size1; ++i) lists_valid = items1[i] >= 0 && items1[i] < n;
            for (int i = 0; lists_valid && i < size2; ++i) lists_valid = items2[i] >= 0 && items2[i] < n;
            if (problem.empty() && order_check && lists_valid) {
                problem = check_clusterdistance_order(in, w, items1, size1, items2, size2,
                                                      metric, transpose);
            }
            return problem;
        }
        case 7: {
            DataInput in = draw_data(rng);
            int transpose = draw_transpose(rng);
            // Sized by the longer side, as for CLibCalculate_weights, because this call can also
            // be asked to calculate weights.
            HostArray<double> w = draw_weights(rng, in.rows > in.columns ? in.rows : in.columns);
            const char methods[] = {'s', 'm', 'a', 'c', 's', 'm', 'a', 'c', 'x', 'S'};
            const int calc[] = {0, 0, 1, 2};
            char metric = draw_metric(rng);
            char method = rng.pick(methods);
            int calc_weights = rng.pick(calc);
            double cutoff = draw_cutoff(rng);
            return check_hierarchical(in, w, metric, method, transpose, calc_weights, cutoff,
                                      draw_exponent(rng));
        }
        case 8: {
            DataInput in = draw_data(rng);
            int transpose = draw_transpose(rng);
            HostArray<double> w = draw_weights(rng, in.feature_count(transpose));
            // Each side runs from -1 to 4, so a third of the draws for either side give an empty
            // or negative grid.
            int grid_x = rng.between(-1, 4), grid_y = rng.between(-1, 4);
            const double taus[] = {0.02, 0.5, 1.0, 0.0, -0.3, NAN};
            const int iteration_counts[] = {-1, 0, 1, 7, 40, 150};
            double tau = rng.pick(taus);
            int iterations = rng.pick(iteration_counts);
            char metric = draw_metric(rng);
            // Two independent draws, each true about once in 25 cases, so both together are rare.
            bool null_cells = rng.chance(0.04), null_ids = rng.chance(0.04);
            return check_somcluster(in, w, transpose, grid_x, grid_y, tau, iterations, metric,
                                    null_cells, null_ids);
        }
        case 9: {
            int rows = draw_extent(rng), columns = draw_extent(rng);
            DataInput in = draw_data(rng, rows, columns, false);
            // The draw_data overload that takes a shape does not print, so this branch does it.
            if (dump_inputs) dump(in);
            return check_pca(in);
        }
        case 18: {
            DataInput in = draw_data(rng);
            const int rank = in.rows < in.columns ? in.rows : in.columns;
            // Mostly 1 to the shorter side of the matrix; one case in ten ranges from -1 to one
            // more than that side. If a side is 0 the ordinary draw gives 1 rather than using an
            // empty range.
            const int k = rng.chance(0.1) ? rng.between(-1, rank + 1)
                                          : rng.between(1, rank > 1 ? rank : 1);
            const char methods[] = {'r', 'e', 'r', 'e', 'x'};
            const int centers[] = {1, 1, 0, 2};
            const double tolerances[] = {1e-6, 1e-12, 0.0, -1.0, NAN, INFINITY};
            const int limits[] = {1, 2, 5, 20, 0, -1};
            return check_iterative_pca(in, k, rng.pick(methods), rng.pick(centers),
                                       rng.pick(tolerances), rng.pick(limits));
        }
        case 19: {
            // One case in ten has -1, 0 or 1 items, too few for a single pair; draw_triangle then
            // writes no distances.
            int n = rng.chance(0.1) ? rng.between(-1, 1) : rng.between(2, 30);
            const char methods[] = {'s', 'm', 'a', 'q', 'c', 'd', 'w', 'W', 'C', 'D', 'x', 'A'};
            HostTriangle distances = draw_triangle(rng, n);
            return check_linkage_tree_from_distances(n, distances, rng.pick(methods));
        }
        case 20: {
            DataInput in = draw_data(rng);
            int transpose = draw_transpose(rng);
            HostArray<double> w = draw_weights(rng, in.feature_count(transpose));
            const char methods[] = {'s', 'm', 'a', 'q', 'c', 'd', 'w', 'W', 'C', 'D', 'x'};
            return check_linkage_tree(in, w, draw_metric(rng), rng.pick(methods), transpose);
        }
        case 10: {
            DataInput in = draw_data(rng);
            int transpose = draw_transpose(rng);
            HostArray<double> w = draw_weights(rng, in.feature_count(transpose));
            const char methods[] = {'s', 'm', 'a', 'c', 's', 'm', 'a', 'c', 'x', 'S'};
            char metric = draw_metric(rng);
            return check_hierarchical_tree(in, w, metric, rng.pick(methods), transpose);
        }
        case 11: {
            DataInput in = draw_wide_or_any(rng);
            int transpose = draw_transpose(rng);
            HostArray<double> w = draw_weights(rng, in.feature_count(transpose));
            const char tree_methods[] = {'s', 'm', 'a', '-'};
            char metric = draw_metric(rng);
            std::string problem =
                check_getdistancematrix(in, w, metric, transpose, rng.pick(tree_methods));
            if (!problem.empty()) return problem;
            // The condensed export on the same input, with the peer measures
            // beside the library's (no draw, so later cases stay as they were).
            const char condensed_metric = metric == 'e' ? 'q' : metric == 'b' ? 'B' : metric;
            // Reached only when the first check found nothing. A problem here gets the export's
            // name in front, because the case itself is labelled CLibGetdistancematrix.
            problem = check_getcondenseddistances(in, w, condensed_metric, transpose);
            return problem.empty() ? problem : "CLibGetcondenseddistances: " + problem;
        }
        case 12: {
            int n = rng.chance(0.1) ? rng.between(-1, 1) : rng.between(2, 30);
            const char methods[] = {'s', 'm', 'a', 's', 'm', 'a', 'c', 'x', 'A'};
            HostTriangle distances = draw_triangle(rng, n);
            return check_tree_from_distances(n, distances, rng.pick(methods));
        }
        case 13: {
            int n = rng.chance(0.1) ? rng.between(-1, 1) : rng.between(2, 20);
            int k = draw_cluster_count(rng, n);
            HostTriangle distances = draw_triangle(rng, n);
            HostArray<int> ids = draw_ids(rng, n, k);
            return check_kmedoids_from_distances(k, n, distances, draw_passes(rng), ids);
        }
        case 14: {
            DataInput in = draw_data(rng);
            int transpose = draw_transpose(rng);
            int n = in.item_count(transpose);
            int k = draw_cluster_count(rng, n);
            HostArray<double> w = draw_weights(rng, in.feature_count(transpose));
            char metric = draw_metric(rng);
            char start = draw_pam_start(rng);
            return check_pam(in, k, w, transpose, metric, start, draw_passes(rng));
        }
        case 15: {
            int n = rng.chance(0.1) ? rng.between(-1, 1) : rng.between(2, 20);
            int k = draw_cluster_count(rng, n);
            HostTriangle distances = draw_triangle(rng, n);
            char start = draw_pam_start(rng);
            return check_pam_from_distances(k, n, distances, start, draw_passes(rng));
        }
        case 16: {
            DataInput in = draw_data(rng);
            int transpose = draw_transpose(rng);
            int n = in.item_count(transpose);
            int k = draw_cluster_count(rng, n);
            HostArray<double> w = draw_weights(rng, in.feature_count(transpose));
            HostArray<int> ids = draw_ids(rng, n, k);
            HostMatrix<double> centroids;
            HostMatrix<int> centroid_mask;
            draw_centroids(rng, in, transpose, k, centroids, centroid_mask);
            const char methods[] = {'a', 'm', 'a', 'm', 'x'};
            const char starts[] = {'p', 'p', 'c', 'a', 'c', 'r'};
            int passes = draw_passes(rng);
            char method = rng.pick(methods);
            const int moves[] = {0, 1, 1, 7};
            return check_kclusterstart(in, k, w, transpose, passes, method, draw_metric(rng),
                                       rng.pick(starts), rng.pick(moves), centroids,
                                       centroid_mask, ids);
        }
        case 21: {
            DataInput in = draw_data(rng);
            int transpose = draw_transpose(rng);
            int n = in.item_count(transpose);
            // One case in ten draws -1 to 2 regardless of the number of items, so counts too small
            // to compare clusters turn up more often.
            int k = rng.chance(0.1) ? rng.between(-1, 2) : draw_cluster_count(rng, n);
            HostArray<double> w = draw_weights(rng, in.feature_count(transpose));
            HostArray<int> ids = draw_ids(rng, n, k);
            return check_silhouette(in, w, draw_metric(rng), transpose, k, ids);
        }
        case 22: {
            int n = rng.chance(0.1) ? rng.between(-1, 1) : rng.between(2, 30);
            const char methods[] = {'s', 'm', 'a', 'q', 'c', 'd', 'w', 'W', 'C', 'D', 'x', 'A'};
            HostTriangle distances = draw_triangle(rng, n);
            return check_linkage_tree_from_condensed(n, distances, rng.pick(methods));
        }
        // Serves CLibNearestcentroids, number 17, the one position in export_names without a label
        // of its own. An export added to the list without a label would land here too.
        default: {
            DataInput in = draw_data(rng);
            int transpose = draw_transpose(rng);
            int k = rng.between(-1, 6);
            HostArray<double> w = draw_weights(rng, in.feature_count(transpose));
            HostMatrix<double> centroids;
            HostMatrix<int> centroid_mask;
            draw_centroids(rng, in, transpose, k, centroids, centroid_mask);
            return check_centroid_assignment(in, w, transpose, draw_metric(rng), k, centroids,
                                             centroid_mask);
        }
    }
}

// Static storage, because the signal handler can neither take arguments nor allocate. It is filled
// before the alarm is set, so the handler finds a complete name.
char current_case[160];

// Uses write and _exit, which may be called from a signal handler; printf and exit may not. Status
// 2 tells a hang from ordinary failures, which end with 1.
extern "C" void on_timeout(int) {
    const char prefix[] = "HANG: ";
    ssize_t ignored = write(STDOUT_FILENO, prefix, sizeof prefix - 1);
    ignored = write(STDOUT_FILENO, current_case, std::strlen(current_case));
    ignored = write(STDOUT_FILENO, "\n", 1);
    (void)ignored;
    _exit(2);
}

// Depends on nothing but the seed and the index, so --case can rebuild one case without running
// those before it. The unsigned products wrap by design.
std::uint64_t case_seed(std::uint64_t seed, long long index) {
    return seed * 0x2545f4914f6cdd1dULL + static_cast<std::uint64_t>(index) * 0x9e3779b97f4a7c15ULL;
}

// Unset and empty variables both give the fallback. Text that does not start with a number reads
// as 0, so a switch such as LACUNA_STRESS_TRACE needs a non-zero number to turn on.
long long env_number(const char* name, long long fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atoll(text) : fallback;
}

}  // namespace
}  // namespace reliability

int main(int argc, char** argv) {
    using namespace reliability;
    long long cases = env_number("LACUNA_STRESS_CASES", 20000);
    std::uint64_t seed = static_cast<std::uint64_t>(env_number("LACUNA_STRESS_SEED", 1));
    long long only = -1;
    // In seconds, passed to alarm, where 0 means no alarm at all; --timeout 0 thus turns hang
    // detection off.
    unsigned timeout = 10;
    const bool trace = env_number("LACUNA_STRESS_TRACE", 0) != 0;
    std::string skip;
    // Options are read as name and value pairs. A last argument without a partner is not looked
    // at, and an unknown name is passed over together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--cases") == 0) cases = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--case") == 0) only = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--skip") == 0) skip += std::string(",") + argv[i + 1] + ",";
        else if (std::strcmp(argv[i], "--timeout") == 0) timeout = static_cast<unsigned>(std::atoi(argv[i + 1]));
    }
    std::signal(SIGALRM, on_timeout);
    dump_inputs = only >= 0 && env_number("LACUNA_STRESS_DUMP", 0) != 0;

    long long per_export[export_total] = {};
    long long failures = 0;
    // With --case the loop runs that index alone and the number of cases has no effect.
    const long long first = only >= 0 ? only : 0;
    const long long last = only >= 0 ? only + 1 : cases;
    for (long long index = first; index < last; ++index) {
        Rng rng(case_seed(seed, index));
        const int which = static_cast<int>(index % export_total);
        // The commas on both sides make the match exact: skipping CLibPam stores ",CLibPam,",
        // which does not occur in ",CLibPamfromdistances,". Skipped cases are not counted as run.
        if (skip.find(std::string(",") + export_names[which] + ",") != std::string::npos) continue;
        std::snprintf(current_case, sizeof current_case, "%s, case %lld of seed %llu",
                      export_names[which], index, static_cast<unsigned long long>(seed));
        // These two draws come before those of run_case, so the twin run has to step over them as
        // well.
        const int state_a = rng.between(1, 2147483562);
        const int state_b = rng.between(1, 2147483398);
        fix_random_state(state_a, state_b);
        if (dump_inputs) std::printf("generator state %d %d\n", state_a, state_b);
        if (trace) std::fprintf(stderr, "%s\n", current_case);
        // One alarm covers the case and its twin run together.
        alarm(timeout);
        std::string problem = run_case(which, rng);
        // Every fourth call of an export with a mask runs again with other
        // values behind the missing entries.
        const bool has_mask = takes_mask(which);
        // Takes 10 of every 40 indexes. Since 40 and the 23 exports share no factor, every masked
        // export gets its turn: export 0 has indexes 0, 23 and 46, and of these 0 and 46 qualify.
        if (problem.empty() && has_mask && index % 40 < 10) {
            // A copy, because the twin run replaces last_outputs with its own results.
            const Bytes first = last_outputs;
            Rng twin_rng(case_seed(seed, index));
            // Discards the two draws spent on the generator state, so twin_rng enters run_case at
            // the point where rng did.
            twin_rng.between(1, 2147483562);
            twin_rng.between(1, 2147483398);
            // The first run may have advanced the random state, so it is put back; otherwise the
            // results could differ for a reason unrelated to the hidden values.
            fix_random_state(state_a, state_b);
            hidden_twin = true;
            const bool quiet = dump_inputs;
            dump_inputs = false;
            std::string twin_problem = run_case(which, twin_rng);
            dump_inputs = quiet;
            // Must be cleared before the next case, whose first run would otherwise store the
            // twin's values.
            hidden_twin = false;
            if (!twin_problem.empty()) {
                problem = "with other values behind missing entries: " + twin_problem;
            } else if (last_outputs != first) {
                problem = "values stored behind missing entries changed the results";
            }
        }
        alarm(0);
        // Counts a case once, whether or not it had a twin run.
        ++per_export[which];
        if (!problem.empty()) {
            ++failures;
            // Prints the first 50 failures and only counts the later ones, so a broken export does
            // not flood the log.
            if (failures <= 50) {
                std::printf("FAIL %s (replay: --seed %llu --case %lld): %s\n", current_case,
                            static_cast<unsigned long long>(seed), index, problem.c_str());
            }
        }
    }
    std::printf("hostile-input stress, seed %llu:", static_cast<unsigned long long>(seed));
    for (int e = 0; e < export_total; ++e) std::printf(" %s %lld", export_names[e] + 4, per_export[e]);
    long long run = 0;
    for (long long count : per_export) run += count;
    std::printf("\n%lld cases run, %lld failed\n", run, failures);
    // 0 when nothing failed, 1 otherwise; a hang leaves through on_timeout with 2 and never gets
    // here.
    return failures == 0 ? 0 : 1;
}
