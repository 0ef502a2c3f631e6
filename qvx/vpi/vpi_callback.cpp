// VPI callbacks: value changes on nets, time and region callbacks through the scheduler,
// and the simulation-phase callbacks.

#include <cstdio>

#include "../vthread.h"
#include "vpi_array.h"
#include "vpi_priv.h"
#include "../retire.h"

namespace {

// Maps a callback reason code to its name, used only in error messages; any code not listed yields
// "unrecognised".
const char* reason_name(int reason) {
  switch (reason) {
    case cbValueChange: return "cbValueChange";
    case cbAtStartOfSimTime: return "cbAtStartOfSimTime";
    case cbReadWriteSynch: return "cbReadWriteSynch";
    case cbReadOnlySynch: return "cbReadOnlySynch";
    case cbNextSimTime: return "cbNextSimTime";
    case cbAfterDelay: return "cbAfterDelay";
    case cbEndOfCompile: return "cbEndOfCompile";
    case cbStartOfSimulation: return "cbStartOfSimulation";
    case cbEndOfSimulation: return "cbEndOfSimulation";
    case cbAtEndOfSimTime: return "cbAtEndOfSimTime";
  }
  return "unrecognised";
}

// Fills the callback's time record with the current simulation time in the format the record asks
// for. All fields are zeroed first, so a vpiSuppressTime record ends up all zero. The time pointer
// must not be null. A scaled real time uses data->obj to find the timescale. Any other time type
// trips the check.
void set_callback_time(p_cb_data data) {
  p_vpi_time t = data->time;
  QVX_CHECK(t);
  t->high = t->low = 0;
  t->real = 0.0;
  switch (t->type) {
    case vpiSimTime: vpip_time_to_timestruct(t, schedule_simtime()); break;
    case vpiScaledRealTime: t->real = vpip_scaled_time_from_handle(schedule_simtime(), data->obj); break;
    case vpiSuppressTime: break;
    default: QVX_CHECK(0 && "callback time type");
  }
}

// Accepts only scaled-real and sim times where a time is required.
bool check_callback_time(p_cb_data data, bool allow_suppress) {
  // A missing time is accepted only where the caller allows suppressed time; otherwise it is an
  // error.
  if (!data->time) {
    if (allow_suppress) return true;
    fprintf(stderr, "VPI error: null value passed in cb_data.time when registering %s callback\n.", reason_name(data->reason));
    return false;
  }
  switch (data->time->type) {
    case vpiSimTime:
    case vpiScaledRealTime: return true;
    case vpiSuppressTime:
      if (allow_suppress) return true;
      fprintf(stderr, "VPI error: vpiSuppressTime is not valid when registering %s callback\n.", reason_name(data->reason));
      return false;
  }
  // Reached for any time type other than sim, scaled real or suppress.
  fprintf(stderr, "VPI error: invalid type passed in cb_data time structure when registering %s callback\n.",
          reason_name(data->reason));
  return false;
}

// Converts the requested callback time to 64-bit simulation ticks. It expects a time already
// accepted by check_callback_time, so only vpiSimTime and vpiScaledRealTime should arrive here. A
// null obj gives a null scope for the scaled conversion. Any other type prints a message and
// returns 0.
uint64_t get_sync_cb_time(p_cb_data data) {
  switch (data->time->type) {
    case vpiSimTime: return vpip_timestruct_to_time(data->time);
    case vpiScaledRealTime: {
      __vpiScope* scope = data->obj ? vpip_timescale_scope_from_handle(data->obj) : nullptr;
      return vpip_scaled_real_to_time64(data->time->real, scope);
    }
  }
  fprintf(stderr, "get_sync_cb_time: Unsupported time type %d.\n", data->time->type);
  return 0;
}

struct sync_callback;

// Scheduler event that fires one sync_callback; sync_flag chooses read-only instead of read-write
// mode while the routine runs.
struct sync_cb : public qvx_gen_event_s {
  // Back pointer to the callback to fire; when null the event does nothing.
  sync_callback* handle = nullptr;
  bool sync_flag = false;
  void run_run() override;
};

// Handle returned for the time and region reasons. It owns a copy of the caller's time and the
// event that will fire it.
struct sync_callback : public __vpiCallback {
  s_vpi_time cb_time{};
  sync_cb* cb_sync = nullptr;
  // Deleting the callback while its event is still pending also deletes that event.
  ~sync_callback() override { delete cb_sync; }
};

// Fires once, then deletes both the callback and this event, so the handle returned at
// registration is dead afterwards. A callback removed with vpi_remove_cb (null cb_rtn) is skipped
// but still deleted here.
void sync_cb::run_run() {
  sync_callback* cur = handle;
  if (!cur) return;
  // Clearing cb_sync first stops ~sync_callback from deleting this event; the event deletes itself
  // at the end instead.
  cur->cb_sync = nullptr;
  if (cur->cb_data.cb_rtn) {
    set_callback_time(&cur->cb_data);
    // Sync callbacks must not start inside another callback's mode.
    QVX_CHECK(vpi_mode_flag == VPI_MODE_NONE);
    vpi_mode_flag = sync_flag ? VPI_MODE_ROSYNC : VPI_MODE_RWSYNC;
    cur->cb_data.cb_rtn(&cur->cb_data);
    vpi_mode_flag = VPI_MODE_NONE;
  }
  delete cur;
  delete this;
}

// Holder for the phase callbacks (end of compile, start and end of simulation, next sim time),
// with its own copy of the time record.
struct simulator_callback : public __vpiCallback {
  s_vpi_time cb_time{};
};

// Heads of singly linked lists chained through next. push prepends, so each phase runs its
// callbacks in reverse order of registration.
simulator_callback* end_of_compile = nullptr;
simulator_callback* start_of_sim = nullptr;
simulator_callback* end_of_sim = nullptr;
simulator_callback* next_sim_time = nullptr;

// Copies the caller's cb_data. A time_type of 0 copies the caller's time record if one is given;
// otherwise the record gets time_type, or vpiSuppressTime when that is 0. For example,
// cbEndOfSimulation passes vpiSimTime, so vpiPostsim can fill in the time.
simulator_callback* make_simulator_callback(p_cb_data data, int time_type) {
  auto* cb = new simulator_callback;
  cb->cb_data = *data;
  if (time_type == 0 && data->time) {
    cb->cb_time = *data->time;
  } else {
    cb->cb_time.type = time_type ? time_type : vpiSuppressTime;
  }
  // Points time at the callback's own copy, so the caller's structure need not outlive the
  // registration.
  cb->cb_data.time = &cb->cb_time;
  return cb;
}

void push(simulator_callback*& list, simulator_callback* cb) {
  cb->next = list;
  list = cb;
}

// Pops each entry before running it and deletes it afterwards. A callback that registers onto the
// same list while it runs is pushed in front of the remaining entries, so it still runs in this
// loop. Removed entries (null cb_rtn) are deleted without being called.
void run_phase(simulator_callback*& list, int mode, bool fill_time) {
  while (simulator_callback* cur = list) {
    list = static_cast<simulator_callback*>(cur->next);
    if (cur->cb_data.cb_rtn) {
      vpi_mode_flag = mode;
      if (fill_time) set_callback_time(&cur->cb_data);
      cur->cb_data.cb_rtn(&cur->cb_data);
      vpi_mode_flag = VPI_MODE_NONE;
    }
    delete cur;
  }
}

// Null obj returns null, and automatic variables are refused. Memory words and whole memories go
// to the array code. Signals and real variables attach to their node's fil, and named events go on
// the event's own list. Constants, modules and parameters get a handle that is attached to nothing
// here. Any other type frees the callback and returns null.
vpiHandle make_value_change(p_cb_data data) {
  if (!data->obj) return nullptr;
  if (data->obj->vpi_get(vpiAutomatic) != 0) {
    fprintf(stderr, "vpi error: cannot place value change callback on automatically allocated variable '%s'\n",
            vpi_get_str(vpiName, data->obj));
    return nullptr;
  }
  int type = data->obj->get_type_code();
  if (type == vpiMemoryWord) return vpip_array_word_change(data);
  if (type == vpiMemory) return vpip_array_change(data);
  auto* cb = new value_callback(data);
  switch (type) {
    case vpiNet:
    case vpiReg:
    case vpiIntegerVar:
    case vpiLongIntVar:
    case vpiShortIntVar:
    case vpiIntVar:
    case vpiByteVar:
    case vpiBitVar: {
      auto* sig = static_cast<__vpiSignal*>(data->obj);
      // The signal's node must already have a fil to carry the callback.
      QVX_CHECK(sig->node->fil);
      sig->node->fil->add_vpi_callback(cb);
      return cb;
    }
    case vpiRealVar: {
      auto* var = static_cast<__vpiRealVar*>(data->obj);
      QVX_CHECK(var->net->fil);
      var->net->fil->add_vpi_callback(cb);
      return cb;
    }
    case vpiNamedEvent: {
      auto* ev = static_cast<__vpiNamedEvent*>(data->obj);
      // Prepended; run_value_list walks from this head.
      cb->next_vc = ev->callbacks;
      ev->callbacks = cb;
      return cb;
    }
    case vpiConstant:
    case vpiModule:
    case vpiParameter: return cb;
  }
  fprintf(stderr, "make_value_change: sorry: I cannot callback values on type code=%d\n", type);
  delete cb;
  return nullptr;
}

// Walks a value-callback list: removed callbacks are dropped, the others fire.
void run_value_list(value_callback*& head, qvx_vpi_callback* holder) {
  value_callback* prev = nullptr;
  value_callback* cur = head;
  while (cur) {
    // next is read before cur may be deleted.
    value_callback* next = cur->next_vc;
    if (!cur->cb_data.cb_rtn) {
      if (prev)
        prev->next_vc = next;
      else
        head = next;
      delete cur;
      cur = next;
      continue;
    }
    if (cur->test_value_callback_ready()) {
      // The value lands in the callback's own cb_value, in the format chosen at registration.
      if (cur->cb_data.value && holder) holder->get_value(cur->cb_data.value);
      int save = vpi_mode_flag;
      vpi_mode_flag = VPI_MODE_RWSYNC;
      set_callback_time(&cur->cb_data);
      cur->cb_data.cb_rtn(&cur->cb_data);
      vpi_mode_flag = save;
    }
    prev = cur;
    cur = next;
  }
}

}  // namespace

value_callback::value_callback(p_cb_data data) {
  cb_data = *data;
  if (data->time)
    cb_time = *data->time;
  else
    cb_time.type = vpiSuppressTime;
  cb_data.time = &cb_time;
  if (data->value)
    cb_value = *data->value;
  else
    cb_value.format = vpiSuppressVal;
  cb_data.value = &cb_value;
}

// The owner's list must be emptied before destruction.
qvx_vpi_callback::~qvx_vpi_callback() { QVX_CHECK(vpi_callbacks_ == nullptr); }

// Newest callback goes first in the list.
void qvx_vpi_callback::add_vpi_callback(value_callback* cb) {
  cb->next_vc = vpi_callbacks_;
  vpi_callbacks_ = cb;
}

void qvx_vpi_callback::run_vpi_callbacks() {
  if (vpi_callbacks_) run_value_list(vpi_callbacks_, this);
}

void __vpiNamedEvent::run_vpi_callbacks() {
  if (callbacks) run_value_list(callbacks, nullptr);
}

// Runs one callback in read-write mode with its time filled in and returns the routine's result.
// cb_rtn must be non-null. The previous mode is restored afterwards.
int callback_execute(__vpiCallback* cur) {
  int save = vpi_mode_flag;
  vpi_mode_flag = VPI_MODE_RWSYNC;
  set_callback_time(&cur->cb_data);
  QVX_CHECK(cur->cb_data.cb_rtn);
  int rv = cur->cb_data.cb_rtn(&cur->cb_data);
  vpi_mode_flag = save;
  return rv;
}

// Null data returns null. A value change takes an optional time. The five sync reasons require a
// sim or scaled real time and get a sync_callback plus a scheduler event. The phase reasons go
// onto their lists. Unknown reasons print a message and return null.
extern "C" vpiHandle vpi_register_cb(p_cb_data data) {
  if (!data) return nullptr;
  switch (data->reason) {
    case cbValueChange:
      if (data->time && data->time->type != vpiSuppressTime && !check_callback_time(data, true)) return nullptr;
      return make_value_change(data);
    case cbAtStartOfSimTime:
    case cbReadWriteSynch:
    case cbReadOnlySynch:
    case cbAfterDelay:
    case cbAtEndOfSimTime: {
      if (!check_callback_time(data, false)) return nullptr;
      auto* cb = new sync_callback;
      cb->cb_data = *data;
      cb->cb_time = *data->time;
      cb->cb_data.time = &cb->cb_time;
      auto* ev = new sync_cb;
      ev->handle = cb;
      cb->cb_sync = ev;
      // Start and end of sim time are scheduled by distance from now, clamped at zero. With
      // now=100, tv=150 gives 50 and tv=40 gives 0. The other reasons pass tv to schedule_generic
      // unchanged.
      uint64_t tv = get_sync_cb_time(data);
      uint64_t now = schedule_simtime();
      switch (data->reason) {
        case cbAtStartOfSimTime: schedule_at_start_of_simtime(ev, tv > now ? tv - now : 0); break;
        case cbAtEndOfSimTime: schedule_at_end_of_simtime(ev, tv > now ? tv - now : 0); break;
        case cbReadWriteSynch: schedule_generic(ev, tv, true, false); break;
        case cbReadOnlySynch:
          // Makes run_run enter read-only sync mode.
          ev->sync_flag = true;
          schedule_generic(ev, tv, true, true);
          break;
        case cbAfterDelay: schedule_generic(ev, tv, false); break;
      }
      return cb;
    }
    case cbNextSimTime: {
      if (data->time && data->time->type != vpiSuppressTime && !check_callback_time(data, true)) return nullptr;
      // With a time given, type 0 copies the caller's time; without one the record is
      // vpiSuppressTime.
      auto* cb = make_simulator_callback(data, data->time ? 0 : vpiSuppressTime);
      push(next_sim_time, cb);
      return cb;
    }
    case cbEndOfCompile: {
      auto* cb = make_simulator_callback(data, vpiSuppressTime);
      push(end_of_compile, cb);
      return cb;
    }
    case cbStartOfSimulation: {
      auto* cb = make_simulator_callback(data, vpiSuppressTime);
      push(start_of_sim, cb);
      return cb;
    }
    case cbEndOfSimulation: {
      // The vpiSimTime record is filled when vpiPostsim runs the list.
      auto* cb = make_simulator_callback(data, vpiSimTime);
      push(end_of_sim, cb);
      return cb;
    }
  }
  fprintf(stderr, "vpi error: vpi_register_cb invalid or unsupported callback reason: %d\n", data->reason);
  return nullptr;
}

// Only clears cb_rtn; the object stays until its list walk or event next reaches it, which then
// deletes it without calling it. The handle must be a __vpiCallback, and the result is 1.
extern "C" PLI_INT32 vpi_remove_cb(vpiHandle ref) {
  auto* cb = dynamic_cast<__vpiCallback*>(ref);
  QVX_CHECK(cb);
  cb->cb_data.cb_rtn = nullptr;
  return 1;
}

void vpip_callbacks_reset() {
  // The lists are handed to qvx_retire rather than deleted here, then all four heads are reset.
  for (simulator_callback* list : {end_of_compile, start_of_sim, end_of_sim, next_sim_time}) qvx_retire(list);
  end_of_compile = start_of_sim = end_of_sim = next_sim_time = nullptr;
}

// Compile and start-of-simulation callbacks run with no time filled in; end-of-simulation
// callbacks run read-only with the time filled.
void vpiEndOfCompile() { run_phase(end_of_compile, VPI_MODE_RWSYNC, false); }
void vpiStartOfSim() { run_phase(start_of_sim, VPI_MODE_RWSYNC, false); }
void vpiPostsim() { run_phase(end_of_sim, VPI_MODE_ROSYNC, true); }

// The list is detached first, so cbNextSimTime callbacks registered from inside a callback land on
// a fresh list for a later step instead of running in this pass.
void vpiNextSimTime() {
  simulator_callback* list = next_sim_time;
  next_sim_time = nullptr;
  run_phase(list, VPI_MODE_RWSYNC, true);
}
