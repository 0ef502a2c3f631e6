// Net nodes, the permanent allocators, fan-out delivery and the filter base.

#include "net.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "schedule.h"
#include "signals.h"
#include "vthread.h"

// count_qvx_nets grows with each node allocated, count_functors with each functor constructed,
// count_filters with each filter constructed, and size_qvx_nets by the bytes of each whole node
// block taken.
unsigned long count_qvx_nets = 0, count_functors = 0, count_filters = 0, count_functors_sig = 0;
unsigned long count_functors_logic = 0, count_functors_bufif = 0, count_functors_resolv = 0;
size_t size_qvx_nets = 0;

// stdout is flushed first so that output already written appears before the message; abort then
// ends the process without unwinding.
[[noreturn]] void qvx_check_failed(const char* cond, const char* file, int line) {
  fflush(stdout);
  fprintf(stderr, "%s:%d: internal error: Assertion `%s' failed.\n", file, line, cond);
  fflush(stderr);
  abort();
}

// Ending is done by throwing qvx_exit_request carrying the status rather than by exiting here, so
// the stack unwinds and guards such as delivery_guard run their destructors; both streams are
// flushed before the throw.
[[noreturn]] void qvx_exit(int status) {
  fflush(stdout);
  fflush(stderr);
  throw qvx_exit_request{status};
}

// The message is prefixed with whatever get_fileline() returns, and the run ends with status 1.
[[noreturn]] void qvx_run_error(const char* msg) {
  fflush(stdout);
  fprintf(stderr, "%sError: %s\n", get_fileline().c_str(), msg);
  qvx_exit(1);
}

// A leading '*' on the mangled name is skipped before demangling; when demangling fails or returns
// null the raw name is used; the buffer from __cxa_demangle is released with free through the
// unique_ptr.
std::string qvx_type_name(const std::type_info& ti) {
  const char* n = ti.name();
  if (*n == '*') n++;
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> dem(abi::__cxa_demangle(n, nullptr, nullptr, &status), free);
  return status == 0 && dem ? std::string(dem.get()) : std::string(n);
}

// ---- permanent heaps -----------------------------------------------------------------------

permaheap::permaheap() : next_(initial_chunk_), remaining_(sizeof initial_chunk_), heap_total_(sizeof initial_chunk_) {}

// Bump allocator: each request must be a multiple of the pointer size and no larger than
// CHUNK_SIZE. Example: with 16 bytes remaining, a request of 24 opens a fresh chunk and those 16
// bytes are never used.
void* permaheap::alloc(size_t size) {
  QVX_CHECK(size <= CHUNK_SIZE);
  QVX_CHECK((size % sizeof(void*)) == 0);
  if (size > remaining_) {
    // The rest of the old chunk is abandoned; chunks live until the process ends.
    static std::vector<std::unique_ptr<char[]>>* chunks = new std::vector<std::unique_ptr<char[]>>;
    // The chunk list is a heap object that is never destroyed, so chunks stay valid even while
    // static destructors run.
    chunks->emplace_back(new char[CHUNK_SIZE]);
    next_ = chunks->back().get();
    remaining_ = CHUNK_SIZE;
    heap_total_ += CHUNK_SIZE;
  }
  void* r = next_;
  next_ += size;
  remaining_ -= size;
  return r;
}

// Functors and filters draw from two separate heaps.
permaheap qvx_net_fun_t::heap_;
permaheap qvx_net_fil_t::heap_;

// Rounds up to a multiple of the pointer size; with 8-byte pointers, 13 becomes 16 and 16 stays
// 16.
static size_t round_ptr(size_t s) { return (s + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*); }

// Rounding is needed because alloc rejects sizes that are not pointer multiples.
void* qvx_net_fun_t::operator new(size_t size) { return heap_.alloc(round_ptr(size)); }
// Deleting any functor fails the check, so functors must never be deleted.
void qvx_net_fun_t::operator delete(void*) { QVX_CHECK(0 && "functors are never deleted"); }
void* qvx_net_fil_t::operator new(size_t size) { return heap_.alloc(round_ptr(size)); }
void qvx_net_fil_t::operator delete(void*) { QVX_CHECK(0 && "filters are never deleted"); }

// Nodes come from blocks of about 1 MiB, cleared when taken.
void* qvx_net_t::operator new(size_t size) {
  // Only exact qvx_net_t objects may use this allocator; a larger derived type fails the check.
  QVX_CHECK(size == sizeof(qvx_net_t));
  static const size_t per_block = (1024 * 1024) / sizeof(qvx_net_t);
  static qvx_net_t* block = nullptr;
  static size_t used = per_block;
  // used starts equal to per_block, so the first call takes a block; calloc hands out nodes with
  // every field zeroed.
  if (used == per_block) {
    static std::vector<qvx_net_t*>* blocks = new std::vector<qvx_net_t*>;
    block = static_cast<qvx_net_t*>(calloc(per_block, sizeof(qvx_net_t)));
    blocks->push_back(block);
    if (!block) {
      fprintf(stderr, "Error: out of memory for net nodes.\n");
      qvx_exit(1);
    }
    used = 0;
    // The whole block is counted at once, including slots not yet handed out.
    size_qvx_nets += per_block * sizeof(qvx_net_t);
  }
  count_qvx_nets++;
  return block + used++;
}

void qvx_net_t::operator delete(void*) { QVX_CHECK(0 && "net nodes are never deleted"); }

// ---- functor base ---------------------------------------------------------------------------

qvx_net_fun_t::qvx_net_fun_t() { count_functors++; }
qvx_net_fun_t::~qvx_net_fun_t() = default;

// Each default receiver names the functor's dynamic type on stderr and then ends the run through
// qvx_run_error.
void qvx_net_fun_t::recv_vec4(qvx_net_ptr_t, const qvx_vector4_t&, qvx_context_t) {
  fprintf(stderr, "%s: recv_vec4 not implemented\n", qvx_type_name(typeid(*this)).c_str());
  qvx_run_error("a functor received a kind of value that it does not take");
}

// Strength values are reduced to four-state with reduce4 and passed on with a null context.
void qvx_net_fun_t::recv_vec8(qvx_net_ptr_t port, const qvx_vector8_t& bit) { recv_vec4(port, reduce4(bit), nullptr); }

void qvx_net_fun_t::recv_real(qvx_net_ptr_t, double bit, qvx_context_t) {
  fprintf(stderr, "%s: recv_real(%f) not implemented\n", qvx_type_name(typeid(*this)).c_str(), bit);
  qvx_run_error("a functor received a kind of value that it does not take");
}

void qvx_net_fun_t::recv_string(qvx_net_ptr_t, const std::string& bit, qvx_context_t) {
  fprintf(stderr, "%s: recv_string(%s) not implemented\n", qvx_type_name(typeid(*this)).c_str(), bit.c_str());
  qvx_run_error("a functor received a kind of value that it does not take");
}

void qvx_net_fun_t::recv_vec4_pv(qvx_net_ptr_t, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  std::cerr << qvx_type_name(typeid(*this)) << ": recv_vec4_pv(" << bit << ", " << base << ", " << vwid << ") not implemented"
            << std::endl;
  qvx_run_error("a functor received a kind of value that it does not take");
}

void qvx_net_fun_t::recv_vec8_pv(qvx_net_ptr_t port, const qvx_vector8_t& bit, unsigned base, unsigned vwid) {
  recv_vec4_pv(port, reduce4(bit), base, vwid, nullptr);
}

// By default a functor ignores being told about a force.
void qvx_net_fun_t::force_flag(bool) {}

// Widens a part to the full width with Z in every other bit, then delivers it whole. Example: vwid
// 8, base 2, a 3-bit part fills bits 2 to 4 and leaves bits 0, 1 and 5 to 7 as Z.
void qvx_net_fun_t::recv_vec4_pv_(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid) {
  qvx_vector4_t tmp(vwid, BIT4_Z);
  QVX_REQUIRE(base + bit.size() <= vwid, "a part reaches past the end of its value");
  tmp.set_vec(base, bit);
  recv_vec4(port, tmp, nullptr);
}

// Strength counterpart of the helper above; the bound is checked before the part is copied in.
void qvx_net_fun_t::recv_vec8_pv_(qvx_net_ptr_t port, const qvx_vector8_t& bit, unsigned base, unsigned vwid) {
  qvx_vector8_t tmp(vwid);
  QVX_REQUIRE(base + bit.size() <= vwid, "a part reaches past the end of its value");
  tmp.set_vec(base, bit);
  recv_vec8(port, tmp);
}

// ---- node operations ------------------------------------------------------------------------

static bool is_modpath_port(qvx_net_ptr_t p) {
  // A null pointer, or a node without a functor, is never a module-path source.
  qvx_net_t* n = p.ptr();
  return n && n->fun && n->fun->is_modpath_src();
}

// New readers go to the head of the fan-out list, except that a leading run of
// module-path sources stays in front.
void qvx_net_t::link(qvx_net_ptr_t p) {
  qvx_net_t* n = p.ptr();
  // The new reader goes at the head when it is itself a module-path source, when the list is
  // empty, or when the head is not a module-path source. Otherwise it is inserted after the
  // leading run: a list M1 M2 A given B becomes M1 M2 B A.
  if (is_modpath_port(p) || out.is_null() || !is_modpath_port(out)) {
    n->port[p.port()] = out;
    out = p;
    return;
  }
  qvx_net_ptr_t prev = out;
  // The fan-out list is threaded through the readers: port[i] of each reader node holds the next
  // entry after that reader's port i.
  qvx_net_ptr_t cur = prev.ptr()->port[prev.port()];
  while (!cur.is_null() && is_modpath_port(cur)) {
    prev = cur;
    cur = cur.ptr()->port[cur.port()];
  }
  n->port[p.port()] = cur;
  prev.ptr()->port[prev.port()] = p;
}

// The head is removed directly; otherwise the predecessor is searched for. If p is not in the list
// the list is left as it was, but p's own link is still cleared.
void qvx_net_t::unlink(qvx_net_ptr_t p) {
  qvx_net_t* n = p.ptr();
  if (out == p) {
    out = n->port[p.port()];
    n->port[p.port()] = qvx_net_ptr_t();
    return;
  }
  qvx_net_ptr_t cur = out;
  while (!cur.is_null()) {
    qvx_net_t* cn = cur.ptr();
    qvx_net_ptr_t next = cn->port[cur.port()];
    if (next == p) {
      cn->port[cur.port()] = n->port[p.port()];
      break;
    }
    cur = next;
  }
  n->port[p.port()] = qvx_net_ptr_t();
}

// counts[0], [1] and [2] count drivers of 0, 1 and X and counts[3] flags a force; only the single
// driven value of the wire is counted, so at most one of the first three becomes 1. The node's
// filter must be a wire.
void qvx_net_t::count_drivers(unsigned idx, unsigned counts[4]) {
  qvx_wire_base* wire = fil ? fil->as_wire() : nullptr;
  QVX_CHECK(wire && "wire");
  for (unsigned i = 0; i < 4; i++) counts[i] = 0;
  if (wire->is_forced(idx)) counts[3] = 1;
  switch (wire->driven_value(idx)) {
    case BIT4_0: counts[0] += 1; break;
    case BIT4_1: counts[1] += 1; break;
    case BIT4_X: counts[2] += 1; break;
    case BIT4_Z: break;
  }
}

// The next link is read before the receiver runs because the receiver may unlink or relink its own
// port, which rewrites that link.
void qvx_send_vec4(qvx_net_ptr_t ptr, const qvx_vector4_t& val, qvx_context_t context) {
  while (!ptr.is_null()) {
    qvx_net_t* cur = ptr.ptr();
    qvx_net_ptr_t next = cur->port[ptr.port()];
    if (cur->fun) cur->fun->recv_vec4(ptr, val, context);
    ptr = next;
  }
}

void qvx_send_vec4_pv(qvx_net_ptr_t ptr, const qvx_vector4_t& val, unsigned base, unsigned vwid, qvx_context_t context) {
  while (!ptr.is_null()) {
    qvx_net_t* cur = ptr.ptr();
    qvx_net_ptr_t next = cur->port[ptr.port()];
    if (cur->fun) cur->fun->recv_vec4_pv(ptr, val, base, vwid, context);
    ptr = next;
  }
}

void qvx_send_vec8(qvx_net_ptr_t ptr, const qvx_vector8_t& val) {
  while (!ptr.is_null()) {
    qvx_net_t* cur = ptr.ptr();
    qvx_net_ptr_t next = cur->port[ptr.port()];
    if (cur->fun) cur->fun->recv_vec8(ptr, val);
    ptr = next;
  }
}

void qvx_send_real(qvx_net_ptr_t ptr, double val, qvx_context_t context) {
  while (!ptr.is_null()) {
    qvx_net_t* cur = ptr.ptr();
    qvx_net_ptr_t next = cur->port[ptr.port()];
    if (cur->fun) cur->fun->recv_real(ptr, val, context);
    ptr = next;
  }
}

void qvx_send_string(qvx_net_ptr_t ptr, const std::string& val, qvx_context_t context) {
  while (!ptr.is_null()) {
    qvx_net_t* cur = ptr.ptr();
    qvx_net_ptr_t next = cur->port[ptr.port()];
    if (cur->fun) cur->fun->recv_string(ptr, val, context);
    ptr = next;
  }
}

namespace {
// Values that functors pass on at once nest one delivery inside another; a loop of such
// functors (a zero-delay loop with no filter to stop an unchanged value) would nest without
// end, so the depth is bounded with a message before the machine stack runs out.
const unsigned MAX_DELIVERY_DEPTH = 5000;
// Current nesting of node sends that apply the filter; a send that calls qvx_send_real or
// qvx_send_vec4 directly is not counted.
unsigned delivery_depth = 0;

struct delivery_guard {
  delivery_guard() {
    // On overflow the depth is reset to zero before the error is raised, and the destructor only
    // decrements while nonzero, so the guards unwound by the throw cannot wrap the counter below
    // zero.
    if (++delivery_depth > MAX_DELIVERY_DEPTH) {
      delivery_depth = 0;
      qvx_run_error("values passed on at once nest more than 5000 deep (a zero-delay loop of functors?)");
    }
  }
  ~delivery_guard() {
    if (delivery_depth) delivery_depth--;
  }
};
}  // namespace

// STOP delivers nothing, PROP delivers the original value and REPL delivers the filter's
// replacement instead.
void qvx_net_t::send_vec4(const qvx_vector4_t& val, qvx_context_t context) {
  delivery_guard guard;
  if (fil) {
    qvx_vector4_t rep;
    switch (fil->filter_vec4(val, rep, 0, val.size())) {
      case qvx_net_fil_t::STOP: return;
      case qvx_net_fil_t::PROP: break;
      case qvx_net_fil_t::REPL: qvx_send_vec4(out, rep, context); return;
    }
  }
  qvx_send_vec4(out, val, context);
}

// base and vwid go to the filter so that it can place the part within the full-width forced value.
void qvx_net_t::send_vec4_pv(const qvx_vector4_t& val, unsigned base, unsigned vwid, qvx_context_t context) {
  delivery_guard guard;
  if (fil) {
    qvx_vector4_t rep;
    switch (fil->filter_vec4(val, rep, base, vwid)) {
      case qvx_net_fil_t::STOP: return;
      case qvx_net_fil_t::PROP: break;
      case qvx_net_fil_t::REPL: qvx_send_vec4_pv(out, rep, base, vwid, context); return;
    }
  }
  qvx_send_vec4_pv(out, val, base, vwid, context);
}

void qvx_net_t::send_vec8(const qvx_vector8_t& val) {
  delivery_guard guard;
  if (fil) {
    qvx_vector8_t rep;
    switch (fil->filter_vec8(val, rep, 0, val.size())) {
      case qvx_net_fil_t::STOP: return;
      case qvx_net_fil_t::PROP: break;
      case qvx_net_fil_t::REPL: qvx_send_vec8(out, rep); return;
    }
  }
  qvx_send_vec8(out, val);
}

void qvx_net_t::send_real(double val, qvx_context_t context) {
  delivery_guard guard;
  // filter_real takes the value by reference and may change it before delivery; false stops it.
  if (fil && !fil->filter_real(val)) return;
  qvx_send_real(out, val, context);
}

void qvx_net_t::send_string(const std::string& val, qvx_context_t context) {
  delivery_guard guard;
  if (fil && !fil->filter_string(val)) return;
  qvx_send_string(out, val, context);
}

// The force is recorded in the filter first, then the value goes straight to the readers,
// bypassing the filter that would otherwise hold back forced bits.
void qvx_net_t::force_vec4(const qvx_vector4_t& val, const qvx_vector2_t& mask) {
  QVX_CHECK(fil);
  fil->force_fil_vec4(val, mask);
  if (fun) fun->force_flag(false);
  qvx_send_vec4(out, val, nullptr);
}

void qvx_net_t::force_vec8(const qvx_vector8_t& val, const qvx_vector2_t& mask) {
  QVX_CHECK(fil);
  fil->force_fil_vec8(val, mask);
  if (fun) fun->force_flag(false);
  qvx_send_vec8(out, val);
}

void qvx_net_t::force_real(double val, const qvx_vector2_t& mask) {
  QVX_CHECK(fil);
  fil->force_fil_real(val, mask);
  if (fun) fun->force_flag(false);
  qvx_send_real(out, val, nullptr);
}

// ---- filter base ----------------------------------------------------------------------------

qvx_net_fil_t::qvx_net_fil_t() { count_filters++; }
// A filter may only be destroyed if it never made a force node.
qvx_net_fil_t::~qvx_net_fil_t() { QVX_CHECK(force_link_ == 0); }

// By default filters pass every value unchanged.
qvx_net_fil_t::prop_t qvx_net_fil_t::filter_vec4(const qvx_vector4_t&, qvx_vector4_t&, unsigned, unsigned) { return PROP; }
qvx_net_fil_t::prop_t qvx_net_fil_t::filter_vec8(const qvx_vector8_t&, qvx_vector8_t&, unsigned, unsigned) { return PROP; }
bool qvx_net_fil_t::filter_real(double&) { return true; }
bool qvx_net_fil_t::filter_string(const std::string&) { return true; }

// The mask is created all-zero at the incoming width on first use; setting any bit also sets
// force_propagate_, so the next filtered value is passed even when every one of its bits is
// forced.
void qvx_net_fil_t::force_mask(const qvx_vector2_t& mask) {
  if (force_mask_.size() == 0) force_mask_ = qvx_vector2_t(qvx_vector2_t::FILL0, mask.size());
  QVX_CHECK(force_mask_.size() == mask.size());
  for (unsigned i = 0; i < mask.size(); i++) {
    if (mask.value(i)) {
      force_mask_.set_bit(i, 1);
      force_propagate_ = true;
    }
  }
}

// Releasing with no mask does nothing; once every bit is clear the mask returns to the empty state
// it started from.
void qvx_net_fil_t::release_mask(const qvx_vector2_t& mask) {
  if (force_mask_.size() == 0) return;
  QVX_CHECK(force_mask_.size() == mask.size());
  for (unsigned i = 0; i < mask.size(); i++)
    if (mask.value(i)) force_mask_.set_bit(i, 0);
  if (force_mask_.is_zero()) force_mask_ = qvx_vector2_t();
}

template <class T>
static void copy_force_bit(T& rep, unsigned i, const T& force, unsigned idx);
template <>
void copy_force_bit(qvx_vector4_t& rep, unsigned i, const qvx_vector4_t& force, unsigned idx) {
  rep.set_bit(i, force.value(idx));
}
template <>
void copy_force_bit(qvx_vector8_t& rep, unsigned i, const qvx_vector8_t& force, unsigned idx) {
  // Only the strength variant checks that the force index is in range.
  QVX_CHECK(idx < force.size());
  rep.set_bit(i, force.value(idx));
}

template <class T>
qvx_net_fil_t::prop_t qvx_net_fil_t::filter_mask_(const T& val, const T& force, T& rep, unsigned base) {
  // With nothing forced the value passes as it is, after the VPI callbacks run.
  if (test_force_mask_is_zero()) {
    run_vpi_callbacks();
    return PROP;
  }
  // force_propagate_ is consumed here, so it lets through only one value after a new force.
  bool propagate = force_propagate_;
  force_propagate_ = false;
  QVX_REQUIRE(force_mask_.size() == force.size() && base + val.size() <= force_mask_.size(), "a value of another width reached a forced net");
  rep = val;
  bool any_clear = false;
  // Forced bits take the force value at base+i. Example: bits 0 and 1 forced, a part at base 2 of
  // width 2 has no forced bits, so it goes out as REPL unchanged; a part covering only bits 0 and
  // 1 with no pending propagate is STOPped.
  for (unsigned i = 0; i < val.size(); i++) {
    if (force_mask_.value(base + i))
      copy_force_bit(rep, i, force, base + i);
    else
      any_clear = true;
  }
  if (any_clear || propagate) {
    run_vpi_callbacks();
    return REPL;
  }
  return STOP;
}

// The template is instantiated for four-state and strength vectors only.
template qvx_net_fil_t::prop_t qvx_net_fil_t::filter_mask_(const qvx_vector4_t&, const qvx_vector4_t&, qvx_vector4_t&, unsigned);
template qvx_net_fil_t::prop_t qvx_net_fil_t::filter_mask_(const qvx_vector8_t&, const qvx_vector8_t&, qvx_vector8_t&, unsigned);

// The private node of a forcing source: port[3] holds the destination, port[2] the source.
class qvx_fun_force;
qvx_net_fun_t* qvx_make_force_functor();

// Makes this filter's private force node once, pointing port[3] at the destination, then detaches
// any previous source and threads port 0 of the private node into the new source's fan-out,
// recording the source in port[2].
void qvx_net_fil_t::force_link(qvx_net_t* dst, qvx_net_t* src) {
  QVX_CHECK(dst->fil == this);
  if (!force_link_) {
    force_link_ = new qvx_net_t;
    force_link_->port[3] = qvx_net_ptr_t(dst, 0);
    force_link_->fun = qvx_make_force_functor();
  }
  force_unlink();
  QVX_CHECK(force_link_->port[2] == qvx_net_ptr_t(0, 0));
  force_link_->port[2] = qvx_net_ptr_t(src, 0);
  src->link(qvx_net_ptr_t(force_link_, 0));
}

// Does nothing when there is no force node or no source attached.
void qvx_net_fil_t::force_unlink() {
  if (!force_link_) return;
  qvx_net_t* src = force_link_->port[2].ptr();
  if (!src) return;
  src->unlink(qvx_net_ptr_t(force_link_, 0));
  force_link_->port[2] = qvx_net_ptr_t();
}

// real_value on this base type always fails the check.
double qvx_signal_value::real_value() const { QVX_CHECK(0 && "real_value"); }

// ---- small functors -------------------------------------------------------------------------

qvx_fun_drive::qvx_fun_drive(unsigned str0, unsigned str1) : drive0_(str0), drive1_(str1) {
  // Each strength must be below 8.
  QVX_CHECK(str0 < 8);
  QVX_CHECK(str1 < 8);
}

// Only port 0 is accepted; the four-state value is turned into a strength vector with drive0_ and
// drive1_ and sent from the receiving node.
void qvx_fun_drive::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  QVX_CHECK(port.port() == 0);
  port.ptr()->send_vec8(qvx_vector8_t(bit, drive0_, drive1_));
}

void qvx_fun_drive::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  // Parts are widened by recv_vec4_pv_ and delivered through recv_vec4.
  recv_vec4_pv_(port, bit, base, vwid);
}

// Each kind of value is sent on from node_ unchanged, with a null context.
void qvx_fun_bufz::recv_vec4(qvx_net_ptr_t, const qvx_vector4_t& bit, qvx_context_t) { node_->send_vec4(bit, nullptr); }
void qvx_fun_bufz::recv_vec8(qvx_net_ptr_t, const qvx_vector8_t& bit) { node_->send_vec8(bit); }
void qvx_fun_bufz::recv_real(qvx_net_ptr_t, double bit, qvx_context_t) { node_->send_real(bit, nullptr); }
void qvx_fun_bufz::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  node_->send_vec4_pv(bit, base, vwid, nullptr);
}

// ---- wide functors -----------------------------------------------------------------------------

qvx_wide_fun_core::qvx_wide_fun_core(qvx_net_t* net, unsigned nports) : ptr_(net), nports_(nports) {}
qvx_wide_fun_core::~qvx_wide_fun_core() = default;

// Unless a core overrides it, any real input is an error.
void qvx_wide_fun_core::recv_real_from_inputs(unsigned) { qvx_run_error("a real value reached an input that takes vectors"); }

// Before any vector arrives, every port reads as one shared empty vector.
const qvx_vector4_t& qvx_wide_fun_core::value(unsigned idx) const {
  QVX_CHECK(idx < nports_);
  static const qvx_vector4_t empty;
  return port_values_ ? port_values_[idx] : empty;
}

double qvx_wide_fun_core::value_r(unsigned idx) const {
  QVX_CHECK(idx < nports_);
  // Before any real arrives, every port reads 0.0.
  return port_rvalues_ ? port_rvalues_[idx] : 0.0;
}

// The input stores live as long as the functor, which is never freed.
void qvx_wide_fun_core::dispatch_vec4_from_input_(unsigned port, const qvx_vector4_t& bit) {
  QVX_CHECK(port < nports_);
  // The store for all ports is made on the first vector; the value is saved before the core is
  // told which port changed, so value(port) already holds it.
  if (!port_values_) port_values_ = new qvx_vector4_t[nports_];
  port_values_[port] = bit;
  recv_vec4_from_inputs(port);
}

void qvx_wide_fun_core::dispatch_real_from_input_(unsigned port, double bit) {
  QVX_CHECK(port < nports_);
  // The () zero-initialises the store, so ports not yet written read 0.0.
  if (!port_rvalues_) port_rvalues_ = new double[nports_]();
  port_rvalues_[port] = bit;
  recv_real_from_inputs(port);
}

void qvx_wide_fun_core::propagate_vec4(const qvx_vector4_t& bit, uint64_t delay) {
  // A nonzero delay schedules the output; zero sends it at once through the node's filter.
  if (delay)
    schedule_propagate_vector(ptr_, delay, bit);
  else
    ptr_->send_vec4(bit, nullptr);
}

void qvx_wide_fun_core::propagate_real(double bit, uint64_t delay) {
  // Reals go out only without delay; the filter is applied here and the value delivered straight
  // to the readers, without the nesting guard of send_real.
  QVX_CHECK(delay == 0);
  if (ptr_->fil && !ptr_->fil->filter_real(bit)) return;
  qvx_send_real(ptr_->out, bit, nullptr);
}

void qvx_wide_fun_t::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  // port_base_ maps this functor's port into the core's numbering; port_base_ 4 and port 2 give
  // core port 6.
  core_->dispatch_vec4_from_input_(port_base_ + port.port(), bit);
}

void qvx_wide_fun_t::recv_real(qvx_net_ptr_t port, double bit, qvx_context_t) {
  core_->dispatch_real_from_input_(port_base_ + port.port(), bit);
}

void qvx_wide_fun_t::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  // Parts are widened to full width before dispatch.
  recv_vec4_pv_(port, bit, base, vwid);
}
