#include "partition/kcluster.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "partition/kcluster_passes.h"
#include "partition/kcluster_starts.h"
#include "partition/single_moves.h"
#include "partition/passes_side_by_side.h"


namespace lacuna {

namespace {

// Needed when the caller's ids are the starting partition, since they are then used as cluster
// indexes.
bool numbers_in_range(const int* cluster_ids, int item_count,
                      int cluster_count) {
    for (int i = 0; i < item_count; ++i) {
        if (cluster_ids[i] < 0 || cluster_ids[i] >= cluster_count) return false;
    }
    return true;
}

}  // namespace

namespace {

// complete[i] = 1 where item i has every feature, else 0, and (words not
// null, items as rows, at most 64 features, some item with a gap) *words
// taken with each item's presence as bits;
// rows read without a branch per value (with gaps at random, the first
// missing value comes at no place a predictor learns).  True when some
// item lacks a feature.
// The presence of up to 64 flags as bits, four flags to a comparison
// where SSE2 is (the baseline of x86-64).
std::uint64_t presence_bits(const int* mask, int features) {
    std::uint64_t bits = 0;
    int k = 0;
#if defined(__SSE2__)
    for (; k + 4 <= features; k += 4) {
        const __m128i flags = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + k));
        const int absent = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(flags, _mm_setzero_si128())));
        bits |= static_cast<std::uint64_t>(~absent & 15) << k;
    }
#endif
    for (; k < features; ++k) bits |= static_cast<std::uint64_t>(mask[k] != 0 ? 1u : 0u) << k;
    return bits;
}

bool fill_complete_items(const ItemView& items, unsigned char* complete,
                         Scratch<std::uint64_t>* words) {
    const int n = items.item_count();
    const int features = items.feature_count();
    bool gaps = false;
    if (!items.items_are_rows()) {
        for (int i = 0; i < n; ++i) {
            complete[i] = items.complete(i) ? 1 : 0;
            gaps = gaps || complete[i] == 0;
        }
        return gaps;
    }
    // The words are taken at the first item with a gap, those before it
    // complete.
    const std::uint64_t every = features >= 64 ? ~std::uint64_t{0}
                                               : (std::uint64_t{1} << features) - 1;
    std::uint64_t* word = nullptr;
    for (int i = 0; i < n; ++i) {
        const int* const mask = items.mask_row(i);
        unsigned all = 1;
        if (word == nullptr) {
            for (int k = 0; k < features; ++k) all &= mask[k] != 0 ? 1u : 0u;
            complete[i] = static_cast<unsigned char>(all);
            if (all != 0) continue;
            gaps = true;
            if (words == nullptr || features > 64) continue;
            *words = Scratch<std::uint64_t>::allocate(static_cast<std::size_t>(n));
            if (!*words) {
                words = nullptr;
                continue;
            }
            word = words->get();
            for (int before = 0; before < i; ++before) word[before] = every;
        }
        const std::uint64_t bits = presence_bits(mask, features);
        complete[i] = bits == every ? 1 : 0;
        word[i] = bits;
        gaps = gaps || bits != every;
    }
    return gaps;
}

}  // namespace

KclusterWorkspace::KclusterWorkspace(const KclusterProblem& p, char metric,
                                     const double* weights, ManyPath path,
                                     int* cluster_ids, std::size_t threads)
    : trial_ids_(cluster_ids),
      measure_(metric, weights, p.items.feature_count(), p.cluster_count, path),
      centroid_items_(0, 0, nullptr, nullptr, p.items.transpose()) {
    const int item_count = p.items.item_count();
    const int feature_count = p.items.feature_count();
    if (!measure_.ok()) return;
    if (p.passes > 1) {
        trial_store_ = Scratch<int>::allocate_int(item_count);
        map_store_ = Scratch<int>::allocate_int(p.cluster_count);
        if (!trial_store_ || !map_store_) return;
        trial_ids_ = trial_store_.get();
    }
    // The centroids have the data's orientation.
    const int centroid_rows = p.items.items_are_rows() ? p.cluster_count : feature_count;
    // Pruning of the search on the sweep path (inactive where it cannot
    // apply), handed to the step's strategy.
    CentroidBounds bounds;
    const int centroid_columns = p.items.items_are_rows() ? feature_count : p.cluster_count;
    centroid_store_ = RowMatrix::rectangle(centroid_rows, centroid_columns, true);
    sizes_store_ = Scratch<int>::allocate_int(p.cluster_count);
    saved_store_ = Scratch<int>::allocate_int(item_count);
    distance_store_ = Scratch<double>::allocate_int(p.cluster_count);
    recompute_store_ = Scratch<unsigned char>::allocate_int(p.cluster_count);
    if (p.rule == CentroidRule::median) {
        median_store_ = Scratch<double>::allocate_int(item_count);
        if (!median_store_) return;
    }
    if (!centroid_store_ || !sizes_store_ || !saved_store_ || !distance_store_ ||
        !recompute_store_) {
        return;
    }
    centroid_items_ = ItemView(centroid_rows, centroid_columns,
                              centroid_store_.values(), centroid_store_.mask(),
                              p.items.transpose());
    centroids_ = centroid_store_.values();
    centroid_mask_ = centroid_store_.mask();
    cluster_sizes_ = sizes_store_.get();
    cluster_map_ = map_store_.get();
    saved_ids_ = saved_store_.get();
    median_scratch_ = median_store_.get();
    distances_ = distance_store_.get();
    recompute_ = recompute_store_.get();
    if (path == ManyPath::sweep) {
        centroid_panels_ = PanelSweep(measure_.kind(), weights, feature_count,
                                     p.cluster_count);
        complete_store_ = Scratch<unsigned char>::allocate_int(item_count);
        if (complete_store_) {
            complete_items_ = complete_store_.get();
            // The words speed the sums of members with gaps (the flags' own
            // memory is 32 times theirs).
            all_items_complete_ =
                !fill_complete_items(p.items, complete_items_, &presence_store_);
            presence_words_ = presence_store_.get();
        }
        bounds = CentroidBounds(p.items, complete_items_, p.cluster_count, measure_.kind(),
                                weights);
        bounds.take_presence_words(presence_words_);
        if (p.rule == CentroidRule::mean && p.items.items_are_rows()) lists_.take(p.cluster_count, item_count);
    }
    kcluster_start_pass(*this, p.cluster_count);
    if (!kcluster_take_start(p, *this)) return;
    if (p.single_moves && !moves_.take(item_count, p.cluster_count, p.passes)) return;
    ok_ = true;
    take_threads(p, threads);
    step_.choose(p, *this, static_cast<CentroidBounds&&>(bounds));
}

void KclusterWorkspace::take_threads(const KclusterProblem& p, std::size_t allowed) {
    // Threads only save time: whatever of them cannot be had, one thread
    // does the work.  The rank measures' one-pair scratch is not shared,
    // so they stay on one thread.
    const std::size_t threads =
        part_count(static_cast<std::size_t>(p.items.item_count()), allowed, kItemsPerThread);
    if (threads <= 1 || !centroid_panels_.ok() || !has_sweep(measure_.kind())) return;
    if (!team_.reserve(threads, p.cluster_count)) return;
    team_.ready_probes(centroid_panels_);
}

Status kcluster(int cluster_count, int rows, int columns,
                const double* const* data, const int* const* mask,
                const double* weights, int transpose, int passes, CentroidRule rule,
                char metric, int* cluster_ids, double* error, int* found,
                ManyPath path) {
    return kcluster_with_start(cluster_count,
                               ItemView(rows, columns, data, mask, transpose), weights, passes,
                               rule, metric, KclusterStart{}, cluster_ids, error, found, path);
}

Status kcluster_with_start(int cluster_count, const ItemView& items, const double* weights,
                           int passes, CentroidRule rule, char metric,
                           const KclusterStart& start, int* cluster_ids, double* error,
                           int* found, ManyPath path, bool single_moves) {
    // The host's centroids are one start: one pass.
    if (start.kind == StartKind::given_centroids) passes = 1;
    // k-means++ draws a start for every pass.
    if (start.kind == StartKind::kmeans_plus_plus && passes < 1) passes = 1;
    KclusterProblem problem{cluster_count, items.with_even_rows(), passes, rule, start};
    const int item_count = problem.items.item_count();
    if (cluster_count < 1 || item_count < cluster_count ||
        (passes == 0 &&
         !numbers_in_range(cluster_ids, item_count, cluster_count))) {
        return Status::bad_input;
    }
    problem.single_moves =
        single_moves && single_moves_apply(problem, start.measure_is_squared);
    const std::size_t threads = configured_thread_count();
    if (passes > 1 && threads > 1) {
        PassesSideBySide side_by_side(problem, metric, weights, path, threads);
        if (side_by_side.ok()) {
            for (int i = 0; i < item_count; ++i) cluster_ids[i] = 0;
            *found = side_by_side.run(cluster_ids, error);
            return Status::ok;
        }
    }
    KclusterWorkspace workspace(problem, metric, weights, path, cluster_ids, threads);
    if (!workspace.ok()) return Status::out_of_memory;
    // With several passes the best partition so far lives in cluster_ids.
    if (passes > 1) {
        for (int i = 0; i < item_count; ++i) cluster_ids[i] = 0;
    }
    *found = kcluster_passes(problem, workspace, cluster_ids, error);
    return Status::ok;
}

}  // namespace lacuna
