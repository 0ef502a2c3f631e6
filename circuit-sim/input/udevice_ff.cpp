// Translation of flip-flops (dff, jkff) and latches (dltch, srff): one code-model instance per
// bit, active-low preset, clear and clock-bar pins inverted by '~' or by zero-delay inverters.

#include <cstdio>

#include "udevice_internal.h"

namespace {

// Describes one kind of storage element: the instance kind, the code model it becomes, the
// timing-model kind searched for its delays, the number of data pins per bit, and the messages
// printed when the data or clock pin is unconnected.
struct ff_kind {
  const char* kind;
  const char* code;
  const char* tkind;
  int data_per_bit;  // 1 (D) or 2 (J/K, S/R)
  const char* data_msg;
  const char* clock_msg;
};

// Looked up by exact kind; a kind not in the table makes udev_translate_ff return nullopt.
constexpr ff_kind kKinds[] = {
    {"dff", "d_dff", "ueff", 1, "ERROR incompatible dff d input $d_nc\n", "ERROR incompatible dff clk $d_nc\n"},
    {"jkff", "d_jkff", "ueff", 2, "ERROR incompatible jkff j/k input $d_nc\n", "ERROR incompatible jkff clkbar $d_nc\n"},
    {"dltch", "d_dlatch", "ugff", 1, "ERROR incompatible dltch d input $d_nc\n", "ERROR incompatible dltch gate $d_nc\n"},
    {"srff", "d_srlatch", "ugff", 2, "ERROR incompatible srff s/r input $d_nc\n", "ERROR incompatible srff gate $d_nc\n"},
};

// An active-low pin: "NULL", "~pin", or an inverter's output node (the inverter line is added).
struct low_pin {
  // Either "NULL", the pin itself, or the output node of an added inverter.
  std::string text;
  // True when the pin must be written with a leading '~', which happens only when inverters are
  // not in use.
  bool inverted = false;
};

// With always false, a "$d_hi" or "$d_nc" pin becomes "NULL" and adds nothing. Otherwise the pin
// is recorded as an input. Without inverters the pin is returned marked for '~'. With inverters, a
// zero-delay inverter line is added; for instance u1 and pin pre it is au1_pre driving
// not_au1_pre. The new node is registered as internal, so a repeat is an error, and need_inverter
// tells the result cards to add the d_zero_inv99 model.
low_pin active_low(const udev_head& h, const std::string& pin, udev_lines& lines, bool always) {
  if (!always && (pin == "$d_hi" || pin == "$d_nc")) return {"NULL", false};
  udev_add_input(pin);
  if (udev.with_inverters == 0) return {pin, true};
  std::string name = udev_fmt("a%s_%s", h.instance.c_str(), pin.c_str());
  std::string node = "not_" + name;
  lines.push_back(udev_fmt("%s  %s  %s  d_zero_inv99", name.c_str(), pin.c_str(), node.c_str()));
  udev_add_internal(node);
  udev.need_inverter = true;
  return {node, false};
}

// Writes the '~' prefix only for a pin returned with inverted set.
std::string mark(const low_pin& p) { return p.inverted ? "~" + p.text : p.text; }

}  // namespace

// Turns one flip-flop or latch instance into one code-model line per bit plus its timing model. It
// returns nullopt for an unknown kind, a width below 1, too few pins, or an unconnected data or
// clock pin.
std::optional<udev_lines> udev_translate_ff(const udev_head& h, const std::string& pins) {
  const ff_kind* k = nullptr;
  for (const auto& x : kKinds)
    if (h.kind == x.kind) k = &x;
  if (!k || h.m < 1) return std::nullopt;
  int m = h.m;
  std::vector<std::string> w = udev_split(pins);
  // Pins are preset, clear, clock, m data pins (2m for J/K or S/R), m Q, m Q-bar and the timing
  // model. For example dff with m = 2 needs 3 + 2 + 4 + 1 = 10 words, and jkff with m = 2 needs
  // 12.
  size_t need = 3 + (size_t)(m * k->data_per_bit) + 2 * (size_t)m + 1;
  if (w.size() < need) {
    std::fprintf(stderr, "ERROR parsing %s\n", k->kind);
    return std::nullopt;
  }
  const std::string pre = w[0], clr = w[1], clk = w[2];
  std::vector<std::string> d1(w.begin() + 3, w.begin() + 3 + m), d2;
  size_t at = 3 + (size_t)m;
  if (k->data_per_bit == 2) {
    // The second data group follows all of the first group, not interleaved bit by bit.
    d2.assign(w.begin() + (long)at, w.begin() + (long)at + m);
    at += (size_t)m;
  }
  std::vector<std::string> q(w.begin() + (long)at, w.begin() + (long)at + m);
  std::vector<std::string> qb(w.begin() + (long)at + m, w.begin() + (long)at + 2 * m);
  // The timing model is the word right after the last Q-bar pin.
  std::string tmodel = w[at + 2 * (size_t)m];
  // Unconnected data, clock and gate inputs.
  bool data_nc = false;
  // Stops at the first unconnected data pin; for two-pin kinds either pin of a bit counts.
  for (int i = 0; i < m && !data_nc; ++i)
    if (d1[(size_t)i] == "$d_nc" || (k->data_per_bit == 2 && d2[(size_t)i] == "$d_nc")) data_nc = true;
  if (data_nc) {
    std::fprintf(stderr, "%s", k->data_msg);
    // When data is unconnected, an unconnected clock is reported too, before failing.
    if (clk == "$d_nc") std::fprintf(stderr, "%s", k->clock_msg);
    return std::nullopt;
  }
  if (clk == "$d_nc") {
    std::fprintf(stderr, "%s", k->clock_msg);
    return std::nullopt;
  }
  udev_lines lines;
  // Preset and clear are handled before the clock, so their inverter lines come before the device
  // lines.
  low_pin P = active_low(h, pre, lines, false);
  low_pin C = active_low(h, clr, lines, false);
  bool jk = h.kind == "jkff", latch = h.kind == "dltch" || h.kind == "srff";
  std::string clock;
  low_pin CB;
  if (jk) {
    // The J/K clock is always inverted, so even "$d_hi" gets an inverter or '~' rather than
    // "NULL".
    CB = active_low(h, clk, lines, true);
  } else {
    // Latch gates map "$d_hi"/"$d_lo" to the constant drivers; the dff clock is used as written.
    clock = latch ? udev_map_hilo(clk) : clk;
    udev_add_input(clk);
  }
  // One model name serves every bit, e.g. d_au1_dff for instance u1.
  std::string model = udev_fmt("d_a%s_%s", h.instance.c_str(), h.kind.c_str());
  bool inv = udev.with_inverters != 0;
  for (int i = 0; i < m; ++i) {
    std::string a = udev_map_hilo(d1[(size_t)i]);
    std::string b = k->data_per_bit == 2 ? udev_map_hilo(d2[(size_t)i]) : std::string();
    udev_add_input(d1[(size_t)i]);
    if (k->data_per_bit == 2) udev_add_input(d2[(size_t)i]);
    std::string Q = q[(size_t)i], QB = qb[(size_t)i];
    // An unconnected output becomes a unique internal node (e.g. nco_u1_0) on a latch and "NULL"
    // on a flip-flop. A connected output is recorded as an output name.
    auto output = [&](std::string& o, const char* internal_fmt) {
      if (o == "$d_nc") {
        if (latch) {
          o = udev_fmt(internal_fmt, h.instance.c_str(), i);
          udev_add_internal(o);
        } else {
          o = "NULL";
        }
      } else {
        udev_add_name(o);
      }
    };
    output(Q, "nco_%s_%d");
    output(QB, "ncn_%s_%d");
    // Each bit is its own instance, a<instance>_<bit>.
    std::string dev = udev_fmt("a%s_%d", h.instance.c_str(), i);
    std::string line;
    const char* D = a.c_str();
    if (h.kind == "dff") {
      // With inverters, P and C already name the inverter outputs (or NULL), so no '~' is written.
      if (inv)
        line = udev_fmt("%s  %s  %s  %s  %s  %s  %s  %s", dev.c_str(), D, clock.c_str(), P.text.c_str(), C.text.c_str(),
                        Q.c_str(), QB.c_str(), model.c_str());
      else
        line = udev_fmt("%s  %s  %s  %s", dev.c_str(), D, clock.c_str(), mark(P).c_str()) +
               udev_fmt(" %s %s %s %s", mark(C).c_str(), Q.c_str(), QB.c_str(), model.c_str());
    } else if (jk) {
      if (inv)
        line = udev_fmt("%s  %s  %s  %s  %s  %s  %s  %s  %s", dev.c_str(), D, b.c_str(), CB.text.c_str(), P.text.c_str(),
                        C.text.c_str(), Q.c_str(), QB.c_str(), model.c_str());
      else
        line = udev_fmt("%s  %s  %s  %s  %s", dev.c_str(), D, b.c_str(), mark(CB).c_str(), mark(P).c_str()) +
               udev_fmt(" %s  %s  %s  %s", mark(C).c_str(), Q.c_str(), QB.c_str(), model.c_str());
    } else if (h.kind == "dltch") {
      // The latch line ends at Q here; Q-bar and the model are appended after the branch.
      if (inv)
        line = udev_fmt("%s  %s  %s  %s  %s  %s", dev.c_str(), D, clock.c_str(), P.text.c_str(), C.text.c_str(), Q.c_str());
      else if (P.inverted && C.inverted)
        line = udev_fmt("%s  %s  %s  ~%s  ~%s %s", dev.c_str(), D, clock.c_str(), P.text.c_str(), C.text.c_str(), Q.c_str());
      else
        line = udev_fmt("%s  %s  %s  %s  %s  %s", dev.c_str(), D, clock.c_str(), mark(P).c_str(), mark(C).c_str(), Q.c_str());
      line += udev_fmt("  %s  %s", QB.c_str(), model.c_str());
    } else {
      line = udev_fmt("%s  %s  %s  %s  %s  %s  %s", dev.c_str(), D, b.c_str(), clock.c_str(),
                      inv ? P.text.c_str() : mark(P).c_str(), inv ? C.text.c_str() : mark(C).c_str(), Q.c_str());
      line += udev_fmt("  %s  %s", QB.c_str(), model.c_str());
    }
    lines.push_back(line);
  }
  // If no timing model is found, a warning goes to stdout, but the instance lines are still
  // returned.
  if (!udev_emit_model(tmodel, k->tkind, k->code, model, &lines))
    std::printf("WARNING unable to find tmodel %s for %s %s\n", tmodel.c_str(), model.c_str(), k->code);
  return lines;
}
