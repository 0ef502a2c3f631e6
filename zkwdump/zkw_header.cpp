// Header part of waveform files: the string table, the types with their bounds, and the
// well-known-type codes.

#include <cstring>
#include <string>

#include "zkw.h"

namespace {

// Both enumeration kinds count; zkw_load_wkt records a well-known code only on these.
bool is_enum(uint32_t k) { return k == zkw_tk_enum2 || k == zkw_tk_enum8; }

// The reserved word and the counts that open a section.
int read_words(zkw_reader* r, uint8_t* buf, size_t n) { return zkw_read_bytes(r->stream, buf, n); }

}  // namespace

// Sets T's nesting depth from its parts; a nesting deeper than any design has is a
// crafted file, stopped before a walk over it could exhaust the stack.
void zkw_set_depth(zkw_type* t) {
  // Depth is one more than the deepest of base, element, index and field types, so a type with no
  // parts gets 1. For example, an array whose element and two index types each have depth 1 gets
  // depth 2.
  uint32_t d = 0;
  auto see = [&](const zkw_type* p) {
    if (p && p->depth > d) d = p->depth;
  };
  see(t->base);
  see(t->el);
  for (uint32_t i = 0; t->indexes && i < t->nbr_dim; ++i) see(t->indexes[i]);
  for (uint32_t i = 0; t->fields && i < t->nbr_fields; ++i) see(t->fields[i].type);
  t->depth = d + 1;
  if (t->depth > zkw_max_type_depth) zkw_fail();
}

// ---- references ---------------------------------------------------------------------------

const char* zkw_read_string_ref(zkw_reader* r) {
  uint32_t id;
  // ID 0 gives the reserved "<anon>" entry; IDs up to the number of strings in the file name the
  // strings in file order.
  if (zkw_read_uv32(r->stream, &id) != 0) zkw_fail();
  if (id >= r->str_count) {
    std::fflush(stdout);
    std::fprintf(stderr, "Invalid string ID %u in zkw file\n", id);
    zkw_fail();
  }
  return r->strings[id];
}

zkw_type* zkw_type_by_id(zkw_reader* r, uint32_t id) {
  // Type IDs count from 1. The types array comes zeroed from the arena and zkw_read_type fills it
  // in order, so an ID naming the type being read or a later one finds null and is refused. A type
  // can therefore refer only to types before it.
  if (id == 0 || id > r->type_count || !r->types[id - 1]) {
    std::fflush(stdout);
    std::fprintf(stderr, "Invalid typeid ID %u in zkw file\n", id);
    zkw_fail();
  }
  return r->types[id - 1];
}

zkw_type* zkw_read_type_ref(zkw_reader* r) {
  uint32_t id;
  if (zkw_read_uv32(r->stream, &id) != 0) zkw_fail();
  return zkw_type_by_id(r, id);
}

// ---- strings ---------------------------------------------------------------------------------

int zkw_load_strings(zkw_reader* r) {
  uint8_t h[12];
  if (read_words(r, h, 12) != 0) return -1;
  // The section opens with a zero word, then the string count (a negative count stops the program)
  // and the declared size of the texts.
  if (zkw_get_u32(r, h) != 0) return -1;
  const int32_t nbr_str = zkw_get_i32(r, h + 4);
  const uint32_t str_size = zkw_get_u32(r, h + 8);
  if (r->verbose >= 1) {
    std::printf("Number of strings: %u\n", static_cast<uint32_t>(nbr_str));
    std::printf("String table size: %u\n", str_size);
  }
  // Sizes are computed in 64 bits so that no count can wrap the area's size. The area is
  // the declared size of all texts; each string is stored as it arrives, so a size the file
  // does not hold is never allocated, only checked against what the strings take.
  const uint64_t area = uint64_t{static_cast<uint32_t>(nbr_str)} + str_size + 2;
  if (area > UINT32_MAX) zkw_fail();
  // Each string takes at least its terminator byte, so a count larger than the bytes left is
  // refused before the pointer array is made.
  zkw_check_count(r, static_cast<uint32_t>(nbr_str), 1, "strings");
  // Entry 0 is reserved for "<anon>", so the table holds one entry more than the file's count.
  r->str_count = static_cast<uint32_t>(nbr_str) + 1;
  r->str_size = str_size;
  r->strings = static_cast<const char**>(zkw_alloc_array(r, r->str_count, sizeof(char*)));
  r->strings[0] = "<anon>";
  FILE* f = r->stream;
  uint64_t pos = 0;
  uint32_t prefix = 0;
  const char* prev = "";
  std::string text;
  // Strings are front-coded: each begins with the first PREFIX bytes of the previous string,
  // followed by its own bytes up to a terminator. The first string's prefix is 0, taken from the
  // empty PREV.
  for (uint32_t i = 1; i < r->str_count; ++i) {
    // pos counts the area used so far, shared prefixes and terminators included. It never exceeds
    // area, so area - pos cannot wrap.
    if (prefix > area - pos) {
      std::fflush(stdout);
      std::fprintf(stderr, "Invalid string entry in ZKW file.\n");
      zkw_fail();
    }
    // A prefix longer than the previous string would copy bytes that string does not have.
    if (prefix > std::strlen(prev)) {
      std::fflush(stdout);
      std::fprintf(stderr, "Invalid string entry in ZKW file.\n");
      zkw_fail();
    }
    text.assign(prev, prefix);
    pos += prefix;
    const uint32_t used_prefix = prefix;
    int c;
    for (;;) {
      c = getc_unlocked(f);
      if (c == EOF) return -1;
      // A byte with neither 0x20 nor 0x40 set ends the text; every other byte is part of it.
      if (!(c & 0x60)) break;  // the terminator
      if (pos >= area) {
        std::fflush(stdout);
        std::fprintf(stderr, "Invalid string entry in ZKW file.\n");
        zkw_fail();
      }
      text += static_cast<char>(c);
      ++pos;
    }
    if (pos >= area) {
      std::fflush(stdout);
      std::fprintf(stderr, "Invalid string entry in ZKW file.\n");
      zkw_fail();
    }
    ++pos;
    // Arena memory is zeroed, so the byte after the copied text is already the string's NUL.
    char* start = static_cast<char*>(zkw_alloc(r, text.size() + 1));
    std::memcpy(start, text.data(), text.size());
    // The terminator and its continuation bytes carry the next string's prefix length.
    uint64_t next = c & 0x1f;
    unsigned shift = 5;
    // Five bits come from each byte, lowest first, while 0x80 is set. For example, terminator 0x83
    // followed by 0x01 gives 3 | 1 << 5 = 35. The value read after the last string is never used.
    while (c & 0x80) {
      c = getc_unlocked(f);
      if (c == EOF) return -1;
      if (shift < 64) next |= static_cast<uint64_t>(c & 0x1f) << shift;
      shift += 5;
    }
    // Clamping keeps a huge value from wrapping to a small one; the area check on the next string
    // then refuses it.
    prefix = next > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(next);
    r->strings[i] = start;
    prev = start;
    if (r->verbose >= 2) std::printf(" string %u (pl=%d): %s\n", i, static_cast<int>(used_prefix), start);
  }
  char tag[4];
  // Four bytes are compared, so the file must hold EOS followed by a NUL.
  if (zkw_read_bytes(f, tag, 4) != 0 || std::memcmp(tag, "EOS", 4) != 0) return -1;
  return 0;
}

// ---- ranges, counts, bases ---------------------------------------------------------------

zkw_range* zkw_read_range(zkw_reader* r) {
  FILE* f = r->stream;
  uint8_t k;
  // Missing range data is invalid data: this stops the program instead of returning an error.
  if (zkw_read_byte(f, &k) != 0) zkw_fail();
  auto* rng = static_cast<zkw_range*>(zkw_alloc(r, sizeof(zkw_range)));
  // The low seven bits give the scalar kind of the bounds; the high bit marks a downto range.
  const uint32_t kind = k & 0x7f;
  rng->kind = kind | ((k & 0x80) ? zkw_range_downto : 0);
  int rc;
  switch (kind) {
    case zkw_tk_enum2:
    case zkw_tk_enum8:
      // The two results are or-ed together, so both reads are made and either one failing leaves
      // rc nonzero.
      rc = zkw_read_byte(f, &rng->e8.left) | zkw_read_byte(f, &rng->e8.right);
      break;
    case zkw_tk_int32:
    case zkw_tk_phys32:
      rc = zkw_read_sv32(f, &rng->i32.left) | zkw_read_sv32(f, &rng->i32.right);
      break;
    case zkw_tk_int64:
    case zkw_tk_phys64:
      rc = zkw_read_sv64(f, &rng->i64.left) | zkw_read_sv64(f, &rng->i64.right);
      break;
    case zkw_tk_float64:
      rc = zkw_read_double(f, &rng->f64.left) | zkw_read_double(f, &rng->f64.right);
      break;
    default:
      std::fflush(stdout);
      std::fprintf(stderr, "zkw_read_range: type %d unhandled\n", static_cast<int>(kind));
      zkw_fail();
  }
  if (rc != 0) zkw_fail();
  return rng;
}

int32_t get_range_length(const zkw_range* rng) {
  if (!rng) zkw_fail();
  // Length is the bounds' difference in range order plus one, computed in 64 bits. 7 downto 0
  // gives 8, and a null range such as 5 to 2 gives -2, which is returned as 0. A full int32 range
  // would give 2^32 and is refused.
  const bool downto = rng->kind & zkw_range_downto;
  int64_t len;
  switch (rng->kind & 0xff) {
    case zkw_tk_enum2:
    case zkw_tk_enum8:
      len = downto ? int64_t{rng->e8.left} - rng->e8.right : int64_t{rng->e8.right} - rng->e8.left;
      break;
    case zkw_tk_int32:
      len = downto ? int64_t{rng->i32.left} - rng->i32.right : int64_t{rng->i32.right} - rng->i32.left;
      break;
    // Only enumeration and 32-bit integer ranges can size a dimension here.
    default:
      std::fflush(stdout);
      std::fprintf(stderr, "get_range_length: unhandled kind %d\n", static_cast<int>(rng->kind & 0xff));
      zkw_fail();
  }
  len += 1;
  if (len < 0) return 0;
  if (len > INT32_MAX) zkw_fail();
  return static_cast<int32_t>(len);
}

int32_t get_nbr_elements(const zkw_type* t) {
  // Returns 1 for a scalar and -1 for a type whose bounds are still to be read from the file.
  // Bounded composites return their stored scalar count.
  switch (t->kind) {
    case zkw_tk_enum2:
    case zkw_tk_enum8:
    case 24:
    case zkw_tk_int32:
    case zkw_tk_int64:
    case zkw_tk_float64:
    case zkw_tk_phys32:
    case zkw_tk_phys64:
    case zkw_tk_subtype_scalar: return 1;
    case zkw_tk_array:
    case zkw_tk_subtype_unbounded_array:
    case zkw_tk_subtype_unbounded_record: return -1;
    case zkw_tk_record:
    case zkw_tk_subtype_array:
    case zkw_tk_subtype_record: return t->nbr_scalars;
    default:
      std::fflush(stdout);
      std::fprintf(stderr, "get_nbr_elements: unhandled type %d\n", static_cast<int>(t->kind));
      zkw_fail();
  }
}

zkw_type* zkw_get_base_type(zkw_type* t) {
  // Follows base links through scalar and array subtypes until it reaches a kind from zkw_tk_enum2
  // through zkw_tk_phys64 or a plain array. Any other kind, records included, stops the program.
  for (;;) {
    switch (t->kind) {
      case zkw_tk_subtype_scalar:
      case zkw_tk_subtype_array:
      case zkw_tk_subtype_unbounded_array:
        t = t->base;
        continue;
      default:
        if ((t->kind >= zkw_tk_enum2 && t->kind <= zkw_tk_phys64) || t->kind == zkw_tk_array) return t;
        std::fflush(stdout);
        std::fprintf(stderr, "zkw_get_base_type: cannot handle type %d\n", static_cast<int>(t->kind));
        zkw_fail();
    }
  }
}

// ---- bounds -------------------------------------------------------------------------------

zkw_type* zkw_read_array_bounds(zkw_reader* r, zkw_type* t) {
  zkw_type* arr = t;
  // Dimensions and element type come from the array, or from the array under a subtype. The given
  // type itself, not that array, becomes the result's base.
  switch (t->kind) {
    case zkw_tk_array: break;
    case zkw_tk_subtype_scalar:
    case zkw_tk_subtype_array:
    case zkw_tk_subtype_unbounded_array:
      arr = t->base;
      if (arr->kind != zkw_tk_array) zkw_fail();
      break;
    default:
      if (t->kind >= zkw_tk_enum2 && t->kind <= zkw_tk_phys64) zkw_fail();
      std::fflush(stdout);
      std::fprintf(stderr, "zkw_get_base_type: cannot handle type %d\n", static_cast<int>(t->kind));
      zkw_fail();
  }
  auto* res = static_cast<zkw_type*>(zkw_alloc(r, sizeof(zkw_type)));
  res->kind = zkw_tk_subtype_array;
  res->name = "<anon>";
  res->base = t;
  res->nbr_dim = arr->nbr_dim;
  // A range takes at least three bytes: a kind byte and two bounds of at least one byte each.
  zkw_check_count(r, arr->nbr_dim, 3, "index ranges");
  res->ranges = static_cast<zkw_range**>(zkw_alloc_array(r, arr->nbr_dim, sizeof(zkw_range*)));
  int64_t count = 1;
  // Each dimension's bounds follow in order. The product is checked after every factor; since both
  // factors are at most INT32_MAX, it cannot overflow 64 bits before that check.
  for (uint32_t i = 0; i < arr->nbr_dim; ++i) {
    res->ranges[i] = zkw_read_range(r);
    count *= get_range_length(res->ranges[i]);
    if (count > INT32_MAX) zkw_fail();
  }
  zkw_type* el = arr->el;
  int32_t el_count = get_nbr_elements(el);
  // An unbounded element has its own bounds next in the file, read recursively. For example,
  // dimensions 0 to 3 and 1 to 2 give 8 elements, and an element of 3 scalars makes nbr_scalars
  // 24.
  if (el_count < 0) {
    el = zkw_read_type_bounds(r, el);
    el_count = get_nbr_elements(el);
  }
  res->el = el;
  count *= el_count;
  // A scalar count that does not fit is a crafted file, not a design.
  if (count > INT32_MAX) zkw_fail();
  res->nbr_scalars = static_cast<int32_t>(count);
  zkw_set_depth(res);
  return res;
}

zkw_type* zkw_read_record_bounds(zkw_reader* r, zkw_type* rec) {
  if (rec->kind != zkw_tk_record) zkw_fail();
  auto* res = static_cast<zkw_type*>(zkw_alloc(r, sizeof(zkw_type)));
  res->kind = zkw_tk_subtype_record;
  res->name = "<anon>";
  res->base = rec;
  res->nbr_fields = rec->nbr_fields;
  // A record whose fields are all bounded needs nothing from the file; the subtype shares the
  // record's field array.
  if (rec->nbr_scalars >= 0) {
    res->fields = rec->fields;
    res->nbr_scalars = rec->nbr_scalars;
    zkw_set_depth(res);
    return res;
  }
  res->fields = static_cast<zkw_field*>(zkw_alloc_array(r, rec->nbr_fields, sizeof(zkw_field)));
  int64_t count = 0;
  // Field bounds follow in field order, one set for each field whose size is still open; bounded
  // fields read nothing.
  for (uint32_t i = 0; i < rec->nbr_fields; ++i) {
    res->fields[i].name = rec->fields[i].name;
    zkw_type* ft = rec->fields[i].type;
    if (get_nbr_elements(ft) < 0) ft = zkw_read_type_bounds(r, ft);
    res->fields[i].type = ft;
    count += get_nbr_elements(ft);
    if (count > INT32_MAX) zkw_fail();
  }
  res->nbr_scalars = static_cast<int32_t>(count);
  zkw_set_depth(res);
  return res;
}

zkw_type* zkw_read_type_bounds(zkw_reader* r, zkw_type* t) {
  switch (t->kind) {
    case zkw_tk_array:
    case zkw_tk_subtype_unbounded_array: return zkw_read_array_bounds(r, t);
    case zkw_tk_record: return zkw_read_record_bounds(r, t);
    // An unbounded record subtype is bounded through its base record, which then becomes the new
    // subtype's base.
    case zkw_tk_subtype_unbounded_record: return zkw_read_record_bounds(r, t->base);
    default:
      std::fflush(stdout);
      std::fprintf(stderr, "zkw_read_type_bounds: unhandled kind %d\n", static_cast<int>(t->kind));
      zkw_fail();
  }
}

// ---- types ------------------------------------------------------------------------------------

namespace {

// Reads one description after its kind byte; null after a reported failure.
zkw_type* read_description(zkw_reader* r, uint8_t kind) {
  FILE* f = r->stream;
  const char* name;
  zkw_type* t = nullptr;
  // new_type takes NAME at the time of the call, so every case reads the name before making its
  // type.
  auto new_type = [&](uint32_t k) {
    auto* nt = static_cast<zkw_type*>(zkw_alloc(r, sizeof(zkw_type)));
    nt->kind = k;
    nt->name = name;
    return nt;
  };
  auto count = [&](uint32_t* out) {
    if (zkw_read_uv32(f, out) != 0) return false;
    return true;
  };
  switch (kind) {
    case zkw_tk_enum2:
    case zkw_tk_enum8: {
      name = zkw_read_string_ref(r);
      uint32_t n;
      if (!count(&n)) return nullptr;
      // Literal positions are single bytes: more literals than that cannot be addressed.
      if (n > (kind == zkw_tk_enum2 ? 2u : 256u)) zkw_fail();
      zkw_check_count(r, n, 1, "enumeration literals");
      t = new_type(kind);
      t->nbr_lits = n;
      t->lits = static_cast<const char**>(zkw_alloc_array(r, n, sizeof(char*)));
      for (uint32_t i = 0; i < n; ++i) t->lits[i] = zkw_read_string_ref(r);
      if (r->verbose >= 2) {
        std::printf("enum %s:", t->name);
        for (uint32_t i = 0; i < n; ++i) std::printf(" %s", t->lits[i]);
        std::printf("\n");
      }
      return t;
    }
    case zkw_tk_int32:
    case zkw_tk_int64:
    case zkw_tk_float64:
      name = zkw_read_string_ref(r);
      t = new_type(kind);
      if (r->verbose >= 2) std::printf("scalar: %s\n", t->name);
      return t;
    case zkw_tk_phys32:
    case zkw_tk_phys64:
      name = zkw_read_string_ref(r);
      t = new_type(kind);
      // Version 0 files hold no unit list. Later versions give a count, then a name and a signed
      // value for each unit.
      if (r->version != 0) {
        uint32_t n;
        if (!count(&n)) return nullptr;
        // Each unit takes at least two bytes: a string ID and a value.
        zkw_check_count(r, n, 2, "units");
        t->nbr_units = n;
        t->units = static_cast<zkw_unit*>(zkw_alloc_array(r, n, sizeof(zkw_unit)));
        for (uint32_t i = 0; i < n; ++i) {
          t->units[i].name = zkw_read_string_ref(r);
          if (zkw_read_sv64(f, &t->units[i].value) != 0) return nullptr;
        }
      }
      if (r->verbose >= 2) std::printf("physical: %s\n", t->name);
      return t;
    case zkw_tk_array: {
      name = zkw_read_string_ref(r);
      t = new_type(kind);
      // The element and index types are references to types read earlier; no bounds are read here.
      t->el = zkw_read_type_ref(r);
      uint32_t n;
      if (!count(&n)) return nullptr;
      zkw_check_count(r, n, 1, "array dimensions");
      t->nbr_dim = n;
      t->indexes = static_cast<zkw_type**>(zkw_alloc_array(r, n, sizeof(zkw_type*)));
      for (uint32_t i = 0; i < n; ++i) t->indexes[i] = zkw_read_type_ref(r);
      if (r->verbose >= 2) std::printf("array: %s (ndim=%u) of %s\n", t->name, t->nbr_dim, t->el->name);
      return t;
    }
    case zkw_tk_record: {
      name = zkw_read_string_ref(r);
      t = new_type(kind);
      uint32_t n;
      if (!count(&n)) return nullptr;
      zkw_check_count(r, n, 2, "record fields");
      t->nbr_fields = n;
      t->fields = static_cast<zkw_field*>(zkw_alloc_array(r, n, sizeof(zkw_field)));
      // The total stays -1 once any field is unbounded. That -1 tells zkw_read_record_bounds that
      // field bounds must be read from the file.
      int64_t total = 0;
      for (uint32_t i = 0; i < n; ++i) {
        t->fields[i].name = zkw_read_string_ref(r);
        t->fields[i].type = zkw_read_type_ref(r);
        const int32_t c = get_nbr_elements(t->fields[i].type);
        if (c < 0 || total < 0) total = -1;
        else total += c;
        if (total > INT32_MAX) zkw_fail();
      }
      t->nbr_scalars = static_cast<int32_t>(total);
      if (r->verbose >= 2) std::printf("record type: %s (nbr_scalars=%d)\n", t->name, t->nbr_scalars);
      return t;
    }
    case zkw_tk_subtype_scalar:
      name = zkw_read_string_ref(r);
      t = new_type(kind);
      t->base = zkw_read_type_ref(r);
      t->range = zkw_read_range(r);
      if (r->verbose >= 2) std::printf("subtype scalar: %s\n", t->name);
      return t;
    case zkw_tk_subtype_array: {
      name = zkw_read_string_ref(r);
      zkw_type* base = zkw_read_type_ref(r);
      // A bounded array subtype reads its bounds right here. It becomes a new anonymous subtype,
      // which then takes the name that was read.
      t = zkw_read_array_bounds(r, base);
      t->name = name;
      if (r->verbose >= 2) std::printf("subtype array: %s (nbr_scalars=%d)\n", t->name, t->nbr_scalars);
      return t;
    }
    case zkw_tk_subtype_unbounded_array:
      name = zkw_read_string_ref(r);
      t = new_type(kind);
      t->base = zkw_read_type_ref(r);
      if (r->verbose >= 2) std::printf("subtype unbounded array: %s\n", t->name);
      return t;
    case zkw_tk_subtype_record: {
      name = zkw_read_string_ref(r);
      zkw_type* base = zkw_read_type_ref(r);
      if (base->kind != zkw_tk_record) zkw_fail();
      t = zkw_read_record_bounds(r, base);
      t->name = name;
      if (r->verbose >= 2) std::printf("subtype record: %s (nbr_scalars=%d)\n", t->name, t->nbr_scalars);
      return t;
    }
    case zkw_tk_subtype_unbounded_record:
      name = zkw_read_string_ref(r);
      t = new_type(kind);
      t->base = zkw_read_type_ref(r);
      if (t->base->kind != zkw_tk_record) zkw_fail();
      if (r->verbose >= 2) std::printf("subtype unbounded record: %s\n", t->name);
      return t;
    default:
      std::fflush(stdout);
      std::fprintf(stderr, "zkw_read_type: unknown type %d\n", kind);
      // An unknown kind is reported and gives null, which zkw_read_type turns into -1.
      return nullptr;
  }
}

}  // namespace

int zkw_read_type(zkw_reader* r) {
  uint8_t h[8];
  if (read_words(r, h, 8) != 0) return -1;
  if (zkw_get_u32(r, h) != 0) return -1;
  const int32_t n = zkw_get_i32(r, h + 4);
  // Each type takes at least two bytes: its kind byte and a string ID.
  zkw_check_count(r, static_cast<uint32_t>(n), 2, "types");
  r->type_count = static_cast<uint32_t>(n);
  r->types = static_cast<zkw_type**>(zkw_alloc_array(r, r->type_count, sizeof(zkw_type*)));
  // A type is stored only after it has been read in full, which is what limits references to
  // earlier types. zkw_set_depth stops the program if the nesting runs too deep.
  for (uint32_t i = 0; i < r->type_count; ++i) {
    uint8_t kind;
    if (zkw_read_byte(r->stream, &kind) != 0) return -1;
    if (r->verbose >= 2) std::printf("type[%u]= %d\n", i, kind);
    zkw_type* t = read_description(r, kind);
    if (!t) return -1;
    zkw_set_depth(t);
    r->types[i] = t;
  }
  uint8_t end;
  // The type list must end with a zero byte.
  if (zkw_read_byte(r->stream, &end) != 0 || end != 0) return -1;
  return 0;
}

// ---- well-known types ------------------------------------------------------------------------

int zkw_load_wkt(zkw_reader* r) {
  uint8_t h[4];
  if (read_words(r, h, 4) != 0) return -1;
  if (zkw_get_u32(r, h) != 0) return -1;
  // Pairs of a code byte and a type reference follow until a zero code. Codes given to
  // non-enumeration types are read and ignored, and a later code for the same type replaces the
  // earlier one.
  for (;;) {
    uint8_t code;
    if (zkw_read_byte(r->stream, &code) != 0) return -1;
    if (code == 0) return 0;
    zkw_type* t = zkw_read_type_ref(r);
    if (is_enum(t->kind)) {
      if (r->verbose >= 1) std::printf("%s: wkt=%d\n", t->name, code);
      t->wkt = code;
    }
  }
}

// EOH has no body to read.
int zkw_skip_eoh(zkw_reader*) { return 0; }
