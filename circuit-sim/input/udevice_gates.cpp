// Translation of gates, gate arrays, tristate gates, compound gates, pull resistors and delay
// lines into digital code-model instances.

#include <cstdio>
#include <cstring>

#include "udevice_internal.h"

namespace {

// Zero-delay parameters for models that must not add timing, such as internal groups and gates
// ahead of a tristate buffer.
constexpr const char* kZeroDelay = "(inertial_delay=true rise_delay=1.0e-12 fall_delay=1.0e-12)";

bool starts(const std::string& s, const char* p) { return s.compare(0, std::strlen(p), p) == 0; }

// A prefix test, so array and tristate forms such as "nand3a" also write their inputs as a
// bracketed vector; buffers and inverters do not.
bool is_vector_kind(const std::string& k) {
  return starts(k, "and") || starts(k, "nand") || starts(k, "or") || starts(k, "nor") || starts(k, "nxor") ||
         starts(k, "xor");
}

// Number of gates and of inputs per gate.
struct gate_shape {
  int gates = 0, inputs = 0;
};

// For example "and(3)" is 1 gate of 3 inputs, "anda(2,4)" is 4 gates of 2, "bufa(8)" is 8 gates of
// 1, and xor gates always have 2 inputs. It fails for a missing or too-small size or an unknown
// kind.
bool shape_of(const udev_head& h, gate_shape* s) {
  const std::string& k = h.kind;
  auto any = [&](std::initializer_list<const char*> l) {
    for (const char* x : l)
      if (k == x) return true;
    return false;
  };
  if (any({"and", "nand", "or", "nor", "and3", "nand3", "or3", "nor3"})) {
    if (h.m < 2) return false;
    *s = {1, h.m};
  } else if (any({"buf", "inv", "buf3", "inv3"})) {
    *s = {1, 1};
  } else if (any({"xor", "nxor", "xor3", "nxor3"})) {
    *s = {1, 2};
  } else if (any({"anda", "nanda", "ora", "nora", "and3a", "nand3a", "or3a", "nor3a", "ao", "aoi", "oa", "oai"})) {
    if (h.m < 2 || h.n < 1) return false;
    *s = {h.n, h.m};
  } else if (any({"bufa", "inva", "buf3a", "inv3a"})) {
    if (h.m < 1) return false;
    *s = {h.m, 1};
  } else if (any({"xora", "nxora", "xor3a", "nxor3a"})) {
    if (h.m < 1) return false;
    *s = {h.m, 2};
  } else {
    return false;
  }
  return true;
}

// Builds an AND-OR or OR-AND gate from n groups of m inputs each. Every group feeds one final gate
// through the output model (nor for aoi, nand for oai).
std::optional<udev_lines> compound(const udev_head& h, const std::vector<std::string>& inputs, const std::string& out,
                                   const std::string& tmodel) {
  const std::string& k = h.kind;
  const char* group_code = (k == "ao" || k == "aoi") ? "d_and" : "d_or";
  const char* out_code = k == "aoi" ? "d_nor" : k == "ao" ? "d_or" : k == "oa" ? "d_and" : "d_nand";
  const char* neutral = (k == "ao" || k == "aoi") ? "$d_hi" : "$d_lo";
  const std::string& I = h.instance;
  std::string group_model = udev_fmt("d_%s_%s", I.c_str(), k.c_str());
  std::string out_model = group_model + "_out";
  udev_lines lines;
  std::string group_nodes;
  for (int g = 0; g < h.n; ++g) {
    std::string text;
    int left = 0;
    for (int i = 0; i < h.m; ++i) {
      // Inputs are grouped consecutively: group g uses entries g*m to g*m+m-1.
      const std::string& in = inputs[(size_t)(g * h.m + i)];
      // An input equal to the group's neutral constant ("$d_hi" for AND groups, "$d_lo" for OR
      // groups) does not change the result, so it is left out.
      if (in == neutral) continue;
      std::string w = udev_map_hilo(in);
      if (w == in) udev_add_input(in);
      text += " " + w;
      ++left;
    }
    std::string node;
    // Only a group with two or more inputs gets its own gate and an internal node
    // con_<instance>_<g>. A single input feeds the final gate directly, and an empty group becomes
    // the constant its gate would produce.
    if (left >= 2) {
      node = udev_fmt("con_%s_%d", I.c_str(), g);
      udev_add_internal(node);
      lines.push_back(udev_fmt("a%s_%d [%s ] %s %s", I.c_str(), g, text.c_str(), node.c_str(), group_model.c_str()));
      node = " " + node;
    } else if (left == 1) {
      node = text;
    } else {
      node = " " + udev_map_hilo(std::strcmp(group_code, "d_and") == 0 ? "$d_hi" : "$d_lo");
    }
    group_nodes += node;
  }
  // The group gates use zero delay; only the final gate takes the timing model.
  lines.push_back(udev_fmt(".model %s %s%s", group_model.c_str(), group_code, kZeroDelay));
  udev_add_name(out);
  lines.push_back(udev_fmt("a%s_out [%s ] %s %s", I.c_str(), group_nodes.c_str(), out.c_str(), out_model.c_str()));
  if (!udev_emit_model(tmodel, "ugate", out_code, out_model, &lines))
    std::printf("WARNING unable to find tmodel %s for %s %s\n", tmodel.c_str(), out_model.c_str(), out_code);
  return lines;
}

}  // namespace

// Translates plain gates, gate arrays and tristate gates, and hands compound kinds on to compound.
// A '3' in the kind marks a tristate, and a trailing 'a' marks an array.
std::optional<udev_lines> udev_parse_gate(const udev_head& h, const std::string& pins) {
  gate_shape s;
  if (!shape_of(h, &s)) return std::nullopt;
  const std::string& k = h.kind;
  bool is_compound = k == "ao" || k == "aoi" || k == "oa" || k == "oai";
  bool tristate = k.find('3') != std::string::npos;
  bool array = !is_compound && (k.back() == 'a');
  std::vector<std::string> w = udev_split(pins);
  size_t need_inputs = (size_t)(s.gates * s.inputs);
  // Words are the inputs, an enable for tristates, the outputs (one for a compound) and the timing
  // model. For example "and3a(2,4)" needs 8 + 1 + 4 + 1 = 14.
  size_t need = need_inputs + (tristate ? 1 : 0) + (is_compound ? 1 : (size_t)s.gates) + 1;
  if (w.size() < need) {
    std::fprintf(stderr, is_compound ? "ERROR parsing compound instance\n"
                         : array     ? "ERROR parsing array of gates\n"
                                     : "ERROR parsing gate\n");
    return std::nullopt;
  }
  std::vector<std::string> inputs(w.begin(), w.begin() + (long)need_inputs);
  size_t at = need_inputs;
  std::string enable = tristate ? w[at++] : std::string();
  // Compound kinds have no '3', so no enable is read; the output and the timing model are the next
  // two words.
  if (is_compound) return compound(h, inputs, w[at], w[at + 1]);
  std::vector<std::string> outputs(w.begin() + (long)at, w.begin() + (long)at + s.gates);
  std::string tmodel = w[at + (size_t)s.gates];
  if (array && s.gates == 1) {
    // An array of one gate has no form of its own: it fails like any other syntax error.
    return std::nullopt;
  }
  // Pins.
  for (const auto& i : inputs) udev_add_input(i);
  if (tristate) udev_add_input(enable);
  for (const auto& o : outputs) {
    udev_add_name(o);
    if (tristate) udev_add_tristate(o);
  }
  const std::string& I = h.instance;
  bool vec = is_vector_kind(k);
  const char* open = vec ? "[" : "";
  const char* close = vec ? " ]" : "";
  std::string code = udev_code_model(k);
  std::string tkind = tristate ? "utgate" : "ugate";
  std::string model = udev_fmt("d_a%s_%s", I.c_str(), k.c_str());
  std::string tribuf = udev_fmt("d_a%s_tribuf", I.c_str());
  bool buf3 = k == "buf3" || k == "buf3a";
  // Without tri inverters, an inverting tristate is made from a d_tristate whose data input is
  // written with '~'.
  bool inv3_single = (k == "inv3" || k == "inv3a") && udev.with_tri_inverters == 0;
  udev_lines lines;
  auto warn = [&](const std::string& m, const std::string& c) {
    std::printf("WARNING unable to find tmodel %s for %s %s\n", tmodel.c_str(), m.c_str(), c.c_str());
  };
  for (int g = 0; g < s.gates; ++g) {
    std::string ins;
    for (int i = 0; i < s.inputs; ++i) {
      const std::string& in = inputs[(size_t)(g * s.inputs + i)];
      // Arrays put '~' on every input; a single gate gets it in the line written below.
      if (inv3_single) ins += array ? " ~" + in : " " + in;
      else ins += " " + in;
    }
    const std::string& O = outputs[(size_t)g];
    std::string name = array ? udev_fmt("a%s_%d", I.c_str(), g) : udev_fmt("a%s", I.c_str());
    if (!tristate) {
      // Every gate of an array shares one model, whose timing card is emitted once, with gate 0.
      lines.push_back(udev_fmt("%s %s%s%s", name.c_str(), open, ins.c_str(), close) + " " + O + " " + model);
      if (g == 0 && !udev_emit_model(tmodel, tkind, code, model, &lines)) warn(model, code);
      continue;
    }
    // Buffer and inverting tristates map straight to d_tristate, with no internal node.
    if (buf3 || inv3_single) {
      std::string m = udev_fmt("d_a%s_%s", I.c_str(), array ? "buf3a" : "buf3");
      if (inv3_single && !array)
        lines.push_back(udev_fmt("%s %s ~%s %s  %s", name.c_str(), "", ins.c_str(), "", enable.c_str()) + " " + O + " " + m);
      else
        lines.push_back(udev_fmt("%s %s%s%s  %s", name.c_str(), "", ins.c_str(), "", enable.c_str()) + " " + O + " " + m);
      if (g == 0 && !udev_emit_model(tmodel, tkind, "d_tristate", m, &lines)) warn(m, "d_tristate");
      continue;
    }
    // Other tristates drive an internal node, e.g. con_au1_y, which a tristate buffer passes to
    // the output under the enable.
    std::string con = array ? udev_fmt("con_a%s_%d_%s", I.c_str(), g, O.c_str()) : udev_fmt("con_a%s_%s", I.c_str(), O.c_str());
    udev_add_internal(con);
    lines.push_back(udev_fmt("%s %s%s%s", name.c_str(), open, ins.c_str(), close) + " " + con + " " + model);
    // The logic gate gets zero delay; the timing model goes on the tristate buffer.
    if (g == 0) lines.push_back(udev_fmt(".model %s %s%s", model.c_str(), code.c_str(), kZeroDelay));
    lines.push_back(udev_fmt("%s_tri %s %s %s %s", name.c_str(), con.c_str(), enable.c_str(), O.c_str(), tribuf.c_str()));
    if (g == 0 && !udev_emit_model(tmodel, tkind, "d_tristate", tribuf, &lines)) warn(tribuf, array ? "d_tristate" : code);
  }
  return lines;
}

// Makes one single-pin instance per bit, all sharing a model with a fixed 1pf load. Too few pins
// fails, and a missing width gives no instances but still the model card.
std::optional<udev_lines> udev_translate_pull(const udev_head& h, const std::string& pins) {
  std::vector<std::string> w = udev_split(pins);
  int m = h.m < 0 ? 0 : h.m;
  std::string model = udev_fmt("d_a%s_%s", h.instance.c_str(), h.kind.c_str());
  udev_lines lines;
  for (int i = 0; i < m; ++i) {
    if ((size_t)i >= w.size()) return std::nullopt;
    lines.push_back(udev_fmt("a%s_%d %s %s", h.instance.c_str(), i, w[(size_t)i].c_str(), model.c_str()));
  }
  lines.push_back(udev_fmt(".model %s %s(load = 1pf)", model.c_str(), h.kind == "pullup" ? "d_pullup" : "d_pulldown"));
  return lines;
}

// Needs input, output and timing model, in that order. Each missing word has its own message,
// checked from the first.
std::optional<udev_lines> udev_translate_dlyline(const udev_head& h, const std::string& pins) {
  std::vector<std::string> w = udev_split(pins);
  if (w.size() < 1) {
    std::fprintf(stderr, "ERROR input missing from dlyline\n");
    return std::nullopt;
  }
  if (w.size() < 2) {
    std::fprintf(stderr, "ERROR output missing from dlyline\n");
    return std::nullopt;
  }
  if (w.size() < 3) {
    std::fprintf(stderr, "ERROR timing model missing from dlyline\n");
    return std::nullopt;
  }
  std::string model = udev_fmt("d_a%s_%s", h.instance.c_str(), h.kind.c_str());
  udev_lines lines;
  lines.push_back(udev_fmt("a%s %s", h.instance.c_str(), w[0].c_str()) + udev_fmt(" %s %s", w[1].c_str(), model.c_str()));
  if (!udev_emit_model(w[2], "udly", "d_buffer", model, &lines))
    std::printf("WARNING unable to find tmodel %s for %s dlyline\n", w[2].c_str(), model.c_str());
  return lines;
}
