// Non-throwing, owning scratch buffers.
//
// Every scratch array of the library comes from the C heap through these
// owners (and the row-pointer matrices through RowMatrix, built the same
// way): a failed allocation is an empty owner the caller checks, never an
// exception, and every path out of a routine releases what it holds.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace lacuna {

// Byte size of `count` elements of `element_size`, or false on overflow.
inline bool checked_bytes(std::size_t count, std::size_t element_size,
                          std::size_t& bytes) {
    if (element_size != 0 &&
        count > std::numeric_limits<std::size_t>::max() / element_size) {
        return false;
    }
    bytes = count * element_size;
    return true;
}

template <class T>
class Scratch {
public:
    Scratch() = default;
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    Scratch(Scratch&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          ok_(std::exchange(other.ok_, false)) {}
    Scratch& operator=(Scratch&& other) noexcept {
        if (this != &other) {
            std::free(data_);
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            ok_ = std::exchange(other.ok_, false);
        }
        return *this;
    }
    ~Scratch() { std::free(data_); }

    // Uninitialised storage for `count` elements (T must be trivial).
    // A request for 0 elements succeeds with no storage.
    static Scratch allocate(std::size_t count) { return make(count, false); }
    // Zero-filled storage for `count` elements.
    static Scratch zeroed(std::size_t count) { return make(count, true); }
    // Sizes that arrive as ints: a negative count is a failed allocation.
    static Scratch allocate_int(int count) {
        return count < 0 ? Scratch() : allocate(static_cast<std::size_t>(count));
    }
    static Scratch zeroed_int(int count) {
        return count < 0 ? Scratch() : zeroed(static_cast<std::size_t>(count));
    }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    std::size_t size() const { return size_; }
    T* get() const { return data_; }
    T& operator[](std::size_t i) const { return data_[i]; }
    T* begin() const { return data_; }
    T* end() const { return data_ + size_; }

    // Hands the storage to the caller, who frees it with std::free.
    T* release() {
        ok_ = false;
        size_ = 0;
        return std::exchange(data_, nullptr);
    }

private:
    static Scratch make(std::size_t count, bool zero) {
        Scratch s;
        std::size_t bytes = 0;
        if (!checked_bytes(count, sizeof(T), bytes)) return s;
        if (count == 0) {
            s.ok_ = true;
            return s;
        }
        void* p = zero ? std::calloc(count, sizeof(T)) : std::malloc(bytes);
        if (p == nullptr) return s;
        s.data_ = static_cast<T*>(p);
        s.size_ = count;
        s.ok_ = true;
        return s;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    bool ok_ = false;
};

}  // namespace lacuna
