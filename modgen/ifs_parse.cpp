// Parser of interface-specification files: tables of lines, lines of items, one item per
// entry of the current sub-table; checks of counts, port types and value types.

#include <cerrno>
#include <cstring>

#include "ifs_scan.h"
#include "modgen.h"
#include "platform.h"

namespace {

// A line may hold at most this many items; count_item makes a twentieth item fatal.
constexpr int k_max_items = 19;

// The sub-table being read: it decides which line keywords are allowed and whether items land in
// conn, param or inst_var.
enum table_kind { TBL_NAME, TBL_PORT, TBL_PARAM, TBL_STATIC };

// One optional bound of a range ("-" when absent).
struct bound {
  bool has = false;
  modgen_value value;
};

// One item of a line, buffered until the line ends.
struct item {
  enum { DASH, VALUE, VECTOR, TYPESET, RANGE, NAMED, WORD } form = WORD;
  modgen_value value;                // VALUE; WORD uses ivalue / svalue
  std::vector<modgen_value> values;  // VECTOR
  std::vector<std::pair<int, std::string>> types;  // TYPESET
  bound lower, upper;                // RANGE
  std::string name;                  // NAMED (a port name as vector bound)
};

// State of one read_ifs call: the scanner and its one-token lookahead, the table being filled,
// counted errors and the current sub-table.
struct ifs_parser {
  ifs_scanner sc;
  int tok = TK_EOF;
  ifs_table* table = nullptr;
  // When set, parsing ends as soon as both the C function name and the SPICE model name have been
  // read.
  bool names_only = false;
  bool have_function = false, have_model = false;
  // Errors reported through counted(); parsing goes on, but read_ifs fails when any were counted.
  int errors = 0;
  // Current sub-table.
  table_kind kind = TBL_NAME;
  // Index, in the table's array, of this sub-table's first entry: the entry count before the
  // sub-table began, so each port, parameter or static-variable table adds after the earlier ones.
  int first = 0;
  int count = 0;
  // The first line of a sub-table fixes count; every later line must have as many items.
  bool count_fixed = false;
  // Let the default-type check run after whichever of the two lines comes second.
  bool seen_default_type = false, seen_allowed_types = false;
  std::vector<item> items;  // ITEM_BUF of the current line
};

// Thrown to unwind to parse_file: syntax_error makes the read fail, names_done ends a names-only
// read as a success.
struct syntax_error {};
struct names_done {};

void advance(ifs_parser& p) { p.tok = ifs_scan(p.sc); }

// Reports at the position read_ifs registered with mg_set_parse_pos, then unwinds.
[[noreturn]] void fail_syntax() {
  report_parse_error("syntax error");
  throw syntax_error{};
}

void counted(ifs_parser& p, const char* msg) {
  report_parse_error(msg);
  ++p.errors;
}

// Leaves through mg_exit(1) instead of unwinding to parse_file, so read_ifs's closing steps do not
// run on this path.
[[noreturn]] void fatal(const char* msg) {
  report_parse_error(msg);
  mg_exit(1);
}

void expect(ifs_parser& p, int tok) {
  if (p.tok != tok) fail_syntax();
  advance(p);
}

// Groups port kinds for the allowed-types check: every kind up to MG_PORT_HD is class 0, MG_PORT_D
// is class 1 and the rest are class 2, which depends on the order of the MG_PORT_ constants.
int port_class(int kind) { return kind <= MG_PORT_HD ? 0 : kind == MG_PORT_D ? 1 : 2; }

// ---- items -------------------------------------------------------------------------------

bool starts_value(int tok) {
  return tok == TK_STRING || tok == TK_BOOL || tok == TK_LT || tok == TK_INT || tok == TK_REAL;
}

void add_item(ifs_parser& p, item&& it) { p.items.push_back(std::move(it)); }

// Called on the first token of every further item of a line.
void count_item(ifs_parser& p) {
  // Runs before the item is read, so with 19 items already buffered the first token of a twentieth
  // is fatal.
  if (static_cast<int>(p.items.size()) + 1 > k_max_items)
    fatal("Too many items in table - split into sub-tables");
}

// The tokens that may begin an item after each line keyword; any other token ends the line's
// items, and item_line then turns anything but a keyword or end of file into a syntax error.
bool starts_item(int line_kw, int tok) {
  switch (line_kw) {
    case TK_PORT_NAME:
    case TK_PARAMETER_NAME:
    case TK_STATIC_VAR_NAME: return tok == TK_IDENT;
    case TK_DESCRIPTION: return tok == TK_STRING;
    case TK_DIRECTION: return tok == TK_DIR;
    case TK_DATA_TYPE: return tok == TK_DTYPE;
    case TK_VECTOR:
    case TK_NULL_ALLOWED: return tok == TK_BOOL;
    case TK_DEFAULT_TYPE: return tok == TK_PORT_TYPE_WORD || tok == TK_IDENT;
    case TK_ALLOWED_TYPES: return tok == TK_LBRACK;
    case TK_VECTOR_BOUNDS: return tok == TK_IDENT || tok == TK_DASH || tok == TK_LBRACK;
    case TK_LIMITS: return tok == TK_DASH || tok == TK_LBRACK;
    case TK_DEFAULT_VALUE: return tok == TK_DASH || tok == TK_LBRACK || starts_value(tok);
    default: return false;
  }
}

modgen_value number_value(ifs_parser& p) {
  modgen_value v;
  if (p.tok == TK_INT) {
    v.kind = MODGEN_INTEGER;
    v.ivalue = p.sc.ivalue;
  } else if (p.tok == TK_REAL) {
    v.kind = MODGEN_REAL;
    v.rvalue = p.sc.rvalue;
  } else {
    fail_syntax();
  }
  advance(p);
  return v;
}

// A complex value is <real [,] real>: both parts must scan as TK_REAL, so an integer part is a
// syntax error.
modgen_value parse_value(ifs_parser& p) {
  modgen_value v;
  switch (p.tok) {
    case TK_STRING:
      v.kind = MODGEN_STRING;
      v.svalue = p.sc.svalue;
      advance(p);
      return v;
    case TK_BOOL:
      v.kind = MODGEN_BOOLEAN;
      v.bvalue = p.sc.ivalue != 0;
      advance(p);
      return v;
    case TK_LT:
      advance(p);
      v.kind = MODGEN_COMPLEX;
      if (p.tok != TK_REAL) fail_syntax();
      v.cvalue.real = p.sc.rvalue;
      advance(p);
      if (p.tok == TK_COMMA) advance(p);
      if (p.tok != TK_REAL) fail_syntax();
      v.cvalue.imag = p.sc.rvalue;
      advance(p);
      expect(p, TK_GT);
      return v;
    default:
      return number_value(p);
  }
}

// bounds: "-" / "[" (- / integer) [,] (- / integer) "]"; limits take any number.
item parse_range(ifs_parser& p, bool integers_only) {
  item it;
  if (p.tok == TK_DASH) {
    advance(p);
    it.form = item::DASH;
    return it;
  }
  expect(p, TK_LBRACK);
  it.form = item::RANGE;
  // A '-' leaves the bound absent; otherwise it is a number, and for vector bounds only TK_INT is
  // taken.
  auto one = [&](bound& b) {
    if (p.tok == TK_DASH) {
      advance(p);
      return;
    }
    if (integers_only && p.tok != TK_INT) fail_syntax();
    b.has = true;
    b.value = number_value(p);
  };
  one(it.lower);
  // The comma between bounds is optional, so [0 5] and [0, 5] read alike.
  if (p.tok == TK_COMMA) advance(p);
  one(it.upper);
  expect(p, TK_RBRACK);
  return it;
}

// A port-type keyword gives its code and the name gen_port_type_str returns for it; any other
// identifier is a user type, MG_PORT_USER, carrying its own name.
std::pair<int, std::string> parse_port_type(ifs_parser& p) {
  std::pair<int, std::string> r;
  if (p.tok == TK_PORT_TYPE_WORD) {
    r.first = p.sc.ivalue;
    r.second = gen_port_type_str(r.first);
  } else if (p.tok == TK_IDENT) {
    r.first = MG_PORT_USER;
    r.second = p.sc.svalue;
  } else {
    fail_syntax();
  }
  advance(p);
  return r;
}

// Reads the items of one line, as far as they go.
void parse_items(ifs_parser& p, int line_kw) {
  for (;;) {
    if (!starts_item(line_kw, p.tok)) return;
    count_item(p);
    item it;
    switch (line_kw) {
      case TK_PORT_NAME:
      case TK_PARAMETER_NAME:
      case TK_STATIC_VAR_NAME:
        if (p.tok != TK_IDENT) return;
        it.value.svalue = p.sc.svalue;
        advance(p);
        break;
      case TK_DESCRIPTION:
        if (p.tok != TK_STRING) return;
        it.value.svalue = p.sc.svalue;
        advance(p);
        break;
      case TK_DIRECTION:
        if (p.tok != TK_DIR) return;
        it.value.ivalue = p.sc.ivalue;
        advance(p);
        break;
      case TK_DATA_TYPE:
        if (p.tok != TK_DTYPE) return;
        it.value.ivalue = p.sc.ivalue;
        advance(p);
        break;
      case TK_VECTOR:
      case TK_NULL_ALLOWED:
        if (p.tok != TK_BOOL) return;
        it.value.bvalue = p.sc.ivalue != 0;
        advance(p);
        break;
      case TK_DEFAULT_TYPE: {
        if (p.tok != TK_PORT_TYPE_WORD && p.tok != TK_IDENT) return;
        auto t = parse_port_type(p);
        it.value.ivalue = t.first;
        it.value.svalue = t.second;
        break;
      }
      case TK_ALLOWED_TYPES:
        if (p.tok != TK_LBRACK) return;
        advance(p);
        it.form = item::TYPESET;
        it.types.push_back(parse_port_type(p));
        // The list holds at least one type and ends at ']'; commas between types are optional.
        while (p.tok != TK_RBRACK) {
          if (p.tok == TK_COMMA) advance(p);
          it.types.push_back(parse_port_type(p));
        }
        advance(p);
        break;
      case TK_VECTOR_BOUNDS:
        if (p.tok == TK_IDENT) {
          it.form = item::NAMED;
          it.name = p.sc.svalue;
          advance(p);
        } else if (p.tok == TK_DASH || p.tok == TK_LBRACK) {
          it = parse_range(p, true);
        } else {
          return;
        }
        break;
      case TK_LIMITS:
        if (p.tok != TK_DASH && p.tok != TK_LBRACK) return;
        it = parse_range(p, false);
        break;
      case TK_DEFAULT_VALUE:
        if (p.tok == TK_DASH) {
          advance(p);
          it.form = item::DASH;
        } else if (p.tok == TK_LBRACK) {
          advance(p);
          it.form = item::VECTOR;
          it.values.push_back(parse_value(p));
          while (p.tok != TK_RBRACK) it.values.push_back(parse_value(p));
          advance(p);
        } else if (starts_value(p.tok)) {
          it.form = item::VALUE;
          it.value = parse_value(p);
        } else {
          return;
        }
        break;
      default:
        return;
    }
    add_item(p, std::move(it));
  }
}

// ---- line actions ----------------------------------------------------------------------------

void assign_value(ifs_parser& p, int type, const modgen_value& value, modgen_value* target) {
  modgen_value v = value;
  if (type == MODGEN_REAL && v.kind == MODGEN_INTEGER) {
    v.rvalue = v.ivalue;
    v.kind = MODGEN_REAL;
  }
  if (v.kind != type) {
    char msg[128];
    std::snprintf(msg, sizeof msg, "Invalid parameter type (saw %s - expected %s)",
                  mg_data_type_name(value.kind), mg_data_type_name(type));
    counted(p, msg);
    return;
  }
  if (type == MODGEN_POINTER) {
    counted(p, "INTERNAL ERROR - unexpected data type in `assign_value'");
    return;
  }
  *target = v;
}

// Each port of the current sub-table needs its default type among its allowed types; for user
// types the names must match too, so a default `foo' against allowed [v, bar] is an error.
void check_default_types(ifs_parser& p) {
  for (int i = p.first; i < p.first + p.count; ++i) {
    const conn_info& c = p.table->conn[i];
    bool ok = false;
    for (int j = 0; j < c.num_allowed_types() && !ok; ++j) {
      if (c.allowed_type[j] != c.default_port_type) continue;
      ok = c.default_port_type != MG_PORT_USER || c.allowed_type_str[j] == c.default_type;
    }
    if (!ok) counted(p, "Port default type is not an allowed type");
  }
}

// Replaces the port's list. Direction rules are checked against the direction the port holds now,
// so only a direction line earlier in the sub-table takes part.
void set_allowed_types(ifs_parser& p, conn_info& c, const item& it) {
  c.allowed_type.clear();
  c.allowed_type_str.clear();
  for (const auto& t : it.types) {
    c.allowed_type.push_back(t.first);
    // Non-user types get an empty name so both vectors stay index-aligned.
    c.allowed_type_str.push_back(t.first == MG_PORT_USER ? t.second : std::string());
    switch (t.first) {
      case MG_PORT_VNAM:
        if (c.direction != MG_DIR_IN) counted(p, "Port type `vnam' is only valid for `in' ports");
        break;
      case MG_PORT_G:
      case MG_PORT_GD:
      case MG_PORT_H:
      case MG_PORT_HD:
        if (c.direction != MG_DIR_INOUT)
          counted(p, "Port types `g', `gd', `h', `hd' are only valid for `inout' ports");
        break;
      case MG_PORT_V:
      case MG_PORT_VD:
      case MG_PORT_I:
      case MG_PORT_ID:
        if (c.direction == MG_DIR_INOUT)
          counted(p, "Port types `v', `vd', `i', `id' are not valid for `inout' ports");
        break;
      default: break;
    }
  }
  // Every type's class is compared with the last one's; the list is never empty, since parse_items
  // reads at least one type.
  const int cls = port_class(it.types.back().first);
  for (std::size_t j = 0; j + 1 < it.types.size(); ++j)
    if (port_class(it.types[j].first) != cls)
      counted(p, "Incompatible port types in `allowed_types' clause");
}

// Clears both bounds, then copies only a RANGE item; '-' and a port name leave no bounds. Values
// are read as ivalue, as vector bounds accept only integers.
template <typename Entry>
void set_bounds(Entry& e, const item& it) {
  e.has_lower_bound = e.has_upper_bound = false;
  e.lower_bound = e.upper_bound = 0;
  if (it.form != item::RANGE) return;
  if ((e.has_lower_bound = it.lower.has)) e.lower_bound = it.lower.value.ivalue;
  if ((e.has_upper_bound = it.upper.has)) e.upper_bound = it.upper.value.ivalue;
}

// Item k of the line goes to entry first + k of the current sub-table.
void port_line(ifs_parser& p, int kw) {
  for (std::size_t k = 0; k < p.items.size(); ++k) {
    conn_info& c = p.table->conn[p.first + k];
    const item& it = p.items[k];
    switch (kw) {
      case TK_PORT_NAME: c.name = it.value.svalue; break;
      case TK_DESCRIPTION: c.description = it.value.svalue; break;
      case TK_DIRECTION: c.direction = it.value.ivalue; break;
      case TK_DEFAULT_TYPE:
        c.default_port_type = it.value.ivalue;
        c.default_type = it.value.svalue;
        break;
      case TK_ALLOWED_TYPES: set_allowed_types(p, c, it); break;
      case TK_VECTOR: c.is_array = it.value.bvalue; break;
      case TK_VECTOR_BOUNDS:
        if (it.form == item::NAMED) {
          char msg[256];
          std::snprintf(msg, sizeof msg, "Vector bounds of a port cannot refer to port `%.200s'",
                        it.name.c_str());
          counted(p, msg);
        }
        set_bounds(c, it);
        break;
      case TK_NULL_ALLOWED: c.null_allowed = it.value.bvalue; break;
      default: fail_syntax();
    }
  }
  // The default-type check runs once both lines have been seen in this sub-table, after whichever
  // comes second, and again on any repeat.
  if (kw == TK_ALLOWED_TYPES) {
    p.seen_allowed_types = true;
    if (p.seen_default_type) check_default_types(p);
  } else if (kw == TK_DEFAULT_TYPE) {
    p.seen_default_type = true;
    if (p.seen_allowed_types) check_default_types(p);
  }
}

void param_line(ifs_parser& p, int kw) {
  for (std::size_t k = 0; k < p.items.size(); ++k) {
    param_info& e = p.table->param[p.first + k];
    const item& it = p.items[k];
    switch (kw) {
      case TK_PARAMETER_NAME: e.name = it.value.svalue; break;
      case TK_DESCRIPTION: e.description = it.value.svalue; break;
      case TK_DATA_TYPE:
        e.type = it.value.ivalue;
        // The type is stored even when it is POINTER; the error is only counted.
        if (e.type == MODGEN_POINTER)
          counted(p, "Invalid parameter type - POINTER type valid only for STATIC_VARs");
        break;
      case TK_VECTOR: e.is_array = it.value.bvalue; break;
      case TK_NULL_ALLOWED: e.null_allowed = it.value.bvalue; break;
      case TK_VECTOR_BOUNDS:
        e.has_conn_ref = false;
        e.conn_ref = 0;
        if (it.form == item::NAMED) {
          e.has_conn_ref = true;
          bool found = false;
          // Only the first num_conn ports are searched, which are the ports declared so far, so a
          // port table must come before a parameter table that names its ports; the first port
          // with the name wins.
          for (std::size_t i = 0; i < p.table->conn.size() && !found; ++i) {
            if (static_cast<int>(i) >= p.table->num_conn) break;
            if (p.table->conn[i].name == it.name) {
              e.conn_ref = static_cast<int>(i);
              found = true;
            }
          }
          if (!found) {
            char msg[256];
            std::snprintf(msg, sizeof msg, "Port `%.200s' not found", it.name.c_str());
            counted(p, msg);
          }
        }
        set_bounds(e, it);
        break;
      // Limits are converted and checked against e.type as it stands, so the data_type line must
      // come earlier in the sub-table for the check to use it.
      case TK_LIMITS:
        e.has_lower_limit = e.has_upper_limit = false;
        if (it.form == item::RANGE) {
          if ((e.has_lower_limit = it.lower.has)) assign_value(p, e.type, it.lower.value, &e.lower_limit);
          if ((e.has_upper_limit = it.upper.has)) assign_value(p, e.type, it.upper.value, &e.upper_limit);
        }
        break;
      // Defaults go to one table-wide list rather than to the entry, and starts_group marks where
      // each parameter's values begin. Items '-', 3 and [1 2] add four records: an empty one, 3,
      // then 1 and 2, three of them starting a group.
      case TK_DEFAULT_VALUE: {
        auto& dv = p.table->default_values;
        if (it.form == item::DASH) {
          default_value d;
          d.starts_group = true;
          dv.push_back(d);
        } else if (it.form == item::VALUE) {
          default_value d;
          static_cast<modgen_value&>(d) = it.value;
          d.has_value = d.starts_group = true;
          dv.push_back(d);
        } else {
          for (std::size_t j = 0; j < it.values.size(); ++j) {
            default_value d;
            static_cast<modgen_value&>(d) = it.values[j];
            d.has_value = true;
            d.starts_group = j == 0;
            dv.push_back(d);
          }
        }
        break;
      }
      default: fail_syntax();
    }
  }
}

// Static variables take name, description, data type and vector lines; POINTER is allowed here.
void static_line(ifs_parser& p, int kw) {
  for (std::size_t k = 0; k < p.items.size(); ++k) {
    inst_var_info& e = p.table->inst_var[p.first + k];
    const item& it = p.items[k];
    switch (kw) {
      case TK_STATIC_VAR_NAME: e.name = it.value.svalue; break;
      case TK_DESCRIPTION: e.description = it.value.svalue; break;
      case TK_DATA_TYPE: e.type = it.value.ivalue; break;
      case TK_VECTOR: e.is_array = it.value.bvalue; break;
      default: fail_syntax();
    }
  }
}

bool line_allowed(table_kind kind, int kw) {
  switch (kind) {
    case TBL_NAME:
      return kw == TK_C_FUNCTION_NAME || kw == TK_SPICE_MODEL_NAME || kw == TK_DESCRIPTION;
    case TBL_PORT:
      return kw == TK_PORT_NAME || kw == TK_DESCRIPTION || kw == TK_DIRECTION ||
             kw == TK_DEFAULT_TYPE || kw == TK_ALLOWED_TYPES || kw == TK_VECTOR ||
             kw == TK_VECTOR_BOUNDS || kw == TK_NULL_ALLOWED;
    case TBL_PARAM:
      return kw == TK_PARAMETER_NAME || kw == TK_DESCRIPTION || kw == TK_DATA_TYPE ||
             kw == TK_DEFAULT_VALUE || kw == TK_LIMITS || kw == TK_VECTOR ||
             kw == TK_VECTOR_BOUNDS || kw == TK_NULL_ALLOWED;
    case TBL_STATIC:
      return kw == TK_STATIC_VAR_NAME || kw == TK_DESCRIPTION || kw == TK_DATA_TYPE ||
             kw == TK_VECTOR;
  }
  return false;
}

// Reference to the entry count of the current kind; a name table would fall through to
// num_inst_var, so callers use it only for item tables.
int& table_count(ifs_parser& p) {
  return p.kind == TBL_PORT ? p.table->num_conn
         : p.kind == TBL_PARAM ? p.table->num_param
                               : p.table->num_inst_var;
}

// Only grows, so entries of earlier sub-tables stay; new ones start value-initialized.
void grow_entries(ifs_parser& p, std::size_t needed) {
  switch (p.kind) {
    case TBL_PORT:
      if (p.table->conn.size() < needed) p.table->conn.resize(needed);
      break;
    case TBL_PARAM:
      if (p.table->param.size() < needed) p.table->param.resize(needed);
      break;
    case TBL_STATIC:
      if (p.table->inst_var.size() < needed) p.table->inst_var.resize(needed);
      break;
    default: break;
  }
}

// A name-table line takes one token and no items: a string for the description, an identifier for
// either name.
void name_line(ifs_parser& p, int kw) {
  if (kw == TK_DESCRIPTION) {
    if (p.tok != TK_STRING) fail_syntax();
    p.table->description = p.sc.svalue;
    advance(p);
    return;
  }
  if (p.tok != TK_IDENT) fail_syntax();
  if (kw == TK_C_FUNCTION_NAME) {
    p.table->function_name = p.sc.svalue;
    p.have_function = true;
  } else {
    p.table->model_name = p.sc.svalue;
    p.have_model = true;
  }
  // Thrown before advancing, so nothing after the second name is read and later text is not
  // checked in this mode.
  if (p.names_only && p.have_function && p.have_model) throw names_done{};
  advance(p);
}

void item_line(ifs_parser& p, int kw) {
  p.items.clear();
  parse_items(p, kw);
  // Items must end where a line keyword, a table keyword or end of file follows.
  if (!ifs_is_line_keyword(p.tok) && !ifs_is_table_keyword(p.tok) && p.tok != TK_EOF) fail_syntax();
  // The line has ended: check its count against the sub-table's.
  const int n = static_cast<int>(p.items.size());
  // Worked example: a port sub-table after one of 2 ports has first 2; a first line of 3 items
  // fixes count at 3 and sets num_conn to 5 at once, and a later line of 2 items is fatal (saw 2 -
  // expected 3).
  if (!p.count_fixed) {
    p.count = n;
    p.count_fixed = true;
    table_count(p) = p.first + n;
  } else if (n != p.count) {
    char msg[128];
    std::snprintf(msg, sizeof msg, "Wrong number of elements in sub-table (saw %d - expected %d)", n,
                  p.count);
    fatal(msg);
  }
  grow_entries(p, static_cast<std::size_t>(p.first + n));
  if (p.kind == TBL_PORT) port_line(p, kw);
  else if (p.kind == TBL_PARAM) param_line(p, kw);
  else static_line(p, kw);
}

void parse_table(ifs_parser& p) {
  switch (p.tok) {
    case TK_NAME_TABLE: p.kind = TBL_NAME; break;
    case TK_PORT_TABLE: p.kind = TBL_PORT; break;
    case TK_PARAMETER_TABLE: p.kind = TBL_PARAM; break;
    // Any other table keyword is taken as a static-variable table.
    default: p.kind = TBL_STATIC; break;
  }
  if (p.kind != TBL_NAME) p.first = table_count(p);
  p.count = 0;
  p.count_fixed = false;
  p.seen_default_type = p.seen_allowed_types = false;
  advance(p);
  while (ifs_is_line_keyword(p.tok)) {
    const int kw = p.tok;
    if (!line_allowed(p.kind, kw)) fail_syntax();
    advance(p);
    if (p.kind == TBL_NAME) name_line(p, kw);
    else item_line(p, kw);
  }
  // Also right for a sub-table with no lines, where count stays 0 and the table count stays at
  // first.
  if (p.kind != TBL_NAME) table_count(p) = p.first + p.count;
}

// True when the parse succeeded (errors may still have been counted).
bool parse_file(ifs_parser& p) {
  try {
    advance(p);
    // The file must start with a table keyword and, after its tables, end at end of file.
    if (!ifs_is_table_keyword(p.tok)) fail_syntax();
    while (ifs_is_table_keyword(p.tok)) parse_table(p);
    if (p.tok != TK_EOF) fail_syntax();
  } catch (const syntax_error&) {
    return false;
  } catch (const names_done&) {
  }
  return true;
}

}  // namespace

const char* mg_data_type_name(int type) {
  static const char* const names[] = {"BOOLEAN", "INTEGER", "REAL", "COMPLEX", "STRING", "POINTER"};
  // Indexes the names by the MODGEN_ type code, so it relies on the codes running from BOOLEAN at
  // 0 to POINTER; other codes give UNKNOWN.
  return type >= 0 && type <= MODGEN_POINTER ? names[type] : "UNKNOWN";
}

int read_ifs(const std::string& file_name, bool names_only, ifs_table* table) {
  const std::string path = build_path(file_name, "r");
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    print_error("ERROR - Unable to open \"%s\": %s", path.c_str(), std::strerror(errno));
    return -1;
  }
  ifs_parser p;
  p.table = table;
  p.names_only = names_only;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) p.sc.text.append(buf, n);
  // Only the three name fields are reset; the entry arrays and counts stay as the caller passed
  // them, and sub-tables add after the current counts.
  table->function_name.clear();
  table->model_name.clear();
  table->description.clear();
  p.sc.where.path = path;
  p.sc.where.line = 1;
  // Lets report_parse_error name the file and line; cleared again before returning.
  mg_set_parse_pos(&p.sc.where);
  // Success needs both a completed parse and no counted errors; a names-only read that stops early
  // counts as completed.
  const bool ok = parse_file(p) && p.errors == 0;
  if (!ok) print_error("Error parsing interface specification file");
  mg_set_parse_pos(nullptr);
  int status = ok ? 0 : -1;
  if (std::fclose(f) != 0) {
    print_error("ERROR - Unable to close \"%s\": %s", path.c_str(), std::strerror(errno));
    status = -1;
  }
  return status;
}

// Drops everything the read put in the table, leaving it as a default-constructed ifs_table.
void free_ifs_table(ifs_table* table) { *table = ifs_table{}; }
