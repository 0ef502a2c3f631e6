#pragma once
// Part-select functors: a constant range out of a vector, a narrow vector put into a range of
// a wider one, and a range whose base arrives at run time on a second input.

#include <cstdint>
#include <string>

#include "net.h"
#include "schedule.h"

// Bits [base, base + width) of port 0, sent once per step however often they change.
class qvx_fun_part_sa : public qvx_net_fun_t, public qvx_deferred_eval {
 public:
  qvx_fun_part_sa(unsigned base, unsigned wid) : base_(base), wid_(wid) {}
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;
  void run_run() override;

 private:
  unsigned base_, wid_;
  qvx_vector4_t val_;
};

// A width-bit input sent on as the part at base of a vwid-bit vector.
class qvx_fun_part_pv : public qvx_net_fun_t {
 public:
  qvx_fun_part_pv(unsigned base, unsigned wid, unsigned vwid) : base_(base), wid_(wid), vwid_(vwid) {}
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t context) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t context) override;
  void recv_vec8(qvx_net_ptr_t port, const qvx_vector8_t& bit) override;

 private:
  unsigned base_, wid_, vwid_;
};

// An indexed part select: data on port 0, the base on port 1.
class qvx_fun_part_var_sa : public qvx_net_fun_t {
 public:
  qvx_fun_part_var_sa(unsigned wid, bool is_signed) : wid_(wid), signed_(is_signed) {}
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;

 private:
  unsigned wid_;
  bool signed_;
  int32_t base_ = 0;
  qvx_vector4_t data_, result_;
};

void compile_part_select(const std::string& label, const std::string& source, unsigned base, unsigned width);
void compile_part_select_pv(const std::string& label, const std::string& source, unsigned base, unsigned width, unsigned vwid);
void compile_part_select_var(const std::string& label, const std::string& source, const std::string& base_source,
                             unsigned width, bool is_signed);
