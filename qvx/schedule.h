#pragma once
// The event scheduler: time slots with their region lists, the pooled event kinds, and the
// simulation time loop.

#include <csignal>
#include <cstdint>

#include "net.h"

class vthread_s;
typedef vthread_s* vthread_t;

// An object the scheduler can run (callbacks, functors with an internal event).
class qvx_gen_event_s {
 public:
  virtual ~qvx_gen_event_s() = default;
  virtual void run_run() = 0;
  virtual void single_step_display();
};

class event_s {
 public:
  event_s* next = nullptr;
  virtual ~event_s() = default;
  virtual void run_run() = 0;
  // A scheduled functor evaluation (not a thread, an assignment or a callback).
  virtual bool is_functor_event() const { return false; }
  virtual void single_step_display();
};

void schedule_vthread(vthread_t thr, uint64_t delay, bool push_flag = false);
void schedule_inactive(vthread_t thr);
void schedule_init_vthread(vthread_t thr);
void schedule_final_vthread(vthread_t thr);
void schedule_del_thr(vthread_t thr);
void schedule_assign_vector(qvx_net_ptr_t ptr, unsigned base, unsigned vwid, const qvx_vector4_t& val, uint64_t delay);
struct __vpiArray;
void schedule_assign_array_word(__vpiArray* array, unsigned addr, unsigned off, const qvx_vector4_t& val, uint64_t delay);
void schedule_force_vector(qvx_net_t* net, int64_t base, unsigned vwid, const qvx_vector4_t& val, uint64_t delay);
void schedule_propagate_vector(qvx_net_t* ptr, uint64_t delay, const qvx_vector4_t& val);
void schedule_propagate_event(qvx_net_t* ptr, uint64_t delay);
void schedule_set_vector(qvx_net_ptr_t ptr, const qvx_vector4_t& val);
void schedule_set_vector(qvx_net_ptr_t ptr, const qvx_vector8_t& val);
void schedule_set_vector(qvx_net_ptr_t ptr, double val);
void schedule_init_vector(qvx_net_ptr_t ptr, const qvx_vector4_t& val);
void schedule_init_vector(qvx_net_ptr_t ptr, const qvx_vector8_t& val);
void schedule_init_vector(qvx_net_ptr_t ptr, double val);
void schedule_init_propagate(qvx_net_t* net, const qvx_vector4_t& val);
void schedule_init_propagate(qvx_net_t* net, double val);
void schedule_t0_trigger(qvx_net_ptr_t ptr);
void schedule_generic(qvx_gen_event_s* obj, uint64_t delay, bool sync_flag, bool ro_flag = true, bool delete_obj_when_done = false);
void schedule_functor(qvx_gen_event_s* obj);

// A functor that evaluates once per step: the first input change schedules the evaluation and
// records the node to send from; later changes in the same step only update the inputs.
class qvx_deferred_eval : public qvx_gen_event_s {
 protected:
  void schedule_eval_(qvx_net_t* node) {
    if (eval_net_) return;
    eval_net_ = node;
    schedule_functor(this);
  }
  // The node of the pending evaluation; none is pending afterwards.
  qvx_net_t* take_eval_net_() {
    qvx_net_t* n = eval_net_;
    eval_net_ = nullptr;
    return n;
  }

 private:
  qvx_net_t* eval_net_ = nullptr;
};
void schedule_at_start_of_simtime(qvx_gen_event_s* obj, uint64_t delay);
void schedule_at_end_of_simtime(qvx_gen_event_s* obj, uint64_t delay);

extern "C" {
void schedule_finish(int rc = 0);
void schedule_stop(int rc = 0);
void schedule_single_step(int dummy);
bool schedule_finished();
bool schedule_stopped();
uint64_t schedule_simtime();
bool schedule_at_rosync();
void signals_handler(int signum);
void qvx_no_signals();
}

void schedule_simulate();

// What a run may still spend, in taken jumps and scheduler events, before it is ended as a
// runaway. It starts unbounded; a host that must stop designs that never end (the fuzz target)
// lowers it after initialisation.
extern uint64_t schedule_run_budget;
// Set by a stop request (an interrupt, $stop); read by jumps so that a looping thread yields.
extern volatile sig_atomic_t schedule_stopped_flag;
[[noreturn]] void schedule_budget_exhausted();
inline void schedule_spend_budget() {
  if (--schedule_run_budget == 0) schedule_budget_exhausted();
}
// Empties the queues and sets time back to zero for another design.
void schedule_reset();
// The stop request handler run between events.
void stop_handler(int rc);
void stop_reset();

extern unsigned long count_time_events, count_thread_events, count_assign_events, count_gen_events;
unsigned long count_time_pool();
unsigned long count_assign4_pool();
unsigned long count_assign8_pool();
unsigned long count_assign_real_pool();
unsigned long count_assign_aword_pool();
unsigned long count_assign_arword_pool();
unsigned long count_gen_pool();
unsigned long count_force4_pool();
