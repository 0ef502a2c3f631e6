#pragma once
// Net resolution functors: a net with several drivers keeps the last value of each and
// combines them through a tree of partial results of four drivers each, so that a change
// re-resolves only its own groups and stops as soon as a partial result stays the same.

#include <string>
#include <vector>

#include "net.h"

class resolv_core : public qvx_net_fun_t {
 public:
  resolv_core(unsigned nports, qvx_net_t* out_net);
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec8(qvx_net_ptr_t port, const qvx_vector8_t& bit) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;
  void recv_vec8_pv(qvx_net_ptr_t port, const qvx_vector8_t& bit, unsigned base, unsigned vwid) override;
  // Driver number port takes a value.
  virtual void recv_vec4_(unsigned port, const qvx_vector4_t& bit) = 0;
  virtual void recv_vec8_(unsigned port, const qvx_vector8_t& bit) = 0;
  // A part driver drives only its part; the other bits float.
  void recv_vec4_pv_(unsigned port, const qvx_vector4_t& bit, unsigned base, unsigned vwid);
  void recv_vec8_pv_(unsigned port, const qvx_vector8_t& bit, unsigned base, unsigned vwid);

 protected:
  unsigned nports_;
  qvx_net_t* out_net_;
};

// tri, tri0 and tri1 nets: strength values, and the pull that floating bits take.
class resolv_tri : public resolv_core {
 public:
  resolv_tri(unsigned nports, qvx_net_t* out_net, qvx_scalar_t pull);
  void recv_vec4_(unsigned port, const qvx_vector4_t& bit) override;
  void recv_vec8_(unsigned port, const qvx_vector8_t& bit) override;

 private:
  qvx_scalar_t pull_value_;
  std::vector<qvx_vector8_t> drive_tree_;
};

// triand and trior nets: four-state values and a wired-logic table.
class resolv_wired_logic : public resolv_core {
 public:
  resolv_wired_logic(unsigned nports, qvx_net_t* out_net);
  void recv_vec4_(unsigned port, const qvx_vector4_t& bit) override;
  void recv_vec8_(unsigned port, const qvx_vector8_t& bit) override;

 protected:
  virtual qvx_vector4_t wired_logic_math_(const qvx_vector4_t& a, const qvx_vector4_t& b) const = 0;

 private:
  std::vector<qvx_vector4_t> drive_tree_;
};

class resolv_triand : public resolv_wired_logic {
 public:
  using resolv_wired_logic::resolv_wired_logic;

 protected:
  qvx_vector4_t wired_logic_math_(const qvx_vector4_t& a, const qvx_vector4_t& b) const override;
};

class resolv_trior : public resolv_wired_logic {
 public:
  using resolv_wired_logic::resolv_wired_logic;

 protected:
  qvx_vector4_t wired_logic_math_(const qvx_vector4_t& a, const qvx_vector4_t& b) const override;
};

// Drivers 4 and up: each further node forwards its four ports to the resolver.
class resolv_extend : public qvx_net_fun_t {
 public:
  resolv_extend(resolv_core* core, unsigned port_base) : core_(core), port_base_(port_base) {}
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec8(qvx_net_ptr_t port, const qvx_vector8_t& bit) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;
  void recv_vec8_pv(qvx_net_ptr_t port, const qvx_vector8_t& bit, unsigned base, unsigned vwid) override;

 private:
  resolv_core* core_;
  unsigned port_base_;
};

// The ".resolv" statement: a resolver of the named kind ("tri", "tri0", "tri1", "triand",
// "trior") on the labelled node, driven by the inputs in order.
void compile_resolver(const std::string& label, const std::string& type, const std::vector<std::string>& inputs);
