// Drives every export with the k-th heap request refused, for k = 1, 2, ...
// until a call completes without a refusal, for argument sets that reach
// every allocating branch.  For each k the call must
//  - return normally (no crash, no exception),
//  - report the export's documented failure (a refused rank-measure scratch
//    included: Spearman takes it up front and reports out of memory like
//    every other analysis scratch), or give a result that equals
//    the documented fallback: the unfailed result when the refusal hit a
//    buffer the library can do without (the sort buffer), or, when it hit
//    the silent data adjustment, the result of the analysis on the data as
//    far as the adjustment got,
//  - leave every buffer the export promises to leave alone untouched,
//  - release every block it took.
// A second sweep refuses every request from the k-th on.
//
// Usage: test_allocation_failure [-v]
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "lacuna.h"
#include "random_state.h"
#include "interface/adjust.h"
#include "heap_fault.h"
#include "support/host_buffers.h"

namespace reliability {
namespace {

// Tests how the exports behave when a heap request is refused. A Case owns the host buffers of one
// argument set and knows how to lay them out, how to call its export and what a reported failure
// looks like in them. sweep() repeats reset, arm, call, disarm and snapshot, and compares the
// bytes after the call with those before it and with those of an undisturbed run. all_cases()
// builds the argument sets, and main() gathers the faults by export name and turns them into the
// exit status. Buffers and generator must be reset before a run, or the comparisons mean nothing.
bool verbose = false;

// ---------------------------------------------------------------- fixtures

// Deterministic positive values (so the log transform keeps them), a few
// missing entries with NaN stored behind them (never to be read).
void fill_data(HostMatrix<double>& data, HostMatrix<int>& mask, unsigned seed,
               bool with_missing) {
    // Unsigned 64-bit arithmetic wraps by definition, so a seed gives the same matrix on each
    // platform and in each run. Adding 1 keeps seed 0 from starting the sequence at state 0.
    std::uint64_t state = 0x9e3779b97f4a7c15ULL * (seed + 1);
    for (int r = 0; r < data.rows(); ++r) {
        for (int c = 0; c < data.columns(); ++c) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            // The shift keeps 53 bits, as many as a double holds exactly, and the divisor is 2 to
            // the power 53, so the quotient lies in [0, 1) and the value in [0.5, 9.5). A state of
            // 2 to the power 63 gives 0.5 + 0.5 * 9 = 5.0.
            double value = 0.5 + static_cast<double>(state >> 11) / 9007199254740992.0 * 9.0;
            // The top four bits are zero for about one state in 16. The same bits lead the value,
            // so a hole replaces a value below 0.5 + 9 / 16 = 1.0625. A matrix with one column
            // gets no holes, since a hole there would take away a row's sole value.
            bool missing = with_missing && (state >> 60) == 0 && data.columns() > 1;
            data[r][c] = missing ? NAN : value;
            mask[r][c] = missing ? 0 : 1;
        }
    }
}

// Outputs hold these values before a call, so an output the export left alone is recognised by its
// unchanged bytes. The int value is also distinct from the codes -1, 0 and 1 that the failure
// checks look for, so a result that was not assigned cannot pass for one of them.
constexpr double sentinel = 12345.678;
constexpr int int_sentinel = -777;

// ------------------------------------------------------------------- cases

// One argument set of one export.  reset() lays out fresh host buffers and
// fixes the generator; call() runs the export.
class Case {
public:
    // The pristine matrices are filled once, with a seed taken from the shape: 6 x 4 gives 6 * 31
    // + 4 = 190. They remain the source for each reset(), because the adjustment works in place on
    // data and mask. Subclasses that need other contents fill the pristine pair again in their own
    // constructors.
    Case(const char* export_name, std::string label, int rows, int columns)
        : export_name(export_name), label(std::move(label)), rows(rows), columns(columns), pristine_data(rows, columns),
          pristine_mask(rows, columns), data(rows, columns), mask(rows, columns) {
        fill_data(pristine_data, pristine_mask, static_cast<unsigned>(rows * 31 + columns),
                  true);
    }
    // The cases are destroyed through std::unique_ptr<Case>; without a virtual destructor the
    // buffers held by the derived classes would not be released properly.
    virtual ~Case() = default;

    const char* export_name;
    std::string label;
    // True where the export takes adjustment options. sweep() then counts the requests of the
    // adjustment alone, judges refusals within that count by a replay, and compares data and mask
    // with the reference for later ones. A subclass whose export has no such options must clear
    // it, or adjust_only() would be measured for a step the export does not perform.
    bool adjusts = true;
    AdjustOptions row_adjust{0, 0, 0, 0};
    AdjustOptions column_adjust{0, 0, 0, 0};

    // Asks for every adjustment step that allocates.
    Case& adjusted() {
        // Changes the options and the label in place, so it has to be called before the case is
        // swept. It returns the object itself, which lets add_table() chain it onto a newly
        // created case.
        row_adjust = AdjustOptions{1, 0, 1, 1};
        column_adjust = AdjustOptions{0, 1, 0, 1};
        label += " +adjust";
        return *this;
    }

    // Brings back everything a run starts from: data, mask, generator and the subclass's buffers.
    // Exports that draw random numbers would otherwise differ from the reference for reasons
    // unrelated to memory. It is called before the heap is armed, so that requests for the host's
    // own buffers are neither counted nor refused.
    void reset() {
        data = pristine_data;
        mask = pristine_mask;
        fix_random_state();
        reset_outputs();
    }
    void call(bool with_adjustment) {
        // These options ask for no adjustment, which lets fallback_after_adjustment() analyse data
        // that was adjusted beforehand without adjusting it twice. The subclasses cast the const
        // away because the exports take plain pointers; the object is really const, so an export
        // may read it but must not write to it.
        static const AdjustOptions none{0, 0, 0, 0};
        invoke(with_adjustment ? &row_adjust : &none,
               with_adjustment ? &column_adjust : &none);
    }
    // Runs the library's adjustment by itself, on the same buffers and with the same options the
    // export would use. sweep() needs it to count the requests of that step, and the fallback
    // replay needs it to reproduce the state a refusal leaves behind.
    void adjust_only() {
        lacuna::adjust_data(data.get(), mask.get(), rows, columns, &row_adjust,
                            &column_adjust);
    }
    // Copies the buffers into named parts, the shared ones first and then those of the subclass.
    // documented_failure() finds them by name, so a name used there has to be spelled as in
    // add_outputs(), and a buffer that is not added takes no part in the comparison with the
    // reference.
    Snapshot snapshot() const {
        Snapshot s;
        s.add("data", data);
        s.add("mask", mask);
        add_outputs(s);
        return s;
    }
    // Is `after` this export's documented failure, given the buffers before
    // the call and the unfailed reference?  Data and mask are checked by the
    // caller.
    virtual bool documented_failure(const Snapshot& before, const Snapshot& after,
                                    const Snapshot& reference) const = 0;

protected:
    // Called as the last step of reset(). It must give the inputs the same contents each time and
    // fill the outputs with sentinels or a fixed starting assignment, since the check for
    // untouched buffers compares them with the snapshot taken right afterwards.
    virtual void reset_outputs() = 0;
    virtual void invoke(const AdjustOptions* row, const AdjustOptions* column) = 0;
    virtual void add_outputs(Snapshot& s) const = 0;

    // For a 7 x 5 case transpose 0 means 7 items with 5 features, and transpose 1 means 5 items
    // with 7 features. The subclasses size buffers per item and per feature through these two
    // functions, so that one class serves both orientations.
    int item_count(int transpose) const { return transpose == 0 ? rows : columns; }
    int feature_count(int transpose) const { return transpose == 0 ? columns : rows; }
    // Centroids in the orientation `transpose` asks for, every value present.
    void given_centroids(int transpose, int clusters, HostMatrix<double>& given,
                         HostMatrix<int>& given_mask) const {
        const int features = feature_count(transpose);
        const int out_rows = transpose == 0 ? clusters : features;
        const int out_columns = transpose == 0 ? features : clusters;
        given = HostMatrix<double>(out_rows, out_columns, 0.0);
        given_mask = HostMatrix<int>(out_rows, out_columns, 1);
        for (int r = 0; r < out_rows; ++r) {
            // The values grow along both directions: row 2, column 3 gives 1.0 + 4.0 + 1.5 = 6.5.
            // Two clusters therefore differ whether they lie in rows or in columns.
            for (int c = 0; c < out_columns; ++c) given[r][c] = 1.0 + 2.0 * r + 0.5 * c;
        }
    }

    int rows;
    int columns;
    HostMatrix<double> pristine_data;
    HostMatrix<int> pristine_mask;
    HostMatrix<double> data;
    HostMatrix<int> mask;
};

template <class T>
T value_of(const Snapshot& s, const char* name) {
    // A part whose size is not sizeof(T) yields T{}, that is 0, so T has to be the type that was
    // given to add_value(). Copying the bytes avoids reading a T from storage that need not be
    // aligned for it.
    T value{};
    const Bytes& bytes = s.part(name);
    if (bytes.size() == sizeof(T)) std::memcpy(&value, bytes.data(), sizeof(T));
    return value;
}

// The weights are not all 1: they repeat 1.0, 1.125, 1.25. Eighths are exact in binary, so the
// weights themselves carry no rounding error.
HostArray<double> unit_weights(int count) {
    HostArray<double> w(static_cast<std::size_t>(count), 1.0);
    for (int i = 0; i < count; ++i) w[i] = 1.0 + 0.125 * (i % 3);
    return w;
}

// Cluster numbers 0 .. k-1 over n items, every cluster used.
HostArray<int> spread_ids(int n, int k) {
    HostArray<int> ids(static_cast<std::size_t>(n));
    // For n = 8 and k = 3 this gives 2 1 0 2 1 0 2 1, and the second loop then sets the first
    // three to 0 1 2. That loop is what gives each cluster a member when n is at least k: with k =
    // 5 the formula alone would put each item into cluster 2.
    for (int i = 0; i < n; ++i) ids[i] = (i * 5 + 2) % k;
    for (int j = 0; j < k && j < n; ++j) ids[j] = j;
    return ids;
}

class DistancematrixCase : public Case {
public:
    DistancematrixCase(char metric, int transpose, int rows = 6, int columns = 4)
        : Case("CLibDistancematrix",
               std::string("metric ") + metric + " transpose " + std::to_string(transpose) +
                   " " + std::to_string(rows) + " x " + std::to_string(columns),
               rows, columns),
          metric(metric), transpose(transpose) {}
    // The int result is the one thing this export hands back to the case, so a 0 is the whole
    // failure report and there is no output buffer to compare with its earlier contents.
    bool documented_failure(const Snapshot&, const Snapshot& after,
                            const Snapshot&) const override {
        return value_of<int>(after, "result") == 0;
    }

private:
    void reset_outputs() override {
        weights = unit_weights(feature_count(transpose));
        result = int_sentinel;
    }
    void invoke(const AdjustOptions* r, const AdjustOptions* c) override {
        result = CLibDistancematrix(rows, columns, data.get(), mask.get(), weights.get(),
                                    metric, transpose, const_cast<AdjustOptions*>(r),
                                    const_cast<AdjustOptions*>(c));
    }
    void add_outputs(Snapshot& s) const override { s.add_value("result", result); }
    char metric;
    int transpose;
    HostArray<double> weights;
    int result = 0;
};

class WeightsCase : public Case {
public:
    WeightsCase(char metric, int transpose)
        : Case("CLibCalculate_weights",
               std::string("metric ") + metric + " transpose " + std::to_string(transpose),
               6, 4),
          metric(metric), transpose(transpose) {}
    // The weights are input and output in one array. A failed call must therefore leave the
    // weights it was given, not a partly computed set, which is why the code alone is not enough.
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        return value_of<int>(after, "result") == 0 && after.same_part(before, "weights");
    }

private:
    void reset_outputs() override {
        // Made as long as the longer side, 6 for the 6 x 4 matrix, so that the array is large
        // enough in both orientations for the weights going in and for the computed ones coming
        // out.
        weights = HostArray<double>(static_cast<std::size_t>(rows > columns ? rows : columns),
                                    1.0);
        result = int_sentinel;
    }
    void invoke(const AdjustOptions* r, const AdjustOptions* c) override {
        result = CLibCalculate_weights(rows, columns, data.get(), mask.get(), weights.get(),
                                       transpose, metric, 40.0, 1.5,
                                       const_cast<AdjustOptions*>(r),
                                       const_cast<AdjustOptions*>(c));
    }
    void add_outputs(Snapshot& s) const override {
        s.add_value("result", result);
        s.add("weights", weights);
    }
    char metric;
    int transpose;
    HostArray<double> weights;
    int result = 0;
};

class CentroidsCase : public Case {
public:
    CentroidsCase(char method, int transpose)
        : Case("CLibGetclustercentroids",
               std::string("method ") + method + " transpose " + std::to_string(transpose),
               7, 5),
          method(method), transpose(transpose) {}
    // Values and mask are written as a pair, so both must still hold their sentinels: a centroid
    // table left alone next to a changed mask would count as a fault.
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        return value_of<int>(after, "result") == 0 && after.same_part(before, "centroids") &&
               after.same_part(before, "centroid_mask");
    }

private:
    static constexpr int clusters = 3;
    void reset_outputs() override {
        ids = spread_ids(item_count(transpose), clusters);
        // The clusters replace the items along their side of the matrix. For 7 x 5 and 3 clusters
        // the tables are 3 x 5 without transpose and 7 x 3 with it, and they must be this large
        // because the export writes through the row pointers.
        int out_rows = transpose == 0 ? clusters : rows;
        int out_columns = transpose == 0 ? columns : clusters;
        centroids = HostMatrix<double>(out_rows, out_columns, sentinel);
        centroid_mask = HostMatrix<int>(out_rows, out_columns, int_sentinel);
        result = int_sentinel;
    }
    void invoke(const AdjustOptions* r, const AdjustOptions* c) override {
        result = CLibGetclustercentroids(clusters, rows, columns, data.get(), mask.get(),
                                         ids.get(), centroids.get(), centroid_mask.get(),
                                         transpose, method, const_cast<AdjustOptions*>(r),
                                         const_cast<AdjustOptions*>(c));
    }
    void add_outputs(Snapshot& s) const override {
        s.add_value("result", result);
        s.add("centroids", centroids);
        s.add("centroid_mask", centroid_mask);
    }
    char method;
    int transpose;
    HostArray<int> ids;
    HostMatrix<double> centroids;
    HostMatrix<int> centroid_mask;
    int result = 0;
};

class KclusterCase : public Case {
public:
    KclusterCase(char method, char metric, int passes, int transpose)
        : Case("CLibKcluster",
               std::string("method ") + method + " metric " + metric + " passes " +
                   std::to_string(passes) + " transpose " + std::to_string(transpose),
               8, 5),
          method(method), metric(metric), passes(passes), transpose(transpose) {}
    // The export returns nothing, so found = -1 is its failure signal. A caller who sees it may
    // still rely on the old error and the old ids, hence both are compared with the state before
    // the call.
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        if (value_of<int>(after, "found") != -1 || !after.same_part(before, "error")) {
            return false;
        }
        // All scratch is taken before the first pass: the ids stay as given.
        return after.same_part(before, "cluster_ids");
    }

private:
    static constexpr int clusters = 3;
    void reset_outputs() override {
        weights = unit_weights(feature_count(transpose));
        // The ids go in as a valid assignment with each cluster in use, not as sentinels, because
        // they are input as well as output. An untouched array is recognised by equality with this
        // assignment.
        ids = spread_ids(item_count(transpose), clusters);
        error = sentinel;
        found = int_sentinel;
    }
    void invoke(const AdjustOptions* r, const AdjustOptions* c) override {
        CLibKcluster(clusters, rows, columns, data.get(), mask.get(), weights.get(), transpose,
                     passes, method, metric, ids.get(), const_cast<AdjustOptions*>(r),
                     const_cast<AdjustOptions*>(c), &error, &found);
    }
    void add_outputs(Snapshot& s) const override {
        s.add("cluster_ids", ids);
        s.add_value("error", error);
        s.add_value("found", found);
    }
    char method, metric;
    int passes, transpose;
    HostArray<double> weights;
    HostArray<int> ids;
    double error = 0;
    int found = 0;
};

class KclusterstartCase : public Case {
public:
    KclusterstartCase(char method, char metric, char start, int passes, int transpose)
        : Case("CLibKclusterstart",
               std::string("method ") + method + " metric " + metric + " start " + start +
                   " passes " + std::to_string(passes) + " transpose " +
                   std::to_string(transpose),
               9, 5),
          method(method), metric(metric), start(start), passes(passes), transpose(transpose) {}
    // The same contract as for CLibKcluster: found carries the -1, while error and ids stay as
    // they were. The centroids handed in are inputs and are not part of the snapshot.
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        return value_of<int>(after, "found") == -1 && after.same_part(before, "error") &&
               after.same_part(before, "cluster_ids");
    }

private:
    static constexpr int clusters = 3;
    void reset_outputs() override {
        weights = unit_weights(feature_count(transpose));
        ids = spread_ids(item_count(transpose), clusters);
        given_centroids(transpose, clusters, given, given_mask);
        error = sentinel;
        found = int_sentinel;
    }
    void invoke(const AdjustOptions* r, const AdjustOptions* c) override {
        // passes % 2 supplies the argument after start, so that it varies without a constructor
        // parameter of its own: 4 and 0 passes give 0, 1 and 3 passes give 1.
        CLibKclusterstart(clusters, rows, columns, data.get(), mask.get(), weights.get(),
                          transpose, passes, method, metric, start, passes % 2, given.get(),
                          given_mask.get(), ids.get(), const_cast<AdjustOptions*>(r),
                          const_cast<AdjustOptions*>(c), &error, &found);
    }
    void add_outputs(Snapshot& s) const override {
        s.add("cluster_ids", ids);
        s.add_value("error", error);
        s.add_value("found", found);
    }
    char method, metric, start;
    int passes, transpose;
    HostArray<double> weights;
    HostArray<int> ids;
    HostMatrix<double> given;
    HostMatrix<int> given_mask;
    double error = 0;
    int found = 0;
};

// CLibNearestcentroids (matrix false) or CLibCentroiddistances (true).
class CentroidAssignmentCase : public Case {
public:
    CentroidAssignmentCase(bool matrix, char metric, int transpose)
        : Case(matrix ? "CLibCentroiddistances" : "CLibNearestcentroids",
               std::string("metric ") + metric + " transpose " + std::to_string(transpose),
               9, 5),
          matrix(matrix), metric(metric), transpose(transpose) {
        adjusts = false;
    }
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        // One check serves both exports. A call receives either the table or the ids with their
        // distances; the buffers of the other export are not passed and so keep their sentinels,
        // which makes comparing all three correct in both cases.
        return value_of<int>(after, "result") == -1 && after.same_part(before, "ids") &&
               after.same_part(before, "nearest") && after.same_part(before, "table");
    }

private:
    static constexpr int clusters = 3;
    void reset_outputs() override {
        weights = unit_weights(feature_count(transpose));
        given_centroids(transpose, clusters, given, given_mask);
        ids = HostArray<int>(item_count(transpose), int_sentinel);
        nearest = HostArray<double>(item_count(transpose), sentinel);
        table = HostMatrix<double>(item_count(transpose), clusters, sentinel);
        result = int_sentinel;
    }
    void invoke(const AdjustOptions*, const AdjustOptions*) override {
        // matrix picks the export and with it the outputs that are passed; the arguments up to the
        // centroid mask are the same for both.
        result = matrix ? CLibCentroiddistances(rows, columns, data.get(), mask.get(),
                                                weights.get(), transpose, metric, clusters,
                                                given.get(), given_mask.get(), table.get())
                        : CLibNearestcentroids(rows, columns, data.get(), mask.get(),
                                               weights.get(), transpose, metric, clusters,
                                               given.get(), given_mask.get(), ids.get(),
                                               nearest.get());
    }
    void add_outputs(Snapshot& s) const override {
        s.add_value("result", result);
        s.add("ids", ids);
        s.add("nearest", nearest);
        s.add("table", table);
    }
    bool matrix;
    char metric;
    int transpose;
    HostArray<double> weights;
    HostMatrix<double> given;
    HostMatrix<int> given_mask;
    HostArray<int> ids;
    HostArray<double> nearest;
    HostMatrix<double> table;
    int result = 0;
};

// CLibNearestcentroidsums, with or without the items' current clusters.
class CentroidSumsCase : public Case {
public:
    CentroidSumsCase(char metric, int transpose, bool with_current)
        : Case("CLibNearestcentroidsums",
               std::string("metric ") + metric + " transpose " + std::to_string(transpose) +
                   (with_current ? " current clusters" : ""),
               9, 5),
          metric(metric), transpose(transpose), with_current(with_current) {
        adjusts = false;
    }
    // Besides the code, five buffers must be unchanged. Sums, counts and members are running
    // totals, so a single item added before the failure would already show as a difference from
    // the sentinels.
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        return value_of<int>(after, "result") == -1 && after.same_part(before, "ids") &&
               after.same_part(before, "nearest") && after.same_part(before, "sums") &&
               after.same_part(before, "counts") && after.same_part(before, "members");
    }

private:
    static constexpr int clusters = 3;
    void reset_outputs() override {
        weights = unit_weights(feature_count(transpose));
        const int features = feature_count(transpose);
        const int out_rows = transpose == 0 ? clusters : features;
        const int out_columns = transpose == 0 ? features : clusters;
        // The layout and the values are those of given_centroids(). The dimensions are needed
        // again further down, because sums and counts have the shape of the centroids.
        given = HostMatrix<double>(out_rows, out_columns, 0.0);
        given_mask = HostMatrix<int>(out_rows, out_columns, 1);
        for (int r = 0; r < out_rows; ++r) {
            for (int c = 0; c < out_columns; ++c) given[r][c] = 1.0 + 2.0 * r + 0.5 * c;
        }
        current = HostArray<int>(item_count(transpose), 0);
        // For 9 items this is 0 1 2 0 1 2 0 1 2. The array is filled in either case, but it
        // reaches the export just when with_current is set; otherwise a null pointer is passed.
        for (int i = 0; i < item_count(transpose); ++i) current[i] = i % clusters;
        ids = HostArray<int>(item_count(transpose), int_sentinel);
        nearest = HostArray<double>(item_count(transpose), sentinel);
        sums = HostMatrix<double>(out_rows, out_columns, sentinel);
        counts = HostMatrix<int>(out_rows, out_columns, int_sentinel);
        members = HostArray<int>(clusters, int_sentinel);
        result = int_sentinel;
    }
    void invoke(const AdjustOptions*, const AdjustOptions*) override {
        result = CLibNearestcentroidsums(rows, columns, data.get(), mask.get(), weights.get(),
                                         transpose, metric, clusters, given.get(),
                                         given_mask.get(), with_current ? current.get() : nullptr,
                                         ids.get(), nearest.get(), sums.get(), counts.get(),
                                         members.get());
    }
    void add_outputs(Snapshot& s) const override {
        s.add_value("result", result);
        s.add("ids", ids);
        s.add("nearest", nearest);
        s.add("sums", sums);
        s.add("counts", counts);
        s.add("members", members);
    }
    char metric;
    int transpose;
    bool with_current;
    HostArray<double> weights;
    HostMatrix<double> given;
    HostMatrix<int> given_mask;
    HostArray<int> current;
    HostArray<int> ids;
    HostArray<double> nearest;
    HostMatrix<double> sums;
    HostMatrix<int> counts;
    HostArray<int> members;
    int result = 0;
};

class KmedoidsCase : public Case {
public:
    KmedoidsCase(char metric, int passes, int transpose)
        : Case("CLibKmedoids",
               std::string("metric ") + metric + " passes " + std::to_string(passes) +
                   " transpose " + std::to_string(transpose),
               8, 5),
          metric(metric), passes(passes), transpose(transpose) {}
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        // Two reports are accepted. With result 0, found has to be untouched as well; with result
        // 1, found itself carries the -1. That is why found is left out of outputs_untouched and
        // judged separately in each form, while error, ids and numbers must be unchanged in both.
        int result = value_of<int>(after, "result");
        bool outputs_untouched = after.same_part(before, "error") &&
                                 after.same_part(before, "cluster_ids") &&
                                 after.same_part(before, "cluster_numbers");
        if (result == 0) return outputs_untouched && after.same_part(before, "found");
        return result == 1 && value_of<int>(after, "found") == -1 && outputs_untouched;
    }

private:
    static constexpr int clusters = 3;
    void reset_outputs() override {
        int n = item_count(transpose);
        weights = unit_weights(feature_count(transpose));
        ids = spread_ids(n, clusters);
        numbers = HostArray<int>(static_cast<std::size_t>(n), int_sentinel);
        error = sentinel;
        found = int_sentinel;
        result = int_sentinel;
    }
    void invoke(const AdjustOptions* r, const AdjustOptions* c) override {
        result = CLibKmedoids(clusters, rows, columns, data.get(), mask.get(), weights.get(),
                              transpose, passes, metric, ids.get(), numbers.get(),
                              const_cast<AdjustOptions*>(r), const_cast<AdjustOptions*>(c),
                              &error, &found);
    }
    void add_outputs(Snapshot& s) const override {
        s.add_value("result", result);
        s.add("cluster_ids", ids);
        s.add("cluster_numbers", numbers);
        s.add_value("error", error);
        s.add_value("found", found);
    }
    char metric;
    int passes, transpose;
    HostArray<double> weights;
    HostArray<int> ids, numbers;
    double error = 0;
    int found = 0, result = 0;
};

class MedoidsCase : public Case {
public:
    // The shape 0 x 0 leaves the matrices of the base class empty, since this export works on
    // distances alone; its input is the ragged triangle built in reset_outputs().
    MedoidsCase()
        : Case("CLibGetclustermedoids", "4 clusters, one empty",
               0, 0) {
        adjusts = false;
    }
    // Returning false means that sweep() accepts a refusal here just when the outputs equal those
    // of the undisturbed run.
    bool documented_failure(const Snapshot&, const Snapshot&, const Snapshot&) const override {
        return false;  // the export has no failure result
    }

private:
    static constexpr int items = 7;
    static constexpr int clusters = 4;
    void reset_outputs() override {
        rows_storage.clear();
        pointers = HostArray<double*>(items);
        // In a lower triangle row 0 has no entries, so its pointer is null, and row i holds the i
        // distances to the items before it. An export must not read row 0 or the diagonal.
        pointers[0] = nullptr;
        for (int i = 1; i < items; ++i) {
            rows_storage.emplace_back(static_cast<std::size_t>(i));
            // The distances take the values 1 to 5: row 1 is 3, row 2 is 5 3. With 21 entries
            // there are many ties, so the choice among equal candidates is part of what the
            // comparison covers.
            for (int j = 0; j < i; ++j) rows_storage.back()[j] = 1.0 + ((i * 7 + j * 3) % 5);
            // The pointer is kept while rows_storage goes on growing, so a HostArray has to keep
            // its buffer when the vector moves it. Clearing the vector at the start of a reset
            // ends the life of the old rows, and the pointer array is rebuilt along with them.
            pointers[i] = rows_storage.back().get();
        }
        ids = HostArray<int>(items);
        const int assignment[items] = {0, 1, 0, 2, 1, 0, 2};  // cluster 3 empty
        for (int i = 0; i < items; ++i) ids[i] = assignment[i];
        medoids = HostArray<int>(clusters, int_sentinel);
        errors = HostArray<double>(clusters, sentinel);
    }
    void invoke(const AdjustOptions*, const AdjustOptions*) override {
        CLibGetclustermedoids(clusters, items, pointers.get(), ids.get(), medoids.get(),
                              errors.get());
    }
    void add_outputs(Snapshot& s) const override {
        s.add("medoids", medoids);
        s.add("medoid_errors", errors);
    }
    std::vector<HostArray<double>> rows_storage;
    HostArray<double*> pointers;
    HostArray<int> ids, medoids;
    HostArray<double> errors;
};

class ClusterdistanceCase : public Case {
public:
    ClusterdistanceCase(char method, char metric, int transpose)
        : Case("CLibClusterdistance",
               std::string("method ") + method + " metric " + metric + " transpose " +
                   std::to_string(transpose),
               7, 5),
          method(method), metric(metric), transpose(transpose) {}
    // The distance and the failure share one return value. Comparing with -3.0 exactly is right
    // because it is a fixed code and not the outcome of a calculation.
    bool documented_failure(const Snapshot&, const Snapshot& after,
                            const Snapshot&) const override {
        return value_of<double>(after, "result") == -3.0;
    }

private:
    void reset_outputs() override {
        weights = unit_weights(feature_count(transpose));
        int n = item_count(transpose);
        // Overlapping groups with a repeated item.
        items1 = HostArray<int>(3);
        items1[0] = 0;
        items1[1] = n - 1;
        // Item 0 appears twice in the first group, and item n - 1 lies in both groups; for 7 items
        // the groups are 0 6 0 and 1 6.
        items1[2] = 0;
        items2 = HostArray<int>(2);
        items2[0] = 1;
        items2[1] = n - 1;
        result = sentinel;
    }
    void invoke(const AdjustOptions* r, const AdjustOptions* c) override {
        result = CLibClusterdistance(rows, columns, data.get(), mask.get(), weights.get(), 3,
                                     2, items1.get(), items2.get(), metric, method, transpose,
                                     const_cast<AdjustOptions*>(r),
                                     const_cast<AdjustOptions*>(c));
    }
    void add_outputs(Snapshot& s) const override { s.add_value("result", result); }
    char method, metric;
    int transpose;
    HostArray<double> weights;
    HostArray<int> items1, items2;
    double result = 0;
};

class HierarchicalCase : public Case {
public:
    HierarchicalCase(char method, char metric, int transpose, bool calc_weights)
        : Case("CLibHierarchicalCluster",
               std::string("method ") + method + " metric " + metric + " transpose " +
                   std::to_string(transpose) + (calc_weights ? " +weights" : ""),
               7, 5),
          method(method), metric(metric), transpose(transpose), calc_weights(calc_weights) {}
    // The one check that needs the reference. Result -1 belongs to the weight calculation, so it
    // is accepted just for cases that asked for weights, and then the weights must be as given.
    // Result 0 means the tree failed afterwards: the tables are untouched, while the weights may
    // be the original ones or the finished ones of the reference, but not a mixture.
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot& reference) const override {
        int result = value_of<int>(after, "result");
        bool tables_untouched = after.same_part(before, "node_links") &&
                                after.same_part(before, "node_similarity");
        if (result == -1) return calc_weights && tables_untouched && after.same_part(before, "weights");
        // No tree: the weights may already hold the computed weights.
        return result == 0 && tables_untouched &&
               (after.same_part(before, "weights") || after.same_part(reference, "weights"));
    }

private:
    void reset_outputs() override {
        int n = item_count(transpose);
        // Sized for the longer side rather than for the features, because with calc_weights set
        // the export also writes computed weights into this array.
        weights = unit_weights(rows > columns ? rows : columns);
        // Joining n items takes n - 1 steps. A 7 x 5 case thus has 6 rows of links without
        // transpose and 4 with it, and as many similarities.
        links = HostMatrix<int>(n - 1, 3, int_sentinel);
        similarity = HostArray<double>(static_cast<std::size_t>(n - 1), sentinel);
        result = int_sentinel;
    }
    void invoke(const AdjustOptions* r, const AdjustOptions* c) override {
        result = CLibHierarchicalCluster(rows, columns, data.get(), mask.get(), weights.get(),
                                         metric, method, transpose,
                                         const_cast<AdjustOptions*>(r),
                                         const_cast<AdjustOptions*>(c), calc_weights ? 1 : 0,
                                         30.0, 1.0, links.get(), similarity.get());
    }
    void add_outputs(Snapshot& s) const override {
        s.add_value("result", result);
        s.add("weights", weights);
        s.add("node_links", links);
        s.add("node_similarity", similarity);
    }
    char method, metric;
    int transpose;
    bool calc_weights;
    HostArray<double> weights;
    HostMatrix<int> links;
    HostArray<double> similarity;
    int result = 0;
};

class SomCase : public Case {
public:
    SomCase(char metric, int transpose)
        : Case("CLibSomcluster",
               std::string("metric ") + metric + " transpose " + std::to_string(transpose),
               7, 4),
          metric(metric), transpose(transpose) {}
    // The export returns nothing and has no status argument, so a failure shows itself just by
    // both tables still holding their sentinels. A table that was begun and then given up would
    // match neither this check nor the reference.
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        return after.same_part(before, "cell_data") && after.same_part(before, "cell_ids");
    }

private:
    static constexpr int grid_x = 3, grid_y = 2;
    void reset_outputs() override {
        int features = feature_count(transpose);
        weights = unit_weights(features);
        // One vector of features for each cell of the 3 x 2 grid: 6 * 4 = 24 values for the 7 x 4
        // matrix, or 6 * 7 = 42 when it is transposed.
        cells = HostArray<double>(static_cast<std::size_t>(grid_x * grid_y * features),
                                  sentinel);
        cell_ids = HostMatrix<int>(item_count(transpose), 2, int_sentinel);
    }
    void invoke(const AdjustOptions* r, const AdjustOptions* c) override {
        CLibSomcluster(rows, columns, data.get(), mask.get(), weights.get(), transpose, grid_x,
                       grid_y, 0.05, 25, metric, cells.get(), cell_ids.get(),
                       const_cast<AdjustOptions*>(r), const_cast<AdjustOptions*>(c));
    }
    void add_outputs(Snapshot& s) const override {
        s.add("cell_data", cells);
        s.add("cell_ids", cell_ids);
    }
    char metric;
    int transpose;
    HostArray<double> weights;
    HostArray<double> cells;
    HostMatrix<int> cell_ids;
};

class PcaCase : public Case {
public:
    PcaCase(int rows, int columns)
        : Case("CLibPca", std::to_string(rows) + " x " + std::to_string(columns),
               rows, columns) {
        adjusts = false;
        // Replaces the contents set by the base constructor, this time without holes. The export
        // is given no mask, so a NaN stored behind a hole would be taken for a value and spread
        // through the decomposition.
        fill_data(pristine_data, pristine_mask, 7, false);
    }
    // The data is checked here because sweep() compares data and mask by itself just for cases
    // that adjust. The matrix is passed without a copy, so a failure must be found before the
    // export starts to overwrite it.
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        return value_of<int>(after, "result") == -1 && after.same_part(before, "data") &&
               after.same_part(before, "square_matrix") &&
               after.same_part(before, "singular_values");
    }

private:
    void reset_outputs() override {
        // The square matrix and the singular values follow the shorter side: 3 for a 3 x 5 matrix,
        // 4 for 6 x 4, and 1 for a single row or column.
        int k = rows < columns ? rows : columns;
        square = HostMatrix<double>(k, k, sentinel);
        singular = HostArray<double>(static_cast<std::size_t>(k), sentinel);
        result = int_sentinel;
    }
    void invoke(const AdjustOptions*, const AdjustOptions*) override {
        result = CLibPca(rows, columns, data.get(), square.get(), singular.get());
    }
    void add_outputs(Snapshot& s) const override {
        s.add_value("result", result);
        s.add("square_matrix", square);
        s.add("singular_values", singular);
    }
    HostMatrix<double> square;
    HostArray<double> singular;
    int result = 0;
};

// With holes (a few, from fill_data) every iteration decomposes afresh, so
// the refusals reach each iteration's scratch as well as the fill's.
class IterativePcaCase : public Case {
public:
    IterativePcaCase(int rows, int columns, int k, char method, bool with_holes)
        : Case("CLibIterativePca",
               std::to_string(rows) + " x " + std::to_string(columns) + " k " +
                   std::to_string(k) + " " + method + (with_holes ? " holes" : ""),
               rows, columns),
          k(k), method(method) {
        adjusts = false;
        // Fills the pristine pair again, so that the case decides about the holes and not the base
        // class. Unlike CLibPca this export receives the mask and can tell a hole from a value.
        fill_data(pristine_data, pristine_mask, 11, with_holes);
    }
    // The six tables and the iteration count are one result: if the last of the buffers cannot be
    // had, the first must not have been written. Checking them together catches an export that
    // stores its results while it is still allocating.
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        return value_of<int>(after, "result") == -1 && after.same_part(before, "scores") &&
               after.same_part(before, "components") && after.same_part(before, "values") &&
               after.same_part(before, "variance") && after.same_part(before, "means") &&
               after.same_part(before, "completed") && after.same_part(before, "iterations");
    }

private:
    void reset_outputs() override {
        // For 9 x 4 and k = 2 the scores are 9 x 2, the components 2 x 4 and the completed matrix
        // 9 x 4, with 2 values, 2 variances and 4 means.
        scores = HostMatrix<double>(rows, k, sentinel);
        components = HostMatrix<double>(k, columns, sentinel);
        values = HostArray<double>(static_cast<std::size_t>(k), sentinel);
        variance = HostArray<double>(static_cast<std::size_t>(k), sentinel);
        means = HostArray<double>(static_cast<std::size_t>(columns), sentinel);
        completed = HostMatrix<double>(rows, columns, sentinel);
        iterations = int_sentinel;
        result = int_sentinel;
    }
    void invoke(const AdjustOptions*, const AdjustOptions*) override {
        result = CLibIterativePca(rows, columns, data.get(), mask.get(), k, method, 1, 1e-10,
                                  6, scores.get(), components.get(), values.get(),
                                  variance.get(), means.get(), completed.get(), &iterations);
    }
    void add_outputs(Snapshot& s) const override {
        s.add_value("result", result);
        s.add("scores", scores);
        s.add("components", components);
        s.add("values", values);
        s.add("variance", variance);
        s.add("means", means);
        s.add("completed", completed);
        s.add_value("iterations", iterations);
    }
    int k;
    char method;
    HostMatrix<double> scores, components, completed;
    HostArray<double> values, variance, means;
    int iterations = 0;
    int result = 0;
};

// Without memory for its sweep the export computes pair by pair, so a
// refusal must give the unfailed matrix, or (Spearman's rank scratch,
// taken before the first entry) 0 with nothing written.
class GetdistancematrixCase : public Case {
public:
    GetdistancematrixCase(char metric, int transpose, int rows = 6, int columns = 4)
        : Case("CLibGetdistancematrix",
               std::string("metric ") + metric + " transpose " + std::to_string(transpose) +
                   " " + std::to_string(rows) + " x " + std::to_string(columns),
               rows, columns),
          metric(metric), transpose(transpose) {}
    // A result of 0 is a failure just together with an untouched triangle. If the export falls
    // back to a slower path instead, the snapshot equals the reference and sweep() accepts it
    // before this check is reached.
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        return value_of<int>(after, "result") == 0 && after.same_part(before, "distances");
    }

private:
    void reset_outputs() override {
        weights = unit_weights(feature_count(transpose));
        distances = HostTriangle(item_count(transpose), sentinel);
        result = int_sentinel;
    }
    void invoke(const AdjustOptions* r, const AdjustOptions* c) override {
        result = CLibGetdistancematrix(rows, columns, data.get(), mask.get(), weights.get(),
                                       metric, transpose, const_cast<AdjustOptions*>(r),
                                       const_cast<AdjustOptions*>(c), distances.get());
    }
    void add_outputs(Snapshot& s) const override {
        s.add_value("result", result);
        s.add("distances", distances);
    }
    char metric;
    int transpose;
    HostArray<double> weights;
    HostTriangle distances;
    int result = 0;
};

class GetcondenseddistancesCase : public Case {
public:
    GetcondenseddistancesCase(char metric, int transpose, int rows = 6, int columns = 4)
        : Case("CLibGetcondenseddistances",
               std::string("metric ") + metric + " transpose " + std::to_string(transpose) +
                   " " + std::to_string(rows) + " x " + std::to_string(columns),
               rows, columns),
          metric(metric), transpose(transpose) {}
    // The same contract as for the triangle export, but the failure code is -1 here where the
    // triangle export uses 0, so the two checks cannot share a constant.
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        return value_of<int>(after, "result") == -1 && after.same_part(before, "distances");
    }

private:
    void reset_outputs() override {
        weights = unit_weights(feature_count(transpose));
        const auto n = static_cast<std::size_t>(item_count(transpose));
        // One entry per pair of items: 6 items give 15, and the 40 x 3 matrix with transpose has 3
        // items and gives 3. Working in std::size_t keeps the product from overflowing an int.
        distances = HostArray<double>(n * (n - 1) / 2, sentinel);
        result = int_sentinel;
    }
    void invoke(const AdjustOptions* r, const AdjustOptions* c) override {
        result = CLibGetcondenseddistances(rows, columns, data.get(), mask.get(), weights.get(),
                                           metric, transpose, const_cast<AdjustOptions*>(r),
                                           const_cast<AdjustOptions*>(c), distances.get());
    }
    void add_outputs(Snapshot& s) const override {
        s.add_value("result", result);
        s.add("distances", distances);
    }
    char metric;
    int transpose;
    HostArray<double> weights;
    HostArray<double> distances;
    int result = 0;
};

// A host's matrix over 9 items with ties (the same every reset).
HostTriangle host_matrix(int items) {
    HostTriangle m(items);
    for (int i = 1; i < items; ++i) {
        // The distances take six values from 0.5 to 5.5: row 1 is 1.5, row 2 is 2.5 5.5. For 9
        // items 36 entries share them, so ties are certain. Just the entries below the diagonal
        // are written, which is the part the triangle holds.
        for (int j = 0; j < i; ++j) m[i][j] = 0.5 + ((i * 7 + j * 3) % 6);
    }
    return m;
}

// The exports that hand out a tree as built: from data (CLibHierarchicalTree,
// CLibLinkagetree) or from a host's matrix (CLibTreefromdistances,
// CLibLinkagetreefromdistances), each with its result for memory that ran
// out and the tables untouched.
using TreeFromData = int (*)(int, int, double**, int**, double*, char, char, int,
                             AdjustOptions*, AdjustOptions*, int**, double*);
using TreeFromMatrix = int (*)(int, double**, char, int**, double*);

template <class Call>
struct TreeExport {
    // One case class can serve several exports of the same signature through this record. Besides
    // the name and the function it holds the one thing in which their contracts differ: the result
    // for exhausted memory, 0 for the two plain tree exports and -1 for the two linkage exports.
    const char* name;
    Call call;
    int out_of_memory;
};

const TreeExport<TreeFromData> hierarchical_tree{"CLibHierarchicalTree", CLibHierarchicalTree, 0};
const TreeExport<TreeFromData> linkage_tree{"CLibLinkagetree", CLibLinkagetree, -1};
const TreeExport<TreeFromMatrix> tree_from_distances{"CLibTreefromdistances",
                                                     CLibTreefromdistances, 0};
const TreeExport<TreeFromMatrix> linkage_tree_from_distances{
    "CLibLinkagetreefromdistances", CLibLinkagetreefromdistances, -1};

class DataTreeCase : public Case {
public:
    DataTreeCase(const TreeExport<TreeFromData>& tree, char method, char metric, int transpose)
        : Case(tree.name,
               std::string("method ") + method + " metric " + metric + " transpose " +
                   std::to_string(transpose),
               7, 5),
          tree(tree), method(method), metric(metric), transpose(transpose) {}
    // The code to expect comes from the tree record, so the same check holds for both exports.
    // Children and heights describe the same joins and must both be unchanged.
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        return value_of<int>(after, "result") == tree.out_of_memory &&
               after.same_part(before, "children") && after.same_part(before, "heights");
    }

private:
    void reset_outputs() override {
        const int n = item_count(transpose);
        weights = unit_weights(feature_count(transpose));
        // One row per join, so 6 rows for the 7 items of a 7 x 5 matrix and 4 rows for its 5
        // columns. Heights has the same length, since row k and height k belong to one join.
        children = HostMatrix<int>(n - 1, 2, int_sentinel);
        heights = HostArray<double>(static_cast<std::size_t>(n - 1), sentinel);
        result = int_sentinel;
    }
    void invoke(const AdjustOptions* r, const AdjustOptions* c) override {
        result = tree.call(rows, columns, data.get(), mask.get(), weights.get(), metric, method,
                           transpose, const_cast<AdjustOptions*>(r),
                           const_cast<AdjustOptions*>(c), children.get(), heights.get());
    }
    void add_outputs(Snapshot& s) const override {
        s.add_value("result", result);
        s.add("weights", weights);
        s.add("children", children);
        s.add("heights", heights);
    }
    // Held by value: the table row the case was built from no longer exists when the sweep runs,
    // and the record is just two pointers and an int.
    TreeExport<TreeFromData> tree;
    char method, metric;
    int transpose;
    HostArray<double> weights;
    HostMatrix<int> children;
    HostArray<double> heights;
    int result = 0;
};

class MatrixTreeCase : public Case {
public:
    MatrixTreeCase(const TreeExport<TreeFromMatrix>& tree, char method)
        : Case(tree.name, std::string("method ") + method, 0, 0), tree(tree), method(method) {
        adjusts = false;
    }
    // The host's distances are part of the check: an export that used them as working space and
    // then ran out of memory would hand back a damaged matrix, and that must not pass for a clean
    // failure.
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        return value_of<int>(after, "result") == tree.out_of_memory &&
               after.same_part(before, "children") && after.same_part(before, "heights") &&
               after.same_part(before, "distances");
    }

private:
    static constexpr int items = 9;
    void reset_outputs() override {
        // Built afresh for each run, since a successful call may leave the matrix changed; the
        // snapshot includes it, so such changes are also compared with the reference.
        distances = host_matrix(items);
        children = HostMatrix<int>(items - 1, 2, int_sentinel);
        heights = HostArray<double>(items - 1, sentinel);
        result = int_sentinel;
    }
    void invoke(const AdjustOptions*, const AdjustOptions*) override {
        result = tree.call(items, distances.get(), method, children.get(), heights.get());
    }
    void add_outputs(Snapshot& s) const override {
        s.add_value("result", result);
        s.add("distances", distances);
        s.add("children", children);
        s.add("heights", heights);
    }
    TreeExport<TreeFromMatrix> tree;
    char method;
    HostTriangle distances;
    HostMatrix<int> children;
    HostArray<double> heights;
    int result = 0;
};

// CLibLinkagetreefromcondensed on host_matrix's distances in scipy's
// condensed order (a vector, not a triangle).
class CondensedTreeCase : public Case {
public:
    explicit CondensedTreeCase(char method)
        : Case("CLibLinkagetreefromcondensed", std::string("method ") + method, 0, 0),
          method(method) {
        adjusts = false;
    }
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        return value_of<int>(after, "result") == -1 && after.same_part(before, "children") &&
               after.same_part(before, "heights") && after.same_part(before, "distances");
    }

private:
    static constexpr int items = 9;
    void reset_outputs() override {
        const HostTriangle rows = host_matrix(items);
        distances = HostArray<double>(items * (items - 1) / 2);
        std::size_t k = 0;
        for (int i = 0; i < items; ++i) {
            // The condensed order goes along the upper triangle by rows, while host_matrix()
            // stores the lower one, hence the swapped indices. For 3 items the order is (0,1),
            // (0,2), (1,2); for 9 items k ends at 36, the length of the vector.
            for (int j = i + 1; j < items; ++j) distances[k++] = rows[j][i];
        }
        children = HostMatrix<int>(items - 1, 2, int_sentinel);
        heights = HostArray<double>(items - 1, sentinel);
        result = int_sentinel;
    }
    void invoke(const AdjustOptions*, const AdjustOptions*) override {
        result = CLibLinkagetreefromcondensed(items, distances.get(), method, children.get(),
                                              heights.get());
    }
    void add_outputs(Snapshot& s) const override {
        s.add_value("result", result);
        s.add("distances", distances);
        s.add("children", children);
        s.add("heights", heights);
    }
    char method;
    HostArray<double> distances;
    HostMatrix<int> children;
    HostArray<double> heights;
    int result = 0;
};

// A caterpillar tree over 9 items: (((0 1) 2) 3) ...
class OptimalLeafOrderCase : public Case {
public:
    OptimalLeafOrderCase() : Case("CLibOptimalleaforder", "9 items", 0, 0) { adjusts = false; }
    // The children are input and output in one table, so on failure the tree must come back in the
    // order in which it was given; a tree with some nodes already swapped would be a fault.
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        return value_of<int>(after, "result") == -1 && after.same_part(before, "children") &&
               after.same_part(before, "distances");
    }

private:
    static constexpr int items = 9;
    void reset_outputs() override {
        distances = host_matrix(items);
        children = HostMatrix<int>(items - 1, 2, 0);
        children[0][0] = 0;
        children[0][1] = 1;
        // A negative entry names an earlier join: -k stands for the one in row k - 1. Row 0 joins
        // items 0 and 1, row 1 joins that node, -1, with item 2, and row 7 joins node -7 with item
        // 8, which completes the 9 items.
        for (int k = 1; k < items - 1; ++k) {
            children[k][0] = -k;
            children[k][1] = k + 1;
        }
        result = int_sentinel;
    }
    void invoke(const AdjustOptions*, const AdjustOptions*) override {
        result = CLibOptimalleaforder(items, distances.get(), children.get());
    }
    void add_outputs(Snapshot& s) const override {
        s.add_value("result", result);
        s.add("distances", distances);
        s.add("children", children);
    }
    HostTriangle distances;
    HostMatrix<int> children;
    int result = 0;
};

class KmedoidsFromDistancesCase : public Case {
public:
    explicit KmedoidsFromDistancesCase(int passes)
        : Case("CLibKmedoidsfromdistances", "passes " + std::to_string(passes),
               0, 0),
          passes(passes) {
        adjusts = false;
    }
    // The export returns nothing and signals through found. Error, ids, numbers and the host's
    // distances must be as before, so that a caller can repeat the call with the same buffers.
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        return value_of<int>(after, "found") == -1 && after.same_part(before, "error") &&
               after.same_part(before, "cluster_ids") &&
               after.same_part(before, "cluster_numbers") &&
               after.same_part(before, "distances");
    }

private:
    static constexpr int items = 9, clusters = 3;
    void reset_outputs() override {
        distances = host_matrix(items);
        // The ids start as a valid assignment with each of the 3 clusters in use, since they are
        // input as well as output; numbers is output alone and starts with sentinels.
        ids = spread_ids(items, clusters);
        numbers = HostArray<int>(items, int_sentinel);
        error = sentinel;
        found = int_sentinel;
    }
    void invoke(const AdjustOptions*, const AdjustOptions*) override {
        CLibKmedoidsfromdistances(clusters, items, distances.get(), passes, ids.get(),
                                  numbers.get(), &error, &found);
    }
    void add_outputs(Snapshot& s) const override {
        s.add("distances", distances);
        s.add("cluster_ids", ids);
        s.add("cluster_numbers", numbers);
        s.add_value("error", error);
        s.add_value("found", found);
    }
    int passes;
    HostTriangle distances;
    HostArray<int> ids, numbers;
    double error = 0;
    int found = 0;
};

// PAM: -1 with the outputs untouched is the documented failure.
class PamCase : public Case {
public:
    PamCase(char metric, char start, int passes, int transpose)
        : Case("CLibPam",
               std::string("metric ") + metric + " start " + start + " passes " +
                   std::to_string(passes) + " transpose " + std::to_string(transpose),
               8, 5),
          metric(metric), start(start), passes(passes), transpose(transpose) {}
    // found does not carry the failure here, unlike in the k-means cases: the code is in the
    // result, and found must keep its sentinel together with the other outputs.
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        return value_of<int>(after, "result") == -1 && after.same_part(before, "medoids") &&
               after.same_part(before, "cluster_ids") && after.same_part(before, "error") &&
               after.same_part(before, "found");
    }

private:
    static constexpr int clusters = 3;
    void reset_outputs() override {
        weights = unit_weights(feature_count(transpose));
        medoids = HostArray<int>(clusters, int_sentinel);
        // The ids begin as sentinels and not as an assignment, because the search takes its start
        // from the start argument. A reset therefore leaves no earlier clustering behind in the
        // buffers.
        ids = HostArray<int>(static_cast<std::size_t>(item_count(transpose)), int_sentinel);
        error = sentinel;
        found = int_sentinel;
        result = int_sentinel;
    }
    void invoke(const AdjustOptions* r, const AdjustOptions* c) override {
        result = CLibPam(clusters, rows, columns, data.get(), mask.get(), weights.get(),
                         transpose, metric, start, passes, const_cast<AdjustOptions*>(r),
                         const_cast<AdjustOptions*>(c), medoids.get(), ids.get(), &error,
                         &found);
    }
    void add_outputs(Snapshot& s) const override {
        s.add_value("result", result);
        s.add("medoids", medoids);
        s.add("cluster_ids", ids);
        s.add_value("error", error);
        s.add_value("found", found);
    }
    char metric, start;
    int passes, transpose;
    HostArray<double> weights;
    HostArray<int> medoids, ids;
    double error = 0;
    int found = 0, result = 0;
};

// With threads asked for (300 items give the search two members), a
// refused team or its scratch must give the one-thread result.
class PamFromDistancesCase : public Case {
public:
    PamFromDistancesCase(char start, int passes, int items = 9, int threads = 1)
        : Case("CLibPamfromdistances",
               std::string("start ") + start + " passes " + std::to_string(passes) +
                   " items " + std::to_string(items) + " threads " + std::to_string(threads),
               0, 0),
          start(start), passes(passes), items(items), threads(threads) {
        adjusts = false;
    }
    // Applies to refusals the export cannot absorb. If a refused thread team leads to the
    // one-thread search, the outputs equal the reference, and sweep() is satisfied before it asks
    // here.
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        return value_of<int>(after, "result") == -1 && after.same_part(before, "medoids") &&
               after.same_part(before, "cluster_ids") && after.same_part(before, "error") &&
               after.same_part(before, "found") && after.same_part(before, "distances");
    }

private:
    static constexpr int clusters = 3;
    void reset_outputs() override {
        distances = host_matrix(items);
        medoids = HostArray<int>(clusters, int_sentinel);
        ids = HostArray<int>(static_cast<std::size_t>(items), int_sentinel);
        error = sentinel;
        found = int_sentinel;
        result = int_sentinel;
    }
    void invoke(const AdjustOptions*, const AdjustOptions*) override {
        // The thread count belongs to the library and not to the call, so it is set for this call
        // and put back to 1 for the cases that follow. Both settings lie inside the armed stretch,
        // so a heap request made by them would be counted and refused like the export's own.
        CLibSetthreads(threads);
        result = CLibPamfromdistances(clusters, items, distances.get(), start, passes,
                                      medoids.get(), ids.get(), &error, &found);
        CLibSetthreads(1);
    }
    void add_outputs(Snapshot& s) const override {
        s.add_value("result", result);
        s.add("distances", distances);
        s.add("medoids", medoids);
        s.add("cluster_ids", ids);
        s.add_value("error", error);
        s.add_value("found", found);
    }
    char start;
    int passes, items, threads;
    HostTriangle distances;
    HostArray<int> medoids, ids;
    double error = 0;
    int found = 0, result = 0;
};

// Silhouette widths: the panels are optional (without them the one-pair
// measure), the sums and Spearman's scratch are not: -1 with nothing
// written.
class SilhouetteCase : public Case {
public:
    SilhouetteCase(char metric, int transpose)
        : Case("CLibSilhouette",
               std::string("metric ") + metric + " transpose " + std::to_string(transpose),
               9, 4),
          metric(metric), transpose(transpose) {
        adjusts = false;
    }
    // Widths and neighbors are filled item by item, so the check covers both arrays whole; a width
    // already stored for the first item would show up against the sentinels.
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        return value_of<int>(after, "result") == -1 && after.same_part(before, "widths") &&
               after.same_part(before, "neighbors");
    }

private:
    static constexpr int clusters = 3;
    void reset_outputs() override {
        weights = unit_weights(feature_count(transpose));
        // An input this time: the widths are measured for a given clustering, and each of the 3
        // clusters needs a member, which spread_ids() provides. The ids are not in the snapshot,
        // as they are not an output of this export.
        ids = spread_ids(item_count(transpose), clusters);
        widths = HostArray<double>(static_cast<std::size_t>(item_count(transpose)), sentinel);
        neighbors = HostArray<int>(static_cast<std::size_t>(item_count(transpose)), int_sentinel);
        result = int_sentinel;
    }
    void invoke(const AdjustOptions*, const AdjustOptions*) override {
        result = CLibSilhouette(rows, columns, data.get(), mask.get(), weights.get(), metric,
                                transpose, clusters, ids.get(), widths.get(), neighbors.get());
    }
    void add_outputs(Snapshot& s) const override {
        s.add_value("result", result);
        s.add("widths", widths);
        s.add("neighbors", neighbors);
    }
    char metric;
    int transpose;
    HostArray<double> weights;
    HostArray<int> ids, neighbors;
    HostArray<double> widths;
    int result = 0;
};

class SilhouetteFromDistancesCase : public Case {
public:
    SilhouetteFromDistancesCase() : Case("CLibSilhouettefromdistances", "9 items", 0, 0) {
        adjusts = false;
    }
    // Covers the widths and the host's triangle. There is no neighbor array to look at, because
    // the call passes a null pointer for it.
    bool documented_failure(const Snapshot& before, const Snapshot& after,
                            const Snapshot&) const override {
        return value_of<int>(after, "result") == -1 && after.same_part(before, "widths") &&
               after.same_part(before, "distances");
    }

private:
    static constexpr int items = 9, clusters = 3;
    void reset_outputs() override {
        distances = host_matrix(items);
        ids = spread_ids(items, clusters);
        widths = HostArray<double>(items, sentinel);
        result = int_sentinel;
    }
    void invoke(const AdjustOptions*, const AdjustOptions*) override {
        result = CLibSilhouettefromdistances(items, distances.get(), clusters, ids.get(),
                                             widths.get(), nullptr);
    }
    void add_outputs(Snapshot& s) const override {
        s.add_value("result", result);
        s.add("distances", distances);
        s.add("widths", widths);
    }
    HostTriangle distances;
    HostArray<int> ids;
    HostArray<double> widths;
    int result = 0;
};

// ------------------------------------------------------------------ driver

struct Tally {
    std::size_t points = 0;            // refusals that reached the export
    std::size_t persistent_points = 0;  // sweeps refusing everything from k on
    std::size_t cases = 0;
    // Finished messages with export, label and request number. An export passes when its list is
    // empty, whatever the counters above say.
    std::vector<std::string> faults;
};

// Turns an escaping exception into false and a text, so that sweep() still gets to disarm the heap
// and can go on with the next request number. The text is written just on failure and may
// otherwise be left over from an earlier run, so it should be read only after false.
bool run_guarded(Case& c, bool with_adjustment, std::string& escaped) {
    try {
        c.call(with_adjustment);
        return true;
    } catch (const std::exception& e) {
        escaped = e.what();
    } catch (...) {
        escaped = "unknown exception";
    }
    return false;
}

// The data and mask an adjustment leaves when request k (and, when
// `persistent`, every later one) is refused, with the analysis run
// unadjusted on them and nothing refused.
Snapshot fallback_after_adjustment(Case& c, std::size_t k, bool persistent) {
    // Replays the export in two halves: the adjustment with the same refusal, then the analysis
    // without one. This matches the export as long as it adjusts before it makes any other heap
    // request, because request k then falls on the same place in both.
    c.reset();
    heap_fault::arm(k, persistent);
    c.adjust_only();
    // Must come before the analysis: a persistent refusal still in force would hit that too, and
    // the replay would no longer show what the analysis makes of the partly adjusted data.
    heap_fault::disarm();
    c.call(false);
    return c.snapshot();
}

// Works in three parts: an undisturbed run supplies the reference, a run of the adjustment alone
// counts its requests, and then k grows from 1 until a call passes without a refusal. The loop
// ends because an export makes a limited number of requests, and request k means the same thing in
// each run because reset() restores the starting state.
void sweep(Case& c, bool persistent, Tally& tally) {
    std::string where = std::string(c.export_name) + " [" + c.label + "]";
    auto fault = [&](std::size_t k, const std::string& what) {
        tally.faults.push_back(where + (persistent ? " failing from request " : " failing request ") +
                               std::to_string(k) + ": " + what);
    };

    c.reset();
    // Requests are numbered from 1, so 0 refuses none and merely counts and tracks them.
    heap_fault::arm(0);
    std::string escaped;
    bool returned = run_guarded(c, true, escaped);
    heap_fault::Report report = heap_fault::disarm();
    // Without a normal first run there is nothing to compare with, so the sweep ends here. The
    // number 0 in the message marks a fault that appeared with no request refused.
    if (!returned) return fault(0, "exception escaped without any refusal: " + escaped);
    // A block counts as leaked if it was requested while the heap was armed and not released by
    // the time of disarm(). This is why the host's buffers are laid out before arming: they live
    // on and would be counted.
    if (report.leaked != 0) {
        return fault(0, std::to_string(report.leaked) + " blocks leaked without any refusal");
    }
    const Snapshot reference = c.snapshot();

    // The refusals 1 to adjust_requests hit the adjustment, later ones the analysis: with a count
    // of 3, k = 3 is judged by the replay and k = 4 by the export's own contract. For cases
    // without adjustment it stays 0, so the first branch is not taken.
    std::size_t adjust_requests = 0;
    if (c.adjusts) {
        c.reset();
        heap_fault::arm(0);
        c.adjust_only();
        adjust_requests = heap_fault::disarm().requests;
    }

    for (std::size_t k = 1;; ++k) {
        c.reset();
        // Snapshots need memory themselves. This one is taken before arming and the next after
        // disarming, because their requests would otherwise shift the numbering or be refused in
        // place of the export's.
        const Snapshot before = c.snapshot();
        heap_fault::arm(k, persistent);
        returned = run_guarded(c, true, escaped);
        report = heap_fault::disarm();
        const Snapshot after = c.snapshot();
        // An escaped exception is recorded as one fault for this k, and its leak and result checks
        // are skipped, since the export was left in the middle of its work. The sweep goes on with
        // the next request.
        if (!returned) {
            fault(k, "exception escaped: " + escaped);
            continue;
        }
        // No request was refused, so k has passed the number of requests the call makes: with 5
        // requests, k = 1 to 5 are refused and k = 6 ends the loop. This last run must equal the
        // first one, which also shows that the earlier refusals left nothing behind in the
        // library.
        if (report.failed == 0) {
            if (!(after == reference)) fault(k, "unfailed call differs from the first one");
            break;
        }
        (persistent ? tally.persistent_points : tally.points) += 1;
        // A leak does not end the work on this k: the result is judged as well, so that one
        // refusal can add several messages.
        if (report.leaked != 0) {
            fault(k, std::to_string(report.leaked) + " blocks not released");
        }
        // Blocks that found no room in the tracking table are missing from the leak count, so a
        // count of 0 would prove nothing. The overflow is therefore a fault in its own right.
        if (report.untracked != 0) fault(k, "tracking table overflowed");

        if (k <= adjust_requests) {
            // The refusal hit the silent adjustment: the analysis must run on
            // the data as far as it was adjusted (and, when every later
            // request fails too, report the analysis' own failure).
            Snapshot expected = fallback_after_adjustment(c, k, persistent);
            // The replay has reset and overwritten the buffers of the case by now; the comparison
            // works because the state after the real call was captured beforehand.
            if (after == expected) continue;
            // With each later request refused, the analysis ran out of memory too, whereas the
            // replay gave it all it asked for, so the outputs cannot be expected to match. Data
            // and mask must still equal the replay, and the outputs have to show the export's
            // documented failure.
            if (persistent && after.same_part(expected, "data") &&
                after.same_part(expected, "mask") &&
                c.documented_failure(before, after, reference)) {
                continue;
            }
            fault(k, "inside the adjustment: result differs from the analysis of the "
                     "partly adjusted data in " + after.differences(expected));
            continue;
        }
        if (after == reference) continue;  // a buffer the library can do without
        // Here the refusal came after the adjustment, so its work must be complete even if the
        // analysis failed. The comparison is with the reference and not with the state before the
        // call, because a finished adjustment is meant to change data and mask.
        if (c.adjusts && (!after.same_part(reference, "data") ||
                          !after.same_part(reference, "mask"))) {
            fault(k, "data or mask differ from the completed adjustment");
            continue;
        }
        // The last way to pass. It comes after the check for an equal result, so exports that can
        // do without a buffer are not required to report anything.
        if (c.documented_failure(before, after, reference)) continue;
        fault(k, "neither the documented failure nor the unfailed result (differs from "
                 "before in " + after.differences(before) + "; from the unfailed result in " +
                 after.differences(reference) + ")");
    }
}

using Cases = std::vector<std::unique_ptr<Case>>;

// One export's argument sets, a row each: the case's constructor arguments;
// the rows of `adjusted` also ask for every adjustment step that allocates.
template <class C, class... Args>
void add_table(Cases& cases, std::initializer_list<std::tuple<Args...>> plain,
               std::initializer_list<std::tuple<Args...>> adjusted = {}) {
    const auto make = [](const std::tuple<Args...>& row) {
        // std::apply spreads the tuple over the constructor, so a table row lists the values in
        // the order of the constructor's parameters and has to give one for each type named in
        // Args.
        return std::apply([](const Args&... a) { return new C(a...); }, row);
    };
    for (const auto& row : plain) cases.emplace_back(make(row));
    // adjusted() returns a reference to the new case, and taking its address restores the pointer
    // that the unique_ptr in the list then owns.
    for (const auto& row : adjusted) cases.emplace_back(&make(row)->adjusted());
}

// The order of the entries is the order of the runs; the order of the report comes from the list
// in main(). An export added here has to be named there as well, because the names in that list
// are the ones that are printed and counted as failures.
Cases all_cases() {
    Cases cases;
    auto add = [&](Case* c) { cases.emplace_back(c); };

    // Long comparisons ('k' over 40 features, 's' over 420) take the
    // measures' sorting paths (merge-count Kendall, radix ranks), which
    // have scratch of their own.
    add_table<DistancematrixCase, char, int, int, int>(
        cases, {{'e', 0, 6, 4}, {'s', 1, 6, 4}, {'k', 0, 6, 4}, {'k', 0, 3, 40}, {'s', 1, 420, 3}},
        {{'c', 0, 6, 4}});

    // The three plain rows differ in metric and cover both orientations; the last row repeats 'e'
    // with the adjustment switched on, which puts requests of the adjustment ahead of those of the
    // weight calculation.
    add_table<WeightsCase, char, int>(cases, {{'e', 0}, {'b', 1}, {'s', 0}}, {{'e', 1}});

    add_table<CentroidsCase, char, int>(cases, {{'a', 0}, {'m', 0}, {'m', 1}, {'a', 1}}, {{'m', 0}});

    // Both methods are crossed with 0, 1 and 4 passes and both orientations, 12 cases in all. The
    // rows below add other metrics, a negative number of passes and one case with adjustment.
    for (char method : {'a', 'm'}) {
        for (int passes : {0, 1, 4}) {
            for (int transpose : {0, 1}) add(new KclusterCase(method, 'e', passes, transpose));
        }
    }
    add_table<KclusterCase, char, char, int, int>(cases, {{'a', 's', 3, 0}, {'m', 'c', -1, 1}}, {{'a', 'b', 3, 0}});

    // Three starts, two orientations and two methods make 12 cases. Method 'a' runs with 4 passes
    // and 'm' with 1.
    for (char start : {'a', 'p', 'c'}) {
        for (int transpose : {0, 1}) {
            add(new KclusterstartCase('a', 'e', start, 4, transpose));
            add(new KclusterstartCase('m', 'e', start, 1, transpose));
        }
    }
    add_table<KclusterstartCase, char, char, char, int, int>(cases, {{'a', 's', 'p', 3, 0}, {'a', 'e', 'a', 0, 1}},
                                 {{'a', 'b', 'p', 3, 0}});
    // The same four rows run once for each of the two exports, so their failure behaviour is
    // compared on equal arguments.
    for (bool matrix : {false, true}) {
        add_table<CentroidAssignmentCase, bool, char, int>(
            cases, {{matrix, 'e', 0}, {matrix, 'e', 1}, {matrix, 's', 0}, {matrix, 'k', 1}});
    }
    // The first case has transpose 0 without current clusters, the second transpose 1 with them;
    // the 's' case then joins transpose 0 with current clusters.
    for (int transpose : {0, 1}) add(new CentroidSumsCase('e', transpose, transpose == 1));
    add(new CentroidSumsCase('s', 0, true));

    for (int passes : {0, 1, 4}) {
        for (int transpose : {0, 1}) add(new KmedoidsCase('e', passes, transpose));
    }
    add_table<KmedoidsCase, char, int, int>(cases, {{'s', 2, 0}}, {{'u', 3, 1}});

    add(new MedoidsCase());

    for (char method : {'a', 'm', 's', 'x', 'v'}) {
        for (int transpose : {0, 1}) add(new ClusterdistanceCase(method, 'e', transpose));
    }
    add_table<ClusterdistanceCase, char, char, int>(cases, {{'m', 's', 0}, {'v', 's', 1}},
                                   {{'a', 'b', 0}, {'m', 'e', 1}});

    // 16 cases: the 'e' ones take the weights as given, the 'b' ones have them calculated first.
    // The second kind is what can bring the result -1 that HierarchicalCase accepts just with
    // calc_weights set.
    for (char method : {'s', 'm', 'a', 'c'}) {
        for (int transpose : {0, 1}) {
            add(new HierarchicalCase(method, 'e', transpose, false));
            add(new HierarchicalCase(method, 'b', transpose, true));
        }
    }
    add_table<HierarchicalCase, char, char, int, bool>(cases, {{'s', 's', 0, true}, {'c', 'c', 1, false}},
                                {{'a', 'e', 0, true}, {'c', 'b', 1, false}});

    add_table<SomCase, char, int>(cases, {{'e', 0}, {'e', 1}, {'s', 0}}, {{'b', 1}});

    // One matrix with more rows than columns, one with fewer, a square one, and the two extremes
    // of a single row and a single column.
    add_table<PcaCase, int, int>(cases, {{6, 4}, {3, 5}, {4, 4}, {1, 5}, {5, 1}});

    // The first two rows have holes, one in a tall and one in a wide matrix; the square one is
    // complete and thus takes the path without missing entries.
    add_table<IterativePcaCase, int, int, int, char, bool>(cases,
                                {{9, 4, 2, 'r', true}, {4, 9, 1, 'e', true}, {6, 6, 3, 'r', false}});

    for (char method : {'s', 'm', 'a', 'c', 'x'}) {
        for (int transpose : {0, 1}) add(new DataTreeCase(hierarchical_tree, method, 'e', transpose));
    }
    add_table<DataTreeCase, TreeExport<TreeFromData>, char, char, int>(cases, {{hierarchical_tree, 's', 's', 0}},
                            {{hierarchical_tree, 'c', 'b', 1}});

    add_table<GetdistancematrixCase, char, int, int, int>(
        cases, {{'e', 0, 6, 4}, {'b', 1, 6, 4}, {'s', 1, 6, 4}, {'k', 0, 3, 40}, {'s', 1, 420, 3}},
        {{'c', 0, 6, 4}});
    // The 40 x 3 row is transposed, so it has 3 items with 40 features, while the 3 x 40 row
    // reaches the same sizes without transpose. The adjusted row has 35 items and so 35 * 34 / 2 =
    // 595 distances.
    add_table<GetcondenseddistancesCase, char, int, int, int>(
        cases, {{'E', 0, 6, 4}, {'q', 1, 6, 4}, {'s', 1, 40, 3}, {'k', 0, 3, 40}},
        {{'B', 0, 35, 4}});

    for (char method : {'s', 'm', 'a', 'c'}) add(new MatrixTreeCase(tree_from_distances, method));
    for (int passes : {0, 1, 4}) add(new KmedoidsFromDistancesCase(passes));

    // For each start there are two cases from data and two from distances. The small one uses 9
    // items and one thread, the large one 300 items and three threads, which is where requests for
    // a thread team can be refused.
    for (char start : {'b', 'r'}) {
        for (int transpose : {0, 1}) add(new PamCase('e', start, 3, transpose));
        add_table<PamFromDistancesCase, char, int, int, int>(cases, {{start, 3, 9, 1}, {start, 2, 300, 3}});
    }
    add_table<PamCase, char, char, int, int>(cases, {{'s', 'b', 0, 0}, {'b', 'r', 2, 1}}, {{'c', 'b', 0, 1}});
    // Ten methods go through three ways of entry: from data, from a triangle and from a condensed
    // vector, 30 cases in all. Just 'c' is run with transpose here, to bring in the other
    // orientation.
    for (char method : {'s', 'm', 'a', 'q', 'c', 'd', 'w', 'W', 'C', 'D'}) {
        add(new DataTreeCase(linkage_tree, method, 'e', method == 'c' ? 1 : 0));
        add(new MatrixTreeCase(linkage_tree_from_distances, method));
        add(new CondensedTreeCase(method));
    }
    add_table<DataTreeCase, TreeExport<TreeFromData>, char, char, int>(cases, {{linkage_tree, 'w', 's', 1}, {linkage_tree, 'd', 'c', 0}},
                            {{linkage_tree, 'c', 'b', 1}});
    add(new OptimalLeafOrderCase());
    // Six metrics in both orientations give 12 cases. The metric decides which scratch buffers are
    // needed, so the refusals fall on different requests from case to case.
    for (char metric : {'e', 'b', 'c', 's', 'k', 'E'}) {
        for (int transpose : {0, 1}) add(new SilhouetteCase(metric, transpose));
    }
    add(new SilhouetteFromDistancesCase());
    return cases;
}

}  // namespace
}  // namespace reliability

// The interposer must really see, refuse and track heap requests, or every
// sweep below would pass without testing anything.
bool interposer_works() {
    // Refuses the second of three requests, and just that one, so the calloc after it must
    // succeed. The expected report is 3 requests, 1 failed and 2 leaked, because the first and the
    // third block are still held when disarm() counts.
    heap_fault::arm(2);
    // A compiler may remove an allocation whose result is not used. Storing the pointers in
    // volatile variables keeps the calls in the program, so that they reach the interposer.
    void* volatile first = std::malloc(16);
    void* volatile refused = std::malloc(16);
    void* volatile kept = std::calloc(4, 8);
    heap_fault::Report report = heap_fault::disarm();
    bool ok = first != nullptr && refused == nullptr && kept != nullptr &&
              report.requests == 3 && report.failed == 1 && report.leaked == 2;
    // The blocks are released after the report was taken, so these calls no longer affect the leak
    // count checked above.
    std::free(first);
    std::free(kept);
    // The second round shows that operator new is counted as well and that operator delete clears
    // the block from the record: 1 request and 0 leaked. The C++ containers in the library are
    // covered just if both hold.
    heap_fault::arm(0);
    void* volatile block = ::operator new(32, std::nothrow);
    ::operator delete(block);
    report = heap_fault::disarm();
    return ok && report.requests == 1 && report.leaked == 0;
}

int main(int argc, char** argv) {
    using namespace reliability;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-v") == 0) verbose = true;
    }
    // Checked before the first sweep. With an interposer that sees no requests, each sweep would
    // end at k = 1 with an undisturbed call and report success.
    if (!interposer_works()) {
        std::printf("the heap interposer does not see this process's requests\n");
        return 1;
    }

    // Fixes the order of the report, which would otherwise follow the alphabetical order of the
    // map. A name without a tally is passed over in the loop below.
    const char* order[] = {"CLibDistancematrix", "CLibCalculate_weights",
                           "CLibGetclustercentroids", "CLibKcluster",
                           "CLibKmedoids", "CLibGetclustermedoids",
                           "CLibClusterdistance", "CLibHierarchicalCluster",
                           "CLibSomcluster", "CLibPca", "CLibIterativePca",
                           "CLibHierarchicalTree",
                           "CLibGetdistancematrix", "CLibTreefromdistances",
                           "CLibKmedoidsfromdistances", "CLibPam",
                           "CLibPamfromdistances", "CLibKclusterstart",
                           "CLibNearestcentroids", "CLibCentroiddistances",
                           "CLibLinkagetree", "CLibLinkagetreefromdistances",
                           "CLibLinkagetreefromcondensed",
                           "CLibOptimalleaforder", "CLibGetcondenseddistances",
                           "CLibSilhouette", "CLibSilhouettefromdistances",
                           "CLibNearestcentroidsums"};
    std::map<std::string, Tally> tallies;
    for (auto& c : all_cases()) {
        // Creates the tally when an export appears for the first time. Later cases of the same
        // export share it, and a reference into a std::map stays valid when other names are added.
        Tally& tally = tallies[c->export_name];
        // The counter runs on over the cases of one export, so the verbose line prints the
        // difference. It covers the sweep with single refusals; the persistent one has a counter
        // of its own.
        std::size_t before_points = tally.points;
        sweep(*c, false, tally);
        sweep(*c, true, tally);
        ++tally.cases;
        if (verbose) {
            std::printf("  %s [%s]: %zu points\n", c->export_name, c->label.c_str(),
                        tally.points - before_points);
        }
    }

    int failures = 0;
    for (const char* name : order) {
        auto it = tallies.find(name);
        if (it == tallies.end()) continue;
        const Tally& t = it->second;
        if (t.faults.empty()) {
            std::printf("%s: %zu allocation points exercised, all survived"
                        " (%zu argument sets; %zu sweeps failing every later request too",
                        name, t.points, t.cases, t.persistent_points);
            std::printf(")\n");
        } else {
            std::printf("%s: %zu allocation points exercised, %zu FAULTS\n", name, t.points,
                        t.faults.size());
            std::size_t shown = 0;
            for (const auto& f : t.faults) {
                // Prints at most 25 messages per export and then the number left over: with 30
                // faults, the 26th round prints that there are 5 more and stops.
                if (++shown > 25) {
                    std::printf("  ... and %zu more\n", t.faults.size() - 25);
                    break;
                }
                std::printf("  %s\n", f.c_str());
            }
            // Counts the exports that have faults, not the faults themselves; a single one is
            // enough for exit status 1.
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
