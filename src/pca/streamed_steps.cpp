#include "pca/streamed_steps.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "runtime/parallel_for.h"
#include "runtime/scratch.h"

namespace lacuna {
namespace {

std::size_t size_of(int count) { return count > 0 ? static_cast<std::size_t>(count) : 0; }

// Rows whose sums are taken together before each is finished.
constexpr std::size_t kDotGroup = 16;

// For each storage row rows[q], q < count: sum = the dot product of
// rows[q][offset..offset+length) with x, then finish(rows[q], sum).  Rows
// go a group at a time, each finished before the next group is read.
template <class Finish>
void dot_then_finish(const RowKernels& kernels, double* const* rows, std::size_t count,
                     std::size_t offset, const double* x, std::size_t length,
                     Finish finish) {
    double sums[kDotGroup];
    for (std::size_t q = 0; q < count; q += kDotGroup) {
        const std::size_t group = count - q < kDotGroup ? count - q : kDotGroup;
        kernels.dot_products(rows + q, group, offset, x, length, sums);
        for (std::size_t t = 0; t < group; ++t) finish(rows[q + t], sums[t]);
    }
}

constexpr std::size_t kLineDoubles = 8;

// Pending rotations of B, in rows of n: enough for several sweeps, while
// the rows of a group and the records together stay in the first-level
// cache.
constexpr std::size_t kPendingSweeps = 8;

// The left accumulation of a matrix read crosswise: steps per block, rows
// per group, and the doubles the block's vectors and a group may take.
constexpr std::size_t kLeftBlock = 8;
constexpr std::size_t kLeftGroup = 16;
constexpr std::size_t kLeftCacheDoubles = std::size_t{3} << 15;

// Positions go to the threads in whole blocks of the widest kernels.
constexpr std::size_t kPositionBlock = 16;

std::size_t position_blocks_of(std::size_t positions, std::size_t block) {
    return (positions + block - 1) / block;
}

std::size_t block_start(std::size_t index, std::size_t positions, std::size_t block) {
    const std::size_t position = index * block;
    return position < positions ? position : positions;
}

std::size_t position_blocks(std::size_t positions) {
    return position_blocks_of(positions, kPositionBlock);
}

std::size_t block_position(std::size_t index, std::size_t positions) {
    return block_start(index, positions, kPositionBlock);
}

}  // namespace

StreamedSteps::StreamedSteps(const RowKernels& kernels, ThreadTeam& team,
                             const PartLimits& limits, int m, int n)
    : kernels_(kernels),
      team_(team),
      limits_(limits),
      n_(size_of(n)),
      progress_(size_of(n) / (limits.member_rows == 0 ? 1 : limits.member_rows) + 2) {
    std::size_t records = 0;
    if (!checked_bytes(n_, kPendingSweeps, capacity_) ||
        !checked_bytes(capacity_, 4, records)) {
        return;
    }
    // Room to start the accumulators on a cache line of their own.
    sums_ = Scratch<double>::allocate(size_of(m) + 2 * kLineDoubles);
    column_ = Scratch<double>::allocate(size_of(m));
    held_column_ = Scratch<double>::allocate(size_of(m));
    held_factors_ = Scratch<double>::allocate(n_);
    records_ = Scratch<double>::allocate(records);
    // Every sweep has at least one rotation.
    chains_ = Scratch<RotationChain>::allocate(capacity_);
    negated_ = Scratch<int>::allocate(n_);
}

// Splits `count` units of about `work_per_unit` element operations each
// over the threads, in parts big enough to be worth a thread.
template <class Body>
void StreamedSteps::split(std::size_t count, std::size_t work_per_unit, Body&& body) const {
    const std::size_t per_unit = work_per_unit == 0 ? 1 : work_per_unit;
    const std::size_t minimum_units = limits_.minimum_part_work / per_unit + 1;
    team_.run(count, part_count(count, team_.size(), minimum_units), body);
}


// column[k] = rows[k][index] for k < count: the one strided walk, taken
// once by the caller instead of by every thread.
const double* StreamedSteps::gather_column(double* const* rows, std::size_t count,
                                           std::size_t index) const {
    double* column = column_.get();
    for (std::size_t k = 0; k < count; ++k) column[k] = rows[k][index];
    return column;
}

// Work on whole storage rows goes to the members of the team by blocks of
// rows, so that each thread works on the same rows at every step and finds
// them in its own cache, when there is enough of it for two threads.
bool StreamedSteps::by_member(std::size_t row_count, std::size_t length) const {
    return team_.size() > 1 && row_count != 0 && length != 0 &&
           row_count * length / 2 >= limits_.minimum_part_work;
}

// visit(block, begin, end) for the blocks of storage rows [first, end)
// that belong to `member`, in increasing order: block b holds rows
// [b * member_rows(), (b + 1) * member_rows()) and belongs to member
// b % members, whatever `first` is.
template <class Visit>
void StreamedSteps::for_member_blocks(std::size_t first, std::size_t end, std::size_t member,
                                      std::size_t members, Visit visit) const {
    const std::size_t rows = member_rows();
    const std::size_t first_block = first / rows;
    for (std::size_t b = first_block + (member + members - first_block % members) % members;
         b * rows < end; b += members) {
        const std::size_t begin = b * rows > first ? b * rows : first;
        const std::size_t stop = (b + 1) * rows < end ? (b + 1) * rows : end;
        visit(b, begin, stop);
    }
}

// reflect(begin, end) over storage rows [first, end), which are
// independent: by member when that pays, otherwise split by size.
template <class Reflect>
void StreamedSteps::reflect_member_rows(std::size_t first, std::size_t end,
                                        std::size_t work_per_row, Reflect reflect) const {
    if (by_member(end - first, work_per_row)) {
        team_.run_by_member([&](std::size_t member, std::size_t members) noexcept {
            for_member_blocks(first, end, member, members,
                              [&](std::size_t, std::size_t a, std::size_t b) { reflect(a, b); });
        });
        return;
    }
    split(end - first, work_per_row,
          [&](std::size_t a, std::size_t b) noexcept { reflect(first + a, first + b); });
}

// For storage rows r in [first, end): sums[t] = the sum over r, in
// increasing order, of matrix[r][first + t] * factors[r - first], then
// matrix[r][first + t] += sums[t] * e[r], for t < count.  Every member
// keeps to its own blocks of rows.  The sums pass down the blocks in
// order: a block adds its rows to a piece of the sums once the block
// before it has added its own, so every sum still takes its terms one
// row after another, and the blocks work on different pieces at once.
void StreamedSteps::pipelined_row_step(double* const* matrix, std::size_t first,
                                       std::size_t end, std::size_t count,
                                       const double* factors, const double* e) {
    const std::size_t piece = limits_.handed_positions == 0 ? 1 : limits_.handed_positions;
    const std::size_t pieces = (count + piece - 1) / piece;
    const std::size_t first_block = first / member_rows();
    const std::size_t last = (end - 1) / member_rows() - first_block;
    progress_.reset(last + 1);
    double* const sums = line_aligned_sums();
    team_.run_by_member([&](std::size_t member, std::size_t members) noexcept {
        for_member_blocks(first, end, member, members,
                          [&](std::size_t block, std::size_t a, std::size_t b) {
                              const std::size_t index = block - first_block;
                              for (std::size_t p = 0; p < pieces; ++p) {
                                  const std::size_t begin = p * piece;
                                  const std::size_t stop =
                                      count - begin < piece ? count : begin + piece;
                                  if (index == 0) {
                                      std::fill(sums + begin, sums + stop, 0.0);
                                  } else {
                                      progress_.wait_for(index - 1, p + 1);
                                  }
                                  kernels_.add_scaled_rows(sums + begin, matrix + a, b - a,
                                                           first + begin, factors + (a - first),
                                                           stop - begin);
                                  progress_.advance(index, p + 1);
                              }
                          });
        // The last block's sums are the whole sums.
        progress_.wait_for(last, pieces);
        for_member_blocks(first, end, member, members,
                          [&](std::size_t, std::size_t a, std::size_t b) {
                              for (std::size_t r = a; r < b; ++r) {
                                  kernels_.add_scaled(matrix[r] + first, sums, e[r], count);
                              }
                          });
    });
}

// Positions [0, count) of a slab whose position 0 is at `start` in
// memory, cut at the cache lines of `start`'s row: a lead up to the first
// line boundary, then whole lines.
struct LineBlocks {
    std::size_t lead;
    std::size_t count;

    LineBlocks(const double* start, std::size_t count) : count(count) {
        const std::size_t line = kLineDoubles * sizeof(double);
        const std::size_t into = reinterpret_cast<std::uintptr_t>(start) % line;
        const std::size_t to_boundary = into == 0 ? 0 : (line - into) / sizeof(double);
        lead = to_boundary < count ? to_boundary : count;
    }
    std::size_t units() const {
        return (lead != 0 ? 1 : 0) + (count - lead + kLineDoubles - 1) / kLineDoubles;
    }
    std::size_t start(std::size_t unit) const {
        if (lead != 0) {
            if (unit == 0) return 0;
            --unit;
        }
        const std::size_t position = lead + unit * kLineDoubles;
        return position < count ? position : count;
    }
};

// Accumulators laid out like the slab: sums[j] shares a cache line with
// sums[j'] only when positions j and j' of the slab share one.
double* StreamedSteps::accumulators(const LineBlocks& blocks) const {
    const std::size_t shift = blocks.lead == 0 ? 0 : kLineDoubles - blocks.lead;
    return line_aligned_sums() + shift;
}

// The accumulators from their first cache line boundary on.
double* StreamedSteps::line_aligned_sums() const {
    const std::size_t line = kLineDoubles * sizeof(double);
    const std::size_t into = reinterpret_cast<std::uintptr_t>(sums_.get()) % line;
    return sums_.get() + (into == 0 ? 0 : (line - into) / sizeof(double));
}

// Sums over the rows of `rows` (rows[k][offset + j] * row_factors[k] into
// sums[j], k in increasing order) for j < count, then finish(sums[j]);
// the accumulators go over the team by cache lines of the first row, and
// the thread that owns a line then runs update(sums, begin, end) for it,
// so no two threads write to one line of the rows or of the sums.
template <class Finish, class Update>
void StreamedSteps::column_sums(double* const* rows, std::size_t row_count,
                                std::size_t offset, const double* row_factors,
                                std::size_t count, Finish finish, Update update) const {
    if (count == 0) return;
    const LineBlocks blocks(rows[0] + offset, count);
    double* sums = accumulators(blocks);
    // Narrow slabs lose more to the rows' scattered lines than the threads
    // gain: a thread gets at least limits_.minimum_slab accumulators.
    const std::size_t units = blocks.units();
    const std::size_t by_work = part_count(
        units, team_.size(), limits_.minimum_part_work / (kLineDoubles * 4 * row_count) + 1);
    const std::size_t by_width =
        part_count(units, team_.size(), limits_.minimum_slab / kLineDoubles + 1);
    // A part goes in tiles of whole lines that, over all the rows, stay in
    // the second-level cache, so that the update finds the tile's lines
    // where the sums left them instead of streaming the rows again (each
    // position's sum and update are the same whatever the tiles).
    const std::size_t tile_lines =
        limits_.column_sum_tile / (kLineDoubles * (row_count == 0 ? 1 : row_count)) + 1;
    team_.run(units, by_work < by_width ? by_work : by_width,
          [&](std::size_t a, std::size_t b) noexcept {
              for (std::size_t unit = a; unit < b; unit += tile_lines) {
                  const std::size_t begin = blocks.start(unit);
                  const std::size_t end =
                      blocks.start(b - unit < tile_lines ? b : unit + tile_lines);
                  std::fill(sums + begin, sums + end, 0.0);
                  kernels_.add_scaled_rows(sums + begin, rows, row_count, offset + begin,
                                           row_factors, end - begin);
                  for (std::size_t j = begin; j < end; ++j) finish(sums[j]);
                  update(static_cast<const double*>(sums), begin, end);
              }
          });
}

// ------------------------------------------------------------ tall view

// Columns l.. of rows i..: each thread takes whole cache lines of
// accumulators, streams every row for them, then updates its columns.
void StreamedSteps::reflect_columns(const DirectView& view, int m, int n, int i,
                                    double h) {
    const int l = i + 1;
    double* const* rows = view.matrix + i;
    const std::size_t row_count = size_of(m - i);
    const double* column_i = gather_column(rows, row_count, static_cast<std::size_t>(i));
    column_sums(rows, row_count, static_cast<std::size_t>(l), column_i, size_of(n - l),
                [h](double& sum) { sum /= h; },
                [&](const double* factors, std::size_t begin, std::size_t end) {
                    for (std::size_t k = 0; k < row_count; ++k) {
                        kernels_.add_scaled(rows[k] + l + begin, factors + begin,
                                            column_i[k], end - begin);
                    }
                });
}

void StreamedSteps::reflect_rows(const DirectView& view, int m, int n, int i,
                                 const double* e) {
    const int l = i + 1;
    const std::size_t length = size_of(n - l);
    const double* vector = view.matrix[i] + l;
    const double* scaled = e + l;
    split(size_of(m - l), 2 * length, [&](std::size_t a, std::size_t b) noexcept {
        dot_then_finish(kernels_, view.matrix + l + a, b - a, static_cast<std::size_t>(l), vector,
                        length, [&](double* row, double sum) {
                            kernels_.add_scaled(row + l, scaled, sum, length);
                        });
    });
}

void StreamedSteps::accumulate_right_columns(const DirectView& view, int n, int i,
                                             int l) {
    const std::size_t length = size_of(n - l);
    const double* vector = view.matrix[i] + l;
    const double* column_i = view.square[i] + l;
    split(length, 2 * length, [&](std::size_t a, std::size_t b) noexcept {
        dot_then_finish(kernels_, view.square + l + a, b - a, static_cast<std::size_t>(l), vector,
                        length, [&](double* row, double sum) {
                            kernels_.add_scaled(row + l, column_i, sum, length);
                        });
    });
}

void StreamedSteps::accumulate_left_columns(const DirectView& view, int m, int n,
                                            int i, double g) {
    const int l = i + 1;
    const double pivot = view.matrix[i][i];
    double* const* rows = view.matrix + i;
    const std::size_t row_count = size_of(m - i);
    const double* column_i = gather_column(rows, row_count, static_cast<std::size_t>(i));
    // Sums over the rows after i, update from row i on.
    column_sums(rows + 1, row_count - 1, static_cast<std::size_t>(l), column_i + 1,
                size_of(n - l), [pivot, g](double& sum) { sum = (sum / pivot) / g; },
                [&](const double* factors, std::size_t begin, std::size_t end) {
                    for (std::size_t k = 0; k < row_count; ++k) {
                        kernels_.add_scaled(rows[k] + l + begin, factors + begin,
                                            column_i[k], end - begin);
                    }
                });
}

void StreamedSteps::apply_pending(const DirectView& view, int m) {
    // Columns of V are storage rows of the square matrix; B turns along
    // its rows.
    const std::size_t positions = n_;
    split(position_blocks(positions), kPositionBlock * pending_rotations_,
          [&](std::size_t a, std::size_t b) noexcept {
              kernels_.rotate_across_rows(view.square, chains_.get(), pending_chains_,
                                          v_cos(), v_sin(), block_position(a, positions),
                                          block_position(b, positions));
          });
    split(size_of(m), pending_rotations_, [&](std::size_t a, std::size_t b) noexcept {
        kernels_.rotate_along_rows(view.matrix + a, b - a, chains_.get(), pending_chains_,
                                   b_cos(), b_sin());
    });
    pending_chains_ = 0;
    pending_rotations_ = 0;
}

// ------------------------------------------------------------ wide view

void StreamedSteps::reflect_columns(const CrosswiseView& view, int m, int n, int i,
                                    double h) {
    const int l = i + 1;
    const std::size_t length = size_of(m - i);
    const double* column_i = view.matrix[i] + i;
    if (team_.size() == 1) {
        // Sums now, position i now, the rest with the row step.
        double* factors = held_factors_.get();
        double sums[kDotGroup];
        for (std::size_t q = size_of(l); q < size_of(n); q += kDotGroup) {
            const std::size_t group = size_of(n) - q < kDotGroup ? size_of(n) - q : kDotGroup;
            kernels_.dot_products(view.matrix + q, group, static_cast<std::size_t>(i), column_i,
                                  length, sums);
            for (std::size_t t = 0; t < group; ++t) {
                const double factor = sums[t] / h;
                factors[q + t] = factor;
                view.matrix[q + t][i] += column_i[0] * factor;
            }
        }
        std::copy(column_i + 1, column_i + length, held_column_.get());
        column_update_held_ = true;
        return;
    }
    reflect_member_rows(size_of(l), size_of(n), 2 * length,
                        [&](std::size_t a, std::size_t b) noexcept {
                            dot_then_finish(kernels_, view.matrix + a, b - a,
                                            static_cast<std::size_t>(i), column_i, length,
                                            [&](double* row, double sum) {
                                                kernels_.add_scaled(row + i, column_i,
                                                                    sum / h, length);
                                            });
                        });
}

// The held column step's update of storage rows [after, end) at
// positions [from, to): row j += its factor times the held column.  Both
// its rows and its column's positions start after its i.
void StreamedSteps::apply_held_column_update(double* const* matrix, std::size_t after,
                                             std::size_t end, std::size_t from,
                                             std::size_t to) const {
    const double* held = held_column_.get() + (from - after);
    for (std::size_t j = after; j < end; ++j) {
        kernels_.add_scaled(matrix[j] + from, held, held_factors_[j], to - from);
    }
}

void StreamedSteps::skip_row_step(const CrosswiseView& view, int m, int n, int i) {
    if (!column_update_held_) return;
    const std::size_t l = size_of(i) + 1;
    apply_held_column_update(view.matrix, l, size_of(n), l, size_of(m));
    column_update_held_ = false;
}

// Positions l.. of storage rows l..: each thread takes whole cache lines
// of accumulators, streams every row for them, then updates its positions.
// After a held column step, one pass of tiles takes its update, the sums
// and the row step's update, each tile while it is in cache.
void StreamedSteps::reflect_rows(const CrosswiseView& view, int m, int n, int i,
                                 const double* e) {
    const int l = i + 1;
    double* const* rows = view.matrix + l;
    const std::size_t row_count = size_of(n - l);
    const double* column_i = gather_column(rows, row_count, static_cast<std::size_t>(i));
    if (column_update_held_) {
        column_update_held_ = false;
        const std::size_t first = size_of(l);
        const std::size_t count = size_of(m - l);
        const LineBlocks blocks(rows[0] + first, count);
        double* sums = accumulators(blocks);
        const std::size_t tile_lines = limits_.held_update_tile / (kLineDoubles * row_count) + 1;
        const std::size_t units = blocks.units();
        for (std::size_t unit = 0; unit < units; unit += tile_lines) {
            const std::size_t begin = blocks.start(unit);
            const std::size_t end =
                blocks.start(units - unit < tile_lines ? units : unit + tile_lines);
            std::fill(sums + begin, sums + end, 0.0);
            kernels_.add_then_sum_rows(sums + begin, rows, row_count, first + begin,
                                       held_column_.get() + begin, held_factors_.get() + first,
                                       column_i, end - begin);
            for (std::size_t k = 0; k < row_count; ++k) {
                kernels_.add_scaled(rows[k] + first + begin, sums + begin, e[l + k], end - begin);
            }
        }
        return;
    }
    if (by_member(row_count, size_of(m - l))) {
        pipelined_row_step(view.matrix, size_of(l), size_of(n), size_of(m - l), column_i, e);
        return;
    }
    column_sums(rows, row_count, static_cast<std::size_t>(l), column_i, size_of(m - l),
                [](double&) {},
                [&](const double* sums, std::size_t begin, std::size_t end) {
                    for (std::size_t k = 0; k < row_count; ++k) {
                        kernels_.add_scaled(rows[k] + l + begin, sums + begin, e[l + k],
                                            end - begin);
                    }
                });
}

void StreamedSteps::accumulate_right_columns(const CrosswiseView& view, int n, int i,
                                             int l) {
    const std::size_t count = size_of(n - l);
    double* const* rows = view.square + l;
    const double* column_i =
        gather_column(view.matrix + l, count, static_cast<std::size_t>(i));
    column_sums(rows, count, static_cast<std::size_t>(l), column_i, count,
                [](double&) {},
                [&](const double* sums, std::size_t begin, std::size_t end) {
                    for (std::size_t k = 0; k < count; ++k) {
                        kernels_.add_scaled(rows[k] + l + begin, sums + begin, rows[k][i],
                                            end - begin);
                    }
                });
}

void StreamedSteps::accumulate_left_columns(const CrosswiseView& view, int m, int n,
                                            int i, double g) {
    const int l = i + 1;
    const double* column_i = view.matrix[i];
    const double pivot = column_i[i];
    reflect_member_rows(
        size_of(l), size_of(n), 2 * size_of(m - i), [&](std::size_t a, std::size_t b) noexcept {
            dot_then_finish(kernels_, view.matrix + a, b - a, static_cast<std::size_t>(l),
                            column_i + l, size_of(m - l), [&](double* row, double sum) {
                                const double f = (sum / pivot) / g;
                                kernels_.add_scaled(row + i, column_i + i, f, size_of(m - i));
                            });
        });
}

int StreamedSteps::left_block(int m) const {
    // The block's vectors and a group of rows, all m long, in about three
    // quarters of a second-level cache of a megabyte.
    const std::size_t fits = kLeftCacheDoubles / (size_of(m) + 1);
    const std::size_t block = fits > kLeftGroup ? fits - kLeftGroup : 1;
    return static_cast<int>(block < kLeftBlock ? block : kLeftBlock);
}

// Steps high down to low on storage rows [first, end), all after high, a
// group of rows at a time: step i takes the sums of each row with column i
// (positions after i), then adds f times column i from position i on.
// Each step's addition waits to be taken in one pass with the next step's
// sums, which run over the same positions.
void StreamedSteps::left_steps_on_rows(double* const* rows, std::size_t first, std::size_t end,
                                       int high, int low, int m, const double* w) const {
    double sums[kLeftGroup];
    double factors[kLeftGroup];
    for (std::size_t q = first; q < end; q += kLeftGroup) {
        const std::size_t group = end - q < kLeftGroup ? end - q : kLeftGroup;
        int waiting = -1;  // the step whose addition waits, if any
        auto add_waiting = [&] {
            for (std::size_t t = 0; t < group; ++t) {
                kernels_.add_scaled(rows[q + t] + waiting, rows[waiting] + waiting, factors[t],
                                    size_of(m - waiting));
            }
            waiting = -1;
        };
        for (int i = high; i >= low; --i) {
            const double g = w[i];
            if (g == 0.0) continue;
            const double* column_i = rows[i];
            const std::size_t l = static_cast<std::size_t>(i) + 1;
            if (waiting == i + 1) {
                kernels_.add_then_dot(rows + q, group, l, rows[waiting] + l, factors,
                                      column_i + l, size_of(m) - l, sums);
                waiting = -1;
            } else {
                if (waiting >= 0) add_waiting();
                kernels_.dot_products(rows + q, group, l, column_i + l, size_of(m) - l, sums);
            }
            const double pivot = column_i[i];
            for (std::size_t t = 0; t < group; ++t) factors[t] = (sums[t] / pivot) / g;
            waiting = i;
        }
        if (waiting >= 0) add_waiting();
    }
}

void StreamedSteps::accumulate_left_block(const CrosswiseView& view, int m, int n, int high,
                                          int low, const double* w) {
    double* const* rows = view.matrix;
    // B[i][j] = 0 for j > i, i in the block: no step of the block before
    // step i reads or writes position i of a row after i.
    for (int i = low; i <= high; ++i) {
        for (int j = i + 1; j < n; ++j) rows[j][i] = 0.0;
    }
    const std::size_t after = size_of(high) + 1;
    reflect_member_rows(after, size_of(n), 2 * size_of(high - low + 1) * size_of(m - low),
                        [&](std::size_t a, std::size_t b) noexcept {
                            left_steps_on_rows(rows, a, b, high, low, m, w);
                        });
    // Row j of the block is finished by its own step once every later row
    // has taken that step, then takes the block's steps after it.
    for (int j = high; j >= low; --j) {
        double* row = rows[j];
        const double g = w[j];
        if (g != 0.0) {
            divide_column(view, m, j, g);
        } else {
            for (int k = j; k < m; ++k) row[k] = 0.0;
        }
        row[j] += 1.0;
        if (j > low) left_steps_on_rows(rows, size_of(j), size_of(j) + 1, j - 1, low, m, w);
    }
}

// The n x n square matrix transposed in place.
void StreamedSteps::turn_square(double* const* square) const {
    for (std::size_t i = 0; i < n_; ++i) {
        for (std::size_t j = i + 1; j < n_; ++j) std::swap(square[i][j], square[j][i]);
    }
}

void StreamedSteps::apply_pending(const CrosswiseView& view, int m) {
    if (pending_chains_ == 0) return;
    // Columns of V are columns of the square matrix: it is held transposed
    // from the first sweep to the end of the diagonalisation, so that they
    // turn as storage rows, across the rows, as the columns of B do.
    if (!v_turned_) {
        turn_square(view.square);
        v_turned_ = true;
    }
    split(position_blocks(n_), kPositionBlock * pending_rotations_,
          [&](std::size_t a, std::size_t b) noexcept {
              kernels_.rotate_across_rows(view.square, chains_.get(), pending_chains_,
                                          v_cos(), v_sin(), block_position(a, n_),
                                          block_position(b, n_));
          });
    const std::size_t positions = size_of(m);
    split(position_blocks(positions), kPositionBlock * pending_rotations_,
          [&](std::size_t a, std::size_t b) noexcept {
              kernels_.rotate_across_rows(view.matrix, chains_.get(), pending_chains_,
                                          b_cos(), b_sin(), block_position(a, positions),
                                          block_position(b, positions));
          });
    pending_chains_ = 0;
    pending_rotations_ = 0;
}

}  // namespace lacuna
