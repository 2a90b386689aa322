// The items of a row-pointer matrix and the features that describe them.
//
// Built once from a matrix, its mask and the orientation flag; every routine
// that compares, gathers or averages items reads them through it instead of
// working the orientation out again.  With transpose 0 an item is a row of
// the matrix (and its values lie side by side), with any other value a
// column.  A view owns nothing and reads a value only after its mask entry
// said it is present, when the caller tests present() first.
#pragma once

#include <cstdint>

namespace lacuna {

class ItemView {
public:
    ItemView(int rows, int columns, const double* const* data,
             const int* const* mask, int transpose)
        : data_(data), mask_(mask), rows_(rows), columns_(columns),
          by_rows_(transpose == 0) {}

    int item_count() const { return by_rows_ ? rows_ : columns_; }
    int feature_count() const { return by_rows_ ? columns_ : rows_; }
    bool items_are_rows() const { return by_rows_; }
    // The orientation as the measures take it: 0 for rows, 1 for columns.
    int transpose() const { return by_rows_ ? 0 : 1; }

    double value(int item, int feature) const {
        return by_rows_ ? data_[item][feature] : data_[feature][item];
    }
    bool present(int item, int feature) const {
        return (by_rows_ ? mask_[item][feature] : mask_[feature][item]) != 0;
    }
    // Every feature of the item present.
    bool complete(int item) const {
        for (int k = 0; k < feature_count(); ++k) {
            if (!present(item, k)) return false;
        }
        return true;
    }

    // An item's values and mask entries side by side; items as rows only.
    // Rows evenly spaced in memory (see with_even_rows) are found from
    // their number, without a read of the pointer.
    const double* row(int item) const {
        if (row_step_ == 0) return data_[item];
        return reinterpret_cast<const double*>(
            first_row_ + static_cast<std::uintptr_t>(item) * row_step_);
    }
    // The same view, taking note when the rows lie evenly spaced in memory
    // (a check of every row pointer, once).
    ItemView with_even_rows() const {
        ItemView view = *this;
        if (!by_rows_ || rows_ < 2) return view;
        const auto first = reinterpret_cast<std::uintptr_t>(data_[0]);
        const std::uintptr_t step = reinterpret_cast<std::uintptr_t>(data_[1]) - first;
        if (step == 0) return view;
        for (int i = 2; i < rows_; ++i) {
            if (reinterpret_cast<std::uintptr_t>(data_[i]) !=
                first + static_cast<std::uintptr_t>(i) * step) {
                return view;
            }
        }
        view.first_row_ = first;
        view.row_step_ = step;
        return view;
    }
    const int* mask_row(int item) const { return mask_[item]; }

    // The matrix as stored.
    const double* const* data() const { return data_; }
    const int* const* mask() const { return mask_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

private:
    const double* const* data_;
    const int* const* mask_;
    int rows_;
    int columns_;
    bool by_rows_;
    std::uintptr_t first_row_ = 0;
    std::uintptr_t row_step_ = 0;  // 0: rows through their pointers
};

// The two orientations as compile-time layouts, for the inner loops of the
// measures, which are instantiated once per orientation instead of testing
// it at every feature: value and presence of feature k of one item.
struct RowItems {
    static double value(const double* const* data, int item, int k) {
        return data[item][k];
    }
    static bool present(const int* const* mask, int item, int k) {
        return mask[item][k] != 0;
    }
};

struct ColumnItems {
    static double value(const double* const* data, int item, int k) {
        return data[k][item];
    }
    static bool present(const int* const* mask, int item, int k) {
        return mask[k][item] != 0;
    }
};

// Writable cells of a row-pointer matrix laid out in an orientation: with
// transpose 0 entity e's feature k is at [e][k], otherwise at [k][e].  For
// the centroids, which have the data's orientation so that a measure can
// compare a centroid with an item.
class ItemCells {
public:
    ItemCells(double* const* values, int* const* flags, int transpose)
        : values_(values), flags_(flags), by_rows_(transpose == 0) {}

    double& value(int entity, int feature) const {
        return by_rows_ ? values_[entity][feature] : values_[feature][entity];
    }
    int& flag(int entity, int feature) const {
        return by_rows_ ? flags_[entity][feature] : flags_[feature][entity];
    }

private:
    double* const* values_;
    int* const* flags_;
    bool by_rows_;
};

}  // namespace lacuna
