// The metric codes the 1.2 exports accept.  The ten and the 1.1 exports
// read every code outside their table as 'e'; the 1.2 exports refuse a code
// they do not know, so a typing slip is an error rather than a silent
// change of measure.
#pragma once

namespace lacuna {

// True for a code a 1.2 export takes: the library's eight measures
// ('e' 'b' 'c' 'a' 'u' 'x' 's' 'k').
constexpr bool is_measure_code(char code) {
    switch (code) {
        case 'e': case 'b': case 'c': case 'a':
        case 'u': case 'x': case 's': case 'k':
            return true;
        default:
            return false;
    }
}

// True for a measure whose values are squared distances already ('e', the
// weighted mean of squared differences, and 'q', the squared Euclidean
// distance, once it is a measure): where an analysis wants a squared
// distance (the D² of k-means++ seeding) it takes these values as they are,
// and squares the values of every other measure.
constexpr bool is_squared_measure(char code) { return code == 'e' || code == 'q'; }

}  // namespace lacuna
