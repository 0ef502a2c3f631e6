#pragma once
// Angle-unit conversion of the vector functions (internal to this folder).

#include <cmath>

#include "settings.h"

constexpr double k_deg_to_rad = 0.017453292519943295;
constexpr double k_rad_to_deg = 57.29577951308232;
constexpr double k_two_pi = 6.283185307179586;

inline double angle_in(double x) { return angle_unit_degrees ? x * k_deg_to_rad : x; }
inline double angle_out(double x) { return angle_unit_degrees ? x * k_rad_to_deg : x; }

// Brings the angle T (radians) within half a turn of the previous result P.
inline double unwrap_step(double t, double p) {
  return t - k_two_pi * std::floor((t - p) / k_two_pi + 0.5);
}
