#include "numeric/random.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "numeric/shuffle_index.h"

namespace lacuna {

namespace {

// Moduli, multipliers and truncated quotients m / a of the two components.
constexpr int modulus_a = 2147483563;
constexpr int multiplier_a = 40014;
constexpr int quotient_a = 53668;
constexpr int modulus_b = 2147483399;
constexpr int multiplier_b = 40692;
constexpr int quotient_b = 52774;
// The double nearest to 1 / modulus_a.
constexpr double unit_scale = 4.656613057391769e-10;

// Process-wide state; 0 in either component means "not yet seeded".
int state_a = 0;
int state_b = 0;

void seed_from_clock() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    state_a = seed_component(std::rand(), modulus_a);
    state_b = seed_component(std::rand(), modulus_b);
}

// One step of a multiplicative congruential component, exact in 64 bits.
int advance(int state, int multiplier, int quotient, int modulus) {
    const int k = state / quotient;
    std::int64_t next = static_cast<std::int64_t>(multiplier) * state -
                        static_cast<std::int64_t>(k) * modulus;
    if (next < 0) next += modulus;
    return static_cast<int>(next);
}

int binomial_by_inversion(int n, double p, double q) {
    const double s = p / q;
    const double a = (n + 1.0) * s;
    double r = std::exp(n * std::log(q));
    int x = 0;
    double u = uniform_random();
    while (!(r > u)) {
        x += 1;
        u = u - r;
        r = r * (a / x - s);
    }
    return x;
}

// Stirling-series correction term of the final acceptance test.
double stirling_correction(double t) {
    const double t2 = t * t;
    return (13860.0 - (462.0 - (132.0 - (99.0 - 140.0 / t2) / t2) / t2) / t2) /
           t / 166320.0;
}

// BTPE (triangle, parallelograms, exponential tails) for means of 30 and
// more: V. Kachitvichyanukul and B. W. Schmeiser, "Binomial random variate
// generation", Communications of the ACM 31, 1988.
int binomial_btpe(int n, double p, double q, double np) {
    const double ffm = np + p;
    const int mode = static_cast<int>(ffm);
    const double npq = np * q;
    const double p1 = std::floor(2.195 * std::sqrt(npq) - 4.6 * q) + 0.5;
    const double xm = mode + 0.5;
    const double xl = xm - p1;
    const double xr = xm + p1;
    const double c = 0.134 + 20.5 / (15.3 + mode);
    const double al = (ffm - xl) / (ffm - xl * p);
    const double xll = al * (1.0 + 0.5 * al);
    const double ar = (xr - ffm) / (xr * q);
    const double xlr = ar * (1.0 + 0.5 * ar);
    const double p2 = p1 * (1.0 + 2.0 * c);
    const double p3 = p2 + c / xll;
    const double p4 = p3 + c / xlr;

    for (;;) {
        const double u = uniform_random() * p4;
        double v = uniform_random();
        int y;
        if (u <= p1) {
            return static_cast<int>(xm - p1 * v + u);
        } else if (u <= p2) {
            const double x = xl + (u - p1) / c;
            v = v * c + 1.0 - std::fabs(mode - x + 0.5) / p1;
            if (v > 1.0) continue;
            y = static_cast<int>(x);
        } else if (u <= p3) {
            // Truncation toward zero is negative only from -1 down; testing
            // the double keeps the conversion in range.
            const double left = xl + std::log(v) / xll;
            if (left <= -1.0) continue;
            y = static_cast<int>(left);
            v = v * (u - p2) * xll;
        } else {
            const double right = xr - std::log(v) / xlr;
            if (right >= n + 1.0) continue;
            y = static_cast<int>(right);
            v = v * (u - p3) * xlr;
        }

        const int d = y - mode;
        const int k = d < 0 ? -d : d;
        if (k <= 20 || k >= n * 0.5 * p * q - 1.0) {
            // Explicit ratio of the probabilities of y and of the mode.
            const double s = p / q;
            const double a = (n + 1.0) * s;
            double f = 1.0;
            if (mode < y) {
                for (int i = mode + 1; i <= y; ++i) f = f * (a / i - s);
            } else if (y < mode) {
                for (int i = y + 1; i <= mode; ++i) f = f / (a / i - s);
            }
            if (v <= f) return y;
            continue;
        }

        // Squeeze on the normal approximation of the log ratio.
        const double kd = k;
        const double amaxp =
            (kd / npq) * ((kd * (kd / 3.0 + 0.625) + 0.1666666666666) / npq + 0.5);
        const double ynorm = -(kd * kd) / (2.0 * n * p * q);
        const double alv = std::log(v);
        if (alv < ynorm - amaxp) return y;
        if (alv > ynorm + amaxp) continue;

        const double x1 = y + 1.0;
        const double f1 = mode + 1.0;
        const double z = n + 1.0 - mode;
        const double w = n - y + 1.0;
        const double bound = (n - mode + 0.5) * std::log(z / w) +
                             xm * std::log(f1 / x1) +
                             d * std::log(w * p / (x1 * q)) +
                             stirling_correction(f1) + stirling_correction(z) +
                             stirling_correction(x1) + stirling_correction(w);
        if (alv <= bound) return y;
    }
}

}  // namespace

// rand() reaches 2147483647, above both moduli: larger values are reduced
// modulo the modulus, except the modulus itself, whose residue 0 would leave
// the component unseeded and reseed it from the same second's clock at
// every draw.  A negative value (only a host passes one) is taken as its
// residue, with the same exception for a residue of 0.
int seed_component(int value, int modulus) {
    if (value >= 0 && value < modulus) return value;
    int reduced = value % modulus;
    if (reduced < 0) reduced += modulus;
    return reduced != 0 ? reduced : 1;
}

void seed_random_state(int a, int b) {
    state_a = seed_component(a, modulus_a);
    state_b = seed_component(b, modulus_b);
}

double uniform_random() {
    if (state_a == 0 || state_b == 0) seed_from_clock();
    state_a = advance(state_a, multiplier_a, quotient_a, modulus_a);
    state_b = advance(state_b, multiplier_b, quotient_b, modulus_b);
    int z = state_a - state_b;
    if (z < 1) z += modulus_a - 1;
    return z * unit_scale;
}

int binomial_random(int n, double p) {
    const double q = 1.0 - p;
    const double np = n * p;
    if (np < 30.0) return binomial_by_inversion(n, p, q);
    return binomial_btpe(n, p, q, np);
}

void random_assignment(int cluster_count, int item_count, int* cluster_ids) {
    int remaining = item_count - cluster_count;
    int next = 0;
    for (int cluster = 0; cluster < cluster_count - 1; ++cluster) {
        const int extra = binomial_random(remaining, 1.0 / (cluster_count - cluster));
        for (int written = 0; written <= extra; ++written) {
            cluster_ids[next++] = cluster;
        }
        remaining -= extra;
    }
    const int last = cluster_count > 1 ? cluster_count - 1 : 0;
    while (next < item_count) cluster_ids[next++] = last;

    for (int j = 0; j < item_count; ++j) {
        const int r = shuffle_index(j, uniform_random(), item_count);
        std::swap(cluster_ids[j], cluster_ids[r]);
    }
}

void set_random_state(int a, int b) {
    state_a = a;
    state_b = b;
}

void get_random_state(int& a, int& b) {
    a = state_a;
    b = state_b;
}

}  // namespace lacuna
