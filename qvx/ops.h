#pragma once
// Helpers shared by the instruction handler files.

#include <cstdint>

#include "values.h"

// The immediate vector of an instruction: width, a-plane bits and b-plane bits.
qvx_vector4_t make_immediate_vec4(unsigned wid, uint32_t vala, uint32_t valb);

// Immediates of at most 64 bits without x or z bits are used as plain words against two-state
// operands of the same width. Any other immediate is built once when its code loads: the loader
// calls this on each new instruction, which puts the vector in the cell and the instruction's
// prebuilt-immediate handler in place of the plain one (false when the instruction has none).
struct qvx_code_s;
class vthread_s;
bool prebuild_immediate(qvx_code_s* code);
bool of_PUSHI_VEC4_K(vthread_s* thr, qvx_code_s* code);
bool of_ADDI_K(vthread_s* thr, qvx_code_s* code);
bool of_SUBI_K(vthread_s* thr, qvx_code_s* code);
bool of_MULI_K(vthread_s* thr, qvx_code_s* code);
bool of_CMPIE_K(vthread_s* thr, qvx_code_s* code);
bool of_CMPINE_K(vthread_s* thr, qvx_code_s* code);
bool of_CMPIS_K(vthread_s* thr, qvx_code_s* code);
bool of_CMPIU_K(vthread_s* thr, qvx_code_s* code);

// True when the instruction's immediate and the operand l take the one-word path.
inline bool small_immediate(const qvx_vector4_t& l, uint32_t wid, uint32_t valb) {
  return valb == 0 && l.size() == wid && l.is_small_2state();
}
