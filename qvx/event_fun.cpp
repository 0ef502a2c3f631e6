// Event functors: edge, any-change, event-or and named events; event-control records.

#include "event_fun.h"

#include <cstring>

#include "compile.h"
#include "vpi/vpi_priv.h"
#include "vthread.h"

bool evctl::dec_and_run() {
  QVX_CHECK(ecount_ != 0);
  ecount_ -= 1;
  if (ecount_ == 0) run_run();
  return ecount_ == 0;
}

void waitable_hooks_s::add_evctl(evctl* ev) {
  *evctl_tail_ = ev;
  evctl_tail_ = &ev->next;
}

// Runs the event-control records that reach zero, then wakes the waiting chain as one
// scheduler event.
void waitable_hooks_s::run_waiting_threads_(vthread_s*& threads) {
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
  if (threads) {
    vthread_s* chain = threads;
    threads = nullptr;
    vthread_schedule_list(chain);
  }
}

// ---- edge ------------------------------------------------------------------------------------

qvx_fun_edge_sa::qvx_fun_edge_sa(uint16_t mask) : edge_mask_(mask) {
  for (auto& b : last_bits_) b = BIT4_X;
}

vthread_s* qvx_fun_edge_sa::add_waiting_thread(vthread_s* thr) {
  vthread_s* prev = waiting_threads_;
  waiting_threads_ = thr;
  return prev;
}

bool qvx_fun_edge_sa::recv_vec4_(const qvx_vector4_t& bit, qvx_bit4_t& old_bit, vthread_s*& threads) {
  qvx_bit4_t nb = bit.size() > 0 ? bit.value(0) : BIT4_X;
  qvx_bit4_t ob = old_bit;
  old_bit = nb;
  if (edge_mask_ == 0 || (edge_mask_ & (1u << (4 * ob + nb)))) {
    run_waiting_threads_(threads);
    return true;
  }
  return false;
}

void qvx_fun_edge_sa::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  if (recv_vec4_(bit, last_bits_[port.port()], waiting_threads_)) port.ptr()->send_vec4(bit, nullptr);
}

void qvx_fun_edge_sa::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  QVX_CHECK(base == 0);
  if (recv_vec4_(bit, last_bits_[port.port()], waiting_threads_)) port.ptr()->send_vec4_pv(bit, base, vwid, nullptr);
}

// ---- any change ------------------------------------------------------------------------------

namespace {
struct anyedge_vec4_value : anyedge_value {
  qvx_vector4_t old_bits;
  bool recv_vec4(const qvx_vector4_t& bit) {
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
    qvx_vector4_t tmp = old_bits.size() ? old_bits : qvx_vector4_t(vwid, BIT4_Z);
    QVX_CHECK(base + bit.size() <= vwid);
    QVX_CHECK(tmp.size() == vwid);
    tmp.set_vec(base, bit);
    return recv_vec4(tmp);
  }
};

struct anyedge_real_value : anyedge_value {
  double old_real = 0.0;
  bool recv_real(double r) {
    if (r == old_real) return false;
    old_real = r;
    return true;
  }
};

struct anyedge_string_value : anyedge_value {
  std::string old_str;
  bool recv_string(const std::string& s) {
    if (s == old_str) return false;
    old_str = s;
    return true;
  }
};

template <class T>
T* holder(anyedge_value*& slot) {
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
    port.ptr()->send_vec4(bit, nullptr);
  }
}

void qvx_fun_anyedge_sa::recv_real(qvx_net_ptr_t port, double bit, qvx_context_t) {
  if (holder<anyedge_real_value>(last_values_[port.port()])->recv_real(bit)) {
    run_waiting_threads_(waiting_threads_);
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
  auto* obj = dynamic_cast<__vpiNamedEvent*>(event_object_);
  QVX_CHECK(obj && "obj");
  obj->run_vpi_callbacks();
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
    vpi_put_value(handle, &val, nullptr, vpiNoDelay);
  }
};

waitable_hooks_s* waitable_of(qvx_net_t* event) {
  waitable_hooks_s* ep = event && event->fun ? event->fun->as_waitable() : nullptr;
  QVX_CHECK(ep && "ep");
  return ep;
}
}  // namespace

void schedule_evctl(qvx_net_ptr_t ptr, const qvx_vector4_t& value, unsigned base, unsigned vwid, qvx_net_t* event,
                    uint64_t ecount) {
  waitable_of(event)->add_evctl(new evctl_vector(ptr, value, base, vwid, ecount));
}

void schedule_evctl(__vpiHandle* handle, double value, qvx_net_t* event, uint64_t ecount) {
  waitable_of(event)->add_evctl(new evctl_real(handle, value, ecount));
}

// ---- builders --------------------------------------------------------------------------------

void compile_event(const std::string& label, const std::string& type, bool is_or, const std::vector<std::string>& inputs) {
  if (vpip_peek_current_scope() && vpip_peek_current_scope()->is_automatic()) {
    compile_error_msg("sorry: events in automatic scopes are not supported");
    return;
  }
  if (is_or) {
    auto* node = new qvx_net_t;
    auto* fun = new qvx_fun_event_or_sa(node);
    node->fun = fun;
    define_functor_symbol(label, node);
    qvx_net_t* cur = node;
    for (size_t i = 0; i < inputs.size(); i++) {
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
    fun = new qvx_fun_anyedge_sa;
  } else {
    uint16_t mask = 0;
    if (type == "posedge")
      mask = qvx_edge_posedge;
    else if (type == "negedge")
      mask = qvx_edge_negedge;
    else if (type == "edge")
      mask = qvx_edge_edge;
    if (inputs.size() > 4) {
      compile_error_msg("too many inputs of an edge event");
      return;
    }
    fun = new qvx_fun_edge_sa(mask);
  }
  auto* node = new qvx_net_t;
  node->fun = fun;
  define_functor_symbol(label, node);
  inputs_connect(node, inputs);
}

void compile_named_event(const std::string& label, const std::string& name, bool local_flag) {
  auto* node = new qvx_net_t;
  vpiHandle obj = vpip_make_named_event(name.c_str(), node);
  node->fun = new qvx_named_event_sa(obj);
  define_functor_symbol(label, node);
  compile_vpi_symbol(label, obj);
  if (!local_flag) vpip_attach_to_current_scope(obj);
}
