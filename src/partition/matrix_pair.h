// A matrix of doubles with a matching matrix of ints of the same shape,
// allocated all or nothing (every row of both its own allocation).  Carries
// centroids and their masks, and the centroid-linkage profiles.
#pragma once

namespace lacuna {

class MatrixPair {
public:
    MatrixPair() = default;
    MatrixPair(const MatrixPair&) = delete;
    MatrixPair& operator=(const MatrixPair&) = delete;
    MatrixPair(MatrixPair&& other) noexcept;
    MatrixPair& operator=(MatrixPair&& other) noexcept;
    ~MatrixPair();

    explicit operator bool() const { return values != nullptr; }
    int row_count() const { return row_count_; }

    double** values = nullptr;  // row_count rows of column_count doubles
    int** flags = nullptr;      // row_count rows of column_count ints

private:
    friend MatrixPair allocate_matrix_pair(int row_count, int column_count);
    void reset();
    int row_count_ = 0;
};

// Uninitialised pair; empty (both null) when any allocation failed, having
// released everything it took.  A negative size fails.
MatrixPair allocate_matrix_pair(int row_count, int column_count);

}  // namespace lacuna
