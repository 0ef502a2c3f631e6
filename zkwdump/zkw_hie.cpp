// Hierarchy section: the design tree, the signal numbers of every signal and port, and
// the signal table with its value cells.

#include <cstdlib>

#include "zkw.h"

namespace {

// True for the hierarchy kinds that open a nested scope: zkw_read_hie makes such a node current so
// later nodes become its children. A process node is accepted but is not among these, so it gets
// no children.
bool is_scope(uint32_t k) {
  switch (k) {
    case zkw_hie_block:
    case zkw_hie_generate_if:
    case zkw_hie_generate_for:
    case zkw_hie_instance:
    case zkw_hie_package:
    case zkw_hie_generic: return true;
    default: return false;
  }
}

// Gives every typed slot its value cell, warns once about untyped signals, sets dense.
void finish_signals(zkw_reader* r) {
  // One cell per slot, indexed like sigs, so slot i's value lives at cells[i]. This runs after the
  // whole hierarchy is read, because types are assigned to slots only as signal numbers are met.
  zkw_cell* cells = static_cast<zkw_cell*>(zkw_alloc_array(r, r->slot_count, sizeof(zkw_cell)));
  bool warned = false;
  // dense stays 1 only if every slot from 1 up has a type. Slot 0 is never named by a signal
  // number, so the check skips it.
  r->dense = 1;
  for (uint32_t i = 0; i < r->slot_count; ++i) {
    if (r->sigs[i].type) {
      r->sigs[i].cell = &cells[i];
    } else if (i > 0) {
      r->dense = 0;
      // Only the first untyped slot gets the warning, however many there are.
      if (!warned) {
        std::printf("Warning: zkw_read_hie: NULL type signal %ud.\n", i);
        std::printf("Loading this file may take a long time.\n");
        warned = true;
      }
    }
  }
}

}  // namespace

// Reads the signal numbers of one object of type T into NUMBERS, one per scalar in element order.
// A slot named for the first time gets the base type of its scalar. Returns 0, or -1 on a read
// error or a number outside 1..slot_count-1.
int zkw_read_signal(zkw_reader* r, uint32_t* numbers, zkw_type* t) {
  switch (t->kind) {
    case zkw_tk_enum2:
    case zkw_tk_enum8:
    case zkw_tk_subtype_scalar: {
      uint32_t n;
      if (zkw_read_uv32(r->stream, &n) != 0) return -1;
      // slot_count is elements+1, so valid numbers run from 1 to nbr_sig_el; with 4 elements, 1..4
      // are accepted.
      if (n == 0 || n >= r->slot_count) return -1;
      numbers[0] = n;
      // A slot named again keeps the type it got first.
      if (!r->sigs[n].type) r->sigs[n].type = zkw_get_base_type(t);
      return 0;
    }
    case zkw_tk_record:
    case zkw_tk_subtype_record: {
      // Each field's numbers follow those of the earlier fields, since pos advances by each
      // field's scalar count. For fields of 1 and 3 scalars, numbers[0] and then numbers[1..3] are
      // filled.
      uint32_t pos = 0;
      for (uint32_t i = 0; i < t->nbr_fields; ++i) {
        zkw_type* ft = t->fields[i].type;
        if (zkw_read_signal(r, numbers + pos, ft) != 0) return -1;
        pos += static_cast<uint32_t>(get_nbr_elements(ft));
      }
      return 0;
    }
    case zkw_tk_subtype_array: {
      const int32_t el_count = get_nbr_elements(t->el);
      if (el_count <= 0) return 0;  // elements without scalars carry no numbers
      // Number of array elements. With 12 scalars and elements of 3 scalars each, 4 elements are
      // read, at offsets 0, 3, 6 and 9.
      const int32_t n = t->nbr_scalars / el_count;
      for (int32_t i = 0; i < n; ++i)
        if (zkw_read_signal(r, numbers + static_cast<size_t>(i) * el_count, t->el) != 0) return -1;
      return 0;
    }
    // An unknown kind goes to zkw_fail. stdout is flushed first so its output appears before the
    // message.
    default:
      std::fflush(stdout);
      std::fprintf(stderr, "zkw_read_signal: type kind %d unhandled\n", static_cast<int>(t->kind));
      zkw_fail();
  }
}

// Reads one value of T's base type from the stream into the matching member of CELL, returning the
// read helper's status. It is used for the iteration value of a generate-for scope.
int read_value(zkw_reader* r, zkw_cell* cell, zkw_type* t) {
  const zkw_type* base = zkw_get_base_type(t);
  FILE* f = r->stream;
  switch (base->kind) {
    case zkw_tk_enum2:
    case zkw_tk_enum8: return zkw_read_byte(f, &cell->e8);
    case zkw_tk_int32:
    case zkw_tk_phys32: return zkw_read_sv32(f, &cell->i32);
    case zkw_tk_int64:
    case zkw_tk_phys64: return zkw_read_sv64(f, &cell->i64);
    case zkw_tk_float64: return zkw_read_double(f, &cell->f64);
    default:
      std::fflush(stdout);
      std::fprintf(stderr, "read_value: cannot handle format %d\n", static_cast<int>(base->kind));
      zkw_fail();
  }
}

// Reads the section header, then a stream of node kind bytes that builds the tree under a new
// design root, until the end-of-hierarchy byte. Returns 0, or -1 on a read error or a bad header.
int zkw_read_hie(zkw_reader* r) {
  uint8_t h[16];
  if (zkw_read_bytes(r->stream, h, 16) != 0) return -1;
  // The first header word must be 0. The next three words give the counts of scopes, signals and
  // signal elements.
  if (zkw_get_u32(r, h) != 0) return -1;
  const uint32_t nbr_scopes = zkw_get_u32(r, h + 4);
  const uint32_t nbr_sigs = zkw_get_u32(r, h + 8);
  const int32_t nbr_sig_el = zkw_get_i32(r, h + 12);
  if (r->verbose >= 1)
    std::printf("%d scopes, %d signals, %u signal elements\n", static_cast<int>(nbr_scopes),
                static_cast<int>(nbr_sigs), static_cast<uint32_t>(nbr_sig_el));
  auto* root = static_cast<zkw_hie_node*>(zkw_alloc(r, sizeof(zkw_hie_node)));
  root->kind = zkw_hie_design;
  r->hie = root;
  // Every signal element is named by its number in this section at least once.
  zkw_check_count(r, static_cast<uint32_t>(nbr_sig_el), 1, "signal elements");
  // Slot 0 stays unused, so signal numbers index sigs directly.
  r->slot_count = static_cast<uint32_t>(nbr_sig_el) + 1;
  // Settings and the shown-signal list of an earlier hierarchy are cleared because the slot
  // numbers change. With shown_valid at 0, zkw_print_values rebuilds the list on its next call.
  r->skip = nullptr;
  r->full_names = 0;
  r->dense = 0;
  std::free(r->shown);
  r->shown = nullptr;
  r->shown_valid = 0;
  r->sigs = static_cast<zkw_signal_slot*>(zkw_alloc_array(r, r->slot_count, sizeof(zkw_signal_slot)));

  zkw_hie_node* scope = root;
  // insert points at the link where the next node goes. That is first the current scope's child
  // link, then the next link of the last node added, so siblings keep file order.
  zkw_hie_node** insert = &root->child;
  for (;;) {
    uint8_t kind;
    if (zkw_read_byte(r->stream, &kind) != 0) return -1;
    // End of scope: return to the parent and continue among the closed scope's siblings. An
    // end-of-scope at the root goes to zkw_fail.
    if (kind == zkw_hie_eos) {
      if (!scope->parent) zkw_fail();
      zkw_hie_node* done = scope;
      scope = scope->parent;
      insert = &done->next;
      continue;
    }
    if (kind == zkw_hie_eoh) {
      finish_signals(r);
      return 0;
    }
    // Signal and the port kinds form one contiguous range of kind values.
    const bool signal = kind >= zkw_hie_signal && kind <= zkw_hie_port_linkage;
    if (!signal && !is_scope(kind) && kind != zkw_hie_process) {
      std::fflush(stdout);
      std::fprintf(stderr, "zkw_read_hie: unhandled kind %d\n", kind);
      zkw_fail();
    }
    auto* n = static_cast<zkw_hie_node*>(zkw_alloc(r, sizeof(zkw_hie_node)));
    n->kind = kind;
    n->parent = scope;
    *insert = n;
    n->name = zkw_read_string_ref(r);
    insert = &n->next;
    if (signal) {
      zkw_type* t = zkw_read_type_ref(r);
      // count is the number of scalar elements of the type; a negative count is treated as a read
      // error.
      const int32_t count = get_nbr_elements(t);
      if (count < 0) return -1;
      zkw_check_count(r, static_cast<uint32_t>(count), 1, "signal element numbers");
      n->type = t;
      // The extra entry past count ends the list for the hierarchy printer, which stops at a 0
      // number. zkw_read_signal never stores 0.
      n->sigs = static_cast<uint32_t*>(zkw_alloc_array(r, static_cast<size_t>(count) + 1, sizeof(uint32_t)));
      if (r->verbose >= 2) std::printf("signal %s: %d el [", n->name, count);
      if (zkw_read_signal(r, n->sigs, t) != 0) return -1;
      if (r->verbose >= 2) {
        for (int32_t i = 0; i < count; ++i) std::printf(" #%u", n->sigs[i]);
        std::printf("]\n");
      }
    } else if (is_scope(kind)) {
      // The new scope becomes current, so the nodes that follow go into its child list until its
      // end-of-scope byte.
      scope = n;
      insert = &n->child;
      if (kind == zkw_hie_generate_for) {
        // A generate-for scope carries the type and the current value of its iteration, read right
        // after its name.
        n->iter_type = zkw_read_type_ref(r);
        n->iter_value = static_cast<zkw_cell*>(zkw_alloc(r, sizeof(zkw_cell)));
        if (read_value(r, n->iter_value, n->iter_type) != 0) return -1;
      }
    }
  }
}
