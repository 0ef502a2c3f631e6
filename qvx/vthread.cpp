// Thread records: creation, the run loop, reaping and disabling thread trees, contexts.

#include "vthread.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "schedule.h"
#include "vpi/vpi_priv.h"

extern "C" {
// Set by vthread_run to the thread whose instructions are executing and reset to null once the
// whole list has run; vthread_delay_delete, the context accessors and get_fileline read it and
// treat null as no thread.
vthread_t running_thread = nullptr;
bool show_file_line = false;
}

// clear() runs the destructor of every live value before the raw block is released, because the
// block was never built with new[].
qvx_vec4_stack::~qvx_vec4_stack() {
  clear();
  ::operator delete(base_);
}

// Only called when top_ == cap_, so n is the old capacity: 0 becomes 8, then 8 becomes 16 and so
// on; each value is moved into the new block and its old copy destroyed before the old block is
// freed.
void qvx_vec4_stack::grow_() {
  size_t n = size();
  size_t cap = n ? 2 * n : 8;
  auto* block = static_cast<qvx_vector4_t*>(::operator new(cap * sizeof(qvx_vector4_t)));
  for (size_t i = 0; i < n; i++) {
    new (block + i) qvx_vector4_t(std::move(base_[i]));
    base_[i].~qvx_vector4_t();
  }
  ::operator delete(base_);
  base_ = block;
  top_ = block + n;
  cap_ = block + cap;
}

// Flags 0 to 3 hold the constants 0, 1, X and Z; every other flag starts as X, every word register
// as zero and every status bit as zero.
vthread_s::vthread_s(qvx_code_s* start, __vpiScope* scope) : pc(start), parent_scope(scope) {
  i_am_joining = i_am_detached = i_am_waiting = i_am_in_function = 0;
  i_am_finished = i_am_disabled = waiting_for_event = is_scheduled = delay_delete = 0;
  flags[0] = BIT4_0;
  flags[1] = BIT4_1;
  flags[2] = BIT4_X;
  flags[3] = BIT4_Z;
  for (unsigned i = 4; i < FLAGS_COUNT; i++) flags[i] = BIT4_X;
  for (auto& w : words) w.w_uint = 0;
}

vthread_s::~vthread_s() = default;

// A null scope is accepted; otherwise the thread joins the scope's thread set, from which
// reap_thread and disable_thread_tree remove it.
vthread_t vthread_new(qvx_code_s* start, __vpiScope* scope) {
  auto* thr = new vthread_s(start, scope);
  if (scope) scope->threads.insert(thr);
  return thr;
}

// The name is compared by content, so the stored string is reassigned only when the file changes;
// the line number is updated on each call.
void vthread_s::set_fileline(const char* filenm, unsigned lineno) {
  QVX_CHECK(filenm);
  if (!has_filenm_ || filenm_ != filenm) {
    filenm_ = filenm;
    has_filenm_ = true;
  }
  lineno_ = lineno;
}

// Gives "name:line: " with a trailing space, for example "top.v:12: ", and an empty string when no
// file name was ever set.
std::string vthread_s::get_fileline() const {
  if (!has_filenm_) return std::string();
  return filenm_ + ":" + std::to_string(lineno_) + ": ";
}

void vthread_s::debug_dump(std::ostream& out, const char* label) {
  out << "**** " << label << std::endl;
  out << "**** ThreadId: " << static_cast<void*>(this) << ", parent id: " << static_cast<void*>(parent) << std::endl;
  out << "**** Flags: ";
  for (unsigned i = 0; i < FLAGS_COUNT; i++) out << flags[i];
  out << std::endl;
  out << "**** vec4 stack..." << std::endl;
  // Walks from the top of the stack down, so printed index 0 is the top value and each index
  // equals its peek depth.
  for (size_t i = stack_vec4_.size(); i-- > 0;)
    out << "    " << (stack_vec4_.size() - 1 - i) << ": " << stack_vec4_[i] << std::endl;
  out << "**** str stack (" << stack_str_.size() << ")..." << std::endl;
  out << "**** obj stack (" << 0 << ")..." << std::endl;
  out << "**** args_vec4 array (" << args_vec4.size() << ")..." << std::endl;
  for (size_t i = 0; i < args_vec4.size(); i++) out << "    " << i << ": " << args_vec4[i] << std::endl;
  out << "**** file/line (" << (has_filenm_ ? filenm_ : std::string("<no file name>")) << ":" << lineno_ << ")" << std::endl;
  out << "**** Done ****" << std::endl;
}

// The interpreter loop: one indirect call per instruction, the pc advanced first.
void vthread_run(vthread_t thr) {
  // Runs a list linked through wait_next; the next link is saved and cleared before the thread
  // runs, so its opcodes can put it on another list. Each thread must have been marked scheduled,
  // and the mark is cleared before it runs.
  while (thr) {
    vthread_t next = thr->wait_next;
    thr->wait_next = nullptr;
    QVX_CHECK(thr->is_scheduled);
    thr->is_scheduled = 0;
    running_thread = thr;
    for (;;) {
      // The pc moves past the instruction before the opcode runs, so a branch simply overwrites
      // it, and an opcode that returns false to suspend leaves the pc at the instruction to resume
      // with.
      qvx_code_s* cp = thr->pc++;
      if (!cp->opcode(thr, cp)) break;
    }
    thr = next;
  }
  running_thread = nullptr;
}

// Each thread on the list must not yet be scheduled; vthread_run checks and clears this bit again.
void vthread_mark_scheduled(vthread_t thr) {
  for (; thr; thr = thr->wait_next) {
    QVX_CHECK(thr->is_scheduled == 0);
    thr->is_scheduled = 1;
  }
}

void vthread_mark_final(vthread_t thr) {
  for (; thr; thr = thr->wait_next) thr->i_am_in_function = 1;
}

// Every thread on the list must be waiting for an event; the bits are cleared first, then the list
// is handed whole to schedule_vthread.
void vthread_schedule_list(vthread_t thr) {
  for (vthread_t cur = thr; cur; cur = cur->wait_next) {
    QVX_CHECK(cur->waiting_for_event);
    cur->waiting_for_event = 0;
  }
  schedule_vthread(thr, 0, false);
}

// Makes reap_thread hand the running thread to schedule_del_thr rather than delete it while its
// own instruction is still executing; returns null when nothing runs.
vthread_t vthread_delay_delete() {
  if (running_thread) running_thread->delay_delete = 1;
  return running_thread;
}

void vthread_delete(vthread_t thr) {
  // A disabled thread can stop partway through an expression, so its leftover values are
  // discarded; any other thread must end with all three stacks empty.
  if (thr->i_am_disabled) {
    thr->stack_vec4_.clear();
    thr->stack_real_.clear();
    thr->stack_str_.clear();
  }
  QVX_REQUIRE(thr->stack_vec4_.empty() && thr->stack_real_.empty() && thr->stack_str_.empty(),
              "a thread ended with values left on its stacks");
  delete thr;
}

std::string vthread_scope_name(vthread_t thr) { return thr->parent_scope ? thr->parent_scope->full_name() : std::string(); }
__vpiScope* vthread_scope(vthread_t thr) { return thr->parent_scope; }

void vthread_push(vthread_t thr, const qvx_vector4_t& val) { thr->push_vec4(val); }
void vthread_push(vthread_t thr, double val) { thr->push_real(val); }
void vthread_push(vthread_t thr, const std::string& val) { thr->push_str(val); }

void vthread_pop_vec4(vthread_t thr, unsigned count) { thr->pop_vec4(count); }
// Values are removed from the end, which is the top; a count of 0 changes nothing.
void vthread_pop_real(vthread_t thr, unsigned count) {
  QVX_REQUIRE(count <= thr->stack_real_.size(), "the real stack of the thread holds fewer values than the instruction pops");
  thr->stack_real_.resize(thr->stack_real_.size() - count);
}
void vthread_pop_str(vthread_t thr, unsigned count) {
  QVX_REQUIRE(count <= thr->stack_str_.size(), "the string stack of the thread holds fewer values than the instruction pops");
  thr->stack_str_.resize(thr->stack_str_.size() - count);
}

// Depth 0 is the top of the stack.
const qvx_vector4_t& vthread_get_vec4_stack(vthread_t thr, unsigned depth) { return thr->peek_vec4(depth); }
double vthread_get_real_stack(vthread_t thr, unsigned depth) { return thr->peek_real(depth); }
const std::string& vthread_get_str_stack(vthread_t thr, unsigned depth) { return thr->peek_str(depth); }
qvx_context_t vthread_get_wt_context() { return running_thread ? running_thread->wt_context : nullptr; }
qvx_context_t vthread_get_rd_context() { return running_thread ? running_thread->rd_context : nullptr; }
std::string get_fileline() { return running_thread ? running_thread->get_fileline() : std::string(); }

// ---- thread trees ----------------------------------------------------------------------------

void reap_thread(vthread_t thr) {
  // Detached children are not reaped with their parent; each is only unlinked and left with no
  // parent.
  while (!thr->detached_children.empty()) {
    vthread_t child = *thr->detached_children.begin();
    QVX_CHECK(child);
    QVX_CHECK(child->parent == thr);
    QVX_CHECK(child->i_am_detached);
    child->i_am_detached = 0;
    child->parent = nullptr;
    thr->detached_children.erase(thr->detached_children.begin());
  }
  if (thr->parent) {
    // The thread sits in exactly one of the parent's two sets, chosen by its detached bit, and
    // must be found there once.
    size_t res = thr->i_am_detached ? thr->parent->detached_children.erase(thr) : thr->parent->children.erase(thr);
    QVX_CHECK(res == 1);
  }
  thr->parent = nullptr;
  if (thr->parent_scope) thr->parent_scope->threads.erase(thr);
  thr->pc = codespace_null();
  // A thread still scheduled or waiting for an event keeps its record here; a live record must
  // have no children and no wait_next link.
  if (!thr->is_scheduled && !thr->waiting_for_event) {
    QVX_CHECK(thr->children.empty());
    QVX_CHECK(thr->wait_next == 0);
    if (thr->delay_delete)
      schedule_del_thr(thr);
    else
      vthread_delete(thr);
  }
}

void join_child(vthread_t thr, vthread_t child) {
  QVX_CHECK(child->parent == thr);
  // Moves the top context of the write stack onto the read stack. With wt = C, C[1] = B and rd =
  // A, the result is wt = B, C[1] = A and rd = C. It only happens when the child had a write
  // context and the two stacks differ.
  if (child->wt_context && thr->wt_context != thr->rd_context) {
    qvx_context_t ctx = thr->wt_context;
    thr->wt_context = static_cast<qvx_context_t>(ctx[1]);
    ctx[1] = thr->rd_context;
    thr->rd_context = ctx;
  }
  reap_thread(child);
}

// Marks the whole subtree finished and disabled and returns whether match is in it. A woken
// joining parent joins this thread; with no parent it is reaped; a parent that is not joining
// keeps it linked.
bool disable_thread_tree(vthread_t thr, vthread_t match) {
  bool flag_match = thr == match;
  if (thr->parent_scope) thr->parent_scope->threads.erase(thr);
  thr->pc = codespace_null();
  thr->i_am_finished = 1;
  thr->i_am_disabled = 1;
  while (!thr->children.empty()) {
    vthread_t tmp = *thr->children.begin();
    QVX_CHECK(tmp);
    QVX_CHECK(tmp->parent == thr);
    // Cleared before each child is disabled so that the child does not wake and join this thread
    // itself; it is reaped here instead, which also removes it from children and ends the loop.
    thr->i_am_joining = 0;
    if (disable_thread_tree(tmp, match)) flag_match = true;
    reap_thread(tmp);
  }
  vthread_t parent = thr->parent;
  if (parent && parent->i_am_joining) {
    parent->i_am_joining = 0;
    if (!parent->i_am_finished) schedule_vthread(parent, 0, true);
    join_child(parent, thr);
  } else if (!parent) {
    reap_thread(thr);
  }
  return flag_match;
}

// Climbs parent links until a thread whose scope is a function, and requires that thread to have a
// parent, the caller.
vthread_t function_thread_of(vthread_t thr) {
  vthread_t fun_thr = thr;
  while (fun_thr->parent_scope->get_type_code() != vpiFunction) {
    fun_thr = fun_thr->parent;
    QVX_REQUIRE(fun_thr, "a function return outside a function");
  }
  QVX_REQUIRE(fun_thr->parent, "a function return outside a function call");
  return fun_thr;
}

// ---- contexts of automatic scopes ------------------------------------------------------------

void* vthread_get_wt_context_item(unsigned context_idx) {
  // Fails when no thread runs or the running thread has no write context; context_idx picks the
  // slot of the item.
  QVX_REQUIRE(running_thread && running_thread->wt_context, "an automatic item used outside an activation of its scope");
  return running_thread->wt_context[context_idx];
}

void* vthread_get_rd_context_item(unsigned context_idx) {
  QVX_REQUIRE(running_thread && running_thread->rd_context, "an automatic item used outside an activation of its scope");
  return running_thread->rd_context[context_idx];
}

// A context: slot 0 links it into its scope's live or free list, slot 1 into a thread's
// context stack, then one storage pointer per automatic item. Freed contexts are reused.
qvx_context_t alloc_context(__vpiScope* scope) {
  // A freed context is taken from the head of the free list and each item resets its storage;
  // otherwise a zeroed block of item count plus 2 pointers is made, 5 for 3 items, and each item
  // allocates into it. Either way it becomes the head of the live list.
  QVX_CHECK(scope->is_automatic());
  qvx_context_t context = scope->free_contexts;
  if (context) {
    scope->free_contexts = static_cast<qvx_context_t>(context[0]);
    for (automatic_hooks_s* item : scope->auto_items) item->reset_instance(context);
  } else {
    context = static_cast<qvx_context_t>(calloc(scope->auto_items.size() + 2, sizeof(void*)));
    if (!context) {
      fprintf(stderr, "%s:%d: Error: malloc() ran out of memory.\n", __FILE__, __LINE__);
      qvx_exit(1);
    }
    for (automatic_hooks_s* item : scope->auto_items) item->alloc_instance(context);
  }
  context[0] = scope->live_contexts;
  scope->live_contexts = context;
  return context;
}

// Unlinks the context from the scope's live list, which it must be on, and pushes it onto the free
// list, so the next alloc_context of this scope reuses it first.
void free_context(qvx_context_t context, __vpiScope* scope) {
  QVX_CHECK(scope->is_automatic());
  QVX_CHECK(context);
  qvx_context_t* link = &scope->live_contexts;
  while (*link && *link != context) link = reinterpret_cast<qvx_context_t*>(&(*link)[0]);
  QVX_REQUIRE(*link == context, "%free of a context that belongs to another scope");
  *link = static_cast<qvx_context_t>(context[0]);
  context[0] = scope->free_contexts;
  scope->free_contexts = context;
}
