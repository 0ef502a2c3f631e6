#pragma once
// Delays of gates and continuous assignments: the rise/fall/decay descriptor, and the delay
// functor that passes four-state, strength or real values on after their delay, cancelling
// pulses shorter than the delay (inertial delay).

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "net.h"
#include "schedule.h"

class qvx_delay_t {
 public:
  qvx_delay_t(uint64_t rise, uint64_t fall);
  qvx_delay_t(uint64_t rise, uint64_t fall, uint64_t decay);
  // The delay of one bit going from "from" to "to".
  uint64_t get_delay(qvx_bit4_t from, qvx_bit4_t to) const;
  uint64_t get_min_delay() const { return min_delay_; }
  void set_rise(uint64_t v);
  void set_fall(uint64_t v);
  void set_decay(uint64_t v);
  // The decay delay follows the smaller of rise and fall from now on.
  void set_ignore_decay();
  bool ignores_decay() const { return ignore_decay_; }

 private:
  void calculate_min_delay_();
  uint64_t rise_, fall_, decay_, min_delay_;
  bool ignore_decay_ = false;
};

class qvx_fun_delay : public qvx_net_fun_t, public qvx_gen_event_s {
 public:
  // unit_factor and scale_factor turn delays that arrive as values into ticks.
  qvx_fun_delay(qvx_net_t* node, unsigned width, const qvx_delay_t& delay, uint64_t unit_factor, uint64_t scale_factor);
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec8(qvx_net_ptr_t port, const qvx_vector8_t& bit) override;
  void recv_real(qvx_net_ptr_t port, double bit, qvx_context_t) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;
  void recv_vec8_pv(qvx_net_ptr_t port, const qvx_vector8_t& bit, unsigned base, unsigned vwid) override;
  void run_run() override;

 private:
  enum kind_t { NONE, VEC4_DELAY, VEC8_DELAY, REAL_DELAY };
  struct event_ {
    kind_t kind;
    uint64_t due;
    qvx_vector4_t v4;
    qvx_vector8_t v8;
    double vr = 0.0;
  };
  void take_kind_(kind_t kind);
  uint64_t vector_delay_(const qvx_vector4_t& val) const;
  uint64_t vector_delay_(const qvx_vector8_t& val) const;
  // Drops every pending event due after now (the pulse it started is shorter than the delay).
  void cancel_pending_(uint64_t d);
  void append_(event_ ev, uint64_t d);
  void deliver_(const event_& ev);
  void set_delay_(unsigned port, uint64_t ticks);

  qvx_net_t* net_;
  qvx_delay_t delay_;
  kind_t type_ = NONE;
  bool initial_ = true;
  qvx_vector4_t cur4_;
  qvx_vector8_t cur8_;
  double cur_real_ = 0.0;
  uint64_t unit_factor_, scale_factor_;
  std::deque<event_> pending_;  // oldest first
};

// The ".delay" statements: fixed delays, or delays that arrive on inputs 1 to 3.
void compile_delay(const std::string& label, unsigned width, const qvx_delay_t& delay, const std::string& input);
void compile_delay(const std::string& label, unsigned width, const std::vector<std::string>& inputs, bool ignore_decay);
