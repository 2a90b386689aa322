// How an analysis ended, before its export turns that into the result the
// header documents for it.
//
// The rule for input: the analysis checks what it needs (sizes, cluster
// numbers, codes) and says bad_input or unknown_code; an export examines no
// argument itself beyond choosing its routine.  The rule for memory: scratch
// without which a result cannot be computed is taken before the first output
// is written, and its failure is out_of_memory; scratch that only makes a
// path faster (a path with a plain twin that gives the same bits) is
// optional, and without it the plain path runs.
#pragma once

namespace lacuna {

enum class Status {
    ok,
    bad_input,       // sizes or numbers the analysis cannot work with
    unknown_code,    // a method code outside the analysis' table
    out_of_memory,   // required scratch could not be had
};
// (The decomposition behind CLibPca reports its own outcomes, no
// convergence among them, as the int the export returns: the index of the
// value that did not converge is part of the result.)

// One export's documented result for each status it can meet.
template <class Result>
struct StatusResults {
    Result ok;
    Result bad_input;
    Result unknown_code;
    Result out_of_memory;
};

template <class Result>
Result result_for(Status status, const StatusResults<Result>& results) {
    switch (status) {
        case Status::ok: return results.ok;
        case Status::bad_input: return results.bad_input;
        case Status::unknown_code: return results.unknown_code;
        case Status::out_of_memory: break;
    }
    return results.out_of_memory;
}

}  // namespace lacuna
