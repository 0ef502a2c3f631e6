// User-defined primitive tables, their evaluation, instances and builders.

#include "udp.h"

#include <cstdio>
#include <unordered_map>

#include "compile.h"
#include "retire.h"

namespace {

// Accepted levels of a level character as a set: 1 for 0, 2 for 1, 4 for x; 0 for another.
unsigned level_set(char c) {
  // Combined letters are unions of the single-level bits: 'b' accepts 0 or 1 (3), 'l' accepts 0 or
  // x (5), 'h' accepts 1 or x (6), and '?' accepts all three (7).
  switch (c) {
    case '0': return 1;
    case '1': return 2;
    case 'x': return 4;
    case 'b': return 3;
    case 'l': return 5;
    case 'h': return 6;
    case '?': return 7;
    default: return 0;
  }
}

// Marks position bit as accepting each level in set. Existing marks are kept, so repeated calls
// only widen what a row accepts.
void add_levels(udp_levels_table& t, unsigned bit, unsigned set) {
  uint32_t m = uint32_t(1) << bit;
  if (set & 1) t.mask0 |= m;
  if (set & 2) t.mask1 |= m;
  if (set & 4) t.maskx |= m;
}

// One transition group of an edge character: accepted old values and accepted new levels.
struct edge_part {
  unsigned old_set, new_set;
};

// The transitions an edge character stands for; empty for a character that is not one.
std::vector<edge_part> edge_parts(char c) {
  // Each part pairs an old-value set with a new-level set in the level_set encoding. For example,
  // 'p' yields old 0 to new 1 or x, and also old 0 or x to new 1, so one 'p' row compiles into two
  // edge entries.
  switch (c) {
    case 'r': return {{1, 2}};
    case 'f': return {{2, 1}};
    case 'p': return {{1, 6}, {5, 2}};
    case 'n': return {{2, 5}, {6, 1}};
    case '*': return {{1, 6}, {2, 5}, {4, 3}};
    case 'Q': return {{1, 4}};
    case 'M': return {{2, 4}};
    case 'q':
    case '%': return {{3, 4}};
    case 'R': return {{4, 2}};
    case 'F': return {{4, 1}};
    case 'B': return {{4, 3}};
    case 'P': return {{1, 6}};
    case 'N': return {{2, 5}};
    case '+': return {{5, 2}};
    case '_': return {{6, 1}};
    default: return {};
  }
}

// Index of an output or next-state character: 0, 1, x, "-" (3, sequential only); -1 if none.
int next_index(char c, bool sequential) {
  switch (c) {
    case '0': return 0;
    case '1': return 1;
    case 'x': return 2;
    case '-': return sequential ? 3 : -1;
    default: return -1;
  }
}

// Prints the offending character and returns false, so a compile_table can return this call's
// result directly.
bool bad_entry(char c) {
  fprintf(stderr, "Unsupported entry %c(%d).\n", c, c);
  return false;
}

// Copies the input levels and appends the current output at bit n. An output of Z or X both become
// x there.
udp_levels_table extend(const udp_levels_table& cur, unsigned n, qvx_bit4_t out) {
  udp_levels_table t = cur;
  add_levels(t, n, out == BIT4_0 ? 1 : out == BIT4_1 ? 2 : 4);
  return t;
}

// Reads one position back. A bit marked in neither the 0 nor the 1 mask reads as X.
qvx_bit4_t level_of(const udp_levels_table& t, unsigned bit) {
  uint32_t m = uint32_t(1) << bit;
  return (t.mask0 & m) ? BIT4_0 : (t.mask1 & m) ? BIT4_1 : BIT4_X;
}

// The label map is needed only while loading and is created by the first definition. The
// definitions vector owns every compiled table, while the map and the instances hold plain
// pointers into it.
std::unordered_map<std::string, qvx_udp_s*>* udp_symbols = nullptr;
std::vector<std::unique_ptr<qvx_udp_s>> definitions;

}  // namespace

// ---- combinational -----------------------------------------------------------------------------

bool qvx_udp_comb_s::compile_table(const std::vector<std::string>& rows) {
  for (const std::string& row : rows) {
    udp_levels_table t;
    for (unsigned i = 0; i < inputs_; i++) {
      unsigned set = level_set(row[i]);
      if (!set) {
        fprintf(stderr, "Unsupported flag %c(%d).\n", row[i], row[i]);
        return false;
      }
      add_levels(t, i, set);
    }
    // Rows are already length-checked by compile_udp_def, so row[inputs_] is the output column.
    // Rows with output x are dropped, because calculate_output already gives X when nothing
    // matches.
    int out = next_index(row[inputs_], false);
    if (out < 0) return bad_entry(row[inputs_]);
    if (out == 0) rows0_.push_back(t);
    if (out == 1) rows1_.push_back(t);
  }
  return true;
}

// Rows giving 0 are tried before rows giving 1, so 0 wins when overlapping rows disagree. The
// previous levels and output are unused by a combinational table.
qvx_bit4_t qvx_udp_comb_s::calculate_output(const udp_levels_table& cur, const udp_levels_table&, qvx_bit4_t) const {
  for (const udp_levels_table& r : rows0_)
    if (r.accepts(cur)) return BIT4_0;
  for (const udp_levels_table& r : rows1_)
    if (r.accepts(cur)) return BIT4_1;
  return BIT4_X;
}

// ---- sequential --------------------------------------------------------------------------------

bool qvx_udp_seq_s::compile_table(const std::vector<std::string>& rows) {
  const unsigned n = inputs_;
  for (const std::string& row : rows) {
    // row[0] is the current state, row[1..n] the inputs, row[n+1] the next state.
    int next = next_index(row[n + 1], true);
    if (next < 0) return bad_entry(row[n + 1]);
    udp_levels_table t;
    int edge_at = -1;
    for (unsigned k = 0; k <= n; k++) {
      // The state column goes after the inputs at bit n, matching the table that extend builds.
      // For n = 2, row "0r10" puts state 0 at bit 2 and input 1 at bit 1, and records input 0 as
      // the edge.
      unsigned bit = k == 0 ? n : k - 1;
      unsigned set = level_set(row[k]);
      if (set) {
        add_levels(t, bit, set);
      } else if (k > 0 && edge_at < 0 && !edge_parts(row[k]).empty()) {
        // A row may hold only one edge, and never in the state column. A second edge character
        // falls through to the error branch below.
        edge_at = int(bit);
      } else {
        fprintf(stderr, "internal error: unknown edge code: %c\n", row[k]);
        return false;
      }
    }
    // Level rows are filed by next state, including x and '-', because calculate_output tries
    // level rows in that order.
    if (edge_at < 0) {
      levels_[next].push_back(t);
      continue;
    }
    if (next == 2) continue;  // edge rows to x add nothing: no match gives x already
    // For each part, the edge input's own column gets the part's new levels, while the old levels
    // go to old0/old1/oldx to be checked against the previous value. Rows with '-' go to
    // edges_[2].
    for (const edge_part& p : edge_parts(row[unsigned(edge_at) + 1])) {
      udp_edges_table e;
      e.edge_pos = unsigned(edge_at);
      e.old0 = p.old_set & 1;
      e.old1 = p.old_set & 2;
      e.oldx = p.old_set & 4;
      e.levels = t;
      add_levels(e.levels, unsigned(edge_at), p.new_set);
      edges_[next == 3 ? 2 : next].push_back(e);
    }
  }
  return true;
}

// An unchanged input set keeps the output. Otherwise level rows are tried first, in the order 0,
// 1, x, '-', against the inputs plus the current output. Only then are edge rows tried for the
// changed input. With no match the result is X.
qvx_bit4_t qvx_udp_seq_s::calculate_output(const udp_levels_table& cur, const udp_levels_table& prev, qvx_bit4_t out) const {
  if (cur == prev) return out;
  const unsigned n = inputs_;
  udp_levels_table ext = extend(cur, n, out);
  static const qvx_bit4_t level_result[3] = {BIT4_0, BIT4_1, BIT4_X};
  for (unsigned k = 0; k < 4; k++)
    for (const udp_levels_table& r : levels_[k])
      if (r.accepts(ext)) return k < 3 ? level_result[k] : level_of(ext, n);
  // The changed input: the lowest one whose level differs.
  uint32_t diff = (cur.mask0 ^ prev.mask0) | (cur.mask1 ^ prev.mask1) | (cur.maskx ^ prev.maskx);
  diff &= n >= 32 ? ~uint32_t(0) : (uint32_t(1) << n) - 1;
  if (!diff) return BIT4_X;
  // Only one input is treated as the edge. When several changed together, the lowest-numbered one
  // is used and the others are matched only as levels.
  unsigned i = unsigned(__builtin_ctz(diff));
  qvx_bit4_t old = level_of(prev, i);
  for (unsigned k = 0; k < 3; k++)
    for (const udp_edges_table& e : edges_[k]) {
      // A Z in the previous value reads as X here through level_of.
      bool old_ok = old == BIT4_0 ? e.old0 : old == BIT4_1 ? e.old1 : e.oldx;
      if (e.edge_pos == i && old_ok && e.levels.accepts(ext)) return k < 2 ? level_result[k] : level_of(ext, n);
    }
  return BIT4_X;
}

// ---- instances ---------------------------------------------------------------------------------

qvx_udp_fun_core::qvx_udp_fun_core(qvx_net_t* net, const qvx_udp_s* def)
    : qvx_wide_fun_core(net, def->port_count()), node_(net), def_(def), out_(def->get_init()) {
  // Every input starts as x until its first value arrives.
  unsigned n = def->port_count();
  current_.maskx = n >= 32 ? ~uint32_t(0) : (uint32_t(1) << n) - 1;
  // The initial output goes out at time 0.
  if (out_ == BIT4_X)
    schedule_eval_(net);
  else
    schedule_generic(this, 0, false, false, false);
}

// An empty vector and a Z input both enter the table as x. The port's bit is cleared in all three
// masks before the new level is added. The previous table is kept so the sequential evaluation can
// find the changed input. Nothing is scheduled when the output stays the same.
void qvx_udp_fun_core::recv_vec4_from_inputs(unsigned port) {
  const qvx_vector4_t& v = value(port);
  QVX_REQUIRE(v.size() <= 1, "a primitive input is not one bit wide");
  qvx_bit4_t b = v.size() ? v.value(0) : BIT4_X;
  udp_levels_table prev = current_;
  uint32_t m = uint32_t(1) << port;
  current_.mask0 &= ~m;
  current_.mask1 &= ~m;
  current_.maskx &= ~m;
  add_levels(current_, port, b == BIT4_0 ? 1 : b == BIT4_1 ? 2 : 4);
  qvx_bit4_t next = def_->calculate_output(current_, prev, out_);
  if (next == out_) return;
  out_ = next;
  schedule_eval_(node_);
}

// Sends the stored output as a one-bit vector when the deferred evaluation runs.
void qvx_udp_fun_core::run_run() {
  take_eval_net_();
  propagate_vec4(qvx_vector4_t(1, out_));
}

// ---- builders ----------------------------------------------------------------------------------

void compile_udp_def(bool sequential, const std::string& label, const std::string& name, uint64_t inputs, uint64_t init,
                     const std::vector<std::string>& rows) {
  // A sequential table also needs bit n for the current output, so it allows at most 31 inputs,
  // against 32 for a combinational table.
  if (inputs == 0 || inputs > (sequential ? 31u : 32u)) {
    compile_error_msg("the number of inputs of a primitive is out of range");
    return;
  }
  // A row holds one character per input plus the output, and a sequential row also holds the
  // current state in front.
  size_t len = inputs + (sequential ? 2 : 1);
  for (const std::string& row : rows)
    if (row.size() != len) {
      compile_error_msg("a row of a primitive table has the wrong length");
      return;
    }
  if (!udp_symbols) udp_symbols = new std::unordered_map<std::string, qvx_udp_s*>;
  if (udp_symbols->count(label)) {
    compile_error_msg("a primitive of this label is already defined");
    return;
  }
  std::unique_ptr<qvx_udp_s> def;
  // Initial values other than 0 and 1 become X.
  if (sequential)
    def = std::make_unique<qvx_udp_seq_s>(name, unsigned(inputs), init == 0 ? BIT4_0 : init == 1 ? BIT4_1 : BIT4_X);
  else
    def = std::make_unique<qvx_udp_comb_s>(name, unsigned(inputs));
  // On failure, def is freed when it goes out of scope and the label stays unregistered.
  if (!def->compile_table(rows)) {
    compile_error_msg("malformed primitive table");
    return;
  }
  (*udp_symbols)[label] = def.get();
  definitions.push_back(std::move(def));
}

void compile_udp_functor(const std::string& label, const std::string& def_label, const std::vector<std::string>& inputs) {
  // A value-initialized iterator stands in when no map exists yet. The null check below runs
  // first, so this iterator is never compared.
  auto it = udp_symbols ? udp_symbols->find(def_label) : decltype(udp_symbols->end()){};
  if (!udp_symbols || it == udp_symbols->end()) {
    compile_error_msg("a primitive instance of an undefined primitive");
    return;
  }
  const qvx_udp_s* def = it->second;
  if (inputs.size() != def->port_count()) {
    compile_error_msg("a primitive instance with another number of inputs than its primitive");
    return;
  }
  // The core keeps the net so it can schedule itself on it. The net is registered under label
  // before the inputs are connected.
  auto* net = new qvx_net_t;
  auto* core = new qvx_udp_fun_core(net, def);
  net->fun = core;
  define_functor_symbol(label, net);
  wide_inputs_connect(core, inputs);
}

// Instances point at definitions, not at this map, so dropping the map after loading leaves them
// valid.
void udp_delete_symbols() {
  delete udp_symbols;
  udp_symbols = nullptr;
}

// The vector is cleared after the move so that later definitions start from a known empty state.
void udp_retire_definitions() {
  qvx_retire(std::move(definitions));
  definitions.clear();
}
