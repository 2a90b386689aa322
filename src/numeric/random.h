// The library's only randomness: L'Ecuyer's combined multiplicative
// congruential generator (P. L'Ecuyer, "Efficient and portable combined
// random number generators", Communications of the ACM 31, 1988), seeded from
// the clock through the C run-time at first use, binomial variates and a
// random assignment of items to non-empty clusters.
#pragma once

namespace lacuna {

// Uniform on the open interval (0, 1); advances the process-wide state.
double uniform_random();

// Binomial(n, p) variate for 0 < p <= 0.5; inversion below n*p = 30, BTPE
// from 30 on.
int binomial_random(int n, double p);

// cluster_ids[0..item_count-1] = a random assignment to cluster_count
// non-empty clusters (cluster_count <= item_count).
void random_assignment(int cluster_count, int item_count, int* cluster_ids);

// The seed of a component with the given modulus from a value of the C
// run-time's rand(): a value in 1 .. modulus - 1 is kept, a larger one is
// brought into that range, and 0 stays 0 (not seeded: the next draw seeds
// again).  A negative value (never from rand(), but possible from a host)
// becomes its residue in 1 .. modulus - 1.
int seed_component(int value, int modulus);

// The host's setting of the generator: each component brought into its
// range as a seed from rand() is, so 0 leaves it to the clock.
void seed_random_state(int state_a, int state_b);

// For tests only: set and read the two generator states.
void set_random_state(int state_a, int state_b);
void get_random_state(int& state_a, int& state_b);

}  // namespace lacuna
