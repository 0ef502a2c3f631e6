// Automatic variables: per-activation storage reached through the thread's contexts.

#include <cstring>

#include "signals.h"
#include "vpi/vpi_priv.h"
#include "vthread.h"

// Forwards to get_signal_value, which each subclass defines for its own value type.
void automatic_signal_base::get_value(t_vpi_value* vp) { get_signal_value(vp); }
// Automatic variables take no release or force; any call to these members fails its QVX_CHECK.
void automatic_signal_base::release(qvx_net_ptr_t, bool) { QVX_CHECK(0 && "release of an automatic variable"); }
void automatic_signal_base::release_pv(qvx_net_ptr_t, unsigned, unsigned, bool) {
  QVX_CHECK(0 && "release of an automatic variable");
}
unsigned automatic_signal_base::filter_size() const { QVX_CHECK(0 && "filter_size of an automatic variable"); }
void automatic_signal_base::force_fil_vec4(const qvx_vector4_t&, const qvx_vector2_t&) {
  QVX_CHECK(0 && "force of an automatic variable");
}
void automatic_signal_base::force_fil_vec8(const qvx_vector8_t&, const qvx_vector2_t&) {
  QVX_CHECK(0 && "force of an automatic variable");
}
void automatic_signal_base::force_fil_real(double, const qvx_vector2_t&) { QVX_CHECK(0 && "force of an automatic variable"); }

// Maps a 4-state bit to a scalar through a fixed byte for 0, for 1 and for Z; X and every other
// value share the default byte.
static qvx_scalar_t strong(qvx_bit4_t b) {
  switch (b) {
    case BIT4_0: return qvx_scalar_t::from_byte(0x66);
    case BIT4_1: return qvx_scalar_t::from_byte(0xEE);
    case BIT4_Z: return qvx_scalar_t::from_byte(0x00);
    default: return qvx_scalar_t::from_byte(0xE6);
  }
}

// ---- vectors ---------------------------------------------------------------------------------

qvx_fun_signal4_aa::qvx_fun_signal4_aa(unsigned wid, qvx_bit4_t init) : size_(wid), init_bit_(init) {
  // Takes a slot in the scope returned by vpip_peek_context_scope and keeps its index, so the
  // variable must be created while that scope is the one being peeked; every context built for
  // that scope then has a slot at context_index_ for this variable.
  context_index_ = vpip_add_item_to_context(this, vpip_peek_context_scope());
}

// Each activation gets its own vector of size_ bits, all set to init_bit_, stored in this
// variable's slot of that context.
void qvx_fun_signal4_aa::alloc_instance(qvx_context_t context) { context[context_index_] = new qvx_vector4_t(size_, init_bit_); }

void qvx_fun_signal4_aa::reset_instance(qvx_context_t context) {
  // Refills the vector already in the slot rather than allocating again, so alloc_instance must
  // have run on this context first.
  static_cast<qvx_vector4_t*>(context[context_index_])->fill_bits(init_bit_);
}

// Only port 0 is accepted, and the value is written into the activation named by context, not into
// the thread's read context.
void qvx_fun_signal4_aa::recv_vec4(qvx_net_ptr_t ptr, const qvx_vector4_t& bit, qvx_context_t context) {
  QVX_CHECK(ptr.port() == 0);
  QVX_CHECK(context);
  auto* inst = static_cast<qvx_vector4_t*>(context[context_index_]);
  // When eeq says the stored value already matches, nothing is stored or sent, so a repeated write
  // does not reach the fanout.
  if (inst->eeq(bit)) return;
  *inst = bit;
  ptr.ptr()->send_vec4(*inst, context);
}

void qvx_fun_signal4_aa::recv_vec4_pv(qvx_net_ptr_t ptr, const qvx_vector4_t& bit, unsigned base, unsigned vwid,
                                      qvx_context_t context) {
  QVX_CHECK(ptr.port() == 0);
  QVX_CHECK(context);
  // Only a value whose whole width matches the variable is accepted; the part is placed by base.
  QVX_REQUIRE(size_ == vwid, "a value of another width reached a variable");
  auto* inst = static_cast<qvx_vector4_t*>(context[context_index_]);
  // Writes only the bits that fall inside the instance: with base 6, a 4-bit value and an 8-bit
  // variable, bits 6 and 7 are set and the last two input bits are dropped.
  for (unsigned j = 0; j < bit.size() && base + j < inst->size(); j++) inst->set_bit(base + j, bit.value(j));
  // Unlike recv_vec4 there is no equality test, so the whole vector is sent even if no bit
  // changed.
  ptr.ptr()->send_vec4(*inst, context);
}

const qvx_vector4_t& qvx_fun_signal4_aa::vec4_unfiltered_value() const {
  // Reads through the thread's read context, so the value seen is the one in whichever activation
  // that context selects at the time of the call.
  return *static_cast<qvx_vector4_t*>(vthread_get_rd_context_item(context_index_));
}

qvx_bit4_t qvx_fun_signal4_aa::value(unsigned idx) const { return vec4_unfiltered_value().value(idx); }
// Gives each bit as a scalar through strong(), the same way for every bit of the vector.
qvx_scalar_t qvx_fun_signal4_aa::scalar_value(unsigned idx) const { return strong(value(idx)); }
void qvx_fun_signal4_aa::vec4_value(qvx_vector4_t& val) const { val = vec4_unfiltered_value(); }

// ---- reals -----------------------------------------------------------------------------------

qvx_fun_signal_real_aa::qvx_fun_signal_real_aa() {
  // Takes its slot the same way as the vector variable, in the scope currently peeked.
  context_index_ = vpip_add_item_to_context(this, vpip_peek_context_scope());
}

// Each activation starts at 0.0; reset_instance below sets the existing double back to 0.0 without
// allocating.
void qvx_fun_signal_real_aa::alloc_instance(qvx_context_t context) { context[context_index_] = new double(0.0); }
void qvx_fun_signal_real_aa::reset_instance(qvx_context_t context) { *static_cast<double*>(context[context_index_]) = 0.0; }

void qvx_fun_signal_real_aa::recv_real(qvx_net_ptr_t ptr, double bit, qvx_context_t context) {
  QVX_CHECK(ptr.port() == 0);
  QVX_CHECK(context);
  auto* inst = static_cast<double*>(context[context_index_]);
  // Compares bit patterns, not values: a change from 0.0 to -0.0 is stored and sent, and a NaN
  // written again with the same bits is not.
  if (memcmp(inst, &bit, sizeof bit) == 0) return;
  *inst = bit;
  ptr.ptr()->send_real(bit, context);
}

// As with the vector variable, the value comes from the thread's read context, not from an
// activation passed in.
double qvx_fun_signal_real_aa::real_value() const { return *static_cast<double*>(vthread_get_rd_context_item(context_index_)); }
// A real has no bit view; these members fail their check when called.
unsigned qvx_fun_signal_real_aa::value_size() const { QVX_CHECK(0 && "value_size of a real"); }
qvx_bit4_t qvx_fun_signal_real_aa::value(unsigned) const { QVX_CHECK(0 && "value of a real"); }
qvx_scalar_t qvx_fun_signal_real_aa::scalar_value(unsigned) const { QVX_CHECK(0 && "scalar_value of a real"); }
void qvx_fun_signal_real_aa::vec4_value(qvx_vector4_t&) const { QVX_CHECK(0 && "vec4_value of a real"); }
// Fills the VPI value from the double via vpip_real_get_value.
void qvx_fun_signal_real_aa::get_signal_value(t_vpi_value* vp) { vpip_real_get_value(real_value(), vp); }

// ---- strings ---------------------------------------------------------------------------------

qvx_fun_signal_string_aa::qvx_fun_signal_string_aa() {
  // Takes its slot the same way as the other automatic variables.
  context_index_ = vpip_add_item_to_context(this, vpip_peek_context_scope());
}

void qvx_fun_signal_string_aa::alloc_instance(qvx_context_t context) { context[context_index_] = new std::string; }
// Reset empties the string already in the slot, so alloc_instance must have run first.
void qvx_fun_signal_string_aa::reset_instance(qvx_context_t context) { static_cast<std::string*>(context[context_index_])->clear(); }

void qvx_fun_signal_string_aa::recv_string(qvx_net_ptr_t ptr, const std::string& bit, qvx_context_t context) {
  QVX_CHECK(ptr.port() == 0);
  QVX_CHECK(context);
  auto* inst = static_cast<std::string*>(context[context_index_]);
  // An equal string is neither stored nor sent again.
  if (*inst == bit) return;
  *inst = bit;
  ptr.ptr()->send_string(bit, context);
}

const std::string& qvx_fun_signal_string_aa::get_string() const {
  // Reads from the thread's read context, like the other automatic variables.
  return *static_cast<std::string*>(vthread_get_rd_context_item(context_index_));
}

// A string has no bit, real or VPI value view here; each of these members fails its check.
unsigned qvx_fun_signal_string_aa::value_size() const { QVX_CHECK(0 && "value_size of a string"); }
qvx_bit4_t qvx_fun_signal_string_aa::value(unsigned) const { QVX_CHECK(0 && "value of a string"); }
qvx_scalar_t qvx_fun_signal_string_aa::scalar_value(unsigned) const { QVX_CHECK(0 && "scalar_value of a string"); }
void qvx_fun_signal_string_aa::vec4_value(qvx_vector4_t&) const { QVX_CHECK(0 && "vec4_value of a string"); }
double qvx_fun_signal_string_aa::real_value() const { QVX_CHECK(0 && "real_value of a string"); }
void qvx_fun_signal_string_aa::get_signal_value(t_vpi_value*) { QVX_CHECK(0 && "get_signal_value of a string"); }
