// The 1.1 exports that read or set process-wide state: the version, the
// generator's two integers and the thread setting.
#include <gtest/gtest.h>

#include <climits>

#include "lacuna.h"
#include "numeric/random.h"

namespace {

constexpr int kModulusA = 2147483563;
constexpr int kModulusB = 2147483399;

struct State {
    int a = -1, b = -1;
};

State read_state() {
    State s;
    CLibGetrandomstate(&s.a, &s.b);
    return s;
}

TEST(VersionExport, LibraryAndHeaderSayOnePointOne) {
    EXPECT_EQ(CLibVersion(), 10200);
    EXPECT_EQ(CLibVersion(), LACUNA_VERSION);
}

// The generator's known answer, with the state set as a host sets it.
TEST(RandomStateExport, KnownUniformsAfterSettingTheState) {
    CLibSetrandomstate(12345, 67890);
    EXPECT_EQ(lacuna::uniform_random(), 0.9435974020537823);
    EXPECT_EQ(lacuna::uniform_random(), 0.9083188605527873);
    EXPECT_EQ(lacuna::uniform_random(), 0.146687829153829);
    EXPECT_EQ(lacuna::uniform_random(), 0.5147019502472439);
}

// Values in range come back as set; others are brought into range as a
// seed from rand() is (a residue of 0 becomes 1), and 0 stays 0, which
// leaves the component to the clock.
TEST(RandomStateExport, ValuesInRangeKeptOthersBroughtIntoRange) {
    const struct {
        int set_a, set_b;
        int read_a, read_b;
    } cases[] = {
        {12345, 67890, 12345, 67890},
        {1, 1, 1, 1},
        {kModulusA - 1, kModulusB - 1, kModulusA - 1, kModulusB - 1},
        {kModulusA, kModulusB, 1, 1},
        {INT_MAX, INT_MAX, INT_MAX % kModulusA, INT_MAX % kModulusB},
        {kModulusB, kModulusB + 5, kModulusB, 5},
        {-1, -1, kModulusA - 1, kModulusB - 1},
        {-kModulusA, -kModulusB, 1, 1},
        {INT_MIN, INT_MIN, kModulusA + INT_MIN % kModulusA,
         kModulusB + INT_MIN % kModulusB},
        {0, 7, 0, 7},
        {7, 0, 7, 0},
        {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        CLibSetrandomstate(c.set_a, c.set_b);
        const State s = read_state();
        EXPECT_EQ(s.a, c.read_a) << c.set_a;
        EXPECT_EQ(s.b, c.read_b) << c.set_b;
        EXPECT_GE(s.a, 0);
        EXPECT_LT(s.a, kModulusA);
        EXPECT_GE(s.b, 0);
        EXPECT_LT(s.b, kModulusB);
    }
}

// A zero component seeds again at the next draw: the state afterwards is
// seeded in both components and the draw is a proper uniform.
TEST(RandomStateExport, ZeroReturnsToClockSeeding) {
    CLibSetrandomstate(0, 0);
    const double u = lacuna::uniform_random();
    EXPECT_GT(u, 0.0);
    EXPECT_LT(u, 1.0);
    const State s = read_state();
    EXPECT_GE(s.a, 1);
    EXPECT_GE(s.b, 1);
}

TEST(RandomStateExport, SameStateSameStream) {
    CLibSetrandomstate(424242, 171717);
    double first[5];
    for (double& u : first) u = lacuna::uniform_random();
    const State after = read_state();
    CLibSetrandomstate(424242, 171717);
    for (double u : first) EXPECT_EQ(lacuna::uniform_random(), u);
    const State again = read_state();
    EXPECT_EQ(after.a, again.a);
    EXPECT_EQ(after.b, again.b);
}

TEST(ThreadsExport, DefaultOneAndCountsBelowOneMeanOne) {
    EXPECT_EQ(CLibGetthreads(), 1);
    const struct {
        int set, read;
    } cases[] = {{4, 4}, {1, 1}, {0, 1}, {-3, 1}, {INT_MIN, 1}, {64, 64}, {INT_MAX, INT_MAX}};
    for (const auto& c : cases) {
        CLibSetthreads(c.set);
        EXPECT_EQ(CLibGetthreads(), c.read) << c.set;
    }
    CLibSetthreads(1);
}

}  // namespace
