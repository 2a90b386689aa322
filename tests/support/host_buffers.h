// Buffers laid out the way a host hands them to the library, for the
// reliability suite and the tests that need a host's distance triangle: every array
// its own heap block of exactly the size the call needs (so AddressSanitizer
// sees any access past its end, also for zero sizes), matrices as arrays of
// row pointers into separately allocated rows.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace reliability {

using Bytes = std::vector<unsigned char>;

template <class T>
class HostArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    explicit HostArray(std::size_t size = 0, T fill = T()) : size_(size) {
        data_ = static_cast<T*>(std::malloc(size * sizeof(T)));
        if (data_ == nullptr) data_ = static_cast<T*>(std::malloc(1));
        if (data_ == nullptr) std::abort();
        for (std::size_t i = 0; i < size_; ++i) data_[i] = fill;
    }
    HostArray(const HostArray& other) : HostArray(other.size_) {
        if (size_ != 0) std::memcpy(data_, other.data_, size_ * sizeof(T));
    }
    HostArray& operator=(const HostArray& other) {
        HostArray copy(other);
        swap(copy);
        return *this;
    }
    HostArray(HostArray&& other) noexcept
        : size_(std::exchange(other.size_, 0)),
          data_(std::exchange(other.data_, nullptr)) {}
    HostArray& operator=(HostArray&& other) noexcept {
        swap(other);
        return *this;
    }
    ~HostArray() { std::free(data_); }

    void swap(HostArray& other) noexcept {
        std::swap(size_, other.size_);
        std::swap(data_, other.data_);
    }
    std::size_t size() const { return size_; }
    T* get() const { return data_; }
    T& operator[](std::size_t i) const { return data_[i]; }
    void append_to(Bytes& out) const {
        auto bytes = reinterpret_cast<const unsigned char*>(data_);
        out.insert(out.end(), bytes, bytes + size_ * sizeof(T));
    }

private:
    std::size_t size_ = 0;
    T* data_ = nullptr;
};

// rows x columns values of T behind an array of row pointers.
template <class T>
class HostMatrix {
public:
    explicit HostMatrix(int rows = 0, int columns = 0, T fill = T())
        : rows_(rows), columns_(columns),
          pointers_(static_cast<std::size_t>(rows > 0 ? rows : 0)) {
        for (int r = 0; r < rows; ++r) {
            storage_.emplace_back(static_cast<std::size_t>(columns > 0 ? columns : 0),
                                  fill);
        }
        relink();
    }
    HostMatrix(const HostMatrix& other)
        : rows_(other.rows_), columns_(other.columns_),
          storage_(other.storage_), pointers_(other.pointers_.size()) {
        relink();
    }
    HostMatrix& operator=(const HostMatrix& other) {
        HostMatrix copy(other);
        std::swap(rows_, copy.rows_);
        std::swap(columns_, copy.columns_);
        std::swap(storage_, copy.storage_);
        pointers_.swap(copy.pointers_);
        return *this;
    }
    HostMatrix(HostMatrix&&) noexcept = default;
    HostMatrix& operator=(HostMatrix&&) noexcept = default;

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    T** get() const { return pointers_.get(); }
    T* operator[](std::size_t r) const { return storage_[r].get(); }
    void append_to(Bytes& out) const {
        for (const auto& row : storage_) row.append_to(out);
    }

private:
    void relink() {
        for (std::size_t r = 0; r < storage_.size(); ++r) pointers_[r] = storage_[r].get();
    }
    int rows_ = 0;
    int columns_ = 0;
    std::vector<HostArray<T>> storage_;
    HostArray<T*> pointers_;
};

// The ragged lower triangle a host passes as a distance matrix: row i
// (1 <= i < items) its own block of exactly i doubles, row 0 null.
class HostTriangle {
public:
    explicit HostTriangle(int items = 0, double fill = 0.0)
        : items_(items > 0 ? items : 0), pointers_(static_cast<std::size_t>(items_)) {
        for (int i = 0; i < items_; ++i) storage_.emplace_back(static_cast<std::size_t>(i), fill);
        relink();
    }
    HostTriangle(const HostTriangle& other)
        : items_(other.items_), storage_(other.storage_),
          pointers_(static_cast<std::size_t>(other.items_)) {
        relink();
    }
    HostTriangle& operator=(const HostTriangle& other) {
        HostTriangle copy(other);
        std::swap(items_, copy.items_);
        std::swap(storage_, copy.storage_);
        pointers_.swap(copy.pointers_);
        return *this;
    }
    HostTriangle(HostTriangle&&) noexcept = default;
    HostTriangle& operator=(HostTriangle&&) noexcept = default;

    int items() const { return items_; }
    double** get() const { return pointers_.get(); }
    double* operator[](std::size_t i) const { return storage_[i].get(); }
    double at(int a, int b) const { return a > b ? storage_[a][b] : storage_[b][a]; }
    void append_to(Bytes& out) const {
        for (const auto& row : storage_) row.append_to(out);
    }

private:
    void relink() {
        for (std::size_t i = 0; i < storage_.size(); ++i) {
            pointers_[i] = i == 0 ? nullptr : storage_[i].get();
        }
    }
    int items_ = 0;
    std::vector<HostArray<double>> storage_;
    HostArray<double*> pointers_;
};

// Named byte images of every buffer of a call, for bit-for-bit comparison.
class Snapshot {
public:
    template <class Buffer>
    void add(const std::string& name, const Buffer& buffer) {
        Bytes bytes;
        buffer.append_to(bytes);
        parts_.emplace_back(name, std::move(bytes));
    }
    template <class T>
    void add_value(const std::string& name, const T& value) {
        auto bytes = reinterpret_cast<const unsigned char*>(&value);
        parts_.emplace_back(name, Bytes(bytes, bytes + sizeof(T)));
    }
    const Bytes& part(const std::string& name) const {
        for (const auto& p : parts_) {
            if (p.first == name) return p.second;
        }
        static const Bytes none;
        return none;
    }
    bool same_part(const Snapshot& other, const std::string& name) const {
        return part(name) == other.part(name);
    }
    bool operator==(const Snapshot& other) const { return parts_ == other.parts_; }
    // Names of the parts that differ from `other`, for messages.
    std::string differences(const Snapshot& other) const {
        std::string names;
        for (const auto& p : parts_) {
            if (p.second != other.part(p.first)) names += (names.empty() ? "" : ", ") + p.first;
        }
        return names.empty() ? "nothing" : names;
    }

private:
    std::vector<std::pair<std::string, Bytes>> parts_;
};

}  // namespace reliability
