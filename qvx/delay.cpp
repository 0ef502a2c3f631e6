// Delay descriptors, the delay functor and the ".delay" builders.

#include "delay.h"

#include <cmath>

#include "compile.h"
#include "vpi/vpi_priv.h"

// ---- the descriptor ----------------------------------------------------------------------------

qvx_delay_t::qvx_delay_t(uint64_t rise, uint64_t fall) : rise_(rise), fall_(fall), decay_(std::min(rise, fall)) {
  // Two-argument form: decay defaults to the smaller of rise and fall before the minimum is
  // computed. For example, rise 5 and fall 3 give decay 3.
  calculate_min_delay_();
}

qvx_delay_t::qvx_delay_t(uint64_t rise, uint64_t fall, uint64_t decay) : rise_(rise), fall_(fall), decay_(decay) {
  calculate_min_delay_();
}

// A bit that keeps its value costs no delay. Otherwise the target picks fall for 0, rise for 1 or
// decay for Z, and a change to X takes the smallest of the three. Any other code gives 0.
uint64_t qvx_delay_t::get_delay(qvx_bit4_t from, qvx_bit4_t to) const {
  if (from == to) return 0;
  switch (to) {
    case BIT4_0: return fall_;
    case BIT4_1: return rise_;
    case BIT4_Z: return decay_;
    case BIT4_X: return min_delay_;
  }
  return 0;
}

// Every setter calls this, so min_delay_ always matches the current rise, fall and decay. With
// decay ignored, decay is pinned to min(rise, fall): rise 4 and fall 6 give decay 4 and minimum 4.
// Otherwise rise 4, fall 6 and decay 2 give minimum 2.
void qvx_delay_t::calculate_min_delay_() {
  uint64_t m = std::min(rise_, fall_);
  if (ignore_decay_) {
    decay_ = m;
    min_delay_ = m;
  } else {
    min_delay_ = std::min(m, decay_);
  }
}

void qvx_delay_t::set_rise(uint64_t v) {
  rise_ = v;
  calculate_min_delay_();
}

void qvx_delay_t::set_fall(uint64_t v) {
  fall_ = v;
  calculate_min_delay_();
}

void qvx_delay_t::set_decay(uint64_t v) {
  // Once decay is ignored it can no longer be set; set_delay_ checks this before calling.
  QVX_CHECK(!ignore_decay_);
  decay_ = v;
  calculate_min_delay_();
}

void qvx_delay_t::set_ignore_decay() {
  ignore_decay_ = true;
  calculate_min_delay_();
}

// ---- the delay functor -------------------------------------------------------------------------

qvx_fun_delay::qvx_fun_delay(qvx_net_t* node, unsigned width, const qvx_delay_t& delay, uint64_t unit_factor,
                             uint64_t scale_factor)
    : net_(node), delay_(delay), cur4_(width, BIT4_X), unit_factor_(unit_factor), scale_factor_(scale_factor) {
  count_functors++;
}

// Until the first delivery each value may change the kind, and the stored vectors of the other
// kinds are emptied. After it, every value must be of the kind first delivered.
void qvx_fun_delay::take_kind_(kind_t kind) {
  if (initial_) {
    type_ = kind;
    if (kind != VEC4_DELAY) cur4_ = qvx_vector4_t();
    if (kind != VEC8_DELAY) cur8_ = qvx_vector8_t();
    return;
  }
  QVX_REQUIRE(type_ == kind, "a delay received values of another kind than before");
}

namespace {
qvx_bit4_t bit_of(const qvx_vector4_t& v, unsigned i) { return i < v.size() ? v.value(i) : BIT4_X; }
qvx_bit4_t bit_of(const qvx_vector8_t& v, unsigned i) { return i < v.size() ? v.value(i).value() : BIT4_X; }

// Takes the largest per-bit delay over the bits both vectors share; with no reference, every bit
// is compared with X. At least bit 0 is checked, so an empty value still yields a delay, 0 when
// both sides read as X. For example, reference 01 and new 10 give max(rise, fall).
template <class V> uint64_t max_delay(const qvx_delay_t& delay, const V* ref, const V& val) {
  unsigned w = ref ? std::min(ref->size(), val.size()) : val.size();
  uint64_t d = 0;
  for (unsigned i = 0; i < std::max(w, 1u); i++) d = std::max(d, delay.get_delay(ref ? bit_of(*ref, i) : BIT4_X, bit_of(val, i)));
  return d;
}
}  // namespace

uint64_t qvx_fun_delay::vector_delay_(const qvx_vector4_t& val) const {
  if (initial_) return max_delay<qvx_vector4_t>(delay_, nullptr, val);
  const qvx_vector4_t* ref = &cur4_;
  // If an event falls due in this same time step, the new value is measured against it rather than
  // against the value delivered earlier.
  if (!pending_.empty() && pending_.front().due == schedule_simtime()) ref = &pending_.front().v4;
  return max_delay(delay_, ref, val);
}

uint64_t qvx_fun_delay::vector_delay_(const qvx_vector8_t& val) const {
  if (initial_) return max_delay<qvx_vector8_t>(delay_, nullptr, val);
  const qvx_vector8_t* ref = &cur8_;
  if (!pending_.empty() && pending_.front().due == schedule_simtime()) ref = &pending_.front().v8;
  return max_delay(delay_, ref, val);
}

void qvx_fun_delay::cancel_pending_(uint64_t d) {
  // Pops from the front while the front event is due later than now, and leaves events due now in
  // place, so the newer value overrides changes that have not yet taken effect.
  uint64_t now = schedule_simtime();
  while (!pending_.empty() && pending_.front().due + d > now + d) pending_.pop_front();
}

void qvx_fun_delay::append_(event_ ev, uint64_t d) {
  // Each queued event gets its own scheduler wake-up d ticks ahead; run_run checks which one is
  // due.
  ev.due = schedule_simtime() + d;
  pending_.push_back(std::move(ev));
  schedule_generic(this, d, false, false, false);
}

void qvx_fun_delay::deliver_(const event_& ev) {
  // The first delivery ends the initial phase, which fixes the kind and makes later delays compare
  // against the delivered value.
  initial_ = false;
  switch (ev.kind) {
    case VEC4_DELAY:
      cur4_ = ev.v4;
      net_->send_vec4(cur4_, nullptr);
      break;
    case VEC8_DELAY:
      cur8_ = ev.v8;
      net_->send_vec8(cur8_);
      break;
    case REAL_DELAY:
      cur_real_ = ev.vr;
      net_->send_real(cur_real_, nullptr);
      break;
    case NONE: break;
  }
}

void qvx_fun_delay::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  // Ports 1 to 3 carry rise, fall and decay. The value is read as an unsigned number from its low
  // 64 bits, or 0 if any bit is X or Z, then scaled to ticks: 5 with factors 1000 and 1 gives
  // 5000.
  if (port.port() != 0) {
    uint64_t v = 0;
    if (!bit.has_xz()) {
      for (unsigned i = 0; i < bit.size() && i < 64; i++)
        if (bit.value(i) == BIT4_1) v |= uint64_t(1) << i;
    }
    set_delay_(port.port(), v * unit_factor_ * scale_factor_);
    return;
  }
  take_kind_(VEC4_DELAY);
  uint64_t d = vector_delay_(bit);
  if (!pending_.empty()) {
    // The value already waiting at the front is the same one, so nothing is rescheduled.
    if (pending_.front().v4.eeq(bit)) return;
    cancel_pending_(d);
  }
  // A zero delay with nothing queued passes the value on at once instead of through the scheduler.
  if (d == 0 && pending_.empty()) {
    deliver_({VEC4_DELAY, 0, bit, qvx_vector8_t(), 0.0});
    return;
  }
  append_({VEC4_DELAY, 0, bit, qvx_vector8_t(), 0.0}, d);
}

void qvx_fun_delay::recv_vec8(qvx_net_ptr_t port, const qvx_vector8_t& bit) {
  if (port.port() != 0) {
    // A strength value on a delay port is reduced to four-state and read the same way.
    recv_vec4(port, reduce4(bit), nullptr);
    return;
  }
  take_kind_(VEC8_DELAY);
  uint64_t d = vector_delay_(bit);
  if (!pending_.empty()) {
    if (pending_.front().v8.eeq(bit)) return;
    cancel_pending_(d);
  }
  if (d == 0 && pending_.empty()) {
    deliver_({VEC8_DELAY, 0, qvx_vector4_t(), bit, 0.0});
    return;
  }
  append_({VEC8_DELAY, 0, qvx_vector4_t(), bit, 0.0}, d);
}

void qvx_fun_delay::recv_real(qvx_net_ptr_t port, double bit, qvx_context_t) {
  if (port.port() != 0) {
    // IEEE 1364's reading of a real delay, rounded, a negative one as its two's complement.
    uint64_t ticks = 0;
    if (bit > -0.5)
      ticks = uint64_t(bit * double(unit_factor_) + 0.5) * scale_factor_;
    else if (!std::isnan(bit))
      ticks = (~uint64_t(std::floor(-bit * double(unit_factor_) + 0.5)) + 1) * scale_factor_;
    set_delay_(port.port(), ticks);
    return;
  }
  take_kind_(REAL_DELAY);
  // Real values have no bits to compare, so they always wait the smallest delay.
  uint64_t d = delay_.get_min_delay();
  if (!pending_.empty()) {
    if (pending_.front().vr == bit) return;
    cancel_pending_(d);
  }
  // An unchanged real is dropped once something has been delivered; the vector forms have no such
  // check.
  if (!initial_ && bit == cur_real_) return;
  if (d == 0 && pending_.empty()) {
    deliver_({REAL_DELAY, 0, qvx_vector4_t(), qvx_vector8_t(), bit});
    return;
  }
  append_({REAL_DELAY, 0, qvx_vector4_t(), qvx_vector8_t(), bit}, d);
}

void qvx_fun_delay::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  QVX_REQUIRE(base + bit.size() <= vwid, "a part reaches past the width of a delay");
  recv_vec4_pv_(port, bit, base, vwid);
}

void qvx_fun_delay::recv_vec8_pv(qvx_net_ptr_t port, const qvx_vector8_t& bit, unsigned base, unsigned vwid) {
  QVX_REQUIRE(base + bit.size() <= vwid, "a part reaches past the width of a delay");
  recv_vec8_pv_(port, bit, base, vwid);
}

void qvx_fun_delay::set_delay_(unsigned port, uint64_t ticks) {
  // Ports other than 1 to 3 leave the delays unchanged.
  switch (port) {
    case 1: delay_.set_rise(ticks); break;
    case 2: delay_.set_fall(ticks); break;
    case 3:
      QVX_REQUIRE(!delay_.ignores_decay(), "a decay delay input on a delay without one");
      delay_.set_decay(ticks);
      break;
  }
}

void qvx_fun_delay::run_run() {
  // A wake-up whose event was cancelled returns here unless the front event is already due.
  if (pending_.empty() || pending_.front().due > schedule_simtime()) return;
  event_ ev = std::move(pending_.front());
  pending_.pop_front();
  deliver_(ev);
}

// ---- the builders ------------------------------------------------------------------------------

namespace {

// Multiplies at most 19 times, so the result fits in 64 bits; a zero or negative exponent gives 1.
uint64_t power_of_ten(int e) {
  uint64_t f = 1;
  for (int i = 0; i < e && i < 19; i++) f *= 10;
  return f;
}

// Delays that arrive as values count in the current scope's time unit.
qvx_fun_delay* make_delay(qvx_net_t* node, unsigned width, const qvx_delay_t& delay) {
  __vpiScope* scope = vpip_peek_current_scope();
  // Without a scope, both unit and precision count as 0. For example, unit -9, precision -12 and
  // global precision -15 give factors 1000 and 1000, so a value of 1 becomes one million ticks.
  int u = scope ? scope->time_units : 0, p = scope ? scope->time_precision : 0, g = vpip_get_time_precision();
  return new qvx_fun_delay(node, width, delay, power_of_ten(u - p), power_of_ten(p - g));
}

}  // namespace

void compile_delay(const std::string& label, unsigned width, const qvx_delay_t& delay, const std::string& input) {
  auto* net = new qvx_net_t;
  net->fun = make_delay(net, width, delay);
  // An empty input name leaves port 0 unconnected.
  if (!input.empty()) input_connect(net, 0, input);
  define_functor_symbol(label, net);
}

void compile_delay(const std::string& label, unsigned width, const std::vector<std::string>& inputs, bool ignore_decay) {
  if (inputs.size() > 4) {
    compile_error_msg("a delay has at most four inputs");
    return;
  }
  // All three delays start at 0 and change only when values reach ports 1 to 3.
  qvx_delay_t delay(0, 0, 0);
  if (ignore_decay) delay.set_ignore_decay();
  auto* net = new qvx_net_t;
  net->fun = make_delay(net, width, delay);
  inputs_connect(net, inputs);
  define_functor_symbol(label, net);
}
