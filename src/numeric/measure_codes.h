// The metric codes the 1.2 exports accept.  The ten and the 1.1 exports
// read every code outside their table as 'e'; the 1.2 exports refuse a code
// they do not know, so a typing slip is an error rather than a silent
// change of measure.
#pragma once

namespace lacuna {

// True for one of the eight measures the ten and the 1.1 exports know.
constexpr bool is_original_measure_code(char code) {
    switch (code) {
        case 'e': case 'b': case 'c': case 'a':
        case 'u': case 'x': case 's': case 'k':
            return true;
        default:
            return false;
    }
}

// True for a code a 1.2 export takes: the eight, and the peers' scaled
// sums 'E' (Euclidean), 'q' (squared Euclidean) and 'B' (city-block).
constexpr bool is_measure_code(char code) {
    return is_original_measure_code(code) || code == 'E' || code == 'q' || code == 'B';
}

// The code whose measure the ten and the 1.1 exports compute: a code of
// theirs as it is, every other code (the 1.2 codes included) as 'e'.
constexpr char original_measure_code(char code) {
    return is_original_measure_code(code) ? code : 'e';
}
// True for a measure whose values are squared distances already ('e', the
// weighted mean of squared differences, and 'q', the squared Euclidean
// distance, once it is a measure): where an analysis wants a squared
// distance (the D² of k-means++ seeding) it takes these values as they are,
// and squares the values of every other measure.
constexpr bool is_squared_measure(char code) { return code == 'e' || code == 'q'; }

}  // namespace lacuna
