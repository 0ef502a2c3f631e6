/*
 * Declares the state and helpers that the parts of the U-device translator share. A single global
 * udev_state holds per-deck model storage, numeric settings, and the current subcircuit's output
 * lines and pin-name sets. The free functions parse a device header, record pins, format text and
 * turn each device kind into generated lines. Every part reaches shared data through the one udev
 * object rather than receiving it as an argument.
 */
#pragma once
// State and helpers shared by the parts of the U-device translator.

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "udevice.h"

using udev_lines = std::vector<std::string>;

struct udev_tmodel {
  std::string params, kind, qualifier, name;
};

// An ordered list of distinct names.
struct udev_names {
  // items keeps names in first-insertion order for output, while index answers membership in
  // constant time; the two must change together, so modify them only through add and clear.
  std::vector<std::string> items;
  std::unordered_set<std::string> index;
  bool has(const std::string& s) const { return index.count(s) != 0; }
  bool add(const std::string& s) {
    // A duplicate fails the set insertion first, so adding a name twice returns false and leaves
    // items unchanged.
    if (!index.insert(s).second) return false;
    items.push_back(s);
    return true;
  }
  void clear() {
    items.clear();
    index.clear();
  }
};

struct udev_head {
  std::string instance, kind;
  int m = -1, n = -1;
};

struct udev_state {
  // per deck
  bool global_store = false;
  bool use_hash = true;
  std::vector<udev_tmodel> global_list;
  std::unordered_map<std::string, size_t> global_index;
  udev_names subckt_names;
  // settings
  int global_tmodels = 0, global_hash = 1, tpz_delays = 1, ports_and_pins = 0, udevice_msgs = 0, udevice_exit = 0,
      scan_gates_optimize = 1, with_inverters = 0, with_tri_inverters = 0;
  udev_mntymx mntymx;
  // per subcircuit
  bool open = false;
  udev_lines out;
  std::vector<udev_tmodel> local, defaults;
  udev_names ports, inputs, outputs, tristates, internals;
  int errors = 0;
  bool need_inverter = false, need_hilo = false;
  bool have_subckt = false;
  std::string subckt_line;
  int warnings = 0;
  std::string current_model;
};

// Every translator part reads and writes this one instance.
extern udev_state udev;

bool udev_parse_head(const char* line, udev_head* head);
std::string udev_code_model(const std::string& kind);
std::vector<std::string> udev_split(const std::string& s);
std::string udev_map_hilo(const std::string& name);
void udev_add_input(const std::string& name);
void udev_add_name(const std::string& name);  // output-pin list
void udev_add_tristate(const std::string& name);
void udev_add_internal(const std::string& name);
std::string udev_fmt(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

bool udev_emit_model(const std::string& tmodel, const std::string& kind, const std::string& code_model,
                     const std::string& model_name, udev_lines* lines);
void udev_read_mntymx();

// Each device-kind translator returns its generated lines, or an empty optional when it yields
// none.
std::optional<udev_lines> udev_parse_gate(const udev_head& h, const std::string& pins);
std::optional<udev_lines> udev_translate_pull(const udev_head& h, const std::string& pins);
std::optional<udev_lines> udev_translate_dlyline(const udev_head& h, const std::string& pins);
std::optional<udev_lines> udev_translate_ff(const udev_head& h, const std::string& pins);
