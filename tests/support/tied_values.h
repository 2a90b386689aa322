// Random values for tests whose faults hide in ties and special values:
// most values drawn from a few levels (so that equal values abound), some
// from a continuous spread, some special (signed zeros, infinities, NaN),
// and now and then a present flag of 0.  Every choice takes the
// generator's next word, in the order of the fields below.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

namespace lacuna_test {

struct TiedValueMix {
    std::vector<double> levels;
    std::vector<double> specials;
    unsigned special_every = 0;  // one value in this many is a special; 0: none
    double spread = 0.0;         // values uniform in (-spread, spread) instead
    unsigned spread_every = 0;   // of a level, one in this many; 0: none
    unsigned missing_every = 0;  // one flag in this many is 0; 0: all present
};

struct TiedValues {
    std::vector<double> values;
    std::vector<int> present;
};

inline TiedValues tied_values(std::mt19937& rng, std::size_t count, const TiedValueMix& mix) {
    TiedValues t;
    t.values.reserve(count);
    t.present.reserve(count);
    for (std::size_t x = 0; x < count; ++x) {
        double v;
        if (mix.special_every != 0 && rng() % mix.special_every == 0) {
            v = mix.specials[rng() % mix.specials.size()];
        } else if (mix.spread_every != 0 && rng() % mix.spread_every == 0) {
            v = std::uniform_real_distribution<double>(-mix.spread, mix.spread)(rng);
        } else {
            v = mix.levels[rng() % mix.levels.size()];
        }
        t.values.push_back(v);
        t.present.push_back(mix.missing_every != 0 && rng() % mix.missing_every == 0 ? 0 : 1);
    }
    return t;
}

}  // namespace lacuna_test
