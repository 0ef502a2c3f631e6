#pragma once
// Helpers shared by the instruction handler files.

#include <cstdint>

#include "values.h"

// The immediate vector of an instruction: width, a-plane bits and b-plane bits.
qvx_vector4_t make_immediate_vec4(unsigned wid, uint32_t vala, uint32_t valb);
