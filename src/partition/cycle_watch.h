// Cycle detection for the iterations of k-means, k-medians and k-medoids:
// a copy of the working assignment is taken before steps 0, 20, 40, 80, ...
// (the saving period starts at 10 and doubles while below 1073741823), and
// an assignment equal to the last copy has come back to a state it was in.
#pragma once

#include <cstring>

namespace lacuna {

class CycleWatch {
public:
    // saved: item_count ints of scratch; working: the assignment watched.
    CycleWatch(int* saved, const int* working, int item_count)
        : saved_(saved), working_(working), item_count_(item_count) {}

    // Call at the start of every step, before the step changes anything.
    void start_step() {
        if (step_ % period_ == 0) {
            if (item_count_ > 0) {
                std::memcpy(saved_, working_,
                            static_cast<std::size_t>(item_count_) * sizeof(int));
            }
            if (period_ < 1073741823) period_ *= 2;
        }
        ++step_;
    }

    bool back_at_saved() const {
        return item_count_ <= 0 ||
               std::memcmp(saved_, working_,
                           static_cast<std::size_t>(item_count_) * sizeof(int)) == 0;
    }

private:
    int* saved_;
    const int* working_;
    int item_count_;
    long long step_ = 0;
    int period_ = 10;
};

}  // namespace lacuna
