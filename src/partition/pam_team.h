// The threads of one PAM call and the scratch of each: the candidates of
// a BUILD step or of a SWAP search are cut into one contiguous block per
// member, each member keeping the first best candidate of its block, and
// the blocks' bests are compared in block order.  The first best of the
// whole scan therefore wins for any number of members (the comparison
// rules are associative: see ranks_before), so the results have the same
// bits at every thread count.
#pragma once

#include <cstddef>
#include <memory>

#include "runtime/parallel_for.h"
#include "runtime/scratch.h"
#include "runtime/status.h"

namespace lacuna {

// A member's best candidate: `value` with `candidate` (-1: none yet) and,
// for a swap, the slot of the medoid it replaces.
struct CandidateBest {
    double value;
    int candidate;
    int slot;
};

class PamTeam {
public:
    // Threads as the host's setting allows for item_count candidates of
    // item_count look-ups each; per member, `row_length` doubles of
    // scratch.  ok() is false when not even one member's scratch was had.
    // With `sums_per_candidate` > 0 also that many doubles per candidate
    // for the searches that read the triangle by rows (optional: without
    // them, candidate_sums() is null and the searches read by columns, with
    // the same results).
    PamTeam(int item_count, int row_length, int sums_per_candidate = 0);
    bool ok() const { return rows_.ok() && bests_.ok(); }

    std::size_t members() const { return members_; }
    double* row(std::size_t member) const {
        return rows_.get() + member * static_cast<std::size_t>(row_length_);
    }
    CandidateBest& best(std::size_t member) const { return bests_[member]; }
    double* candidate_sums() const { return sums_.get(); }

    // body(member, members) for every member, on the team when there is one.
    template <class Body>
    void run(Body&& body) {
        if (team_) {
            team_->run_by_member(body);
        } else {
            body(std::size_t{0}, std::size_t{1});
        }
    }

private:
    int row_length_;
    std::size_t members_ = 1;
    std::unique_ptr<ThreadTeam> team_;
    Scratch<double> rows_;
    Scratch<CandidateBest> bests_;
    Scratch<double> sums_;
};

}  // namespace lacuna
