// Wire filters: driven values, forces and releases of nets and static variables.

#include <iostream>

#include "signals.h"
#include "vpi/vpi_priv.h"

// The base versions only reach a failing check, so each wire kind that is asked for driven or
// forced bits overrides them.
qvx_bit4_t qvx_wire_base::driven_value(unsigned) const { QVX_CHECK(0 && "driven_value"); }
bool qvx_wire_base::is_forced(unsigned) const { QVX_CHECK(0 && "is_forced"); }

// Maps a four-state bit to a fixed scalar; BIT4_Z and any other value take the default branch.
static qvx_scalar_t strong_scalar(qvx_bit4_t b) {
  switch (b) {
    case BIT4_0: return qvx_scalar_t::from_byte(0x66);
    case BIT4_1: return qvx_scalar_t::from_byte(0xEE);
    case BIT4_X: return qvx_scalar_t::from_byte(0xE6);
    default: return qvx_scalar_t::from_byte(0x00);
  }
}

// ---- four-state wires ----------------------------------------------------------------------

qvx_wire_vec4::qvx_wire_vec4(unsigned wid, qvx_bit4_t init) : bits4_(wid, init) { plain_vec4_ = &bits4_; }

void qvx_wire_vec4::get_value(t_vpi_value* vp) { qvx_signal_get_value(this, vp); }

// Stores the incoming value and returns STOP when the stored bits did not change, unless
// init_pending_ forces one propagation. Forced bits are then applied through filter_mask_ with
// force4_.
qvx_net_fil_t::prop_t qvx_wire_vec4::filter_vec4(const qvx_vector4_t& bit, qvx_vector4_t& rep, unsigned base, unsigned vwid) {
  // A zero base and width sets the whole net to X, stopping only when it already is all X and no
  // initial propagation is pending.
  if (base == 0 && vwid == 0) {
    qvx_vector4_t allx(bits4_.size(), BIT4_X);
    if (!init_pending_ && bits4_.eeq(allx)) return STOP;
    bits4_ = allx;
    init_pending_ = false;
    return filter_mask_(bits4_, force4_, rep, 0);
  }
  // vwid is the width of the whole net, not of the part.
  QVX_REQUIRE(vwid == bits4_.size(), "a value of another width reached a net");
  // A value covering the whole net replaces the bits; a part is written at base and set_vec
  // reports whether anything changed.
  if (base == 0 && vwid == bit.size()) {
    if (!init_pending_ && bits4_.eeq(bit)) return STOP;
    bits4_ = bit;
  } else {
    bool changed = bits4_.set_vec(base, bit);
    if (!changed && !init_pending_) return STOP;
  }
  init_pending_ = false;
  return filter_mask_(bit, force4_, rep, base);
}

qvx_net_fil_t::prop_t qvx_wire_vec4::filter_vec8(const qvx_vector8_t& val, qvx_vector8_t& rep, unsigned base, unsigned vwid) {
  QVX_REQUIRE(bits4_.size() == vwid, "a value of another width reached a net");
  // The net stores only four-state bits, while the strength value itself goes on through
  // filter_mask_, against a strength copy of force4_.
  qvx_vector4_t v4 = reduce4(val);
  if (base == 0 && vwid == v4.size()) {
    if (!init_pending_ && bits4_.eeq(v4)) return STOP;
    bits4_ = v4;
  } else {
    bool changed = bits4_.set_vec(base, v4);
    if (!changed && !init_pending_) return STOP;
  }
  init_pending_ = false;
  return filter_mask_(val, qvx_vector8_t(force4_, 6, 6), rep, base);
}

// Releases every bit. For a net the driven bits are sent out again, and init_pending_ makes the
// next filter call propagate even an unchanged value when the forced bits differed.
void qvx_wire_vec4::release(qvx_net_ptr_t port, bool net_flag) {
  qvx_vector2_t mask(qvx_vector2_t::FILL1, bits4_.size());
  if (net_flag) {
    release_mask(mask);
    init_pending_ = !force4_.eeq(bits4_);
    port.ptr()->send_vec4(bits4_, nullptr);
    run_vpi_callbacks();
  } else {
    // For a variable the current value, forced bits included, is read before the release, so the
    // variable keeps the forced value.
    qvx_vector4_t val;
    vec4_value(val);
    release_mask(mask);
    port.ptr()->fun->recv_vec4(port, val, nullptr);
  }
}

void qvx_wire_vec4::release_pv(qvx_net_ptr_t port, unsigned base, unsigned wid, bool net_flag) {
  QVX_REQUIRE(bits4_.size() >= base + wid, "a part reaches past the end of a net");
  // Only the released part is set in the mask: base 2 and wid 3 on an 8-bit net set bits 2, 3 and
  // 4.
  qvx_vector2_t mask(qvx_vector2_t::FILL0, bits4_.size());
  for (unsigned i = 0; i < wid; i++) mask.set_bit(base + i, 1);
  if (net_flag) {
    release_mask(mask);
    qvx_vector4_t part(bits4_, base, wid);
    qvx_vector4_t fpart(force4_, base, wid);
    init_pending_ = !fpart.eeq(part);
    port.ptr()->send_vec4_pv(part, base, bits4_.size(), nullptr);
    run_vpi_callbacks();
  } else {
    qvx_vector4_t part(wid, BIT4_X);
    // Read bit by bit before the release so the part still holds its forced bits.
    for (unsigned i = 0; i < wid; i++) part.set_bit(i, value(base + i));
    release_mask(mask);
    port.ptr()->fun->recv_vec4_pv(port, part, base, bits4_.size(), nullptr);
  }
}

void qvx_wire_vec4::force_fil_vec4(const qvx_vector4_t& val, const qvx_vector2_t& mask) {
  force_mask(mask);
  // The first force stores the whole value; later forces change only the bits set in the mask.
  if (force4_.size() == 0) {
    force4_ = val;
  } else {
    for (unsigned i = 0; i < mask.size(); i++)
      if (mask.value(i)) force4_.set_bit(i, val.value(i));
  }
  run_vpi_callbacks();
}

void qvx_wire_vec4::force_fil_vec8(const qvx_vector8_t&, const qvx_vector2_t&) { QVX_CHECK(0 && "force_fil_vec8 on vec4 wire"); }
void qvx_wire_vec4::force_fil_real(double, const qvx_vector2_t&) { QVX_CHECK(0 && "force_fil_real on vec4 wire"); }

// The driven bit, ignoring any force; value() applies the force.
qvx_bit4_t qvx_wire_vec4::driven_value(unsigned idx) const { return bits4_.value(idx); }
bool qvx_wire_vec4::is_forced(unsigned idx) const { return test_force_mask(idx); }

qvx_bit4_t qvx_wire_vec4::value(unsigned idx) const {
  if (test_force_mask(idx)) return force4_.value(idx);
  return bits4_.value(idx);
}

qvx_scalar_t qvx_wire_vec4::scalar_value(unsigned idx) const { return strong_scalar(value(idx)); }

void qvx_wire_vec4::vec4_value(qvx_vector4_t& val) const {
  val = bits4_;
  // Skips the per-bit overlay when no bit is forced.
  if (!test_force_mask_is_zero()) {
    for (unsigned i = 0; i < val.size(); i++)
      if (test_force_mask(i)) val.set_bit(i, force4_.value(i));
  }
}

// ---- strength wires --------------------------------------------------------------------------

qvx_wire_vec8::qvx_wire_vec8(unsigned wid) : bits8_(wid) {}

void qvx_wire_vec8::get_value(t_vpi_value* vp) { qvx_signal_get_value(this, vp); }

// Only whole-net values are accepted; they are widened to strength values and filtered there, and
// the replacement is reduced back only for REPL.
qvx_net_fil_t::prop_t qvx_wire_vec8::filter_vec4(const qvx_vector4_t& bit, qvx_vector4_t& rep, unsigned base, unsigned vwid) {
  QVX_REQUIRE(base == 0 && bits8_.size() == vwid && bits8_.size() == bit.size(), "a value of another width reached a net");
  qvx_vector8_t rep8;
  prop_t rc = filter_vec8(qvx_vector8_t(bit, 6, 6), rep8, 0, vwid);
  if (rc == REPL) rep = reduce4(rep8);
  init_pending_ = false;
  return rc;
}

// No change test here: each value is stored and then passed through filter_mask_ with force8_.
qvx_net_fil_t::prop_t qvx_wire_vec8::filter_vec8(const qvx_vector8_t& val, qvx_vector8_t& rep, unsigned base, unsigned vwid) {
  QVX_REQUIRE(vwid == bits8_.size(), "a value of another width reached a net");
  if (base == 0 && val.size() == vwid) {
    bits8_ = val;
  } else {
    // An empty vector is first given the full width so the part can be written at base.
    if (bits8_.size() == 0) bits8_ = qvx_vector8_t(vwid);
    bits8_.set_vec(base, val);
  }
  init_pending_ = false;
  return filter_mask_(val, force8_, rep, base);
}

void qvx_wire_vec8::release(qvx_net_ptr_t port, bool net_flag) {
  qvx_vector2_t mask(qvx_vector2_t::FILL1, bits8_.size());
  release_mask(mask);
  // Releasing a strength wire is only done for nets.
  QVX_CHECK(net_flag);
  init_pending_ = !bits8_.eeq(force8_);
  port.ptr()->send_vec8(bits8_);
}

void qvx_wire_vec8::release_pv(qvx_net_ptr_t port, unsigned base, unsigned wid, bool net_flag) {
  QVX_REQUIRE(bits8_.size() >= base + wid, "a part reaches past the end of a net");
  qvx_vector2_t mask(qvx_vector2_t::FILL0, bits8_.size());
  for (unsigned i = 0; i < wid; i++) mask.set_bit(base + i, 1);
  release_mask(mask);
  QVX_CHECK(net_flag);
  qvx_vector8_t part = bits8_.subvalue(base, wid);
  init_pending_ = !force8_.subvalue(base, wid).eeq(part);
  qvx_vector8_t rep;
  // The driven part is filtered again, then sent to each functor on the out list of the port: the
  // part itself for PROP, the replacement for REPL, nothing for STOP.
  switch (filter_vec8(part, rep, base, bits8_.size())) {
    case STOP: break;
    case PROP:
      for (qvx_net_ptr_t p = port.ptr()->out; !p.is_null();) {
        // The next link is read before each call.
        qvx_net_ptr_t next = p.ptr()->port[p.port()];
        if (p.ptr()->fun) p.ptr()->fun->recv_vec8_pv(p, part, base, bits8_.size());
        p = next;
      }
      break;
    case REPL:
      for (qvx_net_ptr_t p = port.ptr()->out; !p.is_null();) {
        qvx_net_ptr_t next = p.ptr()->port[p.port()];
        if (p.ptr()->fun) p.ptr()->fun->recv_vec8_pv(p, rep, base, bits8_.size());
        p = next;
      }
      break;
  }
  run_vpi_callbacks();
}

void qvx_wire_vec8::force_fil_vec4(const qvx_vector4_t& val, const qvx_vector2_t& mask) {
  force_fil_vec8(qvx_vector8_t(val, 6, 6), mask);
}

void qvx_wire_vec8::force_fil_vec8(const qvx_vector8_t& val, const qvx_vector2_t& mask) {
  force_mask(mask);
  if (force8_.size() == 0) {
    force8_ = val;
  } else {
    for (unsigned i = 0; i < mask.size(); i++)
      if (mask.value(i)) force8_.set_bit(i, val.value(i));
  }
  run_vpi_callbacks();
}

void qvx_wire_vec8::force_fil_real(double, const qvx_vector2_t&) { QVX_CHECK(0 && "force_fil_real on vec8 wire"); }

// Gives the forced strength value for a forced bit, otherwise the driven one.
qvx_scalar_t qvx_wire_vec8::filtered_value_(unsigned idx) const {
  if (test_force_mask(idx)) return force8_.value(idx);
  return bits8_.value(idx);
}

qvx_bit4_t qvx_wire_vec8::driven_value(unsigned idx) const { return bits8_.value(idx).value(); }
bool qvx_wire_vec8::is_forced(unsigned idx) const { return test_force_mask(idx); }
qvx_bit4_t qvx_wire_vec8::value(unsigned idx) const { return filtered_value_(idx).value(); }
qvx_scalar_t qvx_wire_vec8::scalar_value(unsigned idx) const { return filtered_value_(idx); }
void qvx_wire_vec8::vec4_value(qvx_vector4_t& val) const { val = reduce4(vec8_value()); }

qvx_vector8_t qvx_wire_vec8::vec8_value() const {
  qvx_vector8_t r(bits8_.size());
  for (unsigned i = 0; i < bits8_.size(); i++) r.set_bit(i, filtered_value_(i));
  return r;
}

// ---- real wires ----------------------------------------------------------------------------

void qvx_wire_real::get_value(t_vpi_value* vp) { get_signal_value(vp); }

// The driven value is always kept; when bit 0 is forced the value passed on is replaced by the
// forced one. It always returns true, so each value propagates.
bool qvx_wire_real::filter_real(double& bit) {
  driven_real_ = bit;
  if (!test_force_mask_is_zero() && test_force_mask(0)) {
    bit = forced_real_;
    run_vpi_callbacks();
    return true;
  }
  run_vpi_callbacks();
  return true;
}

// As for vectors: a net resends its driven value, while a variable reads its forced value before
// the release and keeps it.
void qvx_wire_real::release(qvx_net_ptr_t port, bool net_flag) {
  qvx_vector2_t mask(qvx_vector2_t::FILL1, 1);
  if (net_flag) {
    release_mask(mask);
    port.ptr()->send_real(driven_real_, nullptr);
  } else {
    double val = real_value();
    release_mask(mask);
    port.ptr()->fun->recv_real(port, val, nullptr);
  }
}

void qvx_wire_real::release_pv(qvx_net_ptr_t, unsigned, unsigned, bool) { QVX_CHECK(0 && "release_pv on real wire"); }
unsigned qvx_wire_real::filter_size() const { QVX_CHECK(0 && "filter_size of real wire"); }
void qvx_wire_real::force_fil_vec4(const qvx_vector4_t&, const qvx_vector2_t&) { QVX_CHECK(0 && "vector force on real wire"); }
void qvx_wire_real::force_fil_vec8(const qvx_vector8_t&, const qvx_vector2_t&) { QVX_CHECK(0 && "vector force on real wire"); }

void qvx_wire_real::force_fil_real(double val, const qvx_vector2_t& mask) {
  force_mask(mask);
  // The forced value changes only when bit 0 is in the mask.
  if (mask.value(0)) forced_real_ = val;
  run_vpi_callbacks();
}

unsigned qvx_wire_real::value_size() const { QVX_CHECK(0 && "value_size of real wire"); }
qvx_bit4_t qvx_wire_real::value(unsigned) const { QVX_CHECK(0 && "value of real wire"); }
qvx_scalar_t qvx_wire_real::scalar_value(unsigned) const { QVX_CHECK(0 && "scalar_value of real wire"); }
void qvx_wire_real::vec4_value(qvx_vector4_t&) const { QVX_CHECK(0 && "vec4_value of real wire"); }

double qvx_wire_real::real_value() const {
  if (test_force_mask(0)) return forced_real_;
  return driven_real_;
}

// ---- force link functor ----------------------------------------------------------------------

void qvx_fun_force::recv_vec4(qvx_net_ptr_t ptr, const qvx_vector4_t& bit, qvx_context_t) {
  // The value arrives on port 0 and goes to the net linked on port 3, whose filter gives the width
  // to force.
  QVX_CHECK(ptr.port() == 0);
  qvx_net_t* dst = ptr.ptr()->port[3].ptr();
  QVX_CHECK(dst->fil);
  unsigned w = dst->fil->filter_size();
  // A value at least as wide as the net is fitted with coerce_to_width; a narrower one is padded
  // with BIT4_0, so 3 bits on an 8-bit net gain 5 zero bits. Every bit is then forced.
  qvx_vector4_t val = bit.size() >= w ? coerce_to_width(bit, w) : bit;
  if (val.size() < w) val.resize(w, BIT4_0);
  dst->force_vec4(val, qvx_vector2_t(qvx_vector2_t::FILL1, w));
}

void qvx_fun_force::recv_real(qvx_net_ptr_t ptr, double bit, qvx_context_t) {
  QVX_CHECK(ptr.port() == 0);
  qvx_net_t* dst = ptr.ptr()->port[3].ptr();
  // Forces the single bit of a real net.
  dst->force_real(bit, qvx_vector2_t(qvx_vector2_t::FILL1, 1));
}

qvx_net_fun_t* qvx_make_force_functor() { return new qvx_fun_force; }
