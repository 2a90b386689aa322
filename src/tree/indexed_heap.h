// A binary min-heap of ids 0 .. n-1 whose keys change in place: each id
// carries a value; ids are ordered by value, then by id.
#pragma once

#include "runtime/scratch.h"

namespace lacuna {

class IndexedHeap {
public:
    // Room for ids 0 .. capacity-1, none in the heap; check ok().
    explicit IndexedHeap(int capacity)
        : heap_(Scratch<int>::allocate_int(capacity)),
          where_(Scratch<int>::allocate_int(capacity)),
          value_(Scratch<double>::allocate_int(capacity)) {
        if (!ok()) return;
        for (int i = 0; i < capacity; ++i) where_[i] = -1;
    }
    bool ok() const { return heap_.ok() && where_.ok() && value_.ok(); }

    bool empty() const { return size_ == 0; }
    int top() const { return heap_[0]; }
    bool contains(int id) const { return where_[id] >= 0; }

    // Inserts the id or moves it to its new key.
    void set(int id, double value) {
        value_[id] = value;
        if (where_[id] < 0) {
            where_[id] = size_;
            heap_[size_++] = id;
        }
        sift_up(where_[id]);
        sift_down(where_[id]);
    }
    void remove(int id) {
        const int at = where_[id];
        if (at < 0) return;
        where_[id] = -1;
        --size_;
        if (at == size_) return;
        const int moved = heap_[size_];
        place(at, moved);
        sift_up(at);
        sift_down(where_[moved]);
    }

private:
    bool before(int a, int b) const {
        return value_[a] < value_[b] || (value_[a] == value_[b] && a < b);
    }
    void place(int at, int id) {
        heap_[at] = id;
        where_[id] = at;
    }
    void sift_up(int at) {
        const int id = heap_[at];
        while (at > 0) {
            const int parent = (at - 1) / 2;
            if (!before(id, heap_[parent])) break;
            place(at, heap_[parent]);
            at = parent;
        }
        place(at, id);
    }
    void sift_down(int at) {
        const int id = heap_[at];
        for (;;) {
            int child = 2 * at + 1;
            if (child >= size_) break;
            if (child + 1 < size_ && before(heap_[child + 1], heap_[child])) ++child;
            if (!before(heap_[child], id)) break;
            place(at, heap_[child]);
            at = child;
        }
        place(at, id);
    }

    Scratch<int> heap_;
    Scratch<int> where_;
    Scratch<double> value_;
    int size_ = 0;
};

}  // namespace lacuna
