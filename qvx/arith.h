#pragma once
// Arithmetic and comparison functors of continuous assignments: two-operand vector operators
// and comparisons (operands on ports 0 and 1), real operators and comparisons, casts between
// real and vector values, and the absolute value. Each recomputes its result on every value
// that arrives and sends it at once.

#include <string>
#include <vector>

#include "net.h"

class qvx_arith_ : public qvx_net_fun_t {
 public:
  enum op_t { SUM, SUB, MULT, DIV, MOD, POW, SHIFTL, SHIFTR, CMP_EQ, CMP_NE, CMP_EEQ, CMP_NEE, CMP_EQX, CMP_EQZ, CMP_WEQ, CMP_WNE, CMP_GE, CMP_GT };
  qvx_arith_(op_t op, unsigned wid, bool is_signed);
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;

 private:
  qvx_vector4_t compute_() const;
  qvx_vector4_t sum_(bool subtract) const;
  qvx_vector4_t divmod_(bool remainder) const;
  qvx_vector4_t pow_() const;
  qvx_vector4_t shift_(bool left) const;
  qvx_bit4_t compare_() const;

  op_t op_;
  unsigned wid_;
  bool signed_;
  qvx_vector4_t op_a_, op_b_, x_val_;
};

class qvx_arith_real_ : public qvx_net_fun_t {
 public:
  enum op_t { SUM, SUB, MULT, DIV, MOD, POW, CMP_EQ, CMP_NE, CMP_GE, CMP_GT };
  explicit qvx_arith_real_(op_t op) : op_(op) {}
  void recv_real(qvx_net_ptr_t port, double bit, qvx_context_t) override;

 private:
  op_t op_;
  double op_a_ = 0.0, op_b_ = 0.0;
};

// ".cast/int", ".cast/2", ".cast/real" and ".abs": one operand, any port.
class qvx_arith_cast_ : public qvx_net_fun_t {
 public:
  enum op_t { CAST_INT, CAST_VEC2, CAST_REAL, ABS };
  qvx_arith_cast_(op_t op, unsigned wid, bool is_signed) : op_(op), wid_(wid), signed_(is_signed) {}
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_real(qvx_net_ptr_t port, double bit, qvx_context_t) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;

 private:
  op_t op_;
  unsigned wid_;
  bool signed_;
};

// The ".arith/", ".cmp/", ".shift/", ".cast/" and ".abs" statements: kw is the statement's
// keyword, width its number (ignored by the real forms), inputs its operands.
void compile_arith(const std::string& label, const std::string& kw, unsigned width, const std::vector<std::string>& inputs);
