// Switch islands: port functors, switches, the island run, and the island statements.

#include "island.h"

#include <cstdio>

#include "compile.h"
#include "retire.h"

namespace {

// The strength a value has after passing a switch: row 0 plain switches, row 1 resistive.
const unsigned switch_strength_map[2][8] = {{0, 1, 2, 3, 4, 5, 6, 6}, {0, 1, 1, 2, 2, 3, 5, 5}};

// Widens a four-state value to eight-state by giving every bit strength 6 on both sides, so vec4
// and vec8 drives both end up in one invalue.
qvx_vector8_t strong(const qvx_vector4_t& v) { return qvx_vector8_t(v, 6, 6); }

// The junction value passed through a full-width switch and resolved with the far value.
qvx_vector8_t pass_full(const qvx_vector8_t& far, const qvx_vector8_t& junction, qvx_island_branch_tran::state_t state,
                        bool resistive) {
  // The row is picked by resistive, and each strength of a junction bit indexes it directly, so
  // strengths must lie in 0..7, the row's length.
  const unsigned* map = switch_strength_map[resistive ? 1 : 0];
  qvx_vector8_t r(far);
  // Only bits present in both vectors pass; because r starts as a copy of far, any far bits beyond
  // the junction's width keep their value.
  for (unsigned i = 0; i < junction.size() && i < far.size(); i++) {
    qvx_scalar_t s = junction.value(i);
    unsigned s0 = map[s.strength0()], s1 = map[s.strength1()];
    qvx_bit4_t v = s.value();
    qvx_scalar_t t;
    // A bit whose mapped strengths are both 0 passes as a default scalar. An AMBIGUOUS switch
    // (enable empty, X or Z) passes a 0 as X with only its 0-side strength and a 1 as X with only
    // its 1-side strength. Every other bit passes unchanged at the mapped strengths.
    if (s0 == 0 && s1 == 0)
      t = qvx_scalar_t();
    else if (state == qvx_island_branch_tran::AMBIGUOUS && v == BIT4_0)
      t = qvx_scalar_t(BIT4_X, s0, 0);
    else if (state == qvx_island_branch_tran::AMBIGUOUS && v == BIT4_1)
      t = qvx_scalar_t(BIT4_X, 0, s1);
    else
      t = qvx_scalar_t(v, s0, s1);
    // resolve merges what this switch passes with far's current working value, so several switches
    // into one node all add to it.
    r.set_bit(i, resolve(far.value(i), t));
  }
  return r;
}

// Created by the first ".island" and deleted by compile_island_cleanup; while it is null,
// find_island finds nothing.
std::unordered_map<std::string, qvx_island_tran*>* island_table = nullptr;
// Owns each island made while loading; the table above only borrows these pointers.
std::vector<std::unique_ptr<qvx_island_tran>> islands;

qvx_island_tran* find_island(const std::string& label) {
  if (!island_table) return nullptr;
  auto it = island_table->find(label);
  return it == island_table->end() ? nullptr : it->second;
}

}  // namespace

// ---- ports -------------------------------------------------------------------------------------

void qvx_island_port::recv_vec8(qvx_net_ptr_t, const qvx_vector8_t& bit) {
  // An unchanged value, compared with eeq, leaves the island unflagged.
  if (invalue.eeq(bit)) return;
  invalue = bit;
  // This only flags the island. The resolution runs later from the scheduler, so several port
  // changes in one step share one run.
  island_->flag_island();
}

void qvx_island_port::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) { recv_vec8(port, strong(bit)); }

void qvx_island_port::recv_vec8_pv(qvx_net_ptr_t, const qvx_vector8_t& bit, unsigned base, unsigned vwid) {
  // The first part sets the port's width to vwid, and later parts must agree. Bits not yet written
  // by any part keep the default value.
  if (invalue.size() == 0) invalue = qvx_vector8_t(vwid);
  QVX_REQUIRE(invalue.size() == vwid, "a part of an island port's value of another width than the port");
  // Bits past vwid are dropped. Unlike recv_vec8, this flags the island even when no bit changed.
  for (unsigned i = 0; i < bit.size() && base + i < vwid; i++) invalue.set_bit(base + i, bit.value(i));
  island_->flag_island();
}

void qvx_island_port::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  recv_vec8_pv(port, strong(bit), base, vwid);
}

// With run_now the island resolves at once without touching flagged_, so a run already queued
// still happens afterwards.
void qvx_island_port::force_flag(bool run_now) {
  if (run_now)
    island_->run_island();
  else
    island_->flag_island();
}

// ---- the island --------------------------------------------------------------------------------

void qvx_island_tran::flag_island() {
  if (flagged_) return;
  flagged_ = true;
  // Queues the island as a generic event, and the scheduler later calls run_run. flagged_ keeps a
  // second flag from queuing it again.
  schedule_generic(this, 0, false, false, false);
}

void qvx_island_tran::run_run() {
  // Cleared before running, so a port change caused while this run is in progress queues a further
  // run.
  flagged_ = false;
  run_island();
}

// Returns false when the label is already in use; the first node stays bound to it.
bool qvx_island_tran::add_port(const std::string& label, qvx_net_t* node) { return ports_.emplace(label, node).second; }

qvx_net_t* qvx_island_tran::find_port(const std::string& label) const {
  auto it = ports_.find(label);
  return it == ports_.end() ? nullptr : it->second;
}

// Both ends are looked up by label. If either is missing, the branch dies with its unique_ptr and
// nothing is recorded.
bool qvx_island_tran::add_branch(std::unique_ptr<qvx_island_branch_tran> branch, const std::string& a, const std::string& b) {
  branch->a = find_port(a);
  branch->b = find_port(b);
  if (!branch->a || !branch->b) return false;
  // ends_ lists the switches at each node, with at_b telling which end the node is, so
  // propagate_from can find the far node.
  ends_[branch->a].push_back({branch.get(), false});
  ends_[branch->b].push_back({branch.get(), true});
  branches_.push_back(std::move(branch));
  return true;
}

// Assumes every node of the island carries a qvx_island_port, as compile_island_port sets up.
qvx_vector8_t qvx_island_tran::node_input(qvx_net_t* node) { return static_cast<qvx_island_port*>(node->fun)->invalue; }

// The enable node's island output is read first, falling back to its input. With from_output_only,
// a switch whose enable has no output yet keeps its state.
void qvx_island_tran::test_enabled(qvx_island_branch_tran* br, bool from_output_only, bool& changed) {
  if (!br->en) return;
  auto* p = static_cast<qvx_island_port*>(br->en->fun);
  const qvx_vector8_t* v = &p->outvalue;
  if (v->size() == 0) {
    if (from_output_only) return;
    v = &p->invalue;
  }
  // Only bit 0 counts; an empty value, X or Z leaves the switch AMBIGUOUS. With active_high, 1
  // enables and 0 disables; otherwise the reverse.
  qvx_island_branch_tran::state_t s = qvx_island_branch_tran::AMBIGUOUS;
  if (v->size()) {
    qvx_bit4_t e = v->value(0).value();
    if (e == BIT4_0) s = br->active_high ? qvx_island_branch_tran::DISABLED : qvx_island_branch_tran::ENABLED;
    if (e == BIT4_1) s = br->active_high ? qvx_island_branch_tran::ENABLED : qvx_island_branch_tran::DISABLED;
  }
  // changed is only ever set here, never cleared, so callers gather it over all branches.
  if (s != br->state) changed = true;
  br->state = s;
}

// Spreads a node's working value through the switches at it, and on from every node whose
// working value changes; an explicit stack keeps a large network off the machine stack.
void qvx_island_tran::propagate_from(qvx_net_t* start) {
  std::vector<qvx_net_t*> todo{start};
  while (!todo.empty()) {
    qvx_net_t* node = todo.back();
    todo.pop_back();
    // A copy, so writes to work inside the loop cannot alter the value being spread.
    const qvx_vector8_t junction = static_cast<qvx_island_port*>(node->fun)->work;
    for (const end_ref& e : ends_[node]) {
      qvx_island_branch_tran* br = e.branch;
      // AMBIGUOUS switches still pass, with values weakened by pass_full.
      if (br->state == qvx_island_branch_tran::DISABLED) continue;
      qvx_net_t* far = e.at_b ? br->a : br->b;
      auto* fp = static_cast<qvx_island_port*>(far->fun);
      // A node reached for the first time in this run starts from its own input, which must
      // then spread from it too (back across this switch as well), changed or not.
      bool fresh = fp->work.size() == 0;
      if (fresh) fp->work = node_input(far);
      // A node with no driven input is never given a working value, so nothing spreads into or
      // through it.
      if (fp->work.size() == 0) continue;
      qvx_vector8_t next;
      // width 0 marks a full-width tran. An end whose width does not fit the switch is skipped
      // with no message. Example tranvp: with width 8, part 2 and offset 3, a to b takes bits 3..4
      // of a, and b to a places b's two bits at 3..4 of an otherwise default 8-bit vector.
      if (br->width == 0) {
        if (fp->work.size() != junction.size()) continue;
        next = pass_full(fp->work, junction, br->state, br->resistive);
      } else if (!e.at_b) {
        // From a to b: the part of a at offset.
        if (junction.size() < br->offset + br->part || fp->work.size() != br->part) continue;
        next = resolve(fp->work, junction.subvalue(br->offset, br->part));
      } else {
        // From b to a: b widened to a's width, high impedance outside its part.
        if (fp->work.size() != br->width || junction.size() != br->part) continue;
        qvx_vector8_t wide(br->width);
        wide.set_vec(br->offset, junction);
        next = resolve(fp->work, wide);
      }
      // Only fresh nodes or nodes whose value changed are pushed again.
      if (!fresh && next.eeq(fp->work)) continue;
      fp->work = next;
      todo.push_back(far);
    }
  }
}

// Starts a spread from each end that no earlier spread in this pass has reached.
void qvx_island_tran::resolution(qvx_island_branch_tran* br) {
  for (qvx_net_t* node : {br->a, br->b}) {
    auto* p = static_cast<qvx_island_port*>(node->fun);
    if (p->work.size() != 0) continue;
    p->work = node_input(node);
    if (p->work.size() != 0) propagate_from(node);
  }
}

// A node not reached in this pass sends nothing and keeps its last outvalue.
void qvx_island_tran::output(qvx_net_t* node) {
  auto* p = static_cast<qvx_island_port*>(node->fun);
  if (p->work.size() == 0) return;
  qvx_vector8_t val = std::move(p->work);
  // Emptying work marks the node as unreached for the next pass or run.
  p->work = qvx_vector8_t();
  // An unchanged resolved value is not sent again.
  if (val.eeq(p->outvalue)) return;
  p->outvalue = val;
  node->send_vec8(val);
}

void qvx_island_tran::run_island() {
  // An island without switches never resolves, so its ports send nothing.
  if (branches_.empty()) return;
  bool changed = false;
  // This first test may read enables from their inputs; its changed result is not used.
  for (auto it = branches_.rbegin(); it != branches_.rend(); ++it) test_enabled(it->get(), false, changed);
  // Passes repeat while a switch's enable changes through the island's own resolution; each
  // pass sends every node at most one changed value.
  for (unsigned pass = 0;; pass++) {
    // Stops the run with an error if enables keep flipping for 100000 passes.
    QVX_REQUIRE(pass < 100000, "the switches of an island never settle");
    // Branches are visited from the last added to the first, in each loop of the pass.
    for (auto it = branches_.rbegin(); it != branches_.rend(); ++it) resolution(it->get());
    for (auto it = branches_.rbegin(); it != branches_.rend(); ++it) {
      output((*it)->a);
      output((*it)->b);
    }
    changed = false;
    // Only enables whose node has an island output are tested again, so later passes follow the
    // island's own resolution.
    for (auto it = branches_.rbegin(); it != branches_.rend(); ++it) test_enabled(it->get(), true, changed);
    if (!changed) break;
  }
}

// ---- builders ----------------------------------------------------------------------------------

void compile_island(const std::string& label, const std::string& kind) {
  // Only the "tran" kind exists; any other kind makes no island.
  if (kind != "tran") {
    compile_error_msg("unknown island kind");
    return;
  }
  if (!island_table) island_table = new std::unordered_map<std::string, qvx_island_tran*>;
  // Reusing a label rebinds it to the new island, while the earlier island stays owned by islands.
  islands.push_back(std::make_unique<qvx_island_tran>());
  (*island_table)[label] = islands.back().get();
}

void compile_island_port(const std::string& label, const std::string& island, const std::string& source, bool is_import) {
  qvx_island_tran* isl = find_island(island);
  if (!isl) {
    compile_error_msg("an island port of an undefined island");
    return;
  }
  auto* net = new qvx_net_t;
  net->fun = new qvx_island_port(isl);
  if (!isl->add_port(label, net)) {
    compile_error_msg("an island port label used twice");
    return;
  }
  // The source feeds port 0 of the new node, which is where the port functor takes in outside
  // values.
  input_connect(net, 0, source);
  // Only ".port" labels become functor symbols; ".import" ports are reachable only inside the
  // island.
  if (!is_import) define_functor_symbol(label, net);
}

void compile_island_export(const std::string& label, const std::string& island) {
  fprintf(stderr, "XXXX %s .export %s;\n", label.c_str(), island.c_str());
}

void compile_island_tranif(int sense, const std::string& island, const std::string& a, const std::string& b,
                           const std::string* enable, bool resistive) {
  qvx_island_tran* isl = find_island(island);
  if (!isl) {
    compile_error_msg("a switch of an undefined island");
    return;
  }
  auto br = std::make_unique<qvx_island_branch_tran>();
  // sense 0 gives an active-low switch, as in tranif0.
  br->active_high = sense != 0;
  br->resistive = resistive;
  if (enable) {
    br->en = isl->find_port(*enable);
    if (!br->en) {
      compile_error_msg("the enable of a switch is not a port of its island");
      return;
    }
    // A switch with an enable starts DISABLED until its first test. Without an enable it stays
    // ENABLED for good, since test_enabled returns early.
    br->state = qvx_island_branch_tran::DISABLED;
  }
  if (!isl->add_branch(std::move(br), a, b)) compile_error_msg("the ends of a switch are not ports of its island");
}

void compile_island_tranvp(const std::string& island, const std::string& a, const std::string& b, unsigned width,
                           unsigned part, unsigned offset) {
  qvx_island_tran* isl = find_island(island);
  if (!isl) {
    compile_error_msg("a switch of an undefined island");
    return;
  }
  // The uint64_t sum cannot wrap. In unsigned arithmetic, offset 4294967295 plus part 2 would come
  // to 1 and pass the check.
  if (width == 0 || width > QVX_MAX_WIDTH || uint64_t(offset) + part > width) {
    compile_error_msg("the widths of a tranvp are out of range");
    return;
  }
  auto br = std::make_unique<qvx_island_branch_tran>();
  br->width = width;
  br->part = part;
  br->offset = offset;
  if (!isl->add_branch(std::move(br), a, b)) compile_error_msg("the ends of a switch are not ports of its island");
}

void compile_island_cleanup() {
  // Clears each island's label map, so port labels no longer resolve after loading.
  for (auto& isl : islands) isl->compile_cleanup();
  // The islands live for the run; only the loader's table goes.
  qvx_retire(std::move(islands));
  // Leaves the moved-from vector in a known empty state.
  islands.clear();
  delete island_table;
  island_table = nullptr;
}
