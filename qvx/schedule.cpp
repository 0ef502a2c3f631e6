// Event scheduler: pooled events, time slots with region lists, and the time loop.

#include "schedule.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "entry.h"
#include "vpi/vpi_array.h"
#include "vpi/vpi_priv.h"
#include "vthread.h"

// Running totals of events created, never decreased: time slots, thread resumptions, value
// assignments (vector, real, force and memory-word writes) and generic events each bump one in
// their constructors.
unsigned long count_time_events = 0, count_thread_events = 0, count_assign_events = 0, count_gen_events = 0;

// ---- fixed-size item pools ------------------------------------------------------------------

// Items of one event class come from chunks carved once and recycled through a free list.
template <class T, size_t CHUNK>
class slab_pool {
 public:
  // Pops the head of the free list, carving a fresh chunk first when the list is empty; the first
  // pointer-sized bytes of each free item hold the link to the next free item.
  static void* alloc() {
    if (!free_) carve_();
    void* r = free_;
    free_ = *static_cast<void**>(free_);
    return r;
  }
  // Pushes the item back onto the free list; its memory is reused, never given back to the system.
  static void release(void* p) {
    *static_cast<void**>(p) = free_;
    free_ = p;
  }
  // Items carved so far, in use or free; when nothing has been carved yet one chunk is carved
  // first, so the answer is never zero.
  static unsigned long count() {
    if (carved_ == 0) carve_();
    return carved_;
  }

 private:
  static void carve_() {
    // Item size is rounded up to a multiple of the max_align_t alignment so that every item in a
    // chunk stays aligned: with sizeof(T) 40 and alignment 16, (40 + 15) / 16 * 16 gives 48, and
    // an 8192-byte chunk holds 170 items.
    static const size_t item = (sizeof(T) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
    // The chunks sit in a vector that is never freed, so carved memory lives for the rest of the
    // process.
    static std::vector<std::unique_ptr<char[]>>* chunks = new std::vector<std::unique_ptr<char[]>>;
    chunks->emplace_back(new char[CHUNK]);
    char* base = chunks->back().get();
    size_t n = CHUNK / item;
    // Items are pushed in ascending address order, so the highest one is handed out first.
    for (size_t i = 0; i < n; i++) release(base + i * item);
    carved_ += n;
  }
  static inline void* free_ = nullptr;
  static inline unsigned long carved_ = 0;
};

// Gives a class its own operator new and delete on a slab_pool keyed by that class; the size check
// fails for any derived class of another size that inherits this operator new.
#define POOLED(cls, chunk)                                                  \
  static void* operator new(size_t size) {                                  \
    QVX_CHECK(size == sizeof(cls));                                         \
    return slab_pool<cls, chunk>::alloc();                                  \
  }                                                                         \
  static void operator delete(void* p) { slab_pool<cls, chunk>::release(p); } \
  static unsigned long pool_count() { return slab_pool<cls, chunk>::count(); }

// The default step display names the dynamic type of the event.
void event_s::single_step_display() {
  std::cerr << "event_s: Step into event " << qvx_type_name(typeid(*this)) << std::endl;
}

void qvx_gen_event_s::single_step_display() {
  std::cerr << "qvx_gen_event_s: Step into event " << qvx_type_name(typeid(*this)) << std::endl;
}

namespace {

// Resumes a thread; every thread scheduling call makes one, and each is counted in
// count_thread_events.
struct vthread_event_s : event_s {
  vthread_t thr;
  explicit vthread_event_s(vthread_t t) : thr(t) { count_thread_events++; }
  void run_run() override { vthread_run(thr); }
  void single_step_display() override {
    std::cerr << "vthread_event: Resume thread" << " scope=" << vthread_scope_name(thr) << std::endl;
  }
  POOLED(vthread_event_s, 8192)
};

// Deletes a finished thread; it is queued only in the Q_DELTHR region, which runs after the
// read-only sync events of its slot. Not pooled.
struct del_thr_event_s : event_s {
  vthread_t thr;
  explicit del_thr_event_s(vthread_t t) : thr(t) {}
  void run_run() override { vthread_delete(thr); }
  void single_step_display() override {
    std::cerr << "del_thr_event: Reap completed thread" << " scope=" << vthread_scope_name(thr) << std::endl;
  }
};

struct assign_vector4_event_s : event_s {
  qvx_net_ptr_t ptr;
  qvx_vector4_t val;
  unsigned base, vwid;
  assign_vector4_event_s(qvx_net_ptr_t p, const qvx_vector4_t& v, unsigned b, unsigned w) : ptr(p), val(v), base(b), vwid(w) {
    count_assign_events++;
  }
  // A vwid of zero sends the whole value; any other vwid sends val as a part of that width placed
  // at base. The set, init and t0 calls build these events with base and vwid both zero.
  void run_run() override {
    if (vwid == 0)
      qvx_send_vec4(ptr, val, nullptr);
    else
      qvx_send_vec4_pv(ptr, val, base, vwid, nullptr);
  }
  void single_step_display() override {
    std::cerr << "assign_vector4_event: Propagate val=" << val << ", vwid=" << vwid << ", base=" << base << std::endl;
  }
  POOLED(assign_vector4_event_s, 512 * 1024)
};

struct assign_vector8_event_s : event_s {
  qvx_net_ptr_t ptr;
  qvx_vector8_t val;
  assign_vector8_event_s(qvx_net_ptr_t p, const qvx_vector8_t& v) : ptr(p), val(v) { count_assign_events++; }
  void run_run() override { qvx_send_vec8(ptr, val); }
  void single_step_display() override { std::cerr << "assign_vector8_event: Propagate val=" << val << std::endl; }
  POOLED(assign_vector8_event_s, 8192)
};

struct assign_real_event_s : event_s {
  qvx_net_ptr_t ptr;
  double val;
  assign_real_event_s(qvx_net_ptr_t p, double v) : ptr(p), val(v) { count_assign_events++; }
  void run_run() override { qvx_send_real(ptr, val, nullptr); }
  void single_step_display() override { std::cerr << "assign_real_event: Propagate val=" << val << std::endl; }
  POOLED(assign_real_event_s, 8192)
};

struct force_vector4_event_s : event_s {
  qvx_net_t* net;
  qvx_vector4_t val;
  int64_t base;
  unsigned vwid;
  force_vector4_event_s(qvx_net_t* n, const qvx_vector4_t& v, int64_t b, unsigned w) : net(n), val(v), base(b), vwid(w) {
    count_assign_events++;
  }
  void run_run() override {
    // Keep only the value bits that land inside 0 .. vwid-1.
    qvx_vector4_t v = val;
    int64_t off = base;
    unsigned w = v.size();
    // Worked numbers: an 8-bit val at base -3 into vwid 4 drops its low 3 bits and keeps min(5, 4)
    // = 4, placed at 0; the same val at base 2 keeps only its low 2 bits, placed at bits 2 and 3.
    // A val lying wholly outside either end is dropped.
    if (off < 0) {
      if (uint64_t(-off) >= w) return;
      v = qvx_vector4_t(v, unsigned(-off), std::min<unsigned>(w - unsigned(-off), vwid));
      off = 0;
    } else {
      if (uint64_t(off) >= vwid) return;
      if (uint64_t(off) + w > vwid) v = qvx_vector4_t(v, 0, vwid - unsigned(off));
    }
    // Only the bits that carry v are set in the mask, so only those are passed to force_vec4 as
    // forced.
    qvx_vector2_t mask(qvx_vector2_t::FILL0, vwid);
    for (unsigned i = 0; i < v.size(); i++) mask.set_bit(unsigned(off) + i, 1);
    // The force is built over the net's current value, read through its filter's signal value and
    // widened with Z to vwid when its width differs; the filter must provide one.
    qvx_signal_value* sig = net->fil ? net->fil->as_signal_value() : nullptr;
    QVX_CHECK(sig);
    qvx_vector4_t cur(vwid, BIT4_Z);
    sig->vec4_value(cur);
    if (cur.size() != vwid) cur.resize(vwid, BIT4_Z);
    cur.set_vec(unsigned(off), v);
    net->force_vec4(cur, mask);
  }
  void single_step_display() override {
    std::cerr << "force_vector4_event: Force val=" << val << ", vwid=" << vwid << ", base=" << base << std::endl;
  }
  POOLED(force_vector4_event_s, 8192)
};

// Sends val straight out of the net with no functor step; schedule_propagate_event uses it with a
// one-bit X.
struct propagate_vector4_event_s : event_s {
  qvx_net_t* net;
  qvx_vector4_t val;
  propagate_vector4_event_s(qvx_net_t* n, const qvx_vector4_t& v) : net(n), val(v) {}
  void run_run() override { net->send_vec4(val, nullptr); }
  void single_step_display() override { std::cerr << "propagate_vector4_event: Propagate val=" << val << std::endl; }
};

struct propagate_real_event_s : event_s {
  qvx_net_t* net;
  double val;
  propagate_real_event_s(qvx_net_t* n, double v) : net(n), val(v) {}
  // The value passes the net's filter first, which may change it or stop it; a net with no filter
  // sends it unchanged.
  void run_run() override {
    double v = val;
    if (net->fil && !net->fil->filter_real(v)) return;
    qvx_send_real(net->out, v, nullptr);
  }
  void single_step_display() override { std::cerr << "propagate_real_event: Propagate val=" << val << std::endl; }
};

// Runs a qvx_gen_event_s; a null obj makes the event do nothing, and obj is deleted only when the
// scheduler was asked to. functor marks evaluations that count toward the oscillation limit.
struct generic_event_s : event_s {
  qvx_gen_event_s* obj;
  bool delete_obj_when_done;
  bool functor = false;
  generic_event_s(qvx_gen_event_s* o, bool d) : obj(o), delete_obj_when_done(d) { count_gen_events++; }
  bool is_functor_event() const override { return functor; }
  void run_run() override {
    if (obj) {
      obj->run_run();
      if (delete_obj_when_done) delete obj;
    }
  }
  void single_step_display() override {
    if (obj) obj->single_step_display();
  }
  POOLED(generic_event_s, 128 * 1024)
};

// One pending time: its delay from the previous slot and its seven region lists, each a
// circular list held by its last event.
enum { Q_START, Q_ACTIVE, Q_INACTIVE, Q_NBASSIGN, Q_RWSYNC, Q_ROSYNC, Q_DELTHR, Q_COUNT };

// delay is relative to the previous slot in sched_list, not absolute; the head slot's delay is set
// to zero once time reaches it, which marks it as current.
struct time_slot_s {
  uint64_t delay = 0;
  event_s* lists[Q_COUNT] = {};
  time_slot_s* next = nullptr;
  time_slot_s() { count_time_events++; }
  POOLED(time_slot_s, 8192)
};

// Pending slots in time order; the head is the current time or the next one.
time_slot_s* sched_list = nullptr;
event_s* schedule_init_list = nullptr;
event_s* schedule_final_list = nullptr;
// Absolute time, the sum of the delays of every slot reached.
uint64_t schedule_time = 0;
bool schedule_runnable = true;
bool schedule_single_step_flag = false;
// False while the init list runs; schedule_functor uses it to send functors to that list instead
// of to a slot.
bool sim_started = false;
// True only while the read-only sync region runs.
bool sched_at_rosync = false;
bool no_signals_flag = false;

// Each list is circular and held by its last event, whose next is the first: appending links ev
// after last and makes it the new last, so an empty list becomes ev pointing at itself.
void list_append(event_s*& last, event_s* ev) {
  if (!last) {
    ev->next = ev;
  } else {
    ev->next = last->next;
    last->next = ev;
  }
  last = ev;
}

// Links ev after last like list_append but leaves last in place, so ev becomes the first to be
// popped.
void list_push_front(event_s*& last, event_s* ev) {
  if (!last) {
    ev->next = ev;
    last = ev;
  } else {
    ev->next = last->next;
    last->next = ev;
  }
}

// Returns the first event, or null when empty, and clears its link; taking the only event empties
// the list.
event_s* list_pop_front(event_s*& last) {
  if (!last) return nullptr;
  event_s* first = last->next;
  if (first == last)
    last = nullptr;
  else
    last->next = first->next;
  first->next = nullptr;
  return first;
}

// Runs and deletes every event of a list, including the ones added while it runs.
void run_list(event_s*& last) {
  // Each event is deleted right after it runs, through its class's operator delete, which returns
  // pooled kinds to their slab.
  while (event_s* ev = list_pop_front(last)) {
    ev->run_run();
    delete ev;
  }
}

// Walks the delta-encoded list, subtracting each slot's delay from the one asked for, and returns
// the slot at that time, splitting a later slot when one must go before it. With slots 5 and 3
// (times 5 and 8), a delay of 6 passes the first, leaves 1, and inserts a slot of 1 before the 3,
// which becomes 2: slots 5, 1, 2.
time_slot_s* slot_at(uint64_t delay) {
  time_slot_s** prev = &sched_list;
  time_slot_s* cur = sched_list;
  while (cur) {
    if (cur->delay == delay) return cur;
    if (cur->delay > delay) {
      time_slot_s* ns = new time_slot_s;
      ns->delay = delay;
      cur->delay -= delay;
      ns->next = cur;
      *prev = ns;
      return ns;
    }
    delay -= cur->delay;
    prev = &cur->next;
    cur = cur->next;
  }
  time_slot_s* ns = new time_slot_s;
  ns->delay = delay;
  *prev = ns;
  return ns;
}

// Only zero-delay events may go to the inactive region. push puts the event first in its region
// instead of last.
void enqueue_event(event_s* ev, uint64_t delay, int queue, bool push = false) {
  if (queue == Q_INACTIVE) QVX_CHECK(delay == 0);
  time_slot_s* slot = slot_at(delay);
  if (push)
    list_push_front(slot->lists[queue], ev);
  else
    list_append(slot->lists[queue], ev);
}

}  // namespace

// Pool sizes in items; asking carves a first chunk for a pool that has none. The aword and arword
// counts are always zero.
unsigned long count_time_pool() { return time_slot_s::pool_count(); }
unsigned long count_assign4_pool() { return assign_vector4_event_s::pool_count(); }
unsigned long count_assign8_pool() { return assign_vector8_event_s::pool_count(); }
unsigned long count_assign_real_pool() { return assign_real_event_s::pool_count(); }
unsigned long count_assign_aword_pool() { return 0; }
unsigned long count_assign_arword_pool() { return 0; }
unsigned long count_gen_pool() { return generic_event_s::pool_count(); }
unsigned long count_force4_pool() { return force_vector4_event_s::pool_count(); }

// Front insertion is used only for a zero delay while the head slot is current, so a pushed thread
// runs next among the active events of this time.
void schedule_vthread(vthread_t thr, uint64_t delay, bool push_flag) {
  vthread_mark_scheduled(thr);
  auto* ev = new vthread_event_s(thr);
  bool push = delay == 0 && push_flag && sched_list && sched_list->delay == 0;
  enqueue_event(ev, delay, Q_ACTIVE, push);
}

void schedule_inactive(vthread_t thr) {
  vthread_mark_scheduled(thr);
  enqueue_event(new vthread_event_s(thr), 0, Q_INACTIVE);
}

// Queued in the init list, which schedule_simulate runs before StartOfSim.
void schedule_init_vthread(vthread_t thr) {
  vthread_mark_scheduled(thr);
  list_append(schedule_init_list, new vthread_event_s(thr));
}

// Final threads go to the final list, which runs after the time loop ends.
void schedule_final_vthread(vthread_t thr) {
  vthread_mark_final(thr);
  vthread_mark_scheduled(thr);
  list_append(schedule_final_list, new vthread_event_s(thr));
}

void schedule_del_thr(vthread_t thr) { enqueue_event(new del_thr_event_s(thr), 0, Q_DELTHR); }

// Non-blocking assignments go to the Q_NBASSIGN region of their slot, as do the memory-word, force
// and propagate calls below.
void schedule_assign_vector(qvx_net_ptr_t ptr, unsigned base, unsigned vwid, const qvx_vector4_t& val, uint64_t delay) {
  enqueue_event(new assign_vector4_event_s(ptr, val, base, vwid), delay, Q_NBASSIGN);
}

namespace {
// A non-blocking write of a part of a memory word.
struct assign_array_word_event_s : event_s {
  __vpiArray* array;
  unsigned addr, off;
  qvx_vector4_t val;
  assign_array_word_event_s(__vpiArray* a, unsigned ad, unsigned o, const qvx_vector4_t& v) : array(a), addr(ad), off(o), val(v) {
    count_assign_events++;
  }
  void run_run() override { array->set_word(addr, off, val); }
  void single_step_display() override { std::cerr << "assign_array_word_event: Propagate val=" << val << std::endl; }
};
}  // namespace

void schedule_assign_array_word(__vpiArray* array, unsigned addr, unsigned off, const qvx_vector4_t& val, uint64_t delay) {
  enqueue_event(new assign_array_word_event_s(array, addr, off, val), delay, Q_NBASSIGN);
}

void schedule_force_vector(qvx_net_t* net, int64_t base, unsigned vwid, const qvx_vector4_t& val, uint64_t delay) {
  enqueue_event(new force_vector4_event_s(net, val, base, vwid), delay, Q_NBASSIGN);
}

void schedule_propagate_vector(qvx_net_t* net, uint64_t delay, const qvx_vector4_t& val) {
  enqueue_event(new propagate_vector4_event_s(net, val), delay, Q_NBASSIGN);
}

void schedule_propagate_event(qvx_net_t* net, uint64_t delay) {
  enqueue_event(new propagate_vector4_event_s(net, qvx_vector4_t(1, BIT4_X)), delay, Q_NBASSIGN);
}

// Whole-width writes in the active region of the current time.
void schedule_set_vector(qvx_net_ptr_t ptr, const qvx_vector4_t& val) {
  enqueue_event(new assign_vector4_event_s(ptr, val, 0, 0), 0, Q_ACTIVE);
}
void schedule_set_vector(qvx_net_ptr_t ptr, const qvx_vector8_t& val) {
  enqueue_event(new assign_vector8_event_s(ptr, val), 0, Q_ACTIVE);
}
void schedule_set_vector(qvx_net_ptr_t ptr, double val) { enqueue_event(new assign_real_event_s(ptr, val), 0, Q_ACTIVE); }

// Queued in the init list, so they run before sim_started is set.
void schedule_init_vector(qvx_net_ptr_t ptr, const qvx_vector4_t& val) {
  list_append(schedule_init_list, new assign_vector4_event_s(ptr, val, 0, 0));
}
void schedule_init_vector(qvx_net_ptr_t ptr, const qvx_vector8_t& val) {
  list_append(schedule_init_list, new assign_vector8_event_s(ptr, val));
}
void schedule_init_vector(qvx_net_ptr_t ptr, double val) { list_append(schedule_init_list, new assign_real_event_s(ptr, val)); }

void schedule_init_propagate(qvx_net_t* net, const qvx_vector4_t& val) {
  list_append(schedule_init_list, new propagate_vector4_event_s(net, val));
}
void schedule_init_propagate(qvx_net_t* net, double val) { list_append(schedule_init_list, new propagate_real_event_s(net, val)); }

// A whole-value write of a one-bit X in the inactive region of the current time.
void schedule_t0_trigger(qvx_net_ptr_t ptr) {
  enqueue_event(new assign_vector4_event_s(ptr, qvx_vector4_t(1, BIT4_X), 0, 0), 0, Q_INACTIVE);
}

// Unsynced events go to the active region; sync events go to the read-write sync region or, with
// ro_flag, the read-only one, and vthread_delay_delete is called.
void schedule_generic(qvx_gen_event_s* obj, uint64_t delay, bool sync_flag, bool ro_flag, bool delete_when_done) {
  auto* ev = new generic_event_s(obj, delete_when_done);
  if (!sync_flag) {
    enqueue_event(ev, delay, Q_ACTIVE);
  } else {
    enqueue_event(ev, delay, ro_flag ? Q_ROSYNC : Q_RWSYNC);
    vthread_delay_delete();
  }
}

// Before the init list has run, a functor evaluation joins that list; afterwards it goes to the
// active region of the current slot. The event never deletes the object.
void schedule_functor(qvx_gen_event_s* obj) {
  auto* ev = new generic_event_s(obj, false);
  ev->functor = true;
  if (!sim_started)
    list_append(schedule_init_list, ev);
  else
    enqueue_event(ev, 0, Q_ACTIVE);
}

// Q_START lists run when time advances to their slot, before its other regions.
void schedule_at_start_of_simtime(qvx_gen_event_s* obj, uint64_t delay) {
  enqueue_event(new generic_event_s(obj, false), delay, Q_START);
}

// End-of-time callbacks share the read-write sync region.
void schedule_at_end_of_simtime(qvx_gen_event_s* obj, uint64_t delay) {
  enqueue_event(new generic_event_s(obj, false), delay, Q_RWSYNC);
}

extern "C" {
// Finish clears schedule_runnable; stop only raises the flag that the loop checks between events.
void schedule_finish(int) { schedule_runnable = false; }
void schedule_stop(int) { schedule_stopped_flag = 1; }
void schedule_single_step(int) { schedule_single_step_flag = true; }
bool schedule_finished() { return !schedule_runnable; }
bool schedule_stopped() { return schedule_stopped_flag != 0; }
uint64_t schedule_simtime() { return schedule_time; }
bool schedule_at_rosync() { return sched_at_rosync; }

// Reinstalls itself for the next signal. SIGINT only requests a stop; any other signal, here
// SIGTERM, also sets stop_is_finish.
void signals_handler(int signum) {
  signal(signum, signals_handler);
  if (signum != SIGINT) stop_is_finish = true;
  schedule_stopped_flag = 1;
}

void qvx_no_signals() { no_signals_flag = true; }
}

uint64_t schedule_run_budget = UINT64_MAX;

namespace {
// Functor evaluations in the current time step, and how many a step may take.
uint64_t functor_events_this_step = 0;
// Set for each run in schedule_simulate; unbounded until then.
uint64_t functor_event_limit = UINT64_MAX;

// Reports through qvx_run_error and does not return; snprintf cuts the message to the 160-byte
// buffer.
[[noreturn]] void report_oscillation() {
  char msg[160];
  snprintf(msg, sizeof msg, "more than %llu functor evaluations at time %llu without time advancing (a zero-delay loop?)",
           (unsigned long long)functor_event_limit, (unsigned long long)schedule_time);
  qvx_run_error(msg);
}
}  // namespace
volatile sig_atomic_t schedule_stopped_flag = 0;

// Puts the budget back to unbounded before the error is raised, so nothing run afterwards reaches
// zero again.
void schedule_budget_exhausted() {
  schedule_run_budget = UINT64_MAX;
  qvx_run_error("the run has used up its step budget");
}

// Pending slots and events are dropped without being run or deleted, and their pool items are not
// returned. The event counters are left as they are.
void schedule_reset() {
  schedule_run_budget = UINT64_MAX;
  // Events of an abandoned run are left behind unrun: their objects belong to that design.
  sched_list = nullptr;
  schedule_init_list = nullptr;
  schedule_final_list = nullptr;
  schedule_time = 0;
  schedule_runnable = true;
  schedule_stopped_flag = 0;
  schedule_single_step_flag = false;
  sim_started = false;
  sched_at_rosync = false;
  no_signals_flag = false;
}

void schedule_simulate() {
  sim_started = false;
  functor_events_this_step = 0;
  // Far more evaluations than the design has functors, all in one step: they feed each other.
  functor_event_limit = 1000000 + 1000 * uint64_t(count_functors);
  schedule_time = 0;
  if (verbose_flag) vpi_mcd_printf(1, " ...execute EndOfCompile callbacks\n");
  vpiEndOfCompile();
  if (verbose_flag) vpi_mcd_printf(1, " ...propagate initialization events\n");
  // The init list runs before sim_started is set, so functors scheduled while it runs join it and
  // run in this same call.
  run_list(schedule_init_list);
  sim_started = true;
  if (verbose_flag) vpi_mcd_printf(1, " ...execute StartOfSim callbacks\n");
  vpiStartOfSim();
  if (!no_signals_flag) {
    signal(SIGINT, signals_handler);
    signal(SIGTERM, signals_handler);
  }
  if (verbose_flag) vpi_mcd_printf(1, " ...run scheduler\n");

  // A finish requested during initialisation or StartOfSim skips the time loop but still runs the
  // final list.
  if (schedule_runnable) {
    while (time_slot_s* ctim = sched_list) {
      // A stop is served before anything else; after stop_handler the loop either ends on a finish
      // or starts over and checks the flag again.
      if (schedule_stopped_flag) {
        schedule_stopped_flag = 0;
        stop_handler(0);
        if (!schedule_runnable) break;
        continue;
      }
      // A nonzero head delay means time has not yet reached this slot: finish is checked first,
      // then time advances, the functor count resets, the delay is zeroed so the slot counts as
      // current, and the NextSimTime callbacks and the slot's Q_START list run.
      if (ctim->delay > 0) {
        if (!schedule_runnable) break;
        schedule_time += ctim->delay;
        functor_events_this_step = 0;
        if (show_file_line) std::cerr << "Advancing to simulation time: " << schedule_time << std::endl;
        ctim->delay = 0;
        vpiNextSimTime();
        run_list(ctim->lists[Q_START]);
      }
      // Regions are served in order: when active is empty the whole inactive list moves into it,
      // then nonblocking assignments, then read-write sync. One event runs per iteration, so
      // anything newly scheduled in an earlier region, and any stop request, is seen before the
      // next event.
      event_s*& active = ctim->lists[Q_ACTIVE];
      if (!active) {
        active = ctim->lists[Q_INACTIVE];
        ctim->lists[Q_INACTIVE] = nullptr;
      }
      if (!active) {
        active = ctim->lists[Q_NBASSIGN];
        ctim->lists[Q_NBASSIGN] = nullptr;
      }
      if (!active) {
        active = ctim->lists[Q_RWSYNC];
        ctim->lists[Q_RWSYNC] = nullptr;
      }
      if (active) {
        schedule_spend_budget();
        event_s* ev = list_pop_front(active);
        // Only functor events count toward the per-step limit; threads, assignments and callbacks
        // never reach it.
        if (ev->is_functor_event() && ++functor_events_this_step > functor_event_limit) report_oscillation();
        // In single-step mode the event is shown, then a stop is requested so stop_handler runs
        // before the next event.
        if (schedule_single_step_flag) {
          ev->single_step_display();
          schedule_stopped_flag = 1;
          schedule_single_step_flag = false;
        }
        ev->run_run();
        delete ev;
        continue;
      }
      // Reached only when all four read-write regions are empty: read-only sync events run, then
      // finished threads are reaped.
      sched_at_rosync = true;
      run_list(ctim->lists[Q_ROSYNC]);
      sched_at_rosync = false;
      run_list(ctim->lists[Q_DELTHR]);
      // Read-only sync events are expected not to schedule read-write events in this slot; any
      // that are found are reported here.
      if (ctim->lists[Q_ACTIVE] || ctim->lists[Q_INACTIVE] || ctim->lists[Q_NBASSIGN] || ctim->lists[Q_RWSYNC]) {
        std::cerr << "SCHEDULER ERROR: read-only sync events " << "created RW events!" << std::endl;
      }
      // The slot is unlinked and freed, and the next one becomes the head with its delay still
      // relative.
      sched_list = ctim->next;
      delete ctim;
    }
  }

  // schedule_runnable is set again so final threads run even after a finish; a finish from one of
  // them stops the list.
  schedule_runnable = true;
  while (schedule_runnable) {
    event_s* ev = list_pop_front(schedule_final_list);
    if (!ev) break;
    ev->run_run();
    delete ev;
  }

  // Default handling of both signals is restored only when this run installed the handler.
  if (!no_signals_flag) {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
  }
  if (verbose_flag) vpi_mcd_printf(1, " ...execute Postsim callbacks\n");
  vpiPostsim();
}
