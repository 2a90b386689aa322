#include "som/visiting_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "numeric/random.h"

namespace {

std::uint64_t power_mod(std::uint64_t base, std::uint64_t exponent,
                        std::uint64_t modulus) {
    std::uint64_t result = 1;
    base %= modulus;
    while (exponent > 0) {
        if (exponent & 1) result = result * base % modulus;
        base = base * base % modulus;
        exponent >>= 1;
    }
    return result;
}

// Generator state whose `draws`-th draw from now is the largest value the
// generator can give: both components equal after that many steps.
// Each component is s -> s * multiplier mod a prime modulus, so stepping
// back multiplies by the inverse (multiplier^(modulus - 2)).
void aim_largest_draw_at(int draws) {
    const std::uint64_t target = 12345;
    const std::uint64_t modulus_a = 2147483563, modulus_b = 2147483399;
    const std::uint64_t back_a = power_mod(power_mod(40014, modulus_a - 2, modulus_a),
                                           draws, modulus_a);
    const std::uint64_t back_b = power_mod(power_mod(40692, modulus_b - 2, modulus_b),
                                           draws, modulus_b);
    lacuna::set_random_state(static_cast<int>(target * back_a % modulus_a),
                             static_cast<int>(target * back_b % modulus_b));
}

// With 2^22 + 1 items the last draw, if it is the largest, gives
// u * 1 + 2^22 = 2^22 + 1 in double: one past the end.
TEST(VisitingOrder, LargestLastDrawStaysInsideTheOrder) {
    const int items = (1 << 22) + 1;
    const double largest = 2147483562 * 4.656613057391769e-10;
    ASSERT_EQ(static_cast<int>(largest * 1.0 + (items - 1)), items);
    aim_largest_draw_at(items);
    for (int i = 1; i < items; ++i) lacuna::uniform_random();
    ASSERT_EQ(lacuna::uniform_random(), largest);

    aim_largest_draw_at(items);
    std::vector<int> order(static_cast<std::size_t>(items) + 1, -1);
    lacuna::draw_visiting_order(items, order.data());
    EXPECT_EQ(order[items], -1);  // nothing written past the end

    std::vector<char> seen(items, 0);
    for (int i = 0; i < items; ++i) {
        ASSERT_GE(order[i], 0);
        ASSERT_LT(order[i], items);
        ASSERT_EQ(seen[order[i]], 0) << "entry " << i;
        seen[order[i]] = 1;
    }
}

}  // namespace
