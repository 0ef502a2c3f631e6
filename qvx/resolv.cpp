// Net resolution functors and the ".resolv" builder.

#include "resolv.h"

#include <cstdio>

#include "compile.h"
#include "entry.h"

namespace {

// Entries of the tree for n drivers: the drivers, then each level of groups of four, then the
// root (one entry in all when there is a single driver).
size_t tree_size(unsigned n) {
  // The count matches climb's layout. For 9 drivers, entries 0 to 8 hold the drivers, 9 to 11 the
  // three groups and 12 the root, 13 in all. Four drivers take 5 entries, and a single driver
  // takes 1, being its own value.
  size_t total = n, m = n;
  while (m > 4) {
    m = (m + 3) / 4;
    total += m;
  }
  if (total > 1) total += 1;
  return total;
}

bool same(const qvx_vector4_t& a, const qvx_vector4_t& b) { return a.eeq(b); }
bool same(const qvx_vector8_t& a, const qvx_vector8_t& b) { return a.eeq(b); }

// Stores a driver's value and climbs the tree; the root entry when the net's value changed,
// null when nothing needs to be sent.
template <class T, class Combine>
const T* climb(std::vector<T>& tree, unsigned nports, unsigned port, const T& val, Combine combine) {
  QVX_CHECK(port < nports);
  // A driver resending the value it already holds changes nothing and sends nothing.
  if (same(tree[port], val)) return nullptr;
  tree[port] = val;
  // With one driver, that driver's value is the net value.
  if (nports < 2) return &tree[port];
  size_t m = nports, d = 0, p = port;
  size_t parent = 0;
  while (m > 1) {
    // d is where the current level starts, and f is the first entry of the group of four holding
    // p; end cuts a short last group at the level's end. For 9 drivers and port 6, level 0
    // combines entries 4 to 7 into entry 10, then level 1 combines 9 to 11 into root 12.
    size_t f = d + (p & ~size_t(3));
    size_t next = d + m;
    size_t end = std::min(next, f + 4);
    T partial(tree[f]);
    for (size_t i = f + 1; i < end; i++) {
      // Empty entries, from drivers not yet heard from, are skipped, so combine only sees values;
      // a group with no values yields an empty partial.
      if (tree[i].size() == 0) continue;
      if (partial.size() == 0)
        partial = tree[i];
      else
        partial = combine(partial, tree[i]);
    }
    p /= 4;
    parent = next + p;
    // If a group's partial is unchanged, nothing above it can change, so the climb stops here.
    if (same(tree[parent], partial)) return nullptr;
    tree[parent] = std::move(partial);
    d = next;
    m = (m + 3) / 4;
  }
  return &tree[parent];
}

void require_same_width(unsigned a, unsigned b) { QVX_REQUIRE(a == b, "the drivers of a net differ in width"); }

}  // namespace

// Counted once per resolver; extension nodes add nothing.
resolv_core::resolv_core(unsigned nports, qvx_net_t* out_net) : nports_(nports), out_net_(out_net) { count_functors_resolv++; }

void resolv_core::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) { recv_vec4_(port.port(), bit); }
void resolv_core::recv_vec8(qvx_net_ptr_t port, const qvx_vector8_t& bit) { recv_vec8_(port.port(), bit); }
void resolv_core::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  recv_vec4_pv_(port.port(), bit, base, vwid);
}
void resolv_core::recv_vec8_pv(qvx_net_ptr_t port, const qvx_vector8_t& bit, unsigned base, unsigned vwid) {
  recv_vec8_pv_(port.port(), bit, base, vwid);
}

void resolv_core::recv_vec4_pv_(unsigned port, const qvx_vector4_t& bit, unsigned base, unsigned vwid) {
  // Bits outside the part are Z, and part bits past vwid are dropped: a 2-bit part at base 7 of an
  // 8-bit vector sets only bit 7.
  qvx_vector4_t full(vwid, BIT4_Z);
  for (unsigned i = 0; i < bit.size() && base + i < vwid; i++) full.set_bit(base + i, bit.value(i));
  recv_vec4_(port, full);
}

void resolv_core::recv_vec8_pv_(unsigned port, const qvx_vector8_t& bit, unsigned base, unsigned vwid) {
  qvx_vector8_t full(vwid);
  for (unsigned i = 0; i < bit.size() && base + i < vwid; i++) full.set_bit(base + i, bit.value(i));
  recv_vec8_(port, full);
}

// ---- tri nets ----------------------------------------------------------------------------------

resolv_tri::resolv_tri(unsigned nports, qvx_net_t* out_net, qvx_scalar_t pull)
    : resolv_core(nports, out_net), pull_value_(pull), drive_tree_(tree_size(nports)) {}

// Four-state values are converted to strength values, so all drivers of a tri net resolve in one
// strength tree.
void resolv_tri::recv_vec4_(unsigned port, const qvx_vector4_t& bit) { recv_vec8_(port, qvx_vector8_t(bit, 6, 6)); }

void resolv_tri::recv_vec8_(unsigned port, const qvx_vector8_t& bit) {
  const qvx_vector8_t* root = climb(drive_tree_, nports_, port, bit, [](const qvx_vector8_t& a, const qvx_vector8_t& b) {
    // Every pair combined must match in width, so all drivers of the net must have one width.
    require_same_width(a.size(), b.size());
    return resolve(a, b);
  });
  if (!root) return;
  // With a high-impedance pull, the root value goes out unchanged.
  if (pull_value_.is_hiz()) {
    out_net_->send_vec8(*root);
    return;
  }
  // Floating bits take the pull; a weaker driver loses to it.
  qvx_vector8_t val(*root);
  for (unsigned i = 0; i < val.size(); i++) {
    qvx_scalar_t s = val.value(i);
    if (s.is_hiz())
      val.set_bit(i, pull_value_);
    else if (s != pull_value_)
      val.set_bit(i, resolve(s, pull_value_));
  }
  out_net_->send_vec8(val);
}

// ---- wired logic -------------------------------------------------------------------------------

resolv_wired_logic::resolv_wired_logic(unsigned nports, qvx_net_t* out_net)
    : resolv_core(nports, out_net), drive_tree_(tree_size(nports)) {}

// Strength is dropped because wired logic works on four-state values.
void resolv_wired_logic::recv_vec8_(unsigned port, const qvx_vector8_t& bit) { recv_vec4_(port, reduce4(bit)); }

void resolv_wired_logic::recv_vec4_(unsigned port, const qvx_vector4_t& bit) {
  const qvx_vector4_t* root = climb(drive_tree_, nports_, port, bit, [this](const qvx_vector4_t& a, const qvx_vector4_t& b) {
    require_same_width(a.size(), b.size());
    return wired_logic_math_(a, b);
  });
  if (root) out_net_->send_vec4(*root, nullptr);
}

namespace {

// Wired logic bit by bit: the dominant value (0 for AND, 1 for OR) wins over everything, Z
// yields to the other operand, equal values stay, anything else is X.
qvx_vector4_t wired(const qvx_vector4_t& a, const qvx_vector4_t& b, qvx_bit4_t dominant) {
  // Widths are checked equal before this runs, so a's width serves for both.
  qvx_vector4_t r(a.size(), BIT4_X);
  for (unsigned i = 0; i < a.size(); i++) {
    qvx_bit4_t x = a.value(i), y = b.value(i);
    qvx_bit4_t v = BIT4_X;
    // For AND, with 0 dominant, 0 with X gives 0, Z with 1 gives 1, and 1 with X gives X. OR is
    // the same with 1 dominant.
    if (x == dominant || y == dominant)
      v = dominant;
    else if (x == BIT4_Z)
      v = y;
    else if (y == BIT4_Z || x == y)
      v = x;
    r.set_bit(i, v);
  }
  return r;
}

}  // namespace

qvx_vector4_t resolv_triand::wired_logic_math_(const qvx_vector4_t& a, const qvx_vector4_t& b) const { return wired(a, b, BIT4_0); }

qvx_vector4_t resolv_trior::wired_logic_math_(const qvx_vector4_t& a, const qvx_vector4_t& b) const { return wired(a, b, BIT4_1); }

// ---- extension nodes ---------------------------------------------------------------------------

void resolv_extend::recv_vec4(qvx_net_ptr_t port, const qvx_vector4_t& bit, qvx_context_t) {
  // port_base_ turns the node's local port into a driver number: on the node with base 8, port 2
  // is driver 10.
  core_->recv_vec4_(port.port() + port_base_, bit);
}
void resolv_extend::recv_vec8(qvx_net_ptr_t port, const qvx_vector8_t& bit) { core_->recv_vec8_(port.port() + port_base_, bit); }
void resolv_extend::recv_vec4_pv(qvx_net_ptr_t port, const qvx_vector4_t& bit, unsigned base, unsigned vwid, qvx_context_t) {
  core_->recv_vec4_pv_(port.port() + port_base_, bit, base, vwid);
}
void resolv_extend::recv_vec8_pv(qvx_net_ptr_t port, const qvx_vector8_t& bit, unsigned base, unsigned vwid) {
  core_->recv_vec8_pv_(port.port() + port_base_, bit, base, vwid);
}

// ---- the builder -------------------------------------------------------------------------------

void compile_resolver(const std::string& label, const std::string& type, const std::vector<std::string>& inputs) {
  if (inputs.empty()) {
    compile_error_msg("a resolver needs at least one driver");
    return;
  }
  auto* net = new qvx_net_t;
  unsigned n = unsigned(inputs.size());
  resolv_core* core = nullptr;
  // The three tri kinds share one class and differ only in the pull given to their floating bits.
  if (type == "tri")
    core = new resolv_tri(n, net, qvx_scalar_t::from_byte(0x00));
  else if (type == "tri0")
    core = new resolv_tri(n, net, qvx_scalar_t::from_byte(0x55));
  else if (type == "tri1")
    core = new resolv_tri(n, net, qvx_scalar_t::from_byte(0xDD));
  else if (type == "triand")
    core = new resolv_triand(n, net);
  else if (type == "trior")
    core = new resolv_trior(n, net);
  // An unknown type counts a compile error and defines no label.
  if (!core) {
    fprintf(stderr, "invalid resolver type: %s\n", type.c_str());
    compile_errors += 1;
    return;
  }
  net->fun = core;
  // The first four drivers connect to the resolver's own node, and each further four get a new
  // resolv_extend node. With 9 inputs, the main node uses ports 0 to 3, an extension at base 4
  // uses its four ports, and one at base 8 uses only port 0.
  for (unsigned base = 0; base < n; base += 4) {
    qvx_net_t* node = net;
    if (base > 0) {
      node = new qvx_net_t;
      node->fun = new resolv_extend(core, base);
    }
    // An empty input name leaves that port unconnected.
    for (unsigned i = base; i < n && i < base + 4; i++)
      if (!inputs[i].empty()) input_connect(node, i - base, inputs[i]);
  }
  // Only the main node is named; it is also out_net_, to which the resolved value is sent.
  define_functor_symbol(label, net);
}
