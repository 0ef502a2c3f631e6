// Event functors: edge, any-change, event-or and named events; event-control records.

#include "event_fun.h"

#include <cstring>

#include "compile.h"
#include "vpi/vpi_priv.h"
#include "vthread.h"

// Counts down one trigger and runs the record when the count reaches zero; a true result tells the
// caller to free it. Calling with a zero count is an internal error.
bool evctl::dec_and_run() {
  QVX_CHECK(ecount_ != 0);
  ecount_ -= 1;
  if (ecount_ == 0) run_run();
  return ecount_ == 0;
}

// Appends at the tail, so records are visited in the order they were scheduled.
void waitable_hooks_s::add_evctl(evctl* ev) {
  *evctl_tail_ = ev;
  evctl_tail_ = &ev->next;
}

// Runs the event-control records that reach zero, then wakes the waiting chain as one
// scheduler event.
void waitable_hooks_s::run_waiting_threads_(vthread_s*& threads) {
  // Unlinks and deletes each record that reached zero and keeps the others in order. The tail
  // pointer is rebuilt to the last kept record so later appends stay after it; with none kept, it
  // points at the list head.
  evctl** link = &evctl_list_;
  evctl* cur = evctl_list_;
  evctl_tail_ = &evctl_list_;
  while (cur) {
    evctl* next = cur->next;
    if (cur->dec_and_run()) {
      *link = next;
      delete cur;
    } else {
      link = &cur->next;
      evctl_tail_ = &cur->next;
    }
    cur = next;
  }
  *evctl_tail_ = nullptr;
  // The chain is detached before scheduling, so threads that start waiting again are collected in
  // a fresh chain.
  if (threads) {
    vthread_s* chain = threads;
    threads = nullptr;
    vthread_schedule_list(chain);
  }
}

// ---- edge ------------------------------------------------------------------------------------

qvx_fun_edge_sa::qvx_fun_edge_sa(uint16_t mask) : edge_mask_(mask) {
  // One remembered bit per port, X until a value arrives.
  for (auto& b : last_bits_) b = BIT4_X;
}

// The new thread becomes the head, and the old head is returned to the caller.
vthread_s* qvx_fun_edge_sa::add_waiting_thread(vthread_s* thr) {
  vthread_s* prev = waiting_threads_;
  waiting_threads_ = thr;
  return prev;
}

bool qvx_fun_edge_sa::recv_vec4_(const qvx_vector4_t& bit, qvx_bit4_t& old_bit, vthread_s*& threads) {
  // Only bit 0 is tested; an empty value counts as X.
  qvx_bit4_t nb = bit.size() > 0 ? bit.value(0) : BIT4_X;
  qvx_bit4_t ob = old_bit;
  old_bit = nb;
  // The mask holds one bit per old/new pair, at index 4 times the old code plus the new one. A
  // zero mask fires on every value received, even an unchanged one.
  if (edge_mask_ == 0 || (edge_mask_ & (1u << (4 * ob + nb)))) {
    run_waiting_threads_(threads);
    return true;
  }
  return false;
}

void qvx_fun_edge_sa::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  // The value is forwarded only when the event fired.
  if (recv_vec4_(bit, last_bits_[port.port()], waiting_threads_)) port.ptr()->send_vec4(bit, nullptr);
}

void qvx_fun_edge_sa::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  // Edge events accept a part only at offset 0.
  QVX_REQUIRE(base == 0, "a part of a value reached an event");
  if (recv_vec4_(bit, last_bits_[port.port()], waiting_threads_)) port.ptr()->send_vec4_pv(bit, base, vwid, nullptr);
}

// ---- any change ------------------------------------------------------------------------------

namespace {
struct anyedge_vec4_value : anyedge_value {
  qvx_vector4_t old_bits;
  bool recv_vec4(const qvx_vector4_t& bit) {
    // Same width: an empty or identical value is no change. A first value is compared with all X
    // of its width, so an all-X first value is no change. Any other width change counts as a
    // change.
    if (old_bits.size() == bit.size()) {
      if (bit.size() == 0 || old_bits.eeq(bit)) return false;
      old_bits = bit;
      return true;
    }
    if (old_bits.size() == 0) {
      old_bits = qvx_vector4_t(bit.size(), BIT4_X);
      if (old_bits.eeq(bit)) return false;
    }
    old_bits = bit;
    return true;
  }
  bool recv_vec4_pv(const qvx_vector4_t& bit, unsigned base, unsigned vwid) {
    // The full value is rebuilt from the last one, or from all Z if there is none, with the part
    // written in. The last value must already have the full width.
    qvx_vector4_t tmp = old_bits.size() ? old_bits : qvx_vector4_t(vwid, BIT4_Z);
    QVX_REQUIRE(base + bit.size() <= vwid && tmp.size() == vwid, "a part reaches past the end of its value");
    tmp.set_vec(base, bit);
    return recv_vec4(tmp);
  }
};

struct anyedge_real_value : anyedge_value {
  // Starts at 0.0, so a first value of 0.0 is no change.
  double old_real = 0.0;
  bool recv_real(double r) {
    if (r == old_real) return false;
    old_real = r;
    return true;
  }
};

struct anyedge_string_value : anyedge_value {
  // Starts empty, so a first empty string is no change.
  std::string old_str;
  bool recv_string(const std::string& s) {
    if (s == old_str) return false;
    old_str = s;
    return true;
  }
};

template <class T>
T* holder(anyedge_value*& slot) {
  // Creates the holder on first use; a port that later receives another kind of value fails the
  // check.
  if (!slot) slot = new T;
  T* h = dynamic_cast<T*>(slot);
  QVX_CHECK(h && "value");
  return h;
}
}  // namespace

qvx_fun_anyedge_sa::qvx_fun_anyedge_sa() {
  for (auto& v : last_values_) v = nullptr;
}

vthread_s* qvx_fun_anyedge_sa::add_waiting_thread(vthread_s* thr) {
  vthread_s* prev = waiting_threads_;
  waiting_threads_ = thr;
  return prev;
}

void qvx_fun_anyedge_sa::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  if (holder<anyedge_vec4_value>(last_values_[port.port()])->recv_vec4(bit)) {
    run_waiting_threads_(waiting_threads_);
    port.ptr()->send_vec4(bit, nullptr);
  }
}

void qvx_fun_anyedge_sa::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  if (holder<anyedge_vec4_value>(last_values_[port.port()])->recv_vec4_pv(bit, base, vwid)) {
    run_waiting_threads_(waiting_threads_);
    // What is forwarded is the part itself, not the rebuilt full value.
    port.ptr()->send_vec4(bit, nullptr);
  }
}

void qvx_fun_anyedge_sa::recv_real(qvx_net_ptr_t port, double bit, qvx_context_t) {
  if (holder<anyedge_real_value>(last_values_[port.port()])->recv_real(bit)) {
    run_waiting_threads_(waiting_threads_);
    // Real and string changes forward an empty four-state vector in place of the value.
    port.ptr()->send_vec4(qvx_vector4_t(), nullptr);
  }
}

void qvx_fun_anyedge_sa::recv_string(qvx_net_ptr_t port, const std::string& bit, qvx_context_t) {
  if (holder<anyedge_string_value>(last_values_[port.port()])->recv_string(bit)) {
    run_waiting_threads_(waiting_threads_);
    port.ptr()->send_vec4(qvx_vector4_t(), nullptr);
  }
}

// ---- event-or and named events ---------------------------------------------------------------

vthread_s* qvx_fun_event_or_sa::add_waiting_thread(vthread_s* thr) {
  vthread_s* prev = waiting_threads_;
  waiting_threads_ = thr;
  return prev;
}

void qvx_fun_event_or_sa::recv_vec4(qvx_net_ptr_t, const qvx_vector4_t& bit, qvx_context_t) {
  // Any value on any port fires the event with no change test. It then goes out through the head
  // net given at build time, which may not be the net that received it.
  run_waiting_threads_(waiting_threads_);
  out_net_->send_vec4(bit, nullptr);
}

vthread_s* qvx_named_event_sa::add_waiting_thread(vthread_s* thr) {
  vthread_s* prev = waiting_threads_;
  waiting_threads_ = thr;
  return prev;
}

void qvx_named_event_sa::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  run_waiting_threads_(waiting_threads_);
  port.ptr()->send_vec4(bit, nullptr);
  // The event's VPI object must be a __vpiNamedEvent. Its callbacks run after the waiters are
  // scheduled and the value is sent.
  auto* obj = dynamic_cast<__vpiNamedEvent*>(event_object_);
  QVX_CHECK(obj && "obj");
  obj->run_vpi_callbacks();
}

// ---- automatic forms -------------------------------------------------------------------------

namespace {
// What an automatic event functor keeps in each context.
struct auto_event_instance {
  // One per activation: its own waiting chain, plus edge bits and any-change values for four
  // ports.
  vthread_s* threads = nullptr;
  qvx_bit4_t bits[4] = {BIT4_X, BIT4_X, BIT4_X, BIT4_X};
  anyedge_value* values[4] = {nullptr, nullptr, nullptr, nullptr};
};

// A context is an array of slots, and each automatic functor owns the slot at its context index.
auto_event_instance* instance_of(qvx_context_t context, unsigned idx) { return static_cast<auto_event_instance*>(context[idx]); }
// Waiters attach to the instance in the running thread's write context.
auto_event_instance* write_instance(unsigned idx) { return static_cast<auto_event_instance*>(vthread_get_wt_context_item(idx)); }

vthread_s* push_waiter(vthread_s*& head, vthread_s* thr) {
  vthread_s* prev = head;
  head = thr;
  return prev;
}

// Same rule as the static edge test, applied to the bit kept in an activation.
bool edge_fires(uint16_t mask, qvx_bit4_t& old_bit, const qvx_vector4_t& bit) {
  qvx_bit4_t nb = bit.size() > 0 ? bit.value(0) : BIT4_X;
  qvx_bit4_t ob = old_bit;
  old_bit = nb;
  return mask == 0 || (mask & (1u << (4 * ob + nb)));
}
}  // namespace

qvx_fun_edge_aa::qvx_fun_edge_aa(uint16_t mask) : edge_mask_(mask) {
  for (auto& b : last_bits_) b = BIT4_X;
  // Registers with the enclosing automatic scope, which hands back the slot index used in every
  // context.
  context_scope_ = vpip_peek_context_scope();
  context_index_ = vpip_add_item_to_context(this, context_scope_);
}

vthread_s* qvx_fun_edge_aa::add_waiting_thread(vthread_s* thr) { return push_waiter(write_instance(context_index_)->threads, thr); }

void qvx_fun_edge_aa::alloc_instance(qvx_context_t context) {
  context[context_index_] = new auto_event_instance;
  reset_instance(context);
}

void qvx_fun_edge_aa::reset_instance(qvx_context_t context) {
  auto_event_instance* inst = instance_of(context, context_index_);
  inst->threads = nullptr;
  // A new activation starts from the last values seen on static nets, so its first edge compares
  // with those rather than with X.
  for (int i = 0; i < 4; i++) inst->bits[i] = last_bits_[i];
}

void qvx_fun_edge_aa::recv_in_context_(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t context) {
  auto_event_instance* inst = instance_of(context, context_index_);
  if (edge_fires(edge_mask_, inst->bits[port.port()], bit)) {
    run_waiting_threads_(inst->threads);
    port.ptr()->send_vec4(bit, context);
  }
}

void qvx_fun_edge_aa::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t context) {
  if (context) {
    recv_in_context_(port, bit, context);
    return;
  }
  // A value from a static net reaches every live activation.
  for (qvx_context_t c = context_scope_->live_contexts; c; c = static_cast<qvx_context_t>(c[0])) recv_in_context_(port, bit, c);
  // Recorded after the loop so that activations created later start from this value.
  last_bits_[port.port()] = bit.size() > 0 ? bit.value(0) : BIT4_X;
}

qvx_fun_anyedge_aa::qvx_fun_anyedge_aa() {
  for (auto& v : last_values_) v = nullptr;
  context_scope_ = vpip_peek_context_scope();
  context_index_ = vpip_add_item_to_context(this, context_scope_);
}

vthread_s* qvx_fun_anyedge_aa::add_waiting_thread(vthread_s* thr) {
  return push_waiter(write_instance(context_index_)->threads, thr);
}

void qvx_fun_anyedge_aa::alloc_instance(qvx_context_t context) {
  context[context_index_] = new auto_event_instance;
  reset_instance(context);
}

void qvx_fun_anyedge_aa::reset_instance(qvx_context_t context) {
  auto_event_instance* inst = instance_of(context, context_index_);
  inst->threads = nullptr;
  for (int i = 0; i < 4; i++) {
    // Copies each port's last static value into the instance. A port with no static value has any
    // existing holder reset to its starting state: empty string, all X at its width, or 0.0.
    if (auto* v = dynamic_cast<anyedge_vec4_value*>(last_values_[i])) {
      *holder<anyedge_vec4_value>(inst->values[i]) = *v;
    } else if (auto* r = dynamic_cast<anyedge_real_value*>(last_values_[i])) {
      *holder<anyedge_real_value>(inst->values[i]) = *r;
    } else if (auto* st = dynamic_cast<anyedge_string_value*>(last_values_[i])) {
      *holder<anyedge_string_value>(inst->values[i]) = *st;
    } else if (auto* is = dynamic_cast<anyedge_string_value*>(inst->values[i])) {
      is->old_str.clear();
    } else if (auto* iv = dynamic_cast<anyedge_vec4_value*>(inst->values[i])) {
      iv->old_bits.fill_bits(BIT4_X);
    } else if (auto* ir = dynamic_cast<anyedge_real_value*>(inst->values[i])) {
      ir->old_real = 0.0;
    }
  }
}

template <class F>
void qvx_fun_anyedge_aa::each_context_(qvx_context_t context, F fn) {
  if (context) {
    fn(context);
    return;
  }
  // Without a context the value came from a static net and is applied to each live activation.
  for (qvx_context_t c = context_scope_->live_contexts; c; c = static_cast<qvx_context_t>(c[0])) fn(c);
}

void qvx_fun_anyedge_aa::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t context) {
  each_context_(context, [&](qvx_context_t c) {
    auto_event_instance* inst = instance_of(c, context_index_);
    if (holder<anyedge_vec4_value>(inst->values[port.port()])->recv_vec4(bit)) {
      run_waiting_threads_(inst->threads);
      port.ptr()->send_vec4(bit, c);
    }
  });
  // Only static values update what new activations start from, and the bits are stored directly,
  // without change detection.
  if (!context) holder<anyedge_vec4_value>(last_values_[port.port()])->old_bits = bit;
}

void qvx_fun_anyedge_aa::recv_real(qvx_net_ptr_t port, double bit, qvx_context_t context) {
  each_context_(context, [&](qvx_context_t c) {
    auto_event_instance* inst = instance_of(c, context_index_);
    if (holder<anyedge_real_value>(inst->values[port.port()])->recv_real(bit)) {
      run_waiting_threads_(inst->threads);
      port.ptr()->send_vec4(qvx_vector4_t(), c);
    }
  });
  if (!context) holder<anyedge_real_value>(last_values_[port.port()])->old_real = bit;
}

void qvx_fun_anyedge_aa::recv_string(qvx_net_ptr_t port, const std::string& bit, qvx_context_t context) {
  each_context_(context, [&](qvx_context_t c) {
    auto_event_instance* inst = instance_of(c, context_index_);
    if (holder<anyedge_string_value>(inst->values[port.port()])->recv_string(bit)) {
      run_waiting_threads_(inst->threads);
      port.ptr()->send_vec4(qvx_vector4_t(), c);
    }
  });
  if (!context) holder<anyedge_string_value>(last_values_[port.port()])->old_str = bit;
}

qvx_fun_event_or_aa::qvx_fun_event_or_aa(qvx_net_t* out) : out_net_(out) {
  context_scope_ = vpip_peek_context_scope();
  context_index_ = vpip_add_item_to_context(this, context_scope_);
}

vthread_s* qvx_fun_event_or_aa::add_waiting_thread(vthread_s* thr) {
  return push_waiter(write_instance(context_index_)->threads, thr);
}

// Event-or keeps only a waiting chain per context; the instance's bits and values stay unused.
void qvx_fun_event_or_aa::alloc_instance(qvx_context_t context) { context[context_index_] = new auto_event_instance; }
void qvx_fun_event_or_aa::reset_instance(qvx_context_t context) { instance_of(context, context_index_)->threads = nullptr; }

void qvx_fun_event_or_aa::recv_vec4(qvx_net_ptr_t, const qvx_vector4_t& bit, qvx_context_t context) {
  if (context) {
    run_waiting_threads_(instance_of(context, context_index_)->threads);
    out_net_->send_vec4(bit, context);
    return;
  }
  for (qvx_context_t c = context_scope_->live_contexts; c; c = static_cast<qvx_context_t>(c[0])) {
    run_waiting_threads_(instance_of(c, context_index_)->threads);
    // Sent through the head net, in each activation's own context.
    out_net_->send_vec4(bit, c);
  }
}

qvx_named_event_aa::qvx_named_event_aa() { context_index_ = vpip_add_item_to_context(this, vpip_peek_context_scope()); }

vthread_s* qvx_named_event_aa::add_waiting_thread(vthread_s* thr) {
  return push_waiter(write_instance(context_index_)->threads, thr);
}

void qvx_named_event_aa::alloc_instance(qvx_context_t context) { context[context_index_] = new auto_event_instance; }
void qvx_named_event_aa::reset_instance(qvx_context_t context) { instance_of(context, context_index_)->threads = nullptr; }

void qvx_named_event_aa::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t context) {
  // An automatic named event is only triggered with a context, and unlike the static form it runs
  // no VPI callbacks.
  QVX_CHECK(context && "context");
  run_waiting_threads_(instance_of(context, context_index_)->threads);
  port.ptr()->send_vec4(bit, context);
}

// ---- event-control records -------------------------------------------------------------------

namespace {
struct evctl_vector : evctl {
  qvx_net_ptr_t ptr;
  qvx_vector4_t value;
  unsigned base, vwid;
  evctl_vector(qvx_net_ptr_t p, const qvx_vector4_t& v, unsigned b, unsigned w, uint64_t ec)
      : evctl(ec), ptr(p), value(v), base(b), vwid(w) {}
  void run_run() override {
    // A nonzero vwid sends a part of a vwid-bit value at base; zero sends the whole value.
    if (vwid != 0)
      qvx_send_vec4_pv(ptr, value, base, vwid, nullptr);
    else
      qvx_send_vec4(ptr, value, nullptr);
  }
};

struct evctl_real : evctl {
  __vpiHandle* handle;
  double value;
  evctl_real(__vpiHandle* h, double v, uint64_t ec) : evctl(ec), handle(h), value(v) {}
  void run_run() override {
    s_vpi_value val;
    val.format = vpiRealVal;
    val.value.real = value;
    // The stored real is written through VPI with no delay when the record runs.
    vpi_put_value(handle, &val, nullptr, vpiNoDelay);
  }
};

waitable_hooks_s* waitable_of(qvx_net_t* event) {
  // The event net must exist and carry a functor that can be waited on.
  waitable_hooks_s* ep = event && event->fun ? event->fun->as_waitable() : nullptr;
  QVX_CHECK(ep && "ep");
  return ep;
}
}  // namespace

void schedule_evctl(qvx_net_ptr_t ptr, const qvx_vector4_t& value, unsigned base, unsigned vwid, qvx_net_t* event,
                    uint64_t ecount) {
  // The record runs once the event has fired ecount times, each firing counting it down by one.
  waitable_of(event)->add_evctl(new evctl_vector(ptr, value, base, vwid, ecount));
}

void schedule_evctl(__vpiHandle* handle, double value, qvx_net_t* event, uint64_t ecount) {
  waitable_of(event)->add_evctl(new evctl_real(handle, value, ecount));
}

// ---- builders --------------------------------------------------------------------------------

void compile_event(const std::string& label, const std::string& type, bool is_or, const std::vector<std::string>& inputs) {
  // Functors built inside an automatic scope keep their state per activation.
  bool automatic = vpip_peek_current_scope() && vpip_peek_current_scope()->is_automatic();
  if (is_or) {
    auto* node = new qvx_net_t;
    qvx_net_fun_t* fun;
    if (automatic)
      fun = new qvx_fun_event_or_aa(node);
    else
      fun = new qvx_fun_event_or_sa(node);
    node->fun = fun;
    define_functor_symbol(label, node);
    qvx_net_t* cur = node;
    for (size_t i = 0; i < inputs.size(); i++) {
      // Each net has four ports, so every fourth input starts a further net that shares the one
      // functor, and only the first net gets the label. For example, six inputs use ports 0 to 3
      // of the first net and ports 0 and 1 of a second.
      if (i > 0 && i % 4 == 0) {
        cur = new qvx_net_t;
        cur->fun = fun;
      }
      input_connect(cur, unsigned(i % 4), inputs[i]);
    }
    return;
  }
  qvx_net_fun_t* fun;
  if (type == "anyedge") {
    if (automatic)
      fun = new qvx_fun_anyedge_aa;
    else
      fun = new qvx_fun_anyedge_sa;
  } else {
    // Any other type name leaves the mask at 0, which fires on every value.
    uint16_t mask = 0;
    if (type == "posedge")
      mask = qvx_edge_posedge;
    else if (type == "negedge")
      mask = qvx_edge_negedge;
    else if (type == "edge")
      mask = qvx_edge_edge;
    // An edge functor remembers bits for four ports only, so more inputs are rejected.
    if (inputs.size() > 4) {
      compile_error_msg("too many inputs of an edge event");
      return;
    }
    if (automatic)
      fun = new qvx_fun_edge_aa(mask);
    else
      fun = new qvx_fun_edge_sa(mask);
  }
  auto* node = new qvx_net_t;
  node->fun = fun;
  define_functor_symbol(label, node);
  inputs_connect(node, inputs);
}

void compile_named_event(const std::string& label, const std::string& name, bool local_flag) {
  auto* node = new qvx_net_t;
  // A VPI object is made for every named event, but only the static functor is given it.
  vpiHandle obj = vpip_make_named_event(name.c_str(), node);
  if (vpip_peek_current_scope() && vpip_peek_current_scope()->is_automatic())
    node->fun = new qvx_named_event_aa;
  else
    node->fun = new qvx_named_event_sa(obj);
  define_functor_symbol(label, node);
  compile_vpi_symbol(label, obj);
  // A local event is not attached to the current scope.
  if (!local_flag) vpip_attach_to_current_scope(obj);
}
