#pragma once
// Random numbers of the simulator: two instances (A main, B for transient noise) of a combined
// Tausworthe and linear congruential generator, seeded from a small 15-bit sequence that
// "rndseed" seeds, with Gaussian, Poisson and exponential samplers on top; and the comparison
// of two doubles within a number of units in the last place.

#include <cstdint>

struct wordlist;

// The 15-bit seeding sequence (values 0 .. SIM_RAND_MAX) that the generators are seeded from
// and that the integer random functions draw on.
constexpr int SIM_RAND_MAX = 32767;
void sim_srand(unsigned seed);
int sim_rand();

// 1 when A and B are equal or at most MAX_ULPS units in the last place apart.
// MAX_ULPS outside 1 .. 4194303 is an internal error that ends the program.
int almost_equal_ulps(double a, double b, int max_ulps);

double rand_uniform();          // [0, 1), generator A
double rand_uniform_signed();   // [-1, 1)
float rand_uniform_float();
uint32_t rand2_uint32();        // raw output of generator B
double rand_gauss();            // polar method, keeps the spare
double rand_gauss1();           // polar method, spare discarded
double rand_gauss_pair(double* x, double* y);
int rand_poisson(double lambda);
double rand_exponential(double mean);

// Re-seeds both generators from the 15-bit sequence.
void rand_init_state();
// Re-seeds when "rndseed" holds a new positive value.
void check_seed_change();
// The "setseed" command.
void com_setseed(wordlist* args);
// Report every seed applied from now on.
void enable_seed_info();
