#pragma once
// Storage functors. Edge-triggered D flip-flops: data on port 0, clock on port 1, clock
// enable on port 2, an asynchronous clear or set on port 3; and level-sensitive latches. The captured data reaches the
// output in the non-blocking assignment region of the clock edge's step.

#include <string>

#include "net.h"

class qvx_dff : public qvx_net_fun_t {
 public:
  qvx_dff(unsigned width, bool negedge);
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;
  // The asynchronous input became active.
  virtual void recv_async(qvx_net_ptr_t port);

 protected:
  qvx_bit4_t clk_active_;
  qvx_bit4_t clk_cur_ = BIT4_X;
  qvx_bit4_t enable_ = BIT4_X;
  qvx_bit4_t async_ = BIT4_Z;
  qvx_vector4_t d_;
};

// The asynchronous input clears the output to 0, sets it to 1, or sets it to a given value.
class qvx_dff_async : public qvx_dff {
 public:
  qvx_dff_async(unsigned width, bool negedge, const qvx_vector4_t& value) : qvx_dff(width, negedge), value_(value) {}
  void recv_async(qvx_net_ptr_t port) override;

 private:
  qvx_vector4_t value_;
};

// A level-sensitive latch: the output follows the data (port 0) while the enable (port 1) is 1
// and holds otherwise; port 3 announces the initial X output.
class qvx_latch : public qvx_net_fun_t {
 public:
  explicit qvx_latch(unsigned width) : data_(width, BIT4_X) {}
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;

 private:
  qvx_bit4_t enable_ = BIT4_X;
  qvx_vector4_t data_;
};

void compile_latch(const std::string& label, unsigned width, const std::string& data, const std::string& enable);

// ".dff/p" and ".dff/n" with their "/aclr" and "/aset" forms. kind is "", "aclr" or "aset";
// set_value is the set value of an "/aset" form that gives one (empty otherwise).
void compile_dff(const std::string& label, const std::string& kind, unsigned width, bool negedge, const std::string& d,
                 const std::string& clk, const std::string& ce, const std::string& async, const std::string& set_value);
