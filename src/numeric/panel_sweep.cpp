/*
 * Computes the distances from one probe item to many packed items, four pairs at a time. A
 * PanelSweep is built for one measure and filled by pack or repack; distances then reads the
 * probe, lets the kernels write rows of sums and closes these into distances. Queries write to the
 * PanelProbe they are given and not to the sweep, whereas packing borrows the sweep's own probe as
 * scratch. Pairs the panels cannot settle come back as NaN. Batches of probes take a shorter path
 * that leaves its results in the probe and returns false where it does not apply.
 */
#include "numeric/panel_sweep.h"

#include <cstring>

#if defined(__x86_64__) && defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>

#include "numeric/distance_finish.h"
#include "numeric/order_statistics.h"
#include "numeric/pair_terms.h"
#include "numeric/panel_kernels.h"
#include "numeric/rank_sets.h"
#include "numeric/shared_ranks.h"

namespace lacuna {
namespace {

// out[j] = sqrt(out[j]) for j < count: the correctly rounded root, as
// std::sqrt gives it, two at a time in SSE2 (part of x86-64), without the
// library call std::sqrt makes for a negative argument to set errno.
void square_roots(double* out, int count) {
    // The vector loop stops at the last full pair: with count 5 it takes places 0 to 3 and the
    // scalar loop takes place 4. Unaligned loads are needed because out may start at any element.
    int j = 0;
#if defined(__x86_64__) && defined(__SSE2__)
    for (; j + 2 <= count; j += 2) _mm_storeu_pd(out + j, _mm_sqrt_pd(_mm_loadu_pd(out + j)));
#endif
    for (; j < count; ++j) out[j] = std::sqrt(out[j]);
}

// All bits are set so that the word works as an AND mask on a double: it keeps the value's bits,
// and a zero word turns them into +0.0.
constexpr std::uint64_t kPresent = ~std::uint64_t{0};
// Written for a pair whose distance the panels do not give. A distance that is itself NaN looks
// the same, so the value alone does not tell a reader which of the two it was.
constexpr double kLeftToThePair = std::numeric_limits<double>::quiet_NaN();

// Up to this many features the sums of ranks' squares and products are
// exact in doubles whatever their order (below 2^51 in quarters), so the
// integer sums of two untied items give the ordered sums' bits.
constexpr int kUntiedFeatures = 100000;

// Whether no two of the `count` values in ascending order are equal.
bool untied(const int* sorted, int count, const double* key) {
    // Equal values are neighbours in ascending order, so one comparison with the predecessor finds
    // a tie. The values must hold no NaN, which equals nothing. No values, or one, count as
    // untied.
    for (int q = 1; q < count; ++q) {
        if (key[sorted[q]] == key[sorted[q - 1]]) return false;
    }
    return true;
}

// run_end[q] = the place after the last of the values equal to place q's.
void mark_runs(const int* sorted, int count, const double* key, int* run_end) {
    // For sorted values 1, 1, 2 the ends are 2, 2, 3. A tied place thus knows its whole run at
    // once, and twice_shared_ranks can hop from run to run without comparing values again.
    int q = 0;
    while (q < count) {
        int end = q + 1;
        while (end < count && key[sorted[end]] == key[sorted[q]]) ++end;
        for (int t = q; t < end; ++t) run_end[t] = end;
        q = end;
    }
}

// Twice each feature's rank over the shared features into twice_rank[f],
// for the features of `order`: a run of ties with c shared members, after
// r shared features, shares 2 r + c - 1.
void twice_shared_ranks(const int* order, const int* run_end, int count,
                        const unsigned char* shared, int* twice_rank) {
    // With r = 2 shared features before a run and 3 shared members in it, the members have ranks
    // 2, 3 and 4, whose average is 3; the code stores 2 * 2 + 3 - 1 = 6. Doubling keeps the half
    // ranks of even runs in integers.
    int r = 0;
    int q = 0;
    while (q < count) {
        const int end = run_end[q];
        int members = 0;
        for (int t = q; t < end; ++t) members += shared[order[t]];
        // The unshared features of a run get a value as well, -1 when nothing shared has come yet.
        // The caller must multiply by the shared flag before it sums.
        const int value = 2 * r + members - 1;
        for (int t = q; t < end; ++t) twice_rank[order[t]] = value;
        r += members;
        q = end;
    }
}

// words[k / 64] bit k % 64 = whether presence[k * stride] is set, for the
// n features.
void set_present_words(const std::uint64_t* presence, std::size_t stride, int n,
                       std::uint64_t* words) {
    // The words are cleared first because bits are only ever ORed in below; a repacked item would
    // otherwise keep the presence of the one it replaces. Feature 70 lands in word 1, bit 6.
    for (int w = 0; w < (n + 63) / 64; ++w) words[w] = 0;
    for (int k = 0; k < n; ++k) {
        const std::uint64_t bit = presence[stride * static_cast<std::size_t>(k)] != 0 ? 1 : 0;
        words[k / 64] |= bit << (k % 64);
    }
}

// out[j] = the bits probe and words[j * count ...] have in common; inlined
// into each variant, so that the count compiles to the variant's
// instructions.
[[gnu::always_inline]] inline void common_bits(const std::uint64_t* probe,
                                               const std::uint64_t* words, int count,
                                               int first, int end, double* out) {
    // With one word per item the inner loop and the index product fall away. The counts are stored
    // as doubles because they fill a row of the kernels' sums, where they may stand for a shared
    // weight.
    if (count == 1) {  // up to 64 features: a word per item
        const std::uint64_t mine = probe[0];
        for (int j = first; j < end; ++j) out[j] = std::popcount(mine & words[j]);
        return;
    }
    const auto c = static_cast<std::size_t>(count);
    for (int j = first; j < end; ++j) {
        const std::uint64_t* const item = words + c * static_cast<std::size_t>(j);
        int shared = 0;
        // The unused high bits of the last word are zero in both operands, since set_present_words
        // and take_probe clear whole words first, so they add nothing to the count.
        for (int w = 0; w < count; ++w) shared += std::popcount(probe[w] & item[w]);
        out[j] = shared;
    }
}

void common_bits_portable(const std::uint64_t* probe, const std::uint64_t* words, int count,
                          int first, int end, double* out) {
    common_bits(probe, words, count, first, end, out);
}

#if defined(__x86_64__)
// The body is the same as in the portable variant and gives the same counts. It must be called
// only after popcnt_available has said yes, as count_shared does.
[[gnu::target("popcnt")]] void common_bits_popcnt(const std::uint64_t* probe,
                                                  const std::uint64_t* words, int count,
                                                  int first, int end, double* out) {
    common_bits(probe, words, count, first, end, out);
}
#endif

std::size_t at(int feature_count, int item, int feature) {
    // Items are grouped by four, and within a panel the four lanes of one feature lie side by
    // side. With 10 features, item 6 is lane 2 of panel 1, so its feature 3 is at (1 * 10 + 3) * 4
    // + 2 = 54, and its next feature 4 places on.
    const auto panel = static_cast<std::size_t>(item / kPanelLanes);
    return (panel * static_cast<std::size_t>(feature_count) +
            static_cast<std::size_t>(feature)) * kPanelLanes +
           static_cast<std::size_t>(item % kPanelLanes);
}

}  // namespace

// Takes its sizes from the sweep, so the sweep must already know its capacity, feature count and
// kind of sums. The buffers a query cannot do without decide ok_; those marked as speed only may
// be missing, and the code that uses them tests for them.
PanelProbe::PanelProbe(const PanelSweep& sweep) {
    const auto slots = static_cast<std::size_t>(sweep.capacity());
    const auto n = static_cast<std::size_t>(sweep.feature_count() < 0 ? 0 : sweep.feature_count());
    std::size_t sums = 0;
    // Six rows of one double per slot, as the Pearson moments need; measures with fewer sums leave
    // the later rows alone. The size is checked before it is used, and on overflow the constructor
    // returns before ok_ can be set.
    if (!checked_bytes(slots, 6, sums)) return;
    sums_ = Scratch<double>::allocate(sums);
    present_words_ = Scratch<std::uint64_t>::allocate((n + 63) / 64);
    panel_list_ = Scratch<int>::allocate(slots / kPanelLanes + 1);
    x_ = Scratch<double>::allocate(n);
    wx_ = Scratch<double>::allocate(n);
    present_ = Scratch<int>::allocate(n);
    order_ = Scratch<int>::allocate(n);
    wxx_ = Scratch<double>::allocate(n);
    ok_ = sums_ && (n == 0 || present_words_) && panel_list_ && x_ && wx_ && wxx_ && present_ && order_;
    if (ok_ && sweep.batches()) {
        std::size_t batch = 0;
        ok_ = checked_bytes(slots, kBatchItems, batch);
        if (ok_) batch_ = Scratch<double>::allocate(batch);
        ok_ = ok_ && batch_;
        std::size_t words = 0;
        // Without this buffer distances_of_gapped returns false, and the probe stays usable for
        // the other paths.
        if (ok_ && checked_bytes(n, kBatchItems, words)) {
            keep_ = Scratch<std::uint64_t>::allocate(words);  // speed only
        }
    }
    if (ok_ && sweep.sums() == PanelSums::spearman_ranks) {
        if (sweep.feature_count() >= kRadixThreshold) {
            radix_ = RadixScratch::allocate(sweep.feature_count());  // speed only
        }
        sorted_ = Scratch<int>::allocate(n);
        here_ = Scratch<unsigned char>::allocate(n);
        shared_ = Scratch<unsigned char>::allocate(n);
        position_ = Scratch<int>::allocate(n);
        buffer_ = Scratch<int>::allocate(n);
        rx_ = Scratch<double>::allocate(n);
        ry_ = Scratch<double>::allocate(n);
        // The run ends come after this test on purpose: without them spearman_with_gaps goes on to
        // the slower ranking, so their loss must not fail the probe.
        ok_ = sorted_ && here_ && shared_ && position_ && buffer_ && rx_ && ry_;
        run_ends_ = Scratch<int>::allocate(n);  // speed only
        const int features = sweep.feature_count();
        if (ok_ && features >= 1 && features <= kRankSetFeatures) {
            rank_sets_ = Scratch<std::uint64_t>::allocate(rank_set_words(features));
            untied_counts_ = Scratch<int>::allocate(slots);
        }
    }
}

// Stores the pointer to the weights, not a copy. They must stay alive and unchanged while the
// sweep is used, since weight_total_, unit_weights_ and the packed items' own sums are all derived
// from them in advance.
PanelSweep::PanelSweep(MeasureKind kind, const double* weights,
                       int feature_count, int capacity)
    : kind_(kind), panel_sums_(measure_row(kind).panel), close_(measure_row(kind).close),
      absolute_(measure_row(kind).absolute), weights_(weights), feature_count_(feature_count) {
    // Nothing to pack, nothing to read the weights for.
    if (panel_sums_ == PanelSums::none || feature_count < 0 || capacity < 1) return;
    // Rounding up adds kPanelLanes - 1, which would overflow an int for a capacity close to its
    // maximum.
    if (capacity > std::numeric_limits<int>::max() - kPanelLanes) return;
    // Rounds up to whole panels, since the kernels write four lanes at once: a capacity of 10
    // becomes (10 + 3) / 4 * 4 = 12, and rows of sums have room for the two padding lanes.
    capacity_ = (capacity + kPanelLanes - 1) / kPanelLanes * kPanelLanes;
    const auto slots = static_cast<std::size_t>(capacity_);
    const auto n = static_cast<std::size_t>(feature_count);
    std::size_t cells = 0;
    if (!checked_bytes(slots, n, cells)) return;
    // Zeroed memory makes the padding lanes defined input: their values are +0.0 and their
    // presence words are clear until an item is packed there.
    values_ = Scratch<double>::zeroed(cells);
    presence_ = Scratch<std::uint64_t>::zeroed(cells);
    lane_bits_ = Scratch<unsigned char>::zeroed(cells / kPanelLanes);
    present_words_ = Scratch<std::uint64_t>::zeroed(slots * static_cast<std::size_t>(presence_words()));
    complete_ = Scratch<unsigned char>::allocate(slots);
    panel_complete_ = Scratch<unsigned char>::allocate(slots / kPanelLanes);
    own_a_ = Scratch<double>::allocate(slots);
    own_b_ = Scratch<double>::allocate(slots);
    own_weight_ = Scratch<double>::allocate(slots);
    if (!values_ || !presence_ || (cells > 0 && (!lane_bits_ || !present_words_)) ||
        !complete_ || !panel_complete_ || !own_a_ || !own_b_ || !own_weight_) {
        return;
    }
    // Built only now because the probe's constructor asks the sweep for its capacity, and a copy
    // of it is the scratch that pack_one works in.
    own_probe_ = PanelProbe(*this);
    ok_ = own_probe_.ok();
    const bool spearman = panel_sums_ == PanelSums::spearman_ranks;
    if (ok_ && spearman) {
        sorted_ = Scratch<int>::allocate(cells);
        sorted_count_ = Scratch<int>::allocate(slots);
        nan_free_ = Scratch<unsigned char>::zeroed(slots);
        // These arrays serve pairs with gaps. When one is missing the sweep still works for
        // complete Spearman pairs, and the pairs with gaps are marked kLeftToThePair.
        gaps_ranked_ = sorted_ && sorted_count_ && nan_free_;
        // The bound keeps the integer sums exact. Beyond it neither untied_ nor run_ends_ exists,
        // so the two integer methods are passed over and shared_ranks does the work.
        if (gaps_ranked_ && feature_count <= kUntiedFeatures) {
            untied_ = Scratch<unsigned char>::zeroed(slots);
            // Runs are useful only when both sides of a pair have them, so the sweep asks for its
            // own only if the probe got its buffer.
            if (untied_ && own_probe_.run_ends_) run_ends_ = Scratch<int>::allocate(cells);
        }
        std::size_t words = 0;
        if (gaps_ranked_ && feature_count >= 1 && feature_count <= kRankSetFeatures &&
            checked_bytes(slots, rank_set_words(feature_count), words)) {
            // Zeroed: the sets of an item with a NaN are read (sharing
            // nothing) and their distance then replaced.
            rank_sets_ = Scratch<std::uint64_t>::zeroed(words);
            rank_sets_ok_ = rank_sets_.ok() && own_probe_.rank_sets_.ok() &&
                            own_probe_.untied_counts_.ok();
        }
    }
    if (!spearman) {
        // Spearman takes no weights, so they are not read for it. The total is added in feature
        // order, and one weight other than exactly 1.0 turns off the shortcut that uses a count of
        // shared features as the shared weight.
        unit_weights_ = true;
        for (int k = 0; k < feature_count; ++k) {
            weight_total_ += weights[k];
            unit_weights_ = unit_weights_ && weights[k] == 1.0;
        }
    }
    // Padding slots count as complete with nothing to read: a panel they
    // fill out keeps the complete kernels, and their lanes are dropped.
    for (std::size_t s = 0; ok_ && s < slots; ++s) complete_[s] = 1;
}

void PanelSweep::rank(PanelProbe& probe, const double* values, double* ranks) const {
    rank_values_into(feature_count_, values, ranks, probe.order_.get(),
                     probe.radix_.ok() ? &probe.radix_ : nullptr);
}

void PanelSweep::own_sums(const double* v, const int* features, int count, double& a,
                          double& b, double& weight) const {
    // Fills a with the sum of w * v, b with the sum of (w * v) * v and weight with the sum of w,
    // as far as the measure uses them; the rest stay 0. The terms are added in ascending feature
    // order because another order could round differently. A null features means the first count
    // features, and otherwise the list has to be ascending.
    a = 0.0;
    b = 0.0;
    weight = 0.0;
    const double* w = weights_;
    switch (panel_sums_) {
        case PanelSums::moments:
            for (int q = 0; q < count; ++q) {
                const int k = features == nullptr ? q : features[q];
                const double wv = ScalarLanes::weighted(w[k], v[k]);
                weight += w[k];
                a += wv;
                b += ScalarLanes::product_term(wv, v[k]);
            }
            return;
        case PanelSums::uncentered:
            for (int q = 0; q < count; ++q) {
                const int k = features == nullptr ? q : features[q];
                b += ScalarLanes::product_term(ScalarLanes::weighted(w[k], v[k]), v[k]);
            }
            return;
        case PanelSums::spearman_ranks:  // v holds the ranks
            // The ranks here are those among all features, so this sum fits a pair only when both
            // items are complete.
            for (int q = 0; q < count; ++q) {
                const int k = features == nullptr ? q : features[q];
                b += v[k] * v[k];
            }
            return;
        default:
            return;
    }
}

// Gathers item j into scratch, derives what the measure stores and spreads it over the item's
// lane, then records the item's own sums. It writes through own_probe_, so two calls on one sweep
// must not run at the same time, nor one beside a query that uses that probe. The flag of the
// whole panel is left to pack and repack.
void PanelSweep::pack_one(const ItemView& items, int j) {
    const int n = feature_count_;
    if (n == 0) {  // nothing to store, and no storage to point into
        complete_[j] = 1;
        own_a_[j] = 0.0;
        own_b_[j] = 0.0;
        own_weight_[j] = 0.0;
        return;
    }
    bool complete = true;
    // The probe scratch gathers the item; only present values are read.
    PanelProbe& scratch = own_probe_;
    // This buffer keeps the raw values during the whole call: pack_ranks and pack_order read them
    // from here, even though a Spearman panel stores ranks.
    double* const v = scratch.x_.get();
    // Feature k of item j sits at first + 4 * k.
    const std::size_t first = at(n, j, 0);
    std::uint64_t* const presence = presence_.get() + first;
    if (items.items_are_rows()) {
        const double* const row = items.row(j);
        const int* const mask = items.mask_row(j);
        for (int k = 0; k < n; ++k) {
            const bool present = mask[k] != 0;
            v[k] = present ? row[k] : 0.0;
            // A missing value must be stored as +0.0, whatever the source holds in its place,
            // because the kernels count on a product with it adding nothing.
            presence[static_cast<std::size_t>(kPanelLanes) * k] = present ? kPresent : 0;
            complete = complete && present;
        }
    } else {
        for (int k = 0; k < n; ++k) {
            const bool present = items.present(j, k);
            v[k] = present ? items.value(j, k) : 0.0;
            presence[static_cast<std::size_t>(kPanelLanes) * k] = present ? kPresent : 0;
            complete = complete && present;
        }
    }
    complete_[j] = complete ? 1 : 0;
    // Comes after the presence words are written, from which it derives its bits.
    pack_lane_bits(j, presence);
    const double* const stored =
        panel_sums_ == PanelSums::spearman_ranks ? pack_ranks(scratch, j, presence, complete) : v;
    double* const values = values_.get() + first;
    for (int k = 0; k < n; ++k) values[static_cast<std::size_t>(kPanelLanes) * k] = stored[k];
    // A Spearman item with gaps gets no own sums: its ranks change with the features it shares
    // with each partner, so there is nothing to prepare.
    if (complete) {
        own_sums(stored, nullptr, n, own_a_[j], own_b_[j], own_weight_[j]);
    } else if (panel_sums_ == PanelSums::moments || panel_sums_ == PanelSums::uncentered) {
        // Over the present features: a pair's sums of this item's values
        // when the other item has every feature.
        int* const features = scratch.order_.get();
        int m = 0;
        for (int k = 0; k < n; ++k) {
            // Writes k first and moves on only if it is present, which avoids a branch. For
            // presence 1, 0, 1 the list becomes 0, 2 with m = 2. As m never exceeds k, the write
            // stays inside the buffer.
            features[m] = k;
            m += presence[static_cast<std::size_t>(kPanelLanes) * k] != 0 ? 1 : 0;
        }
        own_sums(stored, features, m, own_a_[j], own_b_[j], own_weight_[j]);
    }
}

void PanelSweep::pack_lane_bits(int j, const std::uint64_t* presence) {
    const int n = feature_count_;
    unsigned char* const bits =
        lane_bits_.get() + static_cast<std::size_t>(j / kPanelLanes) * static_cast<std::size_t>(n);
    // The four lanes of a panel share one byte per feature. Only this item's bit is set or
    // cleared, so repacking one item leaves its neighbours' bits as they were; item 6 is lane 2
    // and owns the bit of value 4.
    const auto lane = static_cast<unsigned>(1u << (j % kPanelLanes));
    for (int k = 0; k < n; ++k) {
        const bool present = presence[static_cast<std::size_t>(kPanelLanes) * k] != 0;
        bits[k] = static_cast<unsigned char>(present ? (bits[k] | lane) : (bits[k] & ~lane));
    }
    set_present_words(presence, kPanelLanes, n,
                      present_words_.get() + static_cast<std::size_t>(j) *
                                                 static_cast<std::size_t>(presence_words()));
}

const double* PanelSweep::pack_ranks(PanelProbe& scratch, int j, const std::uint64_t* presence,
                                     bool complete) {
    // A complete item's ranks are its ranks in every complete pair.
    // Any item's ranks among its present values tell equal values
    // apart from unequal ones (which is all a pair with gaps needs of
    // them) and its order of them gives the order of any subset.
    const int n = feature_count_;
    const double* const v = scratch.x_.get();
    // The result lives in the scratch's wx_ and lasts until that buffer is used again. pack_order,
    // called below, works in other buffers, so the ranks are still intact when pack_one copies
    // them.
    double* const ranks = scratch.wx_.get();
    if (complete) {
        rank(scratch, v, ranks);
    } else {
        int m = 0;
        for (int k = 0; k < n; ++k) {
            if (presence[static_cast<std::size_t>(kPanelLanes) * k] == 0) continue;
            // The present values are closed up before ranking, so that the zeros in place of
            // missing ones take no ranks.
            scratch.rx_[m++] = v[k];
        }
        rank_values_into(m, scratch.rx_.get(), scratch.ry_.get(), scratch.order_.get(),
                         scratch.radix_.ok() ? &scratch.radix_ : nullptr);
        m = 0;
        for (int k = 0; k < n; ++k) {
            const bool here = presence[static_cast<std::size_t>(kPanelLanes) * k] != 0;
            // Spreads the ranks back over the features. Values 5, missing, 3 are ranked as 5, 3
            // with ranks 1, 0, and come back as 1, 0.0, 0.
            ranks[k] = here ? scratch.ry_[m] : 0.0;
            m += here ? 1 : 0;
        }
    }
    if (gaps_ranked_) pack_order(scratch, j, presence);
    return ranks;
}

void PanelSweep::pack_order(PanelProbe& scratch, int j, const std::uint64_t* presence) {
    const int n = feature_count_;
    const double* const v = scratch.x_.get();
    unsigned char* const here = scratch.here_.get();
    int count = 0;
    for (int k = 0; k < n; ++k) {
        here[k] = presence[static_cast<std::size_t>(kPanelLanes) * k] != 0 ? 1 : 0;
        count += here[k];
    }
    const std::size_t row = static_cast<std::size_t>(j) * static_cast<std::size_t>(n);
    // When the item holds a NaN, its row of sorted_ is not written and may still belong to an
    // earlier item. nan_free_ must therefore be tested before the order, the runs or the sets of
    // an item are trusted.
    nan_free_[j] = order_present(scratch, v, here, sorted_.get() + row) ? 1 : 0;
    sorted_count_[j] = count;
    if (untied_) {
        // Ties are sought among the raw values in v, and not before the order is known to exist.
        untied_[j] = nan_free_[j] != 0 && untied(sorted_.get() + row, count, v) ? 1 : 0;
        if (run_ends_ && nan_free_[j] != 0) {
            mark_runs(sorted_.get() + row, count, v, run_ends_.get() + row);
        }
    }
    if (rank_sets_ok_ && nan_free_[j] != 0) {
        build_rank_sets(sorted_.get() + row, count, v, 1, n,
                        rank_sets_.get() + static_cast<std::size_t>(j) * rank_set_words(n));
    }
}

bool PanelSweep::order_present(PanelProbe& scratch, const double* v,
                               const unsigned char* present, int* sorted) const {
    const int n = feature_count_;
    double* const values = scratch.rx_.get();
    int* const features = scratch.buffer_.get();
    int m = 0;
    bool numbers = true;
    for (int k = 0; k < n; ++k) {
        if (present[k] == 0) continue;
        // The loop runs to its end even after a NaN; the result is false then and sorted is left
        // untouched.
        numbers = numbers && !std::isnan(v[k]);
        values[m] = v[k];
        features[m] = k;
        ++m;
    }
    if (!numbers) return false;
    int* const index = scratch.order_.get();
    sort_by_index(m, values, index, scratch.radix_.ok() ? &scratch.radix_ : nullptr);
    // The sort gives places in the closed-up list, which are turned back into features. For
    // features 1, 4, 7 with values 9, 2, 5 the index is 1, 2, 0 and sorted becomes 4, 7, 1.
    for (int q = 0; q < m; ++q) sorted[q] = features[index[q]];
    return true;
}

// Two items without ties: a feature's rank over the shared features is the
// number of shared features before it in the item's order, one pass over
// each order; the sum of squares of 0 .. m - 1 is known.
int PanelSweep::shared_features(PanelProbe& probe, int j) const {
    const int n = feature_count_;
    const std::uint64_t* const presence = presence_.get() + at(n, j, 0);
    unsigned char* const shared = probe.shared_.get();
    const unsigned char* const here = probe.here_.get();
    int m = 0;
    for (int k = 0; k < n; ++k) {
        // A bitwise AND of two tests already made, so that scattered gaps cost no mispredicted
        // branches. here_ must hold the current probe's presence, which rank_probe puts there.
        const int both = static_cast<int>(here[k] != 0) &
                         static_cast<int>(presence[static_cast<std::size_t>(kPanelLanes) * k] != 0);
        shared[k] = static_cast<unsigned char>(both);
        m += both;
    }
    return m;
}

double PanelSweep::spearman_untied(PanelProbe& probe, int j) const {
    const int n = feature_count_;
    const int m = shared_features(probe, j);
    if (m == 0) return 0.0;
    const unsigned char* const shared = probe.shared_.get();
    // y's ranks by feature (0 where y lacks it), then x's order, each term
    // counted only where the feature is shared: no branch on the data.
    int* const ry = probe.buffer_.get();
    // Features the item lacks do not occur in its order and would otherwise keep the ranks of an
    // earlier pair.
    std::memset(ry, 0, static_cast<std::size_t>(n) * sizeof(int));
    const int* const order = sorted_.get() + static_cast<std::size_t>(j) * static_cast<std::size_t>(n);
    int r = 0;
    for (int q = 0; q < sorted_count_[j]; ++q) {
        const int f = order[q];
        // r counts the shared features seen so far, which is the rank when there are no ties. An
        // unshared feature is given r too, but its shared flag is 0 and removes its product below.
        ry[f] = r;
        r += shared[f];
    }
    std::int64_t products = 0;
    r = 0;
    for (int q = 0; q < probe.present_count_; ++q) {
        const int f = probe.sorted_[q];
        // For x = 1, 2, 3 and y = 3, 1, 2 the ranks of y are 2, 0, 1, and in the order of x the
        // products are 0 * 2 + 1 * 0 + 2 * 1 = 2. The flag is widened first so that the product is
        // formed in 64 bits.
        products += static_cast<std::int64_t>(shared[f]) * r * ry[f];
        r += shared[f];
    }
    return spearman_without_ties(products, m);
}

// Any two items: twice the ranks of both from their runs of ties, and the
// three integer sums over the probe's order (four times the sums of the
// ranks; exact, so in any order they are the ordered sums' bits).
double PanelSweep::spearman_tied(PanelProbe& probe, int j) const {
    const int n = feature_count_;
    const int m = shared_features(probe, j);
    if (m == 0) return 0.0;
    const unsigned char* const shared = probe.shared_.get();
    int* const ry = probe.buffer_.get();
    // Needs no clearing, unlike ry: the sum below visits just the features of the probe's order,
    // and twice_shared_ranks has written each of them.
    int* const rx = probe.position_.get();
    std::memset(ry, 0, static_cast<std::size_t>(n) * sizeof(int));
    const std::size_t row = static_cast<std::size_t>(j) * static_cast<std::size_t>(n);
    twice_shared_ranks(sorted_.get() + row, run_ends_.get() + row, sorted_count_[j], shared, ry);
    twice_shared_ranks(probe.sorted_.get(), probe.run_ends_.get(), probe.present_count_, shared,
                       rx);
    std::int64_t sxx = 0, syy = 0, sxy = 0;
    for (int q = 0; q < probe.present_count_; ++q) {
        const int f = probe.sorted_[q];
        const std::int64_t s = shared[f], x = rx[f], y = ry[f];
        sxx += s * x * x;
        syy += s * y * y;
        sxy += s * x * y;
    }
    // Both ranks were doubled, so each product is four times too large; a quarter is a power of
    // two and scales it without rounding. Runs exist for at most kUntiedFeatures features, which
    // keeps the sums below 4e15 and so exact in a double.
    return spearman_from(static_cast<double>(sxx) * 0.25, static_cast<double>(syy) * 0.25,
                         static_cast<double>(sxy) * 0.25, m);
}

// Takes the first method whose data is ready: rank sets, then the pass for two untied items, then
// runs of ties, then ranking over shared features. Both items must be free of NaN and gaps_ranked_
// must hold, because the orders read here exist only then; the callers test this.
double PanelSweep::spearman_with_gaps(PanelProbe& probe, int j) const {
    const int n = feature_count_;
    if (probe.rank_sets_ready_) {
        return spearman_from_rank_sets(
            probe.rank_sets_.get(),
            rank_sets_.get() + static_cast<std::size_t>(j) * rank_set_words(n), n);
    }
    if (probe.untied_ && untied_[j] != 0) return spearman_untied(probe, j);
    if (probe.runs_ready_) return spearman_tied(probe, j);
    const std::size_t first = at(n, j, 0);
    const std::uint64_t* const presence = presence_.get() + first;
    unsigned char* const shared = probe.shared_.get();
    int* const position = probe.position_.get();
    int m = 0;
    for (int k = 0; k < n; ++k) {
        const bool both = probe.here_[k] != 0 &&
                          presence[static_cast<std::size_t>(kPanelLanes) * k] != 0;
        shared[k] = both ? 1 : 0;
        // Numbers the shared features 0, 1, 2 in ascending order, so that shared_ranks can write
        // both rank lists closed up and in the same feature order. Unshared features get a number
        // as well, which their shared flag marks as unused.
        position[k] = m;
        m += both ? 1 : 0;
    }
    if (m == 0) return 0.0;
    double* const rx = probe.rx_.get();
    double* const ry = probe.ry_.get();
    shared_ranks(probe.sorted_.get(), probe.present_count_, probe.x_.get(), 1, shared,
                 position, probe.buffer_.get(), rx);
    // values_ holds the item's ranks among its present values rather than the values themselves.
    // They are equal exactly where the values are, which is enough to find the ties, and they lie
    // four places apart.
    shared_ranks(sorted_.get() + static_cast<std::size_t>(j) * static_cast<std::size_t>(n),
                 sorted_count_[j], values_.get() + first, kPanelLanes, shared, position,
                 probe.buffer_.get(), ry);
    return spearman_from_ranks(rx, ry, m);
}

void PanelSweep::pack(const ItemView& items, int count) {
    // count must not exceed the capacity. A panel's flag can only be formed once its four items
    // are packed, hence the second loop; the padding lanes of a last partial panel take part with
    // the flags they hold.
    packed_ = count;
    for (int j = 0; j < count; ++j) pack_one(items, j);
    const int panels = (count + kPanelLanes - 1) / kPanelLanes;
    for (int p = 0; p < panels; ++p) {
        bool complete = true;
        for (int l = 0; l < kPanelLanes; ++l) {
            complete = complete && complete_[p * kPanelLanes + l] != 0;
        }
        panel_complete_[p] = complete ? 1 : 0;
    }
}

void PanelSweep::repack(const ItemView& items, int j) {
    // Replacing one item can change the completeness of its own panel only, so the other flags
    // stand. No query may run on the sweep meanwhile.
    pack_one(items, j);
    const int p = j / kPanelLanes;
    bool complete = true;
    for (int l = 0; l < kPanelLanes; ++l) {
        complete = complete && complete_[p * kPanelLanes + l] != 0;
    }
    panel_complete_[p] = complete ? 1 : 0;
}

void PanelSweep::take_probe(PanelProbe& probe, const ItemView& x, int i,
                            bool known_complete) const {
    const int n = feature_count_;
    // Comes first because the steps below read the gathered values, the list of present features
    // and its length.
    const int count = gather_probe(probe, x, i, known_complete);
    probe.present_count_ = count;
    probe.complete_ = count == n;
    const int* const present = probe.present_.get();
    if (panel_sums_ != PanelSums::spearman_ranks && n > 0) {
        std::uint64_t* const words = probe.present_words_.get();
        // Clears the previous probe's bits before setting this one's. Spearman probes skip this,
        // as their distances do not use the count of shared features.
        for (int w = 0; w < presence_words(); ++w) words[w] = 0;
        for (int q = 0; q < count; ++q) words[present[q] / 64] |= std::uint64_t{1} << (present[q] % 64);
    }
    switch (panel_sums_) {
        case PanelSums::squared_differences:
        case PanelSums::absolute_differences:
            return;  // no own sums, no products
        case PanelSums::spearman_ranks:
            rank_probe(probe);
            // With gaps the ranks depend on the partner, so a sum over the probe's own ranks would
            // belong to no pair.
            if (probe.complete_) {
                own_sums(probe.wx_.get(), nullptr, n, probe.a_, probe.b_, probe.weight_);
            }
            return;
        default:
            weigh_probe(probe);
            // Over the present features (all when complete), as pack_one.
            own_sums(probe.x_.get(), probe.complete_ ? nullptr : present, count, probe.a_,
                     probe.b_, probe.weight_);
            return;
    }
}

int PanelSweep::gather_probe(PanelProbe& probe, const ItemView& x, int i,
                             bool known_complete) const {
    const int n = feature_count_;
    double* const xv = probe.x_.get();
    int* const present = probe.present_.get();
    int count = 0;
    if (x.items_are_rows()) {
        const double* const row = x.row(i);
        const int* const mask = x.mask_row(i);
        // known_complete is the caller's promise that nothing is missing, and the mask is then not
        // examined. A false promise would let the contents of missing places into the sums.
        bool all = known_complete;
        if (!all) {
            all = true;
            for (int k = 0; k < n; ++k) all &= mask[k] != 0;
        }
        if (all) {
            // The common case: the row as it is, every feature listed once.
            if (n > 0) std::memcpy(xv, row, static_cast<std::size_t>(n) * sizeof(double));
            // present_all_ remembers that the list already reads 0 .. n - 1, which saves rewriting
            // it for a series of complete probes. Every path that writes another list has to clear
            // the flag, as the two below do.
            if (!probe.present_all_) {
                for (int k = 0; k < n; ++k) present[k] = k;
                probe.present_all_ = true;
            }
            count = n;
        } else {
            // Without a branch per value (with gaps at random they follow
            // no pattern): an absent value's bits cleared to +0.0.
            for (int k = 0; k < n; ++k) {
                const unsigned here = mask[k] != 0 ? 1u : 0u;
                // 0 - 1 wraps round to all ones and 0 - 0 stays zero, so the AND keeps a present
                // value bit for bit and makes a missing one +0.0, even if a NaN is stored in its
                // place.
                const std::uint64_t keep = std::uint64_t{0} - here;
                xv[k] = std::bit_cast<double>(std::bit_cast<std::uint64_t>(row[k]) & keep);
                present[count] = k;
                count += static_cast<int>(here);
            }
            probe.present_all_ = false;
        }
    } else {
        probe.present_all_ = false;
        for (int k = 0; k < n; ++k) {
            const bool here = x.present(i, k);
            xv[k] = here ? x.value(i, k) : 0.0;
            present[count] = k;
            count += here ? 1 : 0;
        }
    }
    return count;
}

void PanelSweep::rank_probe(PanelProbe& probe) const {
    const int n = feature_count_;
    const int count = probe.present_count_;
    const double* const xv = probe.x_.get();
    const int* const present = probe.present_.get();
    // These ranks among all features feed the product kernel. They suit complete partners only;
    // for the others the order built below is used, which is why a complete probe needs it too.
    if (probe.complete_) rank(probe, xv, probe.wx_.get());
    if (!gaps_ranked_) return;
    unsigned char* const here = probe.here_.get();
    for (int k = 0; k < n; ++k) here[k] = 0;
    for (int q = 0; q < count; ++q) here[present[q]] = 1;
    // The sort must succeed before the runs and rank sets are built from it, so each of the flags
    // below includes nan_free_.
    probe.nan_free_ = order_present(probe, xv, here, probe.sorted_.get());
    probe.untied_ = untied_ && probe.nan_free_ && untied(probe.sorted_.get(), count, xv);
    probe.runs_ready_ = run_ends_ && probe.run_ends_ && probe.nan_free_;
    if (probe.runs_ready_) {
        // The runs go into the probe's own buffer and are valid for this probe until the next
        // take_probe.
        mark_runs(probe.sorted_.get(), count, xv, probe.run_ends_.get());
    }
    probe.rank_sets_ready_ = rank_sets_ok_ && probe.rank_sets_.ok() &&
                             probe.untied_counts_.ok() && probe.nan_free_;
    if (probe.rank_sets_ready_) {
        build_rank_sets(probe.sorted_.get(), count, xv, 1, n, probe.rank_sets_.get());
    }
}

void PanelSweep::weigh_probe(PanelProbe& probe) const {
    // Missing features hold 0 and are never read by the kernels.
    const int n = feature_count_;
    const double* const xv = probe.x_.get();
    double* const wx = probe.wx_.get();
    double* const wxx = probe.wxx_.get();
    for (int k = 0; k < n; ++k) {
        wx[k] = ScalarLanes::weighted(weights_[k], xv[k]);
        wxx[k] = ScalarLanes::product_term(wx[k], xv[k]);
    }
    const int* const present = probe.present_.get();
    bool finite = true;
    for (int q = 0; q < probe.present_count_; ++q) {
        const int k = present[q];
        // A product with a missing +0.0 is a zero only if the other factor is finite: infinity
        // times zero is NaN. One such factor among the present features therefore sends the probe
        // to the masked kernels. Missing features are left out of the test, since their products
        // are not read.
        finite = finite && std::isfinite(weights_[k]) && std::isfinite(wx[k]);
    }
    probe.finite_products_ = finite;
}

// Runs one query and writes count distances to out. The items must have been packed and count may
// not exceed their number. The probe is overwritten, so concurrent queries each need their own.
void PanelSweep::distances(PanelProbe& probe, const ItemView& x, int i,
                           int count, double* out, LaneSet lanes,
                           bool known_complete) const {
    if (count <= 0) return;
    take_probe(probe, x, i, known_complete);
    // Must come before the panels: it settles Spearman probes with gaps, for which no ranks are
    // ready in wx_.
    if (spearman_pairwise(probe, count, out)) return;
    const PanelKernels& kernels = panel_kernels(lanes);
    const std::size_t slots = static_cast<std::size_t>(capacity_);
    double* const s0 = probe.sums_.get();
    // The rows lie one capacity apart. For the moments they are weight, x, y, xy, xx, yy; for the
    // uncentred sums xy, xx, yy and the count of shared features; for differences the sum and the
    // shared weight. finish reads them in the same arrangement.
    double* const sums[6] = {s0, s0 + slots, s0 + 2 * slots, s0 + 3 * slots,
                             s0 + 4 * slots, s0 + 5 * slots};
    PanelArgs args{feature_count_, probe.x_.get(), probe.wx_.get(), weights_,
                   probe.present_.get(), probe.present_count_, values_.get(), presence_.get(),
                   lane_bits_.get(), 0, 0, probe.wxx_.get(), probe.finite_products_,
                   unit_weights_};
    const int panels = (count + kPanelLanes - 1) / kPanelLanes;
    // A complete probe with finite products: x y of every pair from the
    // complete kernel in one run (a missing y is +0.0), and the pairs with
    // gaps add their masked sums of x.
    const bool products_first = probe.complete_ && probe.finite_products_ &&
                                (panel_sums_ == PanelSums::moments ||
                                 panel_sums_ == PanelSums::uncentered);
    if (products_first) {
        sum_products_first(probe, args, kernels, sums, panels, count);
    } else {
        sum_runs(probe, args, kernels, sums, panels, count);
    }
    close_sums(probe, kernels, sums, count, out);
}

bool PanelSweep::spearman_pairwise(PanelProbe& probe, int count, double* out) const {
    const int n = feature_count_;
    // Returning false means a complete probe with features, whose ranks the product kernel can
    // use; the later stages rely on that for Spearman.
    if (panel_sums_ != PanelSums::spearman_ranks || (probe.complete_ && n > 0)) return false;
    if (n > 0 && probe.rank_sets_ready_) {
        // A probe with a gap against every item from the rank sets.
        spearman_from_rank_sets_many(probe.rank_sets_.get(), rank_sets_.get(),
                                     rank_set_words(n), count, n, probe.untied_counts_.get(),
                                     out);
        for (int j = 0; j < count; ++j) {
            // An item with a NaN has no usable rank set, so whatever was computed from it is
            // replaced.
            if (nan_free_[j] == 0) out[j] = kLeftToThePair;
        }
        return true;
    }
    // No shared feature gives 0; a probe with a gap is ranked pair by pair.
    for (int j = 0; j < count; ++j) {
        out[j] = n == 0 ? 0.0
                 : gaps_ranked_ && probe.nan_free_ && nan_free_[j] != 0
                     ? spearman_with_gaps(probe, j)
                     : kLeftToThePair;
    }
    return true;
}

void PanelSweep::sum_products_first(PanelProbe& probe, PanelArgs& args,
                                    const PanelKernels& kernels, double* const* sums,
                                    int panels, int count) const {
    const bool moments = panel_sums_ == PanelSums::moments;
    args.first = 0;
    args.end = panels;
    // Covers gappy panels as well and writes the row that finish reads as x y. The masked kernels
    // called afterwards leave that sum out in this form, so the two calls complete each other.
    kernels.product(args, moments ? sums[3] : sums[0]);
    int* const listed = probe.panel_list_.get();
    int gappy = 0;
    for (int p = 0; p < panels; ++p) {
        // The panel is written first and kept only if it has a gap, as in the other lists here.
        // For flags 1, 0, 1, 0 the list becomes 1, 3. With no gappy panel listed is 0, which
        // leaves the masked kernel no panels to sum.
        listed[gappy] = p;
        gappy += panel_complete_[p] != 0 ? 0 : 1;
    }
    args.form = kProbeComplete;
    args.panel_list = listed;
    args.listed = gappy;
    if (moments) {
        kernels.moments_masked(args, sums);
    } else {
        kernels.uncentered_masked(args, sums);
    }
    for (int q = 0; q < gappy; ++q) {
        const int p = listed[q];
        // The minimum cuts the last panel at count, so padding lanes are not counted. For the
        // uncentred sums a zero count later tells that a pair shares nothing.
        count_shared(probe, kPanelLanes * p, std::min(kPanelLanes * (p + 1), count),
                     sums[moments ? 0 : 3]);
    }
}

void PanelSweep::sum_runs(PanelProbe& probe, PanelArgs& args, const PanelKernels& kernels,
                          double* const* sums, int panels, int count) const {
    // Runs of panels: stretches of complete panels, and the rest.  A
    // stretch shorter than a block of panels joins the masked run around
    // it (masks of all ones give those pairs the same sums), so that the
    // kernels keep their blocks of independent sums.
    constexpr int kShortestStretch = 4;
    // The product kernel runs over all panels for Spearman, including items with gaps; finish
    // drops those sums and ranks these pairs separately.
    const bool spearman = panel_sums_ == PanelSums::spearman_ranks;
    const auto stretch_end = [&](int p) {
        while (p < panels && panel_complete_[p] != 0) ++p;
        return p;
    };
    for (int p = 0; p < panels;) {
        int end = spearman ? panels : stretch_end(p);
        // A short stretch still counts as complete when it is the whole range, since there is no
        // masked run for it to join.
        bool lanes_complete = spearman || end - p >= kShortestStretch || (p == 0 && end == panels);
        if (!lanes_complete) {
            end = p;
            while (end < panels) {
                // With panels complete, complete, gappy and then four complete, the first stretch
                // has 2 panels and is too short, so the masked run takes panels 0 to 2; the
                // stretch of 4 then ends it and forms its own run, 3 to 6. The first pass cannot
                // break, so a run has at least one panel.
                const int stretch = stretch_end(end);
                if (stretch - end >= kShortestStretch) break;
                end = stretch > end ? stretch : end + 1;
            }
        }
        // The unmasked kernels need both sides complete; a probe with gaps takes the masked ones
        // even over complete panels, with kLanesComplete sparing it the sums it already knows.
        const bool complete = spearman || (probe.complete_ && lanes_complete);
        args.first = p;
        args.end = end;
        args.form = lanes_complete ? kLanesComplete : kBothGaps;
        sum_run(args, kernels, sums, complete);
        if (!complete && (unit_weights_ || panel_sums_ == PanelSums::uncentered)) {
            // The count of shared features: the shared weight the masked
            // kernels leave with unit weights, or whether a pair shares
            // any feature (uncentred, kept in its unused fourth sum).
            const int slot = panel_sums_ == PanelSums::moments      ? 0
                             : panel_sums_ == PanelSums::uncentered ? 3
                                                                    : 1;
            count_shared(probe, kPanelLanes * p, std::min(kPanelLanes * end, count), sums[slot]);
        }
        p = end;
    }
}

void PanelSweep::sum_run(const PanelArgs& args, const PanelKernels& kernels,
                         double* const* sums, bool complete) const {
    // For the two correlation measures a complete run fills the x y row alone, at index 3 for the
    // moments and 0 for the uncentred sums. The other rows keep old contents there, and finish
    // must take the items' own sums instead.
    switch (panel_sums_) {
        case PanelSums::squared_differences:
            if (complete) kernels.squared(args, sums[0]);
            else kernels.squared_masked(args, sums[0], sums[1]);
            break;
        case PanelSums::absolute_differences:
            if (complete) kernels.absolute(args, sums[0]);
            else kernels.absolute_masked(args, sums[0], sums[1]);
            break;
        case PanelSums::moments:
            if (complete) kernels.product(args, sums[3]);
            else kernels.moments_masked(args, sums);
            break;
        case PanelSums::uncentered:
            if (complete) kernels.product(args, sums[0]);
            else kernels.uncentered_masked(args, sums);
            break;
        case PanelSums::spearman_ranks:
            kernels.product(args, sums[0]);
            break;
        case PanelSums::none:
            break;
    }
}

void PanelSweep::close_sums(PanelProbe& probe, const PanelKernels& kernels,
                            double* const* sums, int count, double* out) const {
    // Whole panels of complete pairs divide four at a time.
    const int whole = count / kPanelLanes * kPanelLanes;
    int divided = 0;
    // A zero total is left to finish, which gives 0 where a division would give NaN or infinity.
    if (close_ == DifferenceClose::mean && probe.complete_ && weight_total_ != 0.0) {
        // Counts the unbroken run of complete panels from the start. If the first gappy panel is
        // panel 2, items 0 to 7 are divided here and finish goes on from item 8, even when later
        // panels are complete.
        while (divided < whole && panel_complete_[divided / kPanelLanes] != 0) {
            divided += kPanelLanes;
        }
        kernels.divide(sums[0], weight_total_, divided, out);
    } else if (close_ == DifferenceClose::mean && !probe.complete_) {
        // Every pair took the masked kernels: each closes by its shared weight.
        kernels.divide_shared(sums[0], sums[1], count, out);
        divided = count;
    }
    finish(probe, divided, count, out);
}

// Computes up to kBatchItems probes together and leaves probe u's distances in its batch row, not
// in an output argument. The caller must ensure that the listed items lack nothing, because their
// masks are not read. False means that nothing was computed and the probes have to be taken
// another way.
bool PanelSweep::distances_of_complete(PanelProbe& probe, const ItemView& x,
                                       const int* items, int item_count, int count,
                                       LaneSet lanes, bool* all_numbers) const {
    if (all_numbers != nullptr) *all_numbers = false;
    if (!batches() || !x.items_are_rows() || item_count < 1 || item_count > kBatchItems) {
        return false;
    }
    if (count <= 0) return true;
    const int panels = (count + kPanelLanes - 1) / kPanelLanes;
    for (int p = 0; p < panels; ++p) {
        // One gappy panel among those asked for rejects the whole batch, since the batch kernels
        // apply no masks and divide by the full weight.
        if (panel_complete_[p] == 0) return false;
    }
    // Every pair complete: the sums over all features, divided by the
    // weight total, as finish closes a complete pair.
    if (weight_total_ == 0.0) {
        // With no weight at all the distance is defined as 0. It is written directly because the
        // kernels would divide by zero.
        for (int u = 0; u < item_count; ++u) {
            double* const row = batch_row(probe, u);
            for (int j = 0; j < count; ++j) row[j] = 0.0;
        }
        if (all_numbers != nullptr) *all_numbers = true;
        return true;
    }
    // Not value-initialized: zeroing its gapped-batch arrays (a few hundred
    // bytes) cost more than the search of a small batch; the complete
    // kernels read only the fields set here (rows up to item_count).
    BatchArgs args;
    args.feature_count = feature_count_;
    for (int u = 0; u < item_count; ++u) args.rows[u] = x.row(items[u]);
    args.item_count = item_count;
    args.weights = weights_;
    args.values = values_.get();
    args.panels = panels;
    args.divisor = weight_total_;
    args.unit_weights = unit_weights_;
    args.out = probe.batch_.get();
    // Rows are a full capacity apart, not count, so that the kernels can write the padding lanes
    // of the last panel without touching the next probe's row.
    args.stride = static_cast<std::size_t>(capacity_);
    const PanelKernels& kernels = panel_kernels(lanes);
    const bool numbers = panel_sums_ == PanelSums::squared_differences
                             ? kernels.squared_batch(args)
                             : kernels.absolute_batch(args);
    if (all_numbers != nullptr) *all_numbers = numbers;
    return true;
}

void PanelSweep::gather_gapped(PanelProbe& probe, const ItemView& x, const int* items,
                               int item_count, const std::uint64_t* words,
                               BatchArgs& args) const {
    const int n = feature_count_;
    // The shared weight of a pair with a complete item: the item's present
    // weights added in feature order from +0.0, as the masked kernels add
    // them (an absent one adds +0.0, which changes no such sum); the
    // items' sums side by side, without a branch.
    static_assert(kGappedBatchItems == 4);
    const int* mask[kGappedBatchItems];
    std::uint64_t bits[kGappedBatchItems] = {0, 0, 0, 0};
    std::uint64_t* keep[kGappedBatchItems];
    for (int u = 0; u < kGappedBatchItems; ++u) {
        // The loops below handle four items without asking how many there are, so a short batch
        // repeats its last one: items 7, 9 are read as 7, 9, 9, 9. Each place has its own keep
        // array, and the spare results are not handed on.
        const int item = items[u < item_count ? u : item_count - 1];
        mask[u] = x.mask_row(item);
        if (words != nullptr) bits[u] = words[item];
        keep[u] = probe.keep_.get() + static_cast<std::size_t>(u) * n;
        args.rows[u] = x.row(item);
    }
    double shared0 = 0.0, shared1 = 0.0, shared2 = 0.0, shared3 = 0.0;
    const auto add_features = [&](auto&& present) {
        for (int k = 0; k < n; ++k) {
            const std::uint64_t weight = std::bit_cast<std::uint64_t>(weights_[k]);
            const std::uint64_t h0 = present(0, k), h1 = present(1, k);
            const std::uint64_t h2 = present(2, k), h3 = present(3, k);
            keep[0][k] = h0;
            keep[1][k] = h1;
            keep[2][k] = h2;
            keep[3][k] = h3;
            // The AND gives the weight itself or +0.0, so absent features leave the sum unchanged.
            // The lambda writes the same mask to keep, which makes the divisor and the kernel's
            // terms agree on what is present.
            shared0 += std::bit_cast<double>(weight & h0);
            shared1 += std::bit_cast<double>(weight & h1);
            shared2 += std::bit_cast<double>(weight & h2);
            shared3 += std::bit_cast<double>(weight & h3);
        }
    };
    if (words != nullptr && n <= 64) {
        // One word per item holds up to 64 features. With bits 101 in binary, features 0 and 2
        // give all ones and feature 1 gives zero. For more features the mask rows are read
        // instead.
        add_features([&](int u, int k) { return std::uint64_t{0} - (bits[u] >> k & 1u); });
    } else {
        add_features([&](int u, int k) {
            return std::uint64_t{0} - static_cast<std::uint64_t>(mask[u][k] != 0);
        });
    }
    const double shared[kGappedBatchItems] = {shared0, shared1, shared2, shared3};
    for (int u = 0; u < item_count; ++u) {
        args.keep[u] = keep[u];
        args.divisors[u] = shared[u];
    }
}

bool PanelSweep::distances_of_gapped(PanelProbe& probe, const ItemView& x, const int* items,
                                     int item_count, int count, LaneSet lanes,
                                     const std::uint64_t* words) const {
    // Besides the conditions of the complete batch this one needs the keep buffer, which may be
    // missing after a failed allocation. The caller then has to compute these probes singly.
    if (!batches() || !x.items_are_rows() || !probe.keep_ || item_count < 1 ||
        item_count > kGappedBatchItems) {
        return false;
    }
    if (count <= 0) return true;
    const int panels = (count + kPanelLanes - 1) / kPanelLanes;
    bool lanes_complete = true;
    for (int p = 0; p < panels; ++p) lanes_complete = lanes_complete && panel_complete_[p] != 0;
    const int n = feature_count_;
    // Every field is set below (a zeroed record would cost a store loop per
    // batch).
    BatchArgs args;
    args.divisor = 0.0;
    args.feature_count = n;
    gather_gapped(probe, x, items, item_count, words, args);
    args.item_count = item_count;
    args.weights = weights_;
    args.values = values_.get();
    args.panels = panels;
    args.out = probe.batch_.get();
    args.stride = static_cast<std::size_t>(capacity_);
    // Packed items with gaps: each pair's own shared weight.
    args.lane_bits = lanes_complete ? nullptr : lane_bits_.get();
    const PanelKernels& kernels = panel_kernels(lanes);
    if (panel_sums_ == PanelSums::squared_differences) {
        kernels.squared_batch_gapped(args);
    } else {
        kernels.absolute_batch_gapped(args);
    }
    if (!lanes_complete) return true;
    // No shared weight: 0, as divide_shared closes such a pair.
    for (int u = 0; u < item_count; ++u) {
        // A probe whose present features weigh nothing was divided by zero, so its row is
        // overwritten.
        if (args.divisors[u] != 0.0) continue;
        double* const row = batch_row(probe, u);
        for (int j = 0; j < count; ++j) row[j] = 0.0;
    }
    return true;
}

void PanelSweep::count_shared(const PanelProbe& probe, int first, int end,
                              double* out) const {
#if defined(__x86_64__)
    // The processor is asked at run time because POPCNT is not part of the x86-64 baseline. Both
    // variants write the same numbers for items first .. end - 1.
    if (popcnt_available()) {
        common_bits_popcnt(probe.present_words_.get(), present_words_.get(), presence_words(),
                           first, end, out);
        return;
    }
#endif
    common_bits_portable(probe.present_words_.get(), present_words_.get(), presence_words(),
                         first, end, out);
}

int PanelSweep::pair_form(const PanelProbe& probe, int panel) const {
    // Tells finish which of a pair's sums are the items' own, and must agree with the forms the
    // kernels were run with. A complete panel inside a masked run is still kLanesComplete here:
    // its own sums equal the masked ones, so either may be read.
    if (probe.complete_) return probe.finite_products_ ? kProbeComplete : kBothGaps;
    return panel_complete_[panel] != 0 ? kLanesComplete : kBothGaps;
}

bool PanelSweep::complete_pair(const PanelProbe& probe, int j) const {
    // Tests the panel rather than the item. A complete item beside a gappy one goes through the
    // masked form, which gives it the same sums.
    return probe.complete_ && panel_complete_[j / kPanelLanes] != 0;
}

// Closes items first .. count - 1 from the rows of sums; earlier ones were already divided by
// close_sums.
void PanelSweep::finish(PanelProbe& probe, int first, int count,
                        double* out) const {
    const int n = feature_count_;
    const std::size_t slots = static_cast<std::size_t>(capacity_);
    const double* const s0 = probe.sums_.get();
    const double* const sums[6] = {s0, s0 + slots, s0 + 2 * slots, s0 + 3 * slots,
                                   s0 + 4 * slots, s0 + 5 * slots};
    switch (panel_sums_) {
        case PanelSums::squared_differences:
        case PanelSums::absolute_differences:
            finish_differences(probe, first, count, sums[0], sums[1], out);
            return;
        case PanelSums::moments:
            for (int j = first; j < count; ++j) {
                WeightedMoments m;
                m.xy = sums[3][j];
                if (complete_pair(probe, j)) {
                    // Only the product is the pair's: the rest are the items' own sums.
                    m.weight = weight_total_;
                    m.x = probe.a_;
                    m.y = own_a_[j];
                    m.xx = probe.b_;
                    m.yy = own_b_[j];
                    out[j] = pearson_from(m, absolute_);
                    continue;
                }
                // Reads all six rows first, although some were not written for this query's form.
                // The branches below must replace every such value before pearson_from sees it.
                m.weight = sums[0][j];
                m.x = sums[1][j];
                m.y = sums[2][j];
                m.xx = sums[4][j];
                m.yy = sums[5][j];
                if (const int form = pair_form(probe, j / kPanelLanes); form == kProbeComplete) {
                    m.weight = own_weight_[j];
                    m.y = own_a_[j];
                    m.yy = own_b_[j];
                } else if (form == kLanesComplete) {
                    m.weight = probe.weight_;
                    m.x = probe.a_;
                    m.xx = probe.b_;
                }
                out[j] = pearson_from(m, absolute_);
            }
            return;
        case PanelSums::uncentered:
            for (int j = first; j < count; ++j) {
                UncenteredSums u;
                u.xy = sums[0][j];
                u.xx = sums[1][j];
                u.yy = sums[2][j];
                if (complete_pair(probe, j)) {
                    u.any = n > 0;
                    u.xx = probe.b_;
                    u.yy = own_b_[j];
                } else {
                    // The count decides whether anything is shared. The sums could not tell, since
                    // shared features that are all zero also give sums of 0.
                    u.any = sums[3][j] != 0.0;
                    const int form = pair_form(probe, j / kPanelLanes);
                    if (form == kProbeComplete) u.yy = own_b_[j];
                    if (form == kLanesComplete) u.xx = probe.b_;
                }
                out[j] = uncentered_from(u, absolute_);
            }
            return;
        case PanelSums::spearman_ranks:
            for (int j = first; j < count; ++j) {
                // The test is per item, as the product covered every panel. The probe is known to
                // be complete here, because spearman_pairwise has dealt with the others.
                if (complete_[j] != 0) {
                    out[j] = spearman_from(probe.b_, own_b_[j], sums[0][j], n);
                } else if (gaps_ranked_ && probe.nan_free_ && nan_free_[j] != 0) {
                    out[j] = spearman_with_gaps(probe, j);
                } else {
                    out[j] = kLeftToThePair;
                }
            }
            return;
        case PanelSums::none:
            for (int j = first; j < count; ++j) out[j] = kLeftToThePair;
            return;
    }
}

void PanelSweep::finish_differences(const PanelProbe& probe, int first, int count,
                                    const double* sum, const double* shared_weight,
                                    double* out) const {
    // As SquaredDifferences and AbsoluteDifferences close their sums; a
    // complete pair's shared weight is the total.
    switch (close_) {
        case DifferenceClose::mean:
            for (int j = first; j < count; ++j) {
                const double weight = complete_pair(probe, j) ? weight_total_ : shared_weight[j];
                // A sum of 6 over a shared weight of 3 gives 2. The zero test covers pairs that
                // share nothing as well as features whose weights add up to 0.
                out[j] = weight == 0.0 ? 0.0 : sum[j] / weight;
            }
            return;
        case DifferenceClose::scaled:
            for (int j = first; j < count; ++j) {
                const double weight = complete_pair(probe, j) ? weight_total_ : shared_weight[j];
                // Scales the sum up as if the missing features were like the shared ones: with a
                // total weight of 4, a shared weight of 2 and a sum of 8 the result is 4 / 2 * 8 =
                // 16.
                out[j] = scaled_sum(sum[j], weight, weight_total_);
            }
            return;
        case DifferenceClose::scaled_root:
            for (int j = first; j < count; ++j) {
                const double weight = complete_pair(probe, j) ? weight_total_ : shared_weight[j];
                out[j] = scaled_sum(sum[j], weight, weight_total_);
            }
            // The roots are taken in a pass of their own so that they can go two at a time; the 16
            // of the scaled sum becomes 4. Starting at first keeps already finished entries from
            // being rooted.
            square_roots(out + first, count - first);
            return;
        case DifferenceClose::none:
            return;
    }
}

}  // namespace lacuna
