/*
 * Tests a uniform random generator and the binomial draw, random cluster assignment and shuffle
 * index that go with it. The generator keeps two integers as shared state that each draw advances,
 * so a test sets the state before drawing and the order of its calls decides the values it sees.
 * Known sequences pin exact results. Other tests read the state back and compare it with steps
 * computed here, which reveals how many uniforms a call consumed.
 */
#include "numeric/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <set>
#include <vector>

#include "lacuna.h"
#include "numeric/shuffle_index.h"

namespace lacuna {
namespace {

// Both moduli fit in an int, and a seeded state component lies between 1 and its modulus minus 1.
constexpr int modulus_a = 2147483563;
constexpr int modulus_b = 2147483399;

struct State {
    int a, b;
};

State current_state() {
    State s{};
    get_random_state(s.a, s.b);
    return s;
}

// One generator step written independently: multiplication modulo m.
State stepped(State s) {
    // The product can reach about 8.6e13, so it is formed in 64 bits before the remainder brings
    // it back into int range. From {12345, 67890} one step gives 493972830, already below the
    // modulus, and 2762579880 - 2147483399 = 615096481.
    return {static_cast<int>(std::int64_t{40014} * s.a % modulus_a),
            static_cast<int>(std::int64_t{40692} * s.b % modulus_b)};
}

State after_draws(State s, int draws) {
    for (int i = 0; i < draws; ++i) s = stepped(s);
    return s;
}

TEST(UniformRandom, KnownSequences) {
    struct Case {
        State start;
        std::vector<double> expected;
    };
    // The first value from {1, 1} can be checked by hand: one step gives {40014, 40692}, the
    // difference is -678, adding 2147483562 gives 2147482884, and multiplying by
    // 4.656613057391769e-10 gives about 0.99999968.
    const Case cases[] = {
        {{12345, 67890},
         {0x1.e31f32dcd2b7cp-1, 0x1.d10f2b70d412dp-1, 0x1.2c6aab277ed5ap-3,
          0x1.07870396ffa86p-1}},
        {{1, 1}, {0.9999996838159734, 0.9745196331451501, 0.6474839146417253}},
    };
    for (const Case& c : cases) {
        // Seeding goes through the exported setter while the draws use the internal function, so
        // both must work on the same state. The values are compared exactly, without a tolerance.
        CLibSetrandomstate(c.start.a, c.start.b);
        for (double expected : c.expected) EXPECT_EQ(uniform_random(), expected);
    }
}

TEST(UniformRandom, ExtremeCombinationsStayInsideTheOpenUnitInterval) {
    // States whose next step gives equal components (the largest value,
    // (m1 - 1) / m1) and components one apart (the smallest, 1 / m1).
    set_random_state(1150326453, 1699959089);
    EXPECT_EQ(uniform_random(), 2147483562 * 4.656613057391769e-10);
    set_random_state(1084904789, 1699959089);
    EXPECT_EQ(uniform_random(), 4.656613057391769e-10);
    EXPECT_LT(2147483562 * 4.656613057391769e-10, 1.0);

    // The lowest and highest valid state pairs, and one with very unequal components.
    const State starts[] = {{1, 1}, {modulus_a - 1, modulus_b - 1}, {2147483000, 7}};
    for (State s : starts) {
        set_random_state(s.a, s.b);
        for (int i = 0; i < 20000; ++i) {
            const double u = uniform_random();
            ASSERT_GT(u, 0.0);
            ASSERT_LT(u, 1.0);
        }
    }
}

TEST(UniformRandom, ZeroComponentSeedsFromTheClockThroughRand) {
    // A single zero component is enough to trigger seeding, and then both components are replaced,
    // including the one that was 5.
    const State unseeded[] = {{0, 0}, {0, 5}, {5, 0}};
    for (State start : unseeded) {
        State expected{}, got{};
        // The seed is the time in whole seconds. If the second changes during an attempt, the
        // value in before may not be the one used, so the attempt is repeated.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::time_t before = std::time(nullptr);
            set_random_state(start.a, start.b);
            const double u = uniform_random();
            got = current_state();
            if (std::time(nullptr) != before) continue;  // second changed
            // Reseeding with the same second replays the same two rand() values. They go into
            // separate variables because their order matters: the first seeds a, the second seeds
            // b. One step is then applied, since uniform_random has already advanced the state
            // when it is read.
            std::srand(static_cast<unsigned>(before));
            const int ra = std::rand();
            const int rb = std::rand();
            expected = stepped({seed_component(ra, modulus_a),
                                seed_component(rb, modulus_b)});
            EXPECT_GT(u, 0.0);
            EXPECT_LT(u, 1.0);
            break;
        }
        EXPECT_EQ(got.a, expected.a);
        EXPECT_EQ(got.b, expected.b);
    }
}

// rand() covers 0 .. 2147483647, past both moduli: every value but 0 must
// give a seeded component, the modulus itself included.
TEST(SeedComponent, EveryNonzeroRandValueSeedsTheComponent) {
    for (const int modulus : {modulus_a, modulus_b}) {
        EXPECT_EQ(seed_component(0, modulus), 0);
        EXPECT_EQ(seed_component(1, modulus), 1);
        EXPECT_EQ(seed_component(modulus - 1, modulus), modulus - 1);
        // The remainders are 84 for the first modulus and 248 for the second.
        EXPECT_EQ(seed_component(2147483647, modulus), 2147483647 % modulus);
        // A plain remainder would give 0 here, which marks an unseeded component. Only the valid
        // range is checked, not a particular value.
        const int at_modulus = seed_component(modulus, modulus);
        EXPECT_GE(at_modulus, 1) << "modulus " << modulus;
        EXPECT_LE(at_modulus, modulus - 1) << "modulus " << modulus;
    }
}

TEST(BinomialRandom, KnownSequences) {
    struct Case {
        int n;
        double p;
        std::vector<int> expected;
        State end;  // {0, 0}: not checked
    };
    const Case cases[] = {
        {20, 0.25, {8, 8, 3, 5, 4}, {0, 0}},
        {1000, 0.5, {467, 490, 495, 491, 498}, {446373308, 1800401555}},
    };
    for (const Case& c : cases) {
        // Each case restarts from the same state, so its expected numbers do not depend on the
        // cases before it.
        CLibSetrandomstate(12345, 67890);
        for (int expected : c.expected) EXPECT_EQ(binomial_random(c.n, c.p), expected);
        if (c.end.a != 0) {
            const State end = current_state();
            EXPECT_EQ(end.a, c.end.a);
            EXPECT_EQ(end.b, c.end.b);
        }
    }
}

TEST(BinomialRandom, NonPositiveCountGivesZeroAfterOneDraw) {
    for (int n : {0, -1, -1000}) {
        set_random_state(12345, 67890);
        EXPECT_EQ(binomial_random(n, 0.3), 0);
        const State s = current_state();
        // Even a count of zero or less uses up one uniform, so the draws that follow depend on
        // this call having been made.
        const State expected = after_draws({12345, 67890}, 1);
        EXPECT_EQ(s.a, expected.a);
        EXPECT_EQ(s.b, expected.b);
    }
}

TEST(BinomialRandom, MomentsAndRangeOnBothSidesOfTheSwitch) {
    struct Case {
        int n;
        double p;
    };
    // n*p = 29.75 (inversion), 30.25 and above (BTPE), a short BTPE range
    // whose right tail must stay within n, and a small p.
    const Case cases[] = {{119, 0.25}, {121, 0.25}, {60, 0.5},
                          {1000, 0.5}, {100000, 0.001}, {40, 0.1}};
    // The state is set once, so the cases share one continuing sequence and the sample statistics
    // repeat from run to run.
    set_random_state(2024, 1225);
    const int draws = 20000;
    for (const Case& c : cases) {
        double sum = 0.0, sum_squares = 0.0;
        for (int i = 0; i < draws; ++i) {
            const int x = binomial_random(c.n, c.p);
            ASSERT_GE(x, 0);
            ASSERT_LE(x, c.n);
            sum += x;
            // The conversion comes before the multiplication because x may be as large as 100000,
            // whose square does not fit in an int.
            sum_squares += static_cast<double>(x) * x;
        }
        const double mean = c.n * c.p;
        // For n = 1000 and p = 0.5 the variance is 250, so the mean may be off by 5 * sqrt(250 /
        // 20000), about 0.56, and the sample variance by 25.
        const double variance = mean * (1.0 - c.p);
        const double sample_mean = sum / draws;
        const double sample_variance = sum_squares / draws - sample_mean * sample_mean;
        // Five standard errors of the mean; 10% for the variance.
        EXPECT_NEAR(sample_mean, mean, 5.0 * std::sqrt(variance / draws))
            << c.n << " " << c.p;
        EXPECT_NEAR(sample_variance, variance, 0.1 * variance) << c.n << " " << c.p;
    }
}

TEST(RandomAssignment, KnownAssignments) {
    CLibSetrandomstate(12345, 67890);
    std::vector<int> ids(10);
    random_assignment(3, 10, ids.data());
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 0, 1, 0, 1, 2, 1, 0, 0}));
    const State s = current_state();
    EXPECT_EQ(s.a, 504959834);
    EXPECT_EQ(s.b, 608257374);

    // The first assignment advanced the state, so it is set again. With five clusters for five
    // items the result must be a permutation of 0 to 4.
    CLibSetrandomstate(12345, 67890);
    ids.assign(5, -1);
    random_assignment(5, 5, ids.data());
    EXPECT_EQ(ids, (std::vector<int>{2, 3, 0, 1, 4}));
}

TEST(RandomAssignment, EveryClusterPresentAndNoOtherNumber) {
    struct Case {
        int clusters, items;
    };
    const Case cases[] = {{1, 1}, {1, 7}, {2, 2}, {3, 10},
                          {5, 5}, {7, 50}, {10, 11}, {4, 1000}};
    set_random_state(99, 77);
    for (const Case& c : cases) {
        for (int repeat = 0; repeat < 20; ++repeat) {
            std::vector<int> ids(c.items, -1);
            random_assignment(c.clusters, c.items, ids.data());
            std::vector<int> counts(c.clusters, 0);
            for (int id : ids) {
                // These range checks must come before the count, because id is used as an index
                // into counts.
                ASSERT_GE(id, 0);
                ASSERT_LT(id, c.clusters);
                counts[id] += 1;
            }
            for (int count : counts) ASSERT_GE(count, 1) << c.clusters << "/" << c.items;
        }
    }
}

TEST(RandomAssignment, DrawCountsForOneClusterAndOneItemPerCluster) {
    // K = 1: no binomial draw, N shuffle draws.  K = N: K - 1 binomial
    // draws of n = 0 (one uniform each), then N.
    struct Case {
        int clusters, items, draws;
    };
    // For six clusters and six items that makes 5 binomial draws plus 6 shuffle draws, 11 in all.
    const Case cases[] = {{1, 6, 6}, {6, 6, 11}, {1, 1, 1}};
    for (const Case& c : cases) {
        set_random_state(12345, 67890);
        std::vector<int> ids(c.items, -1);
        random_assignment(c.clusters, c.items, ids.data());
        const State s = current_state();
        const State expected = after_draws({12345, 67890}, c.draws);
        EXPECT_EQ(s.a, expected.a);
        EXPECT_EQ(s.b, expected.b);
        if (c.clusters == 1) {
            EXPECT_EQ(ids, std::vector<int>(c.items, 0));
        } else {
            // As many distinct numbers as items means that no cluster was used twice.
            EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(),
                      static_cast<std::size_t>(c.items));
        }
    }
}

TEST(ShuffleIndex, TruncatesAndNeverPassesTheEnd) {
    const double largest = 2147483562 * 4.656613057391769e-10;
    const double smallest = 4.656613057391769e-10;
    // The results fit j + u * (n - j) cut to an integer: 3 + 0.999 * 7 = 9.993 gives 9.
    EXPECT_EQ(shuffle_index(0, 0.5, 10), 5);
    EXPECT_EQ(shuffle_index(3, 0.999, 10), 9);
    EXPECT_EQ(shuffle_index(3, smallest, 10), 3);
    EXPECT_EQ(shuffle_index(9, largest, 10), 9);
    // Above 2^22 entries, j + u rounds up to j + 1 for the largest draw.
    const int n = (1 << 24) + 1;
    // At 2^24 neighbouring doubles are 2^-28 apart, about 3.7e-9, while the largest draw is only
    // about 4.7e-10 below 1. The plain sum therefore rounds up to n, one past the last entry, and
    // shuffle_index must still return n - 1.
    EXPECT_EQ(static_cast<int>((n - 1) + largest), n);
    EXPECT_EQ(shuffle_index(n - 1, largest, n), n - 1);
}

}  // namespace
}  // namespace lacuna
