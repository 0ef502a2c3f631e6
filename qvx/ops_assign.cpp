// Assignment, force, release, event and load/store instructions.

#include <cmath>
#include <iostream>

#include "event_fun.h"
#include "schedule.h"
#include "signals.h"
#include "values.h"
#include "vpi/vpi_array.h"
#include "vpi/vpi_priv.h"
#include "vthread.h"

// Places val at bit offset off inside a target of width W; false when nothing overlaps.
static bool trim_to_target(qvx_vector4_t& val, int64_t& off, unsigned W) {
  // Worked cases with W 8: width 4 at off -2 drops 2 low bits, keeps 2, and sets off to 0; width 4
  // at off 6 keeps the low 2 bits; off 8, or off -4 with width 4, returns false. val and off are
  // both rewritten in place.
  unsigned w = val.size();
  if (off < 0) {
    if (uint64_t(-off) >= w) return false;
    unsigned drop = unsigned(-off);
    val = qvx_vector4_t(val, drop, std::min(w - drop, W));
    off = 0;
    return true;
  }
  if (uint64_t(off) + w <= W) return true;
  if (uint64_t(off) >= W) return false;
  val = qvx_vector4_t(val, 0, W - unsigned(off));
  return true;
}

// Returns the net's value-reading side from its filter, and fails the check when the filter is
// absent or is not a signal.
static qvx_signal_value* signal_of(qvx_net_t* net) {
  qvx_signal_value* sig = net->fil ? net->fil->as_signal_value() : nullptr;
  QVX_CHECK(sig && "sig");
  return sig;
}

// Returns the net's signal functor, and fails the check when there is none.
static qvx_fun_signal_base* sigfun_of(qvx_net_t* net) {
  qvx_fun_signal_base* sig = net->fun ? net->fun->as_signal() : nullptr;
  QVX_CHECK(sig && "sig");
  return sig;
}

// ---- non-blocking assignments ----------------------------------------------------------------

bool of_ASSIGN_VEC4(vthread_t thr, qvx_code_s* cp) {
  // The delay is the immediate bit_idx[0], and base and width are both passed as 0. The value is
  // handed over while it is still on the stack and is popped only afterwards.
  schedule_assign_vector(qvx_net_ptr_t(cp->net, 0), 0, 0, thr->peek_vec4(), cp->bit_idx[0]);
  thr->pop_vec4(1);
  return true;
}

bool of_ASSIGN_VEC4D(vthread_t thr, qvx_code_s* cp) {
  uint64_t delay = thr->words[cp->bit_idx[0]].w_uint;
  qvx_vector4_t val = thr->pop_vec4();
  // The delay is read from an index register, and the whole signal width is passed.
  schedule_assign_vector(qvx_net_ptr_t(cp->net, 0), 0, signal_of(cp->net)->value_size(), val, delay);
  return true;
}

bool of_ASSIGN_VEC4E(vthread_t thr, qvx_code_s* cp) {
  qvx_vector4_t val = thr->pop_vec4();
  unsigned W = signal_of(cp->net)->value_size();
  // With no event count the assignment is scheduled at delay 0; otherwise it waits on the thread's
  // event for ecount occurrences.
  if (thr->ecount == 0)
    schedule_assign_vector(qvx_net_ptr_t(cp->net, 0), 0, W, val, 0);
  else
    schedule_evctl(qvx_net_ptr_t(cp->net, 0), val, 0, W, thr->event, thr->ecount);
  return true;
}

bool of_ASSIGN_VEC4_OFF_D(vthread_t thr, qvx_code_s* cp) {
  int64_t off = thr->words[cp->bit_idx[0]].w_int;
  uint64_t delay = thr->words[cp->bit_idx[1]].w_uint;
  qvx_vector4_t val = thr->pop_vec4();
  // Flag 4 set to 1 from an earlier index calculation discards the assignment, but the value has
  // already been popped.
  if (thr->flags[4] == BIT4_1) return true;
  unsigned W = signal_of(cp->net)->value_size();
  if (!trim_to_target(val, off, W)) return true;
  schedule_assign_vector(qvx_net_ptr_t(cp->net, 0), unsigned(off), W, val, delay);
  return true;
}

bool of_ASSIGN_VEC4_OFF_E(vthread_t thr, qvx_code_s* cp) {
  int64_t off = thr->words[cp->bit_idx[0]].w_int;
  qvx_vector4_t val = thr->pop_vec4();
  if (thr->flags[4] == BIT4_1) return true;
  unsigned W = signal_of(cp->net)->value_size();
  if (!trim_to_target(val, off, W)) return true;
  if (thr->ecount == 0)
    schedule_assign_vector(qvx_net_ptr_t(cp->net, 0), unsigned(off), W, val, 0);
  else
    schedule_evctl(qvx_net_ptr_t(cp->net, 0), val, unsigned(off), W, thr->event, thr->ecount);
  return true;
}

// The delay is converted to a simulation-time struct and the real is written through VPI with
// transport delay.
static void put_real_delayed(vpiHandle h, double val, uint64_t delay) {
  s_vpi_time del;
  del.type = vpiSimTime;
  vpip_time_to_timestruct(&del, delay);
  s_vpi_value v;
  v.format = vpiRealVal;
  v.value.real = val;
  vpi_put_value(h, &v, &del, vpiTransportDelay);
}

bool of_ASSIGN_WR(vthread_t thr, qvx_code_s* cp) {
  put_real_delayed(cp->handle, thr->pop_real(), cp->bit_idx[0]);
  return true;
}

bool of_ASSIGN_WRD(vthread_t thr, qvx_code_s* cp) {
  put_real_delayed(cp->handle, thr->pop_real(), thr->words[cp->bit_idx[0]].w_uint);
  return true;
}

bool of_ASSIGN_WRE(vthread_t thr, qvx_code_s* cp) {
  QVX_CHECK(thr->event != 0);
  double val = thr->pop_real();
  if (thr->ecount == 0) {
    s_vpi_value v;
    v.format = vpiRealVal;
    v.value.real = val;
    vpi_put_value(cp->handle, &v, nullptr, vpiNoDelay);
  } else {
    // After either path, event and ecount are cleared so that a later event-controlled instruction
    // does not reuse them.
    schedule_evctl(cp->handle, val, thr->event, thr->ecount);
  }
  thr->event = nullptr;
  thr->ecount = 0;
  return true;
}

// ---- continuous assignment ---------------------------------------------------------------------

static void drop_cassign_link(qvx_net_t* net) {
  // Port 1 of the signal carries continuous assignment. Unlinking detaches the source net that
  // drove it, and clearing the field lets a new link be made.
  qvx_fun_signal_base* sig = sigfun_of(net);
  if (sig->cassign_link) {
    sig->cassign_link->unlink(qvx_net_ptr_t(net, 1));
    sig->cassign_link = nullptr;
  }
}

bool of_CASSIGN_LINK(vthread_t, qvx_code_s* cp) {
  qvx_net_t* dst = cp->net;
  qvx_net_t* src = cp->net2;
  qvx_fun_signal_base* sig = sigfun_of(dst);
  // A signal holds at most one linked source, so a second link without a deassign fails this
  // check.
  QVX_CHECK(sig->cassign_link == 0);
  sig->cassign_link = src;
  src->link(qvx_net_ptr_t(dst, 1));
  return true;
}

bool of_CASSIGN_VEC4(vthread_t thr, qvx_code_s* cp) {
  qvx_vector4_t val = thr->pop_vec4();
  // The old linked source is detached first, so it no longer drives port 1 after the constant is
  // sent.
  drop_cassign_link(cp->net);
  qvx_send_vec4(qvx_net_ptr_t(cp->net, 1), val, nullptr);
  return true;
}

bool of_CASSIGN_VEC4_OFF(vthread_t thr, qvx_code_s* cp) {
  // The offset is read as a signed 32-bit value, so register 0xFFFFFFFF means -1. The link is
  // dropped even when trimming later finds no overlap.
  int64_t off = int32_t(thr->words[cp->bit_idx[0]].w_int);
  qvx_vector4_t val = thr->pop_vec4();
  if (thr->flags[4] == BIT4_1) return true;
  drop_cassign_link(cp->net);
  unsigned W = signal_of(cp->net)->value_size();
  if (!trim_to_target(val, off, W)) return true;
  qvx_send_vec4_pv(qvx_net_ptr_t(cp->net, 1), val, unsigned(off), W, nullptr);
  return true;
}

bool of_CASSIGN_WR(vthread_t thr, qvx_code_s* cp) {
  double val = thr->pop_real();
  drop_cassign_link(cp->net);
  qvx_send_real(qvx_net_ptr_t(cp->net, 1), val, nullptr);
  return true;
}

bool of_DEASSIGN(vthread_t, qvx_code_s* cp) {
  qvx_net_t* net = cp->net;
  unsigned base = cp->bit_idx[0];
  unsigned width = cp->bit_idx[1];
  unsigned W = signal_of(net)->value_size();
  // Out-of-range parts are clamped. With W 8, base 6 and width 4 become width 2, and base 8 or
  // more does nothing.
  if (base >= W) return true;
  if (base + width > W) width = W - base;
  qvx_fun_signal_base* sig = sigfun_of(net);
  if (base == 0 && width == W) {
    drop_cassign_link(net);
    sig->deassign();
    return true;
  }
  // A partial deassign while a net is linked prints a message and ends the run with status 1.
  if (sig->cassign_link) {
    fprintf(stderr, "Sorry: when a signal is assigning a register, I cannot deassign part of it.\n");
    qvx_exit(1);
  }
  sig->deassign_pv(base, width);
  return true;
}

bool of_DEASSIGN_WR(vthread_t, qvx_code_s* cp) {
  drop_cassign_link(cp->net);
  sigfun_of(cp->net)->deassign();
  return true;
}

// ---- force and release -------------------------------------------------------------------------

bool of_FORCE_LINK(vthread_t, qvx_code_s* cp) {
  qvx_net_t* dst = cp->net;
  QVX_CHECK(dst->fil && "dst->fil");
  // The filter records the forcing source net, which is later removed by force_unlink on release.
  dst->fil->force_link(dst, cp->net2);
  return true;
}

bool of_FORCE_VEC4(vthread_t thr, qvx_code_s* cp) {
  qvx_net_t* net = cp->net;
  QVX_CHECK(net->fil && "net->fil");
  unsigned W = net->fil->filter_size();
  qvx_vector4_t val = thr->pop_vec4();
  // A narrower value is zero-extended to the net's width.
  if (val.size() > W)
    val = coerce_to_width(val, W);
  else if (val.size() < W)
    val.resize(W, BIT4_0);
  // The all-ones mask forces every bit of the net.
  net->force_vec4(val, qvx_vector2_t(qvx_vector2_t::FILL1, W));
  return true;
}

bool of_FORCE_VEC4_OFF(vthread_t thr, qvx_code_s* cp) {
  qvx_net_t* net = cp->net;
  int64_t off = int32_t(thr->words[cp->bit_idx[0]].w_int);
  qvx_vector4_t val = thr->pop_vec4();
  if (thr->flags[4] == BIT4_1) return true;
  QVX_CHECK(net->fil && "net->fil");
  unsigned W = net->fil->filter_size();
  // Offsets at or beyond W, or below -W, force nothing.
  if (off < -int64_t(W) || off >= int64_t(W)) return true;
  if (!trim_to_target(val, off, W)) return true;
  qvx_vector2_t mask(qvx_vector2_t::FILL0, W);
  // Only the bits that val covers are set in the mask. For example, W 8, off 2 and a 3-bit val
  // give mask bits 2 through 4.
  for (unsigned i = 0; i < val.size(); i++) mask.set_bit(unsigned(off) + i, 1);
  qvx_vector4_t cur(W, BIT4_Z);
  // The full-width value starts from the current value with val overlaid, so unmasked bits hold
  // the net's present bits.
  signal_of(net)->vec4_value(cur);
  cur.set_vec(unsigned(off), val);
  net->force_vec4(cur, mask);
  return true;
}

bool of_FORCE_VEC4_OFF_D(vthread_t thr, qvx_code_s* cp) {
  qvx_net_t* net = cp->net;
  int64_t off = int32_t(thr->words[cp->bit_idx[0]].w_int);
  uint64_t delay = thr->words[cp->bit_idx[1]].w_uint;
  qvx_vector4_t val = thr->pop_vec4();
  if (thr->flags[4] == BIT4_1) return true;
  QVX_CHECK(net->fil && "net->fil");
  unsigned W = net->fil->filter_size();
  if (off < -int64_t(W) || off >= int64_t(W)) return true;
  // The offset and value go to the scheduler untrimmed, and the delay comes from an index
  // register.
  schedule_force_vector(net, off, W, val, delay);
  return true;
}

bool of_FORCE_WR(vthread_t thr, qvx_code_s* cp) {
  double val = thr->pop_real();
  // A real value is forced through a one-bit mask.
  cp->net->force_real(val, qvx_vector2_t(qvx_vector2_t::FILL1, 1));
  return true;
}

static bool do_release_vec(qvx_code_s* cp, bool net_flag) {
  qvx_net_t* net = cp->net;
  unsigned base = cp->bit_idx[0];
  unsigned width = cp->bit_idx[1];
  QVX_CHECK(net->fil && "net->fil");
  unsigned W = net->fil->filter_size();
  if (base >= W) return true;
  if (base + width > W) width = W - base;
  // The forcing link is removed before the release, so a linked force source stops driving the
  // net.
  net->fil->force_unlink();
  qvx_net_ptr_t ptr(net, 0);
  if (base == 0 && width == W)
    net->fil->release(ptr, net_flag);
  else
    net->fil->release_pv(ptr, base, width, net_flag);
  // After the release, the functor's force state is cleared without asking it to run now.
  if (net->fun) net->fun->force_flag(false);
  return true;
}

bool of_RELEASE_NET(vthread_t, qvx_code_s* cp) { return do_release_vec(cp, true); }
bool of_RELEASE_REG(vthread_t, qvx_code_s* cp) { return do_release_vec(cp, false); }

bool of_RELEASE_WR(vthread_t, qvx_code_s* cp) {
  qvx_net_t* net = cp->net;
  QVX_CHECK(net->fil && "net->fil");
  net->fil->force_unlink();
  // The release counts as a net release when bit_idx[0] is 0.
  net->fil->release(qvx_net_ptr_t(net, 0), cp->bit_idx[0] == 0);
  return true;
}

// ---- named events ------------------------------------------------------------------------------

bool of_EVENT(vthread_t thr, qvx_code_s* cp) {
  // A one-bit X value is sent to port 0 of the event net using the thread's context.
  static const qvx_vector4_t one_x(1, BIT4_X);
  qvx_send_vec4(qvx_net_ptr_t(cp->net, 0), one_x, thr->wt_context);
  return true;
}

// The delayed trigger is delivered to the event's own functor, as "%event" does at once,
// so that threads waiting on the event wake when it fires.
bool of_EVENT_NB(vthread_t thr, qvx_code_s* cp) {
  static const qvx_vector4_t one_x(1, BIT4_X);
  // The delay is read from the index register named by bit_idx[0].
  schedule_assign_vector(qvx_net_ptr_t(cp->net, 0), 0, 0, one_x, thr->words[cp->bit_idx[0]].w_uint);
  return true;
}

// ---- loads and stores --------------------------------------------------------------------------

bool of_LOAD_VEC4(vthread_t thr, qvx_code_s* cp) {
  qvx_net_t* net = cp->net;
  // A plain four-state wire that is not forced is copied directly from its filter's stored value.
  if (const qvx_vector4_t* v = net->fil ? net->fil->unforced_vec4() : nullptr) {
    thr->push_vec4(*v);
    return true;
  }
  qvx_signal_value* sig = net->fil ? net->fil->as_signal_value() : nullptr;
  if (!sig) {
    std::cerr << thr->get_fileline() << "%load/v error: Net arg not a signal? "
              << (net->fil ? qvx_type_name(typeid(*net->fil)) : net->fun ? qvx_type_name(typeid(*net->fun)) : std::string("<>"))
              << std::endl;
    QVX_CHECK(sig && "sig");
  }
  // An empty vector is placed on the stack and filled in place by the signal.
  thr->stack_vec4_.emplace_back();
  sig->vec4_value(thr->stack_vec4_.back());
  return true;
}

bool of_STORE_VEC4(vthread_t thr, qvx_code_s* cp) {
  qvx_net_ptr_t ptr(cp->net, 0);
  unsigned off_index = cp->bit_idx[0];
  unsigned wid = cp->bit_idx[1];
  qvx_vector4_t& val = thr->peek_vec4();
  // A wider value is cut to its low wid bits, and a narrower one stops the run.
  QVX_REQUIRE(val.size() >= wid, "the vector to store is narrower than the instruction's width");
  if (val.size() > wid) val = qvx_vector4_t(val, 0, wid);
  // The direct store is tried only without an offset register, and only when the functor accepts
  // it; the value is then dropped without sending.
  if (off_index == 0 && cp->net->fun && cp->net->fun->store_vec4_direct(cp->net, val)) {
    thr->drop_vec4();
    return true;
  }
  int64_t off = off_index ? thr->words[off_index].w_int : 0;
  // When an offset register is used, flag 4 set to 1 discards the store.
  if (off_index != 0 && thr->flags[4] == BIT4_1) {
    thr->pop_vec4(1);
    return true;
  }
  unsigned W = signal_of(cp->net)->value_size();
  // A whole-width store at offset 0 is sent as a full value. Any other store is trimmed and sent
  // as a part, or nothing is sent when it does not overlap, and the value is popped in every case.
  if (off == 0 && val.size() == W) {
    qvx_send_vec4(ptr, val, thr->wt_context);
  } else if (trim_to_target(val, off, W)) {
    qvx_send_vec4_pv(ptr, val, unsigned(off), W, thr->wt_context);
  }
  thr->pop_vec4(1);
  return true;
}

// Memory words: the address is the low 32 bits of the register, unsigned; an address past
// the end reads as all X and is not written. Flag 4 set means the address held X or Z.
bool of_LOAD_VEC4A(vthread_t thr, qvx_code_s* cp) {
  __vpiArray* arr = cp->array;
  if (thr->flags[4] == BIT4_1) {
    thr->push_vec4(qvx_vector4_t(arr->get_word_size(), BIT4_X));
    return true;
  }
  // The address is the low 32 bits of the register named by bit_idx[0].
  thr->push_vec4(arr->get_word(uint32_t(thr->words[cp->bit_idx[0]].w_uint)));
  return true;
}

// A non-blocking write of a memory word part: operand registers 0 stand for offset and delay 0.
bool of_ASSIGN_VEC4_A_D(vthread_t thr, qvx_code_s* cp) {
  __vpiArray* arr = cp->array;
  int64_t off = cp->bit_idx[0] ? thr->words[cp->bit_idx[0]].w_int : 0;
  uint64_t delay = cp->bit_idx[1] ? thr->words[cp->bit_idx[1]].w_uint : 0;
  // The word address always comes from index register 3.
  uint32_t adr = uint32_t(thr->words[3].w_uint);
  qvx_vector4_t val = thr->pop_vec4();
  if (thr->flags[4] == BIT4_1) return true;
  if (!trim_to_target(val, off, arr->get_word_size())) return true;
  schedule_assign_array_word(arr, adr, unsigned(off), val, delay);
  return true;
}

bool of_STORE_VEC4A(vthread_t thr, qvx_code_s* cp) {
  __vpiArray* arr = cp->array;
  unsigned adr_index = cp->bit_idx[0];
  unsigned off_index = cp->bit_idx[1];
  // Register index 0 stands for address 0 or offset 0. The word is written only when flag 4 is not
  // 1 and the part overlaps, and the value is popped either way.
  uint32_t adr = adr_index ? uint32_t(thr->words[adr_index].w_uint) : 0;
  int64_t off = off_index ? thr->words[off_index].w_int : 0;
  qvx_vector4_t& val = thr->peek_vec4();
  if (thr->flags[4] != BIT4_1 && trim_to_target(val, off, arr->get_word_size())) arr->set_word(adr, unsigned(off), val);
  thr->pop_vec4(1);
  return true;
}

bool of_LOAD_REAL(vthread_t thr, qvx_code_s* cp) {
  s_vpi_value val;
  val.format = vpiRealVal;
  // The value is preset to 0.0 before it is read through VPI in real format.
  val.value.real = 0.0;
  vpi_get_value(cp->handle, &val);
  thr->push_real(val.value.real);
  return true;
}

bool of_STORE_REAL(vthread_t thr, qvx_code_s* cp) {
  double val = thr->pop_real();
  // The real is sent to port 0 using the thread's context.
  qvx_send_real(qvx_net_ptr_t(cp->net, 0), val, thr->wt_context);
  return true;
}

bool of_PUSHI_REAL(vthread_t thr, qvx_code_s* cp) {
  // The real is decoded from the two immediate words.
  thr->push_real(qvx_decode_real(cp->bit_idx[0], cp->bit_idx[1]));
  return true;
}

bool of_DUP_REAL(vthread_t thr, qvx_code_s*) {
  thr->push_real(thr->peek_real());
  return true;
}

bool of_POP_REAL(vthread_t thr, qvx_code_s* cp) {
  // Pops cp->number values from the real stack.
  vthread_pop_real(thr, cp->number);
  return true;
}
