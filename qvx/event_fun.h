/*
 * Declares the net functors that turn value changes into Verilog event triggers, in static (_sa)
 * and automatic (_aa) forms. Each functor is also a waitable_hooks_s, so threads and repeat-count
 * records can be hung on it. Values arrive through the qvx_net_fun_t recv_* overrides, and each
 * functor hands itself out as a waitable through as_waitable(). The static forms keep one
 * waiting_threads_ chain each. The automatic forms also derive from automatic_hooks_s and get
 * per-context state through alloc_instance and reset_instance. schedule_evctl and the compile_*
 * builders are the free entry points around these classes.
 */
#pragma once
// Event functors: edges, any change, event-or and named events, with the chains of
// waiting threads and the repeat-count event-control records of non-blocking assignments.

#include <memory>
#include <string>

#include "net.h"

// Only pointers to threads and VPI handles are used in this header, so forward declarations are
// enough.
class vthread_s;
struct __vpiHandle;

// Record of one deferred action tied to an event and a count; records chain through next into a
// waitable's list, and each subclass supplies its action in run_run.
class evctl {
 public:
  // The count is fixed at construction and is 64 bits wide, like the ecount argument of
  // schedule_evctl.
  explicit evctl(uint64_t ecount) : ecount_(ecount) {}
  // Virtual, so a record can be deleted through an evctl pointer whatever its subclass.
  virtual ~evctl() = default;
  virtual void run_run() = 0;
  bool dec_and_run();
  // Single link, so a record can sit in only one list at a time.
  evctl* next = nullptr;

 private:
  uint64_t ecount_;
};

// Mixin shared by all event functors: each class supplies its own add_waiting_thread, while the
// evctl list and its tail pointer live here.
class waitable_hooks_s {
 public:
  virtual ~waitable_hooks_s() = default;
  virtual vthread_s* add_waiting_thread(vthread_s* thr) = 0;
  void add_evctl(evctl* ev);

 protected:
  // Takes the chain by reference, so the caller's own head pointer can be changed through it.
  void run_waiting_threads_(vthread_s*& threads);

 private:
  evctl* evctl_list_ = nullptr;
  // Starts at the list head, so the first add_evctl can write through the tail like every later
  // one, with no empty-list case.
  evctl** evctl_tail_ = &evctl_list_;
};

// Edge detector for the change pattern given by edge_mask; recv_vec4 and recv_vec4_pv both have
// recv_vec4_ as their private helper.
class qvx_fun_edge_sa : public qvx_net_fun_t, public waitable_hooks_s {
 public:
  explicit qvx_fun_edge_sa(uint16_t edge_mask);
  waitable_hooks_s* as_waitable() override { return this; }
  vthread_s* add_waiting_thread(vthread_s* thr) override;
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;

 private:
  // Takes the stored last bit and the thread chain by reference so it can update both; the bool is
  // its result for the caller.
  bool recv_vec4_(const qvx_vector4_t& bit, qvx_bit4_t& old_bit, vthread_s*& threads);
  // Four fixed slots; one slot at a time is handed to recv_vec4_ as old_bit.
  qvx_bit4_t last_bits_[4];
  uint16_t edge_mask_;
  vthread_s* waiting_threads_ = nullptr;
};

// Empty base with a virtual destructor, so last values of different kinds can be held and deleted
// through one pointer type.
class anyedge_value {
 public:
  virtual ~anyedge_value() = default;
};

// Any-change detector that accepts vector, real and string inputs, keeping previous values as
// anyedge_value objects.
class qvx_fun_anyedge_sa : public qvx_net_fun_t, public waitable_hooks_s {
 public:
  qvx_fun_anyedge_sa();
  waitable_hooks_s* as_waitable() override { return this; }
  vthread_s* add_waiting_thread(vthread_s* thr) override;
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;
  void recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) override;
  void recv_real(qvx_net_ptr_t port, double bit, qvx_context_t) override;
  void recv_string(qvx_net_ptr_t port, const std::string& bit, qvx_context_t) override;

 private:
  // Four raw pointers to objects of anyedge_value subclasses.
  anyedge_value* last_values_[4];
  vthread_s* waiting_threads_ = nullptr;
};

// Event-or form: holds an output net as well as its own waiting chain.
class qvx_fun_event_or_sa : public qvx_net_fun_t, public waitable_hooks_s {
 public:
  explicit qvx_fun_event_or_sa(qvx_net_t* out) : out_net_(out) {}
  waitable_hooks_s* as_waitable() override { return this; }
  vthread_s* add_waiting_thread(vthread_s* thr) override;
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;

 private:
  // Given at construction; this class never deletes it.
  qvx_net_t* out_net_;
  vthread_s* waiting_threads_ = nullptr;
};

// Functor for a named event, tied to the VPI handle of the event object.
class qvx_named_event_sa : public qvx_net_fun_t, public waitable_hooks_s {
 public:
  explicit qvx_named_event_sa(__vpiHandle* eh) : event_object_(eh) {}
  waitable_hooks_s* as_waitable() override { return this; }
  vthread_s* add_waiting_thread(vthread_s* thr) override;
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) override;

 private:
  __vpiHandle* event_object_;
  vthread_s* waiting_threads_ = nullptr;
};

// Automatic forms: waiting threads (and last inputs) per activation context of their scope.
struct __vpiScope;

// Automatic edge detector: it has no waiting_threads_ field, and alloc_instance and reset_instance
// each take a context, so per-context state is made and cleared through them.
class qvx_fun_edge_aa : public qvx_net_fun_t, public waitable_hooks_s, public automatic_hooks_s {
 public:
  explicit qvx_fun_edge_aa(uint16_t edge_mask);
  waitable_hooks_s* as_waitable() override { return this; }
  vthread_s* add_waiting_thread(vthread_s* thr) override;
  void alloc_instance(qvx_context_t context) override;
  void reset_instance(qvx_context_t context) override;
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t context) override;
  // Allocation goes through the qvx_net_fun_t operator new.
  static void* operator new(size_t size) { return qvx_net_fun_t::operator new(size); }
  // Deleting an instance fails the check, so every instance must live for the whole run.
  static void operator delete(void*) { QVX_CHECK(0 && "functors are never deleted"); }

 private:
  void recv_in_context_(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t context);
  qvx_bit4_t last_bits_[4];
  uint16_t edge_mask_;
  unsigned context_index_;
  __vpiScope* context_scope_;
};

class qvx_fun_anyedge_aa : public qvx_net_fun_t, public waitable_hooks_s, public automatic_hooks_s {
 public:
  qvx_fun_anyedge_aa();
  waitable_hooks_s* as_waitable() override { return this; }
  vthread_s* add_waiting_thread(vthread_s* thr) override;
  void alloc_instance(qvx_context_t context) override;
  void reset_instance(qvx_context_t context) override;
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t context) override;
  void recv_real(qvx_net_ptr_t port, double bit, qvx_context_t context) override;
  void recv_string(qvx_net_ptr_t port, const std::string& bit, qvx_context_t context) override;
  static void* operator new(size_t size) { return qvx_net_fun_t::operator new(size); }
  static void operator delete(void*) { QVX_CHECK(0 && "functors are never deleted"); }

 private:
  // Template helper that takes a context and a callable; the three recv overrides take a context
  // too.
  template <class F>
  void each_context_(qvx_context_t context, F fn);
  anyedge_value* last_values_[4];
  unsigned context_index_;
  __vpiScope* context_scope_;
};

class qvx_fun_event_or_aa : public qvx_net_fun_t, public waitable_hooks_s, public automatic_hooks_s {
 public:
  explicit qvx_fun_event_or_aa(qvx_net_t* out);
  waitable_hooks_s* as_waitable() override { return this; }
  vthread_s* add_waiting_thread(vthread_s* thr) override;
  void alloc_instance(qvx_context_t context) override;
  void reset_instance(qvx_context_t context) override;
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t context) override;
  static void* operator new(size_t size) { return qvx_net_fun_t::operator new(size); }
  static void operator delete(void*) { QVX_CHECK(0 && "functors are never deleted"); }

 private:
  qvx_net_t* out_net_;
  unsigned context_index_;
  __vpiScope* context_scope_;
};

// Unlike the other automatic forms it keeps no scope pointer, only a context index.
class qvx_named_event_aa : public qvx_net_fun_t, public waitable_hooks_s, public automatic_hooks_s {
 public:
  qvx_named_event_aa();
  waitable_hooks_s* as_waitable() override { return this; }
  vthread_s* add_waiting_thread(vthread_s* thr) override;
  void alloc_instance(qvx_context_t context) override;
  void reset_instance(qvx_context_t context) override;
  void recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t context) override;
  static void* operator new(size_t size) { return qvx_net_fun_t::operator new(size); }
  static void operator delete(void*) { QVX_CHECK(0 && "functors are never deleted"); }

 private:
  unsigned context_index_;
};

// Vector form: names a part of the target by base and width vwid, along with the event net and a
// 64-bit count matching evctl's.
void schedule_evctl(qvx_net_ptr_t ptr, const qvx_vector4_t& value, unsigned base, unsigned vwid, qvx_net_t* event,
                    uint64_t ecount);
// Real form: the target is a VPI handle and the value a double.
void schedule_evctl(__vpiHandle* handle, double value, qvx_net_t* event, uint64_t ecount);

#include <vector>
// Builders of the loader: ".event type, inputs" (empty type for ".event/or") and ".event "name"".
void compile_event(const std::string& label, const std::string& type, bool is_or, const std::vector<std::string>& inputs);
// local_flag defaults to false, so callers may omit it.
void compile_named_event(const std::string& label, const std::string& name, bool local_flag = false);
