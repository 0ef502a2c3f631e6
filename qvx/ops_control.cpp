// Control-flow, thread and call instructions.

#include <iostream>

#include "event_fun.h"
#include "schedule.h"
#include "vpi/vpi_priv.h"
#include "vthread.h"

// A jump taken while a stop is requested reschedules the thread and yields.
static inline bool stop_check(vthread_t thr) {
  // When a stop has been requested, the thread is put back on the scheduler with zero delay and
  // false is returned, so it leaves the interpreter the way a delayed or waiting thread does. The
  // check runs whether or not the jump was taken.
  if (schedule_stopped_flag) {
    schedule_vthread(thr, 0, false);
    return false;
  }
  return true;
}

namespace {
// Function calls (and forks inside functions) run their thread at once, one interpreter frame
// deeper on the machine stack each; a function that calls itself without end must end the run
// with a message before the stack runs out.
const unsigned MAX_CALL_DEPTH = 2000;
// Shared by every thread in the file. It counts the run_nested frames that are currently on the
// machine stack, not the total number of calls made.
unsigned call_depth = 0;

// The guard raises the count before the limit check. Its destructor lowers the count again however
// this frame is left, so the value always equals the live nesting depth.
void run_nested(vthread_t child) {
  struct depth_guard {
    depth_guard() { call_depth++; }
    ~depth_guard() { call_depth--; }
  } guard;
  // The outermost call brings the count to 1, so levels 1 through 2000 run and level 2001 is the
  // first one rejected.
  if (call_depth > MAX_CALL_DEPTH) qvx_run_error("function calls are nested too deeply (more than 2000 levels)");
  vthread_run(child);
}
}  // namespace

// Every taken jump, this unconditional one included, charges schedule_spend_budget. In the
// conditional forms below, a jump that falls through charges nothing.
bool of_JMP(vthread_t thr, qvx_code_s* cp) {
  schedule_spend_budget();
  thr->pc = cp->cptr;
  return stop_check(thr);
}

// Jumps only when the flag is exactly 0. X and Z fall through, unlike JMP0XZ, which jumps on 0, X
// or Z.
bool of_JMP0(vthread_t thr, qvx_code_s* cp) {
  if (thr->flags[cp->bit_idx[0]] == BIT4_0) {
    schedule_spend_budget();
    thr->pc = cp->cptr;
  }
  return stop_check(thr);
}

bool of_JMP0XZ(vthread_t thr, qvx_code_s* cp) {
  if (thr->flags[cp->bit_idx[0]] != BIT4_1) {
    schedule_spend_budget();
    thr->pc = cp->cptr;
  }
  return stop_check(thr);
}

// Jumps only when the flag is exactly 1. JMP1XZ instead jumps on anything other than 0.
bool of_JMP1(vthread_t thr, qvx_code_s* cp) {
  if (thr->flags[cp->bit_idx[0]] == BIT4_1) {
    schedule_spend_budget();
    thr->pc = cp->cptr;
  }
  return stop_check(thr);
}

bool of_JMP1XZ(vthread_t thr, qvx_code_s* cp) {
  if (thr->flags[cp->bit_idx[0]] != BIT4_0) {
    schedule_spend_budget();
    thr->pc = cp->cptr;
  }
  return stop_check(thr);
}

// Detached children are orphaned first: their flag and parent are cleared so they no longer point
// at this thread. Non-detached children must already have been joined. Then exactly one case
// applies to this thread: it removes itself from a parent's detached set, it wakes a parent
// blocked in %join, or it is reaped because it has no parent. Otherwise it stays finished in its
// parent's children set, where a later %join finds it through i_am_finished.
bool of_END(vthread_t thr, qvx_code_s*) {
  QVX_CHECK(!thr->waiting_for_event);
  thr->i_am_finished = 1;
  thr->pc = codespace_null();
  while (!thr->detached_children.empty()) {
    vthread_t child = *thr->detached_children.begin();
    QVX_CHECK(child);
    QVX_CHECK(child->parent == thr);
    QVX_CHECK(child->i_am_detached);
    child->i_am_detached = 0;
    child->parent = nullptr;
    thr->detached_children.erase(thr->detached_children.begin());
  }
  QVX_CHECK(thr->children.empty());
  if (thr->i_am_detached) {
    vthread_t tmp = thr->parent;
    QVX_CHECK(tmp);
    size_t res = tmp->detached_children.erase(thr);
    QVX_CHECK(res == 1);
    // If the parent is blocked in %wait/fork and this was its last detached child, the parent is
    // woken.
    if (tmp->i_am_waiting && tmp->detached_children.empty()) {
      tmp->i_am_waiting = 0;
      schedule_vthread(tmp, 0, true);
    }
    thr->i_am_detached = 0;
    thr->parent = nullptr;
    reap_thread(thr);
  } else if (thr->parent && thr->parent->i_am_joining) {
    vthread_t tmp = thr->parent;
    tmp->i_am_joining = 0;
    schedule_vthread(tmp, 0, true);
    join_child(tmp, thr);
  } else if (!thr->parent) {
    reap_thread(thr);
  }
  // The ending thread never runs on, so false is always returned.
  return false;
}

// The thread is freed only when it has neither a parent nor children. When delay_delete is set,
// freeing is handed to the scheduler through schedule_del_thr instead of happening at once.
bool of_ZOMBIE(vthread_t thr, qvx_code_s*) {
  thr->pc = codespace_null();
  if (thr->parent == nullptr && thr->children.empty()) {
    if (thr->delay_delete)
      schedule_del_thr(thr);
    else
      vthread_delete(thr);
  }
  return false;
}

// The child starts at cptr2. In an automatic scope it reads and writes through the parent's
// current write context. Inside a function the child runs at once, nested on the stack. Otherwise
// it is queued with zero delay. The parent always continues.
bool of_FORK(vthread_t thr, qvx_code_s* cp) {
  vthread_t child = vthread_new(cp->cptr2, cp->scope);
  if (cp->scope->is_automatic()) {
    child->wt_context = thr->wt_context;
    child->rd_context = thr->wt_context;
  }
  child->parent = thr;
  thr->children.insert(child);
  if (thr->i_am_in_function) {
    child->is_scheduled = 1;
    child->i_am_in_function = 1;
    run_nested(child);
    // After the nested run returns, running_thread is restored to this thread.
    running_thread = thr;
  } else {
    schedule_vthread(child, 0, true);
  }
  return true;
}

// The first finished child found is joined and the thread continues. If none has finished,
// i_am_joining is set and the thread yields. A child's of_END later clears the flag, reschedules
// this thread and joins that child.
bool of_JOIN(vthread_t thr, qvx_code_s*) {
  QVX_CHECK(!thr->i_am_joining);
  QVX_REQUIRE(!thr->children.empty(), "%join without a child thread to join");
  for (vthread_t child : thr->children) {
    if (child->i_am_finished) {
      join_child(thr, child);
      return true;
    }
  }
  thr->i_am_joining = 1;
  return false;
}

// Every child must be accounted for by the count. Finished children are reaped; running ones move
// from children to detached_children with i_am_detached set. The loop moves forward only as each
// child leaves the children set.
bool of_JOIN_DETACH(vthread_t thr, qvx_code_s* cp) {
  unsigned long count = cp->number;
  QVX_REQUIRE(count == thr->children.size(), "the count of %join/detach differs from the number of child threads");
  while (!thr->children.empty()) {
    vthread_t child = *thr->children.begin();
    QVX_CHECK(child->parent == thr);
    // A child may not share the parent's write context unless that context is zero.
    QVX_CHECK(child->wt_context == 0 || thr->wt_context != child->wt_context);
    if (child->i_am_finished) {
      reap_thread(child);
    } else {
      size_t res = thr->children.erase(child);
      QVX_CHECK(res == 1);
      child->i_am_detached = 1;
      thr->detached_children.insert(child);
    }
  }
  return true;
}

// All forked children must already have been joined or detached. With no detached children the
// thread simply continues. Otherwise it waits until the last detached child's of_END wakes it.
bool of_WAIT_FORK(vthread_t thr, qvx_code_s*) {
  QVX_REQUIRE(!thr->i_am_in_function, "%wait/fork inside a function");
  QVX_CHECK(!thr->i_am_joining);
  QVX_CHECK(!thr->i_am_waiting);
  QVX_REQUIRE(thr->children.empty(), "%wait/fork with child threads not joined");
  if (thr->detached_children.empty()) return true;
  thr->i_am_waiting = 1;
  return false;
}

// Each thread in the scope is disabled along with its tree. The loop stops only when
// disable_thread_tree has emptied scope->threads. False is returned when the current thread was
// among those disabled, so it stops running.
bool of_DISABLE(vthread_t thr, qvx_code_s* cp) {
  __vpiScope* scope = cp->scope;
  bool disabled_myself = false;
  while (!scope->threads.empty()) {
    vthread_t tmp = *scope->threads.begin();
    if (disable_thread_tree(tmp, thr)) disabled_myself = true;
  }
  return !disabled_myself;
}

// The walk climbs the parent chain to the thread that was started in the target scope, and that
// thread's whole tree is disabled.
bool of_DISABLE_FLOW(vthread_t thr, qvx_code_s* cp) {
  vthread_t cur = thr;
  while (cur && cur->parent_scope != cp->scope) cur = cur->parent;
  QVX_REQUIRE(cur, "%disable/flow of a scope the thread is not in");
  return !disable_thread_tree(cur, thr);
}

// Each detached child's tree is disabled. The current thread must never be inside one of those
// trees. A child still attached to this thread afterwards is reaped.
bool of_DISABLE_FORK(vthread_t thr, qvx_code_s*) {
  QVX_CHECK(!thr->i_am_joining);
  QVX_REQUIRE(thr->children.empty(), "%disable/fork with child threads not joined");
  while (!thr->detached_children.empty()) {
    vthread_t child = *thr->detached_children.begin();
    QVX_CHECK(child);
    QVX_CHECK(child->parent == thr);
    bool res = disable_thread_tree(child, thr);
    QVX_CHECK(!res);
    if (child->parent == thr) reap_thread(child);
  }
  return true;
}

// A zero delay goes to the inactive queue rather than to a timed slot. Either way the thread
// yields.
static bool delay_thread(vthread_t thr, uint64_t d) {
  QVX_REQUIRE(!thr->i_am_in_function, "a function or final block cannot delay");
  if (d == 0)
    schedule_inactive(thr);
  else
    schedule_vthread(thr, d, false);
  return false;
}

bool of_DELAY(vthread_t thr, qvx_code_s* cp) {
  // The 64-bit delay is built with bit_idx[0] as the low half and bit_idx[1] as the high half. For
  // example, 5 and 1 give 4294967301.
  return delay_thread(thr, uint64_t(cp->bit_idx[0]) | (uint64_t(cp->bit_idx[1]) << 32));
}

bool of_DELAYX(vthread_t thr, qvx_code_s* cp) {
  QVX_REQUIRE(cp->number < vthread_s::WORDS_COUNT, "index register operand out of range");
  return delay_thread(thr, thr->words[cp->number].w_uint);
}

// The thread is linked into the net's waitable list, and the value add_waiting_thread returns is
// kept in wait_next. The thread then yields until the event fires.
bool of_WAIT(vthread_t thr, qvx_code_s* cp) {
  QVX_REQUIRE(!thr->i_am_in_function, "a function or final block cannot wait for an event");
  QVX_CHECK(!thr->waiting_for_event);
  thr->waiting_for_event = 1;
  waitable_hooks_s* ep = cp->net->fun ? cp->net->fun->as_waitable() : nullptr;
  QVX_CHECK(ep && "ep");
  thr->wait_next = ep->add_waiting_thread(thr);
  return false;
}

// Only one event control may be pending at a time. Here the count comes from the word register
// named by bit_idx[0].
bool of_EVCTL(vthread_t thr, qvx_code_s* cp) {
  QVX_REQUIRE(thr->event == 0 && thr->ecount == 0, "an event control is already pending");
  thr->event = cp->net;
  thr->ecount = thr->words[cp->bit_idx[0]].w_uint;
  return true;
}

bool of_EVCTLI(vthread_t thr, qvx_code_s* cp) {
  QVX_REQUIRE(thr->event == 0 && thr->ecount == 0, "an event control is already pending");
  thr->event = cp->net;
  // The count is the immediate value itself.
  thr->ecount = cp->bit_idx[0];
  return true;
}

bool of_EVCTLS(vthread_t thr, qvx_code_s* cp) {
  QVX_REQUIRE(thr->event == 0 && thr->ecount == 0, "an event control is already pending");
  thr->event = cp->net;
  int64_t v = thr->words[cp->bit_idx[0]].w_int;
  // A negative signed count is clamped to zero, so -3 gives 0.
  thr->ecount = v < 0 ? 0 : uint64_t(v);
  return true;
}

bool of_EVCTLC(vthread_t thr, qvx_code_s*) {
  // Clears any pending event control, which lets a new EVCTL be accepted.
  thr->event = nullptr;
  thr->ecount = 0;
  return true;
}

// ---- function calls --------------------------------------------------------------------------

static bool call_function_thread(vthread_t thr, vthread_t child, __vpiScope* scope) {
  // The context is shared as in of_FORK. The callee must be the only child, and its scope must be
  // a function. It runs nested. If it finished, it is joined right away and the caller continues;
  // if not, the caller is marked as joining and yields.
  if (scope->is_automatic()) {
    child->wt_context = thr->wt_context;
    child->rd_context = thr->wt_context;
  }
  child->parent = thr;
  thr->children.insert(child);
  QVX_CHECK(thr->children.size() == 1);
  QVX_CHECK(child->parent_scope->get_type_code() == vpiFunction);
  child->is_scheduled = 1;
  child->i_am_in_function = 1;
  run_nested(child);
  running_thread = thr;
  if (child->i_am_finished) {
    join_child(thr, child);
    return true;
  }
  thr->i_am_joining = 1;
  return false;
}

bool of_CALLF_VEC4(vthread_t thr, qvx_code_s* cp) {
  __vpiScope* scope = cp->scope;
  QVX_CHECK(scope->get_type_code() == vpiFunction && "scope_func");
  vthread_t child = vthread_new(cp->cptr2, scope);
  // The result slot, func_width bits of func_init_bit, is pushed onto the caller's stack before
  // the call. The child records depth 0, meaning the slot sits on top of the caller's stack.
  thr->push_vec4(qvx_vector4_t(scope->func_width, scope->func_init_bit));
  child->args_vec4.push_back(0);
  return call_function_thread(thr, child, scope);
}

bool of_CALLF_REAL(vthread_t thr, qvx_code_s* cp) {
  vthread_t child = vthread_new(cp->cptr2, cp->scope);
  // As for vec4: a 0.0 result slot sits at depth 0 of the caller's real stack.
  thr->push_real(0.0);
  child->args_real.push_back(0);
  return call_function_thread(thr, child, cp->scope);
}

bool of_CALLF_STR(vthread_t thr, qvx_code_s* cp) {
  vthread_t child = vthread_new(cp->cptr2, cp->scope);
  // An empty string result slot sits at depth 0 of the caller's string stack.
  thr->push_str(std::string());
  child->args_str.push_back(0);
  return call_function_thread(thr, child, cp->scope);
}

// A void call pushes no result slot, so the callee records no return depth.
bool of_CALLF_VOID(vthread_t thr, qvx_code_s* cp) {
  vthread_t child = vthread_new(cp->cptr2, cp->scope);
  return call_function_thread(thr, child, cp->scope);
}

// The popped value is written into the caller's result slot, at a bit offset taken from the word
// register off_index. An off_index of 0 means offset 0. When an offset register is used and flag 4
// is 1, nothing is written.
bool of_RET_VEC4(vthread_t thr, qvx_code_s* cp) {
  size_t index = cp->number;
  unsigned off_index = cp->bit_idx[0];
  unsigned wid = cp->bit_idx[1];
  vthread_t fun_thr = function_thread_of(thr);
  QVX_REQUIRE(index < fun_thr->args_vec4.size(), "function return slot out of range");
  unsigned depth = fun_thr->args_vec4[index];
  vthread_t caller = fun_thr->parent;
  qvx_vector4_t val = thr->pop_vec4();
  QVX_REQUIRE(val.size() == wid, "the returned value differs in width from the instruction's");
  int64_t off = off_index ? thr->words[off_index].w_int : 0;
  if (off_index != 0 && thr->flags[4] == BIT4_1) return true;
  qvx_vector4_t& slot = caller->peek_vec4(depth);
  unsigned W = slot.size();
  unsigned w = val.size();
  // A negative offset drops low bits of the value. For example, w=8, W=16 and off=-3 keep bits
  // 3..7, which is 5 bits, and place them at bit 0.
  if (off < 0) {
    if (uint64_t(-off) >= w) return true;
    val = qvx_vector4_t(val, unsigned(-off), std::min<unsigned>(w - unsigned(-off), W));
    off = 0;
  } else {
    if (uint64_t(off) >= W) return true;
    // A value that runs past the slot is cut short. For example, off=12 with w=8 and W=16 keeps 4
    // bits. An offset at or beyond W writes nothing.
    if (uint64_t(off) + w > W) val = qvx_vector4_t(val, 0, W - unsigned(off));
  }
  // A full-width write at offset 0 replaces the slot outright. Otherwise a copy of the slot is
  // patched and then stored back.
  if (off == 0 && val.size() == W) {
    slot = val;
  } else {
    qvx_vector4_t tmp(slot);
    tmp.set_vec(unsigned(off), val);
    slot = tmp;
  }
  return true;
}

bool of_RET_REAL(vthread_t thr, qvx_code_s* cp) {
  vthread_t fun_thr = function_thread_of(thr);
  QVX_REQUIRE(cp->number < fun_thr->args_real.size(), "function return slot out of range");
  double v = thr->pop_real();
  // The slot is found at the depth recorded when the call was made.
  fun_thr->parent->peek_real(fun_thr->args_real[cp->number]) = v;
  return true;
}

bool of_RET_STR(vthread_t thr, qvx_code_s* cp) {
  vthread_t fun_thr = function_thread_of(thr);
  QVX_REQUIRE(cp->number < fun_thr->args_str.size(), "function return slot out of range");
  std::string v = thr->pop_str();
  fun_thr->parent->peek_str(fun_thr->args_str[cp->number]) = v;
  return true;
}

bool of_RETLOAD_VEC4(vthread_t thr, qvx_code_s* cp) {
  vthread_t fun_thr = function_thread_of(thr);
  QVX_REQUIRE(cp->number < fun_thr->args_vec4.size(), "function return slot out of range");
  // Pushes the current value of the caller's result slot onto this thread's own stack.
  thr->push_vec4(fun_thr->parent->peek_vec4(fun_thr->args_vec4[cp->number]));
  return true;
}

bool of_RETLOAD_REAL(vthread_t thr, qvx_code_s* cp) {
  vthread_t fun_thr = function_thread_of(thr);
  QVX_REQUIRE(cp->number < fun_thr->args_real.size(), "function return slot out of range");
  thr->push_real(fun_thr->parent->peek_real(fun_thr->args_real[cp->number]));
  return true;
}

bool of_RETLOAD_STR(vthread_t thr, qvx_code_s* cp) {
  vthread_t fun_thr = function_thread_of(thr);
  QVX_REQUIRE(cp->number < fun_thr->args_str.size(), "function return slot out of range");
  thr->push_str(fun_thr->parent->peek_str(fun_thr->args_str[cp->number]));
  return true;
}

bool of_ALLOC(vthread_t thr, qvx_code_s* cp) {
  // The new context is linked to the previous write context through ctx[1], which forms a chain.
  // %free pops that chain through rd_context, not wt_context.
  qvx_context_t ctx = alloc_context(cp->scope);
  ctx[1] = thr->wt_context;
  thr->wt_context = ctx;
  return true;
}

bool of_FREE(vthread_t thr, qvx_code_s* cp) {
  qvx_context_t ctx = thr->rd_context;
  QVX_REQUIRE(ctx, "%free without an allocated context");
  // The read context steps back to the entry linked in ctx[1] before this context is released.
  thr->rd_context = static_cast<qvx_context_t>(ctx[1]);
  free_context(ctx, cp->scope);
  return true;
}

bool of_DEBUG_THR(vthread_t thr, qvx_code_s* cp) {
  thr->debug_dump(std::cerr, cp->text);
  return true;
}

bool of_NOOP(vthread_t, qvx_code_s*) { return true; }
bool of_BREAKPOINT(vthread_t, qvx_code_s*) { return true; }

// ---- loader-placed cells ---------------------------------------------------------------------

bool of_VPI_CALL(vthread_t thr, qvx_code_s* cp) {
  // If the call requested a stop, the thread is requeued unless the run has finished, and it
  // yields. Otherwise it continues only while the run has not finished.
  vpip_execute_vpi_call(thr, cp->handle);
  if (schedule_stopped()) {
    if (!schedule_finished()) schedule_vthread(thr, 0, false);
    return false;
  }
  return !schedule_finished();
}

bool of_FILE_LINE(vthread_t thr, qvx_code_s* cp) {
  vpiHandle handle = cp->handle;
  unsigned lineno = unsigned(vpi_get(vpiLineNo, handle));
  const char* file = vpi_get_str(vpiFile, handle);
  // A missing file name is stored as an empty string.
  thr->set_fileline(file ? file : "", lineno);
  if (show_file_line) {
    auto* fl = dynamic_cast<__vpiFileLine*>(handle);
    // With tracing on, the file and line are printed together with the handle's description if it
    // has one, or else a default text.
    std::cerr << thr->get_fileline() << (fl && fl->has_description ? fl->description : std::string("Procedural tracing."))
              << std::endl;
  }
  return true;
}
