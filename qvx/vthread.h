/*
 * Declares the interpreter's per-thread state and the functions that drive it. A vthread_s holds a
 * pc into code space, flag and 64-bit word registers, three typed value stacks and parent, child
 * and scope links; vthread_run executes instructions through the pc until an opcode returns false,
 * while the helpers reap, join and disable threads and keep the child sets and the scope thread
 * sets in step. Automatic scopes give each thread write and read context stacks, linked through
 * slot 1 of each context. The global running_thread names the thread currently executing.
 */
#pragma once
// The thread record of the instruction interpreter: program counter, flags, index
// registers, value stacks, parent/child bookkeeping, and the run loop.

#include <cstdint>
#include <iosfwd>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "codespace.h"
#include "net.h"
#include "values.h"

struct __vpiScope;

// The vector stack of a thread: values constructed in place in one block that grows by
// doubling, so that a push or a pop on the hot paths is a pointer step and a copy of the value.
class qvx_vec4_stack {
 public:
  qvx_vec4_stack() = default;
  // Copying is removed because the object owns a raw block; a copy would free it twice.
  qvx_vec4_stack(const qvx_vec4_stack&) = delete;
  qvx_vec4_stack& operator=(const qvx_vec4_stack&) = delete;
  ~qvx_vec4_stack();

  // Null pointers before the first push give size 0.
  size_t size() const { return size_t(top_ - base_); }
  bool empty() const { return top_ == base_; }
  // No check: the stack must not be empty; pop_vec4 and peek_vec4 are the checked ways in.
  qvx_vector4_t& back() { return top_[-1]; }
  qvx_vector4_t& operator[](size_t i) { return base_[i]; }
  const qvx_vector4_t& operator[](size_t i) const { return base_[i]; }
  // Default-constructs a value in place at the top and returns it for the caller to fill.
  qvx_vector4_t& emplace_back() {
    if (top_ == cap_) grow_();
    return *new (top_++) qvx_vector4_t();
  }
  void push_back(qvx_vector4_t&& v) {
    if (top_ == cap_) grow_();
    new (top_++) qvx_vector4_t(std::move(v));
  }
  void push_back(const qvx_vector4_t& v) {
    if (top_ == cap_) {
      // The value may live in the block that is about to move.
      qvx_vector4_t copy(v);
      grow_();
      new (top_++) qvx_vector4_t(std::move(copy));
      return;
    }
    new (top_++) qvx_vector4_t(v);
  }
  // No check for an empty stack; drop_vec4 relies on its caller.
  void pop_back() { (--top_)->~qvx_vector4_t(); }
  // Shrinks to n values.
  void resize(size_t n) {
    while (size() > n) pop_back();
  }
  // Destroys every value but keeps the block; only the destructor frees it.
  void clear() { resize(0); }

 private:
  void grow_();
  // base_ is the first value, top_ one past the last and cap_ the end of the block; all stay null
  // until the first push.
  qvx_vector4_t* base_ = nullptr;
  qvx_vector4_t* top_ = nullptr;
  qvx_vector4_t* cap_ = nullptr;
};

class vthread_s {
 public:
  // Flags 0 to 3 hold constant values set by the constructor; the others are working flags.
  static const unsigned FLAGS_COUNT = 512;
  static const unsigned WORDS_COUNT = 16;

  vthread_s(qvx_code_s* start, __vpiScope* scope);
  ~vthread_s();

  qvx_code_s* pc;
  qvx_bit4_t flags[FLAGS_COUNT];
  // Each word register can be read as signed or unsigned 64 bits.
  union {
    int64_t w_int;
    uint64_t w_uint;
  } words[WORDS_COUNT];
  std::vector<unsigned> args_real, args_str, args_vec4;
  qvx_vec4_stack stack_vec4_;
  std::vector<double> stack_real_;
  std::vector<std::string> stack_str_;

  // is_scheduled is set by vthread_mark_scheduled and cleared by vthread_run; waiting_for_event is
  // cleared by vthread_schedule_list; i_am_disabled lets vthread_delete discard leftover stack
  // values; delay_delete defers deletion to schedule_del_thr.
  unsigned i_am_joining : 1;
  unsigned i_am_detached : 1;
  unsigned i_am_waiting : 1;
  unsigned i_am_in_function : 1;
  unsigned i_am_finished : 1;
  unsigned i_am_disabled : 1;
  unsigned waiting_for_event : 1;
  unsigned is_scheduled : 1;
  unsigned delay_delete : 1;

  // A child sits in detached_children when its detached bit is set and in children otherwise;
  // reap_thread relies on this.
  std::set<vthread_s*> children;
  std::set<vthread_s*> detached_children;
  vthread_s* parent = nullptr;
  __vpiScope* parent_scope;
  // Link of the scheduling or waiting list; vthread_run clears it before a thread runs, and it
  // must be null when the thread is deleted.
  vthread_s* wait_next = nullptr;
  // Tops of the write and read context stacks; join_child moves contexts between them.
  qvx_context_t wt_context = nullptr, rd_context = nullptr;
  qvx_net_t* event = nullptr;
  uint64_t ecount = 0;
  // Meaningful only when has_filenm_ is set.
  std::string filenm_;
  bool has_filenm_ = false;
  unsigned lineno_ = 0;

  void set_fileline(const char* filenm, unsigned lineno);
  std::string get_fileline() const;
  void debug_dump(std::ostream& out, const char* label);

  // Vector stack.
  void push_vec4(const qvx_vector4_t& v) { stack_vec4_.push_back(v); }
  void push_vec4(qvx_vector4_t&& v) { stack_vec4_.push_back(std::move(v)); }
  qvx_vector4_t pop_vec4() {
    QVX_REQUIRE(!stack_vec4_.empty(), "the vector stack of the thread is empty");
    qvx_vector4_t v = std::move(stack_vec4_.back());
    stack_vec4_.pop_back();
    return v;
  }
  // Drops the top value (the caller has checked that there is one).
  void drop_vec4() { stack_vec4_.pop_back(); }
  // Removes cnt values from the top, e.g. 5 values popped by 2 leaves 3.
  void pop_vec4(unsigned cnt) {
    QVX_REQUIRE(cnt <= stack_vec4_.size(), "the vector stack of the thread holds fewer values than the instruction pops");
    stack_vec4_.resize(stack_vec4_.size() - cnt);
  }
  // Depth counts from the top: with 4 values, depth 1 is index 2. The reference is invalidated
  // when a later push grows the block.
  qvx_vector4_t& peek_vec4(unsigned depth = 0) {
    QVX_REQUIRE(depth < stack_vec4_.size(), "the vector stack of the thread holds fewer values than the instruction reads");
    return stack_vec4_[stack_vec4_.size() - 1 - depth];
  }
  // Real stack.
  void push_real(double x) { stack_real_.push_back(x); }
  double pop_real() {
    QVX_REQUIRE(!stack_real_.empty(), "the real stack of the thread is empty");
    double v = stack_real_.back();
    stack_real_.pop_back();
    return v;
  }
  // The reference is invalidated when a later push reallocates the vector.
  double& peek_real(unsigned depth = 0) {
    QVX_REQUIRE(depth < stack_real_.size(), "the real stack of the thread holds fewer values than the instruction reads");
    return stack_real_[stack_real_.size() - 1 - depth];
  }
  // String stack.
  void push_str(const std::string& s) { stack_str_.push_back(s); }
  std::string pop_str() {
    QVX_REQUIRE(!stack_str_.empty(), "the string stack of the thread is empty");
    std::string v = std::move(stack_str_.back());
    stack_str_.pop_back();
    return v;
  }
  std::string& peek_str(unsigned depth = 0) {
    QVX_REQUIRE(depth < stack_str_.size(), "the string stack of the thread holds fewer values than the instruction reads");
    return stack_str_[stack_str_.size() - 1 - depth];
  }
};
typedef vthread_s* vthread_t;

extern "C" {
extern vthread_t running_thread;
extern bool show_file_line;
}

vthread_t vthread_new(qvx_code_s* start, __vpiScope* scope);
void vthread_run(vthread_t thr);
void vthread_mark_scheduled(vthread_t thr);
void vthread_mark_final(vthread_t thr);
void vthread_schedule_list(vthread_t thr);
vthread_t vthread_delay_delete();
void vthread_delete(vthread_t thr);
std::string vthread_scope_name(vthread_t thr);
__vpiScope* vthread_scope(vthread_t thr);

void vthread_push(vthread_t thr, const qvx_vector4_t& val);
void vthread_push(vthread_t thr, double val);
void vthread_push(vthread_t thr, const std::string& val);
void vthread_pop_vec4(vthread_t thr, unsigned count);
void vthread_pop_real(vthread_t thr, unsigned count);
void vthread_pop_str(vthread_t thr, unsigned count);
const qvx_vector4_t& vthread_get_vec4_stack(vthread_t thr, unsigned depth);
double vthread_get_real_stack(vthread_t thr, unsigned depth);
const std::string& vthread_get_str_stack(vthread_t thr, unsigned depth);
qvx_context_t vthread_get_wt_context();
qvx_context_t vthread_get_rd_context();
std::string get_fileline();

void* vthread_get_wt_context_item(unsigned context_idx);
void* vthread_get_rd_context_item(unsigned context_idx);
qvx_context_t alloc_context(__vpiScope* scope);
void free_context(qvx_context_t context, __vpiScope* scope);

// Thread-tree helpers shared by the control opcodes.
void reap_thread(vthread_t thr);
void join_child(vthread_t thr, vthread_t child);
bool disable_thread_tree(vthread_t thr, vthread_t match);
// Finds the thread running the enclosing function call.
vthread_t function_thread_of(vthread_t thr);
