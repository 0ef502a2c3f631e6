// Printers of what the reader holds: types, hierarchy and signal values, on standard
// output.

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zkw.h"

namespace {

const char* literal(const zkw_type* e, uint32_t pos) { return pos < e->nbr_lits ? e->lits[pos] : "??"; }

// The enumeration whose literals name the positions of T (a scalar subtype stands for
// its base); null when T is not of an enumeration.
const zkw_type* enum_of(const zkw_type* t) {
  while (t && t->kind == zkw_tk_subtype_scalar) t = t->base;
  return t && (t->kind == zkw_tk_enum2 || t->kind == zkw_tk_enum8) ? t : nullptr;
}

// The array type reached from T for bounds text (subtypes of kinds 34, 35, 37 by their base).
zkw_type* bounds_base_array(zkw_type* t) {
  // Starts from T's base rather than T and follows base links through subtypes to the array type
  // whose index types name the ranges. A null base, a kind from zkw_tk_enum2 to zkw_tk_phys64, or
  // any other non-array kind goes to zkw_fail; only the last case prints a message first.
  zkw_type* b = t->base;
  while (b && (b->kind == zkw_tk_subtype_scalar || b->kind == zkw_tk_subtype_array ||
               b->kind == zkw_tk_subtype_unbounded_array))
    b = b->base;
  if (!b) zkw_fail();
  if (b->kind != zkw_tk_array) {
    if ((b->kind >= zkw_tk_enum2 && b->kind <= zkw_tk_phys64)) zkw_fail();
    std::fflush(stdout);
    std::fprintf(stderr, "zkw_get_base_type: cannot handle type %d\n", static_cast<int>(b->kind));
    zkw_fail();
  }
  return b;
}

const char* const k_hie_names[] = {
    nullptr,  "design",  nullptr,   "block",    "generate-if", "generate-for", "instance", "package",
    nullptr,  nullptr,   nullptr,   nullptr,    nullptr,       "process",      "generic",  nullptr,
    "signal", "port-in", "port-out", "port-inout", "port-buffer", "port-linkage"};

bool hie_is_signal(uint32_t k) { return k >= zkw_hie_signal && k <= zkw_hie_port_linkage; }

// The names of N's named ancestors and of N, outermost first, joined by '/'. Iterative:
// a hierarchy may be deep.
void print_name_path(zkw_reader* r, zkw_hie_node* n) {
  // Nodes are gathered innermost first while walking parents, then printed in reverse. Unnamed
  // nodes are left out, so the design root never appears. A generate-for scope is followed by its
  // iteration value in parentheses, e.g. gen(3).
  std::vector<zkw_hie_node*> path;
  for (zkw_hie_node* p = n; p; p = p->parent)
    if (p->name) path.push_back(p);
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    zkw_hie_node* e = *it;
    if (it != path.rbegin()) std::fputc('/', stdout);
    std::fputs(e->name, stdout);
    if (e->kind == zkw_hie_generate_for) {
      std::fputc('(', stdout);
      zkw_disp_value(e->iter_value, e->iter_type);
      std::fputc(')', stdout);
    }
  }
}

// Builds the list of signals the value printer shows.
void build_shown(zkw_reader* r) {
  std::free(r->shown);
  // Room for every slot plus the UINT32_MAX end marker.
  r->shown = static_cast<uint32_t*>(std::malloc((static_cast<size_t>(r->slot_count) + 1) * sizeof(uint32_t)));
  if (!r->shown) zkw_out_of_memory(static_cast<size_t>(r->slot_count) + 1, sizeof(uint32_t));
  size_t n = 0;
  for (uint32_t i = 0; i < r->slot_count; ++i)
    if (r->sigs[i].type && !(r->skip && r->skip[i])) r->shown[n++] = i;
  r->shown[n] = UINT32_MAX;
  r->shown_valid = 1;
}

}  // namespace

// ---- values ------------------------------------------------------------------------------------

int zkw_format_value(char* buf, size_t size, const zkw_cell* cell, zkw_type* t) {
  // Writes the text of CELL's value as type T into BUF: at most SIZE-1 characters plus the
  // terminator. For numbers it returns what snprintf returns, which is the full length even if the
  // text was cut. For literals it returns the copied length.
  if (size == 0) return 0;
  const zkw_type* b = zkw_get_base_type(t);
  switch (b->kind) {
    case zkw_tk_enum2:
      // An enum2 value above 1 has no literal and prints as ?N, e.g. ?5.
      if (cell->e8 > 1) return std::snprintf(buf, size, "?%d", cell->e8);
      break;
    case zkw_tk_enum8:
      if (cell->e8 > b->nbr_lits) return std::snprintf(buf, size, "?%d", cell->e8);
      break;
    case zkw_tk_int32: return std::snprintf(buf, size, "%d", cell->i32);
    case zkw_tk_float64: return std::snprintf(buf, size, "%g", cell->f64);
    case zkw_tk_phys64: return std::snprintf(buf, size, "%lld", static_cast<long long>(cell->i64));
    default: return std::snprintf(buf, size, "?bad type %d?", static_cast<int>(t->kind));
  }
  // An enumeration value that passed the check is copied as its literal, cut to fit. With SIZE 4
  // and the literal "false", "fal" is written and 3 is returned.
  const char* lit = literal(b, cell->e8);
  size_t len = std::strlen(lit);
  if (len > size - 1) len = size - 1;
  std::memcpy(buf, lit, len);
  buf[len] = 0;
  return static_cast<int>(len);
}

// Prints the value directly to stdout. Enumerations show the literal and its number, e.g. "true
// (1)".
void zkw_disp_value(const zkw_cell* cell, zkw_type* t) {
  const zkw_type* b = zkw_get_base_type(t);
  switch (b->kind) {
    case zkw_tk_enum2:
    case zkw_tk_enum8: std::printf("%s (%u)", literal(b, cell->e8), cell->e8); break;
    case zkw_tk_int32:
    case zkw_tk_phys32: std::printf("%d", cell->i32); break;
    case zkw_tk_float64: std::printf("%g", cell->f64); break;
    case zkw_tk_int64:
    case zkw_tk_phys64: std::printf("%lld", static_cast<long long>(cell->i64)); break;
    default:
      std::fflush(stdout);
      std::printf("zkw_disp_value: cannot handle type %d\n", static_cast<int>(b->kind));
      zkw_fail();
  }
}

void zkw_print_values(zkw_reader* r) {
  // The list is built on first use, and again after it has been cleared.
  if (!r->shown_valid) build_shown(r);
  // Lines are gathered in a block and written together: this runs at every cycle.
  char out[1 << 15];
  size_t n = 0;
  auto flush = [&] {
    fwrite_unlocked(out, 1, n, stdout);
    n = 0;
  };
  for (const uint32_t* p = r->shown; *p != UINT32_MAX; ++p) {
    // A new line starts only when at least 128 bytes are free, enough for the number, the
    // separator and any numeric value. A longer enumeration literal is handled below.
    if (n > sizeof out - 128) flush();
    const uint32_t i = *p;
    const zkw_signal_slot& s = r->sigs[i];
    char* o = out + n;
    char* const lim = out + sizeof out;
    *o++ = '#';
    // Each line reads "#N: value", e.g. "#12: 42" or "#3: true (1)".
    o = std::to_chars(o, lim, i).ptr;
    *o++ = ':';
    *o++ = ' ';
    const zkw_cell* c = s.cell;
    switch (s.type->kind) {
      case zkw_tk_enum2:
      case zkw_tk_enum8: {
        const char* lit = literal(s.type, c->e8);
        const size_t len = std::strlen(lit);
        // The extra 32 bytes leave room for the " (N)" suffix and the newline after the literal.
        if (static_cast<size_t>(lim - o) < len + 32) {
          // A long literal name: write what is gathered, then the name itself.
          n = static_cast<size_t>(o - out);
          flush();
          fwrite_unlocked(lit, 1, len, stdout);
          // The buffer restarts empty, so the suffix is gathered at its start.
          o = out;
        } else {
          std::memcpy(o, lit, len);
          o += len;
        }
        *o++ = ' ';
        *o++ = '(';
        o = std::to_chars(o, lim, unsigned{c->e8}).ptr;
        *o++ = ')';
        break;
      }
      case zkw_tk_int32:
      case zkw_tk_phys32: o = std::to_chars(o, lim, c->i32).ptr; break;
      case zkw_tk_int64:
      case zkw_tk_phys64: o = std::to_chars(o, lim, c->i64).ptr; break;
      // The %g text of a double stays well within 64 bytes, inside the 128 held free.
      case zkw_tk_float64: o += std::snprintf(o, 64, "%g", c->f64); break;
      default:
        // zkw_disp_value writes to stdout directly, so the bytes gathered so far go out first to
        // keep the lines in order.
        n = static_cast<size_t>(o - out);
        flush();
        zkw_disp_value(c, s.type);
        o = out;
        break;
    }
    *o++ = '\n';
    // n moves only once a line is complete.
    n = static_cast<size_t>(o - out);
  }
  // Writes the remainder. Nothing reaches stdout until the buffer is close to full or the list
  // ends.
  flush();
}

// ---- types ------------------------------------------------------------------------------------

void zkw_print_range(zkw_type* t, const zkw_range* rng) {
  // The downto direction is a flag bit in kind. The low 8 bits hold the scalar kind that selects
  // which union member holds the bounds.
  const char* dir = (rng->kind & zkw_range_downto) ? "downto" : "to";
  switch (rng->kind & 0xff) {
    case zkw_tk_enum2:
    case zkw_tk_enum8: {
      const zkw_type* e = enum_of(t);
      std::printf("%s %s %s", e ? literal(e, rng->e8.left) : "??", dir, e ? literal(e, rng->e8.right) : "??");
      break;
    }
    case zkw_tk_int32:
    case zkw_tk_phys32: std::printf("%d %s %d", rng->i32.left, dir, rng->i32.right); break;
    case zkw_tk_int64:
    case zkw_tk_phys64:
      std::printf("%lld %s %lld", static_cast<long long>(rng->i64.left), dir, static_cast<long long>(rng->i64.right));
      break;
    case zkw_tk_float64: std::printf("%g %s %g", rng->f64.left, dir, rng->f64.right); break;
    default: std::printf("?(%d)", static_cast<int>(rng->kind & 0xff)); break;
  }
}

void zkw_print_array_bounds(zkw_type* t) {
  // Index types come from the base array and ranges come from T; only dimensions present in both
  // are printed, e.g. " (0 to 7, 1 downto 0)".
  const zkw_type* arr = bounds_base_array(t);
  std::fputs(" (", stdout);
  for (uint32_t i = 0; i < t->nbr_dim && i < arr->nbr_dim; ++i) {
    if (i > 0) std::fputs(", ", stdout);
    zkw_print_range(arr->indexes[i], t->ranges[i]);
  }
  std::fputc(')', stdout);
}

void zkw_print_record_bounds(zkw_type* t) {
  // Only fields whose type differs from the base record's field type carry bounds. They print as
  // (name bounds, ...), nested for record fields; nothing is printed when no field differs.
  const zkw_type* rec = t->base;
  bool first = true;
  for (uint32_t i = 0; i < rec->nbr_fields; ++i) {
    zkw_type* ft = t->fields[i].type;
    if (ft == rec->fields[i].type) continue;
    std::fputs(first ? "(" : ", ", stdout);
    first = false;
    std::fputs(t->fields[i].name, stdout);
    if (ft->kind == zkw_tk_subtype_record) zkw_print_record_bounds(ft);
    else if (ft->kind == zkw_tk_subtype_array) zkw_print_array_bounds(ft);
    else std::printf("??? (%d)", static_cast<int>(ft->kind));
  }
  if (!first) std::fputc(')', stdout);
}

// Prints the right-hand side of a subtype: the base type name plus its range or bounds. Unbounded
// subtypes show only the base name.
void zkw_disp_subtype_definition(zkw_reader* r, zkw_type* t) {
  switch (t->kind) {
    case zkw_tk_subtype_scalar:
      std::fputs(t->base->name, stdout);
      std::fputs(" range ", stdout);
      zkw_print_range(t->base, t->range);
      break;
    case zkw_tk_subtype_array:
      std::fputs(t->base->name, stdout);
      zkw_print_array_bounds(t);
      break;
    case zkw_tk_subtype_unbounded_array:
    case zkw_tk_subtype_unbounded_record: std::fputs(t->base->name, stdout); break;
    case zkw_tk_subtype_record:
      std::fputs(t->base->name, stdout);
      zkw_print_record_bounds(t);
      break;
    default: std::printf("zkw_disp_subtype_definition: unhandled type kind %d\n", static_cast<int>(t->kind));
  }
}

void zkw_print_type_ref(zkw_reader* r, zkw_type* t) {
  // An anonymous type, named "<anon>", is described inline by its subtype definition instead of by
  // a name.
  if (std::strcmp(t->name, "<anon>") != 0) std::fputs(t->name, stdout);
  else zkw_disp_subtype_definition(r, t);
}

void zkw_disp_type(zkw_reader* r, zkw_type* t) {
  switch (t->kind) {
    case zkw_tk_enum2:
    case zkw_tk_enum8:
      std::printf("type %s is (", t->name);
      for (uint32_t i = 0; i < t->nbr_lits; ++i) std::printf(i ? ", %s" : "%s", t->lits[i]);
      std::printf(");");
      if (t->wkt) std::printf("  -- WKT:%d", static_cast<int>(t->wkt));
      std::printf("\n");
      break;
    case zkw_tk_int32:
    case zkw_tk_int64:
    case zkw_tk_float64: std::printf("type %s is range <>;\n", t->name); break;
    case zkw_tk_phys32:
    case zkw_tk_phys64:
      std::printf("type %s is range <> units\n", t->name);
      for (uint32_t i = 0; i < t->nbr_units; ++i)
        std::printf("  %s = %lld %s;\n", t->units[i].name, static_cast<long long>(t->units[i].value), t->units[0].name);
      std::printf("end units;\n");
      break;
    case zkw_tk_array:
      std::printf("type %s is array (", t->name);
      for (uint32_t i = 0; i < t->nbr_dim; ++i) std::printf(i ? ", %s range <>" : "%s range <>", t->indexes[i]->name);
      std::printf(") of ");
      zkw_print_type_ref(r, t->el);
      std::printf(";\n");
      break;
    case zkw_tk_record:
      std::printf("type %s is record\n", t->name);
      for (uint32_t i = 0; i < t->nbr_fields; ++i) {
        std::printf("  %s: ", t->fields[i].name);
        zkw_print_type_ref(r, t->fields[i].type);
        std::printf(";\n");
      }
      std::printf("end record;\n");
      break;
    case zkw_tk_subtype_scalar:
    case zkw_tk_subtype_array:
    case zkw_tk_subtype_unbounded_array:
    case zkw_tk_subtype_record:
    case zkw_tk_subtype_unbounded_record:
      std::printf("subtype %s is ", t->name);
      zkw_disp_subtype_definition(r, t);
      std::printf(";\n");
      break;
    default: std::printf("zkw_disp_type: unhandled type kind %d\n", static_cast<int>(t->kind));
  }
}

void zkw_print_types(zkw_reader* r) {
  for (uint32_t i = 0; i < r->type_count; ++i) {
    zkw_type* t = r->types[i];
    if (!t) continue;
    // Anonymous types are listed only when verbose is at least 1.
    if (std::strcmp(t->name, "<anon>") == 0 && r->verbose < 1) continue;
    zkw_disp_type(r, t);
  }
}

// ---- hierarchy -----------------------------------------------------------------------------

void zkw_print_hie_name(zkw_reader* r, zkw_hie_node* n) {
  // Without full names only the node's own name is printed. With full names, its path from the
  // outermost named ancestor is printed, led by '/'.
  if (!r->full_names) {
    std::printf(" %s: ", n->name);
    return;
  }
  std::fputs(" /", stdout);
  print_name_path(r, n);
  std::fputs(": ", stdout);
}

void zkw_print_hie(zkw_reader* r, zkw_hie_node* root) {
  // Walks the tree depth-first without recursion: down to the first child, or else to the next
  // sibling, climbing parents until one has a next sibling. The walk ends on coming back to ROOT,
  // so ROOT's siblings are not printed. Indentation of one space per level is used only without
  // full names.
  zkw_hie_node* n = root;
  int depth = 0;
  while (n) {
    if (!r->full_names)
      for (int i = 0; i < depth; ++i) std::fputc(' ', stdout);
    const char* kname = n->kind < std::size(k_hie_names) ? k_hie_names[n->kind] : nullptr;
    std::fputs(kname ? kname : "??", stdout);
    if (hie_is_signal(n->kind)) {
      zkw_print_hie_name(r, n);
      zkw_print_type_ref(r, n->type);
      std::fputc(':', stdout);
      // Signal numbers as runs of consecutive increasing numbers.
      for (const uint32_t* s = n->sigs; *s;) {
        // A run ends before the 0 terminator or before a number that is not one more than the
        // previous, so 4,5,6,9 prints " #4-#6 #9".
        const uint32_t first = *s;
        const uint32_t* e = s;
        while (e[1] && e[1] == e[0] + 1) ++e;
        std::printf(" #%u", first);
        if (e != s) std::printf("-#%u", *e);
        s = e + 1;
      }
    } else if (n->name) {
      zkw_print_hie_name(r, n);
      if (n->kind == zkw_hie_generate_for) {
        std::fputc('(', stdout);
        zkw_disp_value(n->iter_value, n->iter_type);
        std::fputc(')', stdout);
      }
    }
    std::fputc('\n', stdout);
    if (n->child) {
      n = n->child;
      ++depth;
      continue;
    }
    // Climb while the node is the last of its siblings; depth drops by one per level.
    while (n && n != root && !n->next) {
      n = n->parent;
      --depth;
    }
    if (!n || n == root) break;
    n = n->next;
  }
}
