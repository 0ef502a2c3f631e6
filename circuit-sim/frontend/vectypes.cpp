// Vector types, plot abbreviations, shapes and the deftype / settype commands.
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alloc.h"
#include "commands.h"
#include "dvec.h"
#include "keywords.h"
#include "settings.h"
#include "streams.h"
#include "variables.h"
#include "wordlist.h"

namespace {

// Capacity of the type table. The rows of vectypes.def fill the front and the remaining entries
// stay zeroed; lookups stop at the first null name, so defined types must stay contiguous, which
// com_deftype keeps by filling the first free slot.
constexpr int kNumTypes = 132;
constexpr int kNumPlotAbbrevs = 512;

// The allocated flags mark strings made by copy_string in com_deftype, the only ones that may be
// freed; entries from vectypes.def keep both flags false.
struct type_entry {
  const char* name;
  const char* abbrev;
  bool name_allocated;
  bool abbrev_allocated;
};
struct abbrev_entry {
  const char* prefix;
  const char* pattern;
  bool prefix_allocated;
  bool pattern_allocated;
};

// vectypes.def is included once under each macro, so every row it lists becomes a table entry with
// both allocation flags clear.
#define VECTYPE(n, a) {n, a, false, false},
type_entry types[kNumTypes] = {
#include "vectypes.def"
};
#undef VECTYPE
#define PLOTABBREV(p, pat) {p, pat, false, false},
abbrev_entry plot_abbrevs[kNumPlotAbbrevs] = {
#include "vectypes.def"
};
#undef PLOTABBREV

}  // namespace

// Matches case-insensitively and treats "none" as "notype". An unknown name returns 0, the same
// value as the first entry, so callers cannot tell the two apart.
int type_number(const char* name) {
  if (strcasecmp(name, "none") == 0) name = "notype";
  for (int i = 0; i < kNumTypes && types[i].name; i++)
    if (strcasecmp(types[i].name, name) == 0) return i;
  return 0;
}

const char* type_names(int index) {
  if (index < 0 || index >= kNumTypes) return nullptr;
  return types[index].name;
}

// The swap to "Degree" is case-sensitive and only affects the displayed abbreviation; a free slot
// yields nullptr here.
const char* type_abbrev(int index) {
  if (index < 0 || index >= kNumTypes) return nullptr;
  const char* a = types[index].abbrev;
  if (a && angle_unit_degrees && strcmp(a, "rad") == 0) return "Degree";
  return a;
}

// Lowercases the text (cut to 127 characters) and each pattern, then returns the prefix of the
// first entry whose pattern occurs anywhere in the text. Table order decides ties: for the text
// "tran2", a "tran" pattern wins over any later pattern that also matches. A null text is treated
// as empty.
const char* plot_type_abbrev(const char* text) {
  std::string s(text ? text : "");
  if (s.size() > 127) s.resize(127);
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  for (int i = 0; i < kNumPlotAbbrevs && plot_abbrevs[i].prefix; i++) {
    std::string pat(plot_abbrevs[i].pattern);
    for (char& c : pat) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (s.find(pat) != std::string::npos) return plot_abbrevs[i].prefix;
  }
  return nullptr;
}

// Writes the dimensions comma-separated, e.g. {2,3} becomes "2,3"; n = 0 leaves an empty string.
// The caller's buffer must hold the whole result.
void dims_text(const int* dims, int n, char* out) {
  out[0] = '\0';
  for (int i = 0; i < n; i++) out += sprintf(out, i ? ",%d" : "%d", dims[i]);
}

// Writes one bracketed index per dimension, e.g. {1,0} becomes "[1][0]".
void index_text(const int* index, int n, char* out) {
  out[0] = '\0';
  for (int i = 0; i < n; i++) out += sprintf(out, "[%d]", index[i]);
}

// Advances the index like an odometer, with the last dimension fastest: with dims {2,3}, {0,2}
// becomes {1,0}, and {1,2} wraps to {0,0}.
void index_next(int* index, int n, const int* dims) {
  for (int i = n - 1; i >= 0; i--) {
    if (++index[i] < dims[i]) return;
    index[i] = 0;
  }
}

// Accepts "2,3", "[2,3]" or "[2][3]", with blanks allowed around numbers. Returns 0 on success and
// 1 on error; blank text succeeds with no dimensions. On error dims may already be partly written,
// but n_out is left unchanged. A number above INT_MAX fails.
int dims_parse(const char* text, int* dims, int* n_out) {
  const char* p = text;
  auto blanks = [&]() {
    while (isspace(static_cast<unsigned char>(*p))) p++;
  };
  auto number = [&](int* v) -> bool {
    blanks();
    if (!isdigit(static_cast<unsigned char>(*p))) return false;
    long long x = 0;
    while (isdigit(static_cast<unsigned char>(*p))) {
      x = x * 10 + (*p++ - '0');
      if (x > INT_MAX) return false;
    }
    *v = static_cast<int>(x);
    blanks();
    return true;
  };
  int n = 0;
  blanks();
  if (!*p) {
    *n_out = 0;
    return 0;
  }
  // The comma form is detected by scanning only up to the first ']', so "[2][3,4]" is read as the
  // bracket-per-dimension form and then fails on the comma.
  if (*p == '[') {
    const char* q = p + 1;
    bool comma_form = false;
    for (const char* r = q; *r && *r != ']'; r++)
      if (*r == ',') comma_form = true;
    if (comma_form) {
      p++;
      for (;;) {
        if (n >= DV_MAXDIMS || !number(&dims[n])) return 1;
        n++;
        if (*p == ',') {
          p++;
          continue;
        }
        if (*p != ']') return 1;
        p++;
        break;
      }
    } else {
      while (*p == '[') {
        p++;
        // The bracket-per-dimension form allows at most DV_MAXDIMS - 1 dimensions; the other two
        // forms allow DV_MAXDIMS.
        if (n >= DV_MAXDIMS - 1 || !number(&dims[n])) return 1;
        n++;
        if (*p != ']') return 1;
        p++;
        blanks();
      }
    }
  } else {
    for (;;) {
      if (n >= DV_MAXDIMS || !number(&dims[n])) return 1;
      n++;
      if (*p == ',') {
        p++;
        continue;
      }
      break;
    }
  }
  // Anything other than blanks after the dimensions fails, e.g. "[2]x".
  blanks();
  if (*p) return 1;
  *n_out = n;
  return 0;
}

// Swaps the last two dimensions and treats the data as consecutive row-major blocks of rows*cols.
// With rows 2 and cols 3, the element at (1,0), offset 3, moves to 0*2+1 = 1. The new buffer goes
// to dvec_resize before the dims are swapped.
void vec_transpose_dims(dvec* v) {
  if (v->v_numdims < 2 || v->v_length <= 1) return;
  int rows = v->v_dims[v->v_numdims - 2];
  int cols = v->v_dims[v->v_numdims - 1];
  int block = rows * cols;
  if (block <= 0) return;
  int blocks = v->v_length / block;
  if (isreal(v)) {
    double* n = TMALLOC(double, v->v_length);
    for (int b = 0; b < blocks; b++)
      for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) n[b * block + j * rows + i] = v->v_realdata[b * block + i * cols + j];
    dvec_resize(v, v->v_length, n);
  } else {
    cx_complex* n = TMALLOC(cx_complex, v->v_length);
    for (int b = 0; b < blocks; b++)
      for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) n[b * block + j * rows + i] = v->v_compdata[b * block + i * cols + j];
    dvec_resize(v, v->v_length, n);
  }
  v->v_dims[v->v_numdims - 2] = cols;
  v->v_dims[v->v_numdims - 1] = rows;
}

// Makes one vector per row of the last dimension, named by appending the leading indices, e.g.
// "v[0][1]". The vectors are registered with vec_new and linked through v_chain, and the head is
// returned. A vector with fewer than two dims is returned as it is; a last dimension of 0 gives
// nullptr.
dvec* vec_split_rows(dvec* v) {
  if (v->v_numdims < 2) return v;
  int last = v->v_dims[v->v_numdims - 1];
  int nlead = v->v_numdims - 1;
  int index[DV_MAXDIMS] = {};
  int rows = last > 0 ? v->v_length / last : 0;
  dvec *head = nullptr, *tail = nullptr;
  for (int r = 0; r < rows; r++) {
    char buf[256];
    index_text(index, nlead, buf);
    std::string name = std::string(v->v_name ? v->v_name : "") + buf;
    dvec* d = dvec_create(copy_string(name.c_str()), v->v_type, v->v_flags, last, nullptr);
    if (isreal(v))
      memcpy(d->v_realdata, v->v_realdata + r * last, sizeof(double) * static_cast<size_t>(last));
    else
      memcpy(d->v_compdata, v->v_compdata + r * last, sizeof(cx_complex) * static_cast<size_t>(last));
    d->v_minsignal = v->v_minsignal;
    d->v_maxsignal = v->v_maxsignal;
    d->v_gridtype = v->v_gridtype;
    d->v_plottype = v->v_plottype;
    d->v_scale = v->v_scale;
    d->v_plot = v->v_plot;
    vec_new(d);
    if (tail)
      tail->v_chain = d;
    else
      head = d;
    tail = d;
    // Only the first nlead entries of v_dims are used, so the index walks the leading dimensions
    // in the same row-major order as the data offsets r * last.
    index_next(index, nlead, v->v_dims);
  }
  return head;
}

// "v name abbrev" defines a type or changes its abbreviation; "p prefix pattern..." maps each
// pattern to the prefix. The subcommand must be a single character.
void com_deftype(wordlist* words) {
  const char* sub = words->wl_word;
  if (strlen(sub) != 1) {
    err_printf("Error: invalid subcommand \"%s\".\n", sub);
    return;
  }
  char c = sub[0];
  if (c == 'v' || c == 'V') {
    wordlist* name = words->wl_next;
    wordlist* abbrev = name ? name->wl_next : nullptr;
    // A missing name or abbreviation returns without a message.
    if (!abbrev) return;
    if (abbrev->wl_next) {
      int extra = wordlist_length(abbrev->wl_next);
      err_printf("Error: extraneous argument%s supplied with the v subcommand: ", extra > 1 ? "s" : "");
      bool first = true;
      for (wordlist* w = abbrev->wl_next; w; w = w->wl_next) {
        err_printf(first ? "\"%s\"" : ", \"%s\"", w->wl_word);
        first = false;
      }
      err_printf("\n");
      return;
    }
    int slot = -1;
    for (int i = 0; i < kNumTypes && types[i].name; i++)
      if (strcasecmp(types[i].name, name->wl_word) == 0) slot = i;
    if (slot < 0) {
      // A new name takes the first free slot and is also added to the CT_TYPENAMES keyword class.
      for (int i = 0; i < kNumTypes; i++)
        if (!types[i].name) {
          slot = i;
          types[i].name = copy_string(name->wl_word);
          types[i].name_allocated = true;
          cp_addkword(CT_TYPENAMES, name->wl_word);
          break;
        }
    }
    if (slot < 0) {
      err_printf("Error: too many types (%d) defined\n", kNumTypes);
      return;
    }
    // Only an abbreviation copied here is freed; built-in strings are static.
    if (types[slot].abbrev_allocated) tfree(const_cast<char*>(types[slot].abbrev));
    types[slot].abbrev = copy_string(abbrev->wl_word);
    types[slot].abbrev_allocated = true;
    return;
  }
  if (c == 'p' || c == 'P') {
    wordlist* prefix = words->wl_next;
    if (!prefix) return;
    // One copy of the prefix is shared by every pattern of this command, and it is freed at the
    // end if no pattern took it.
    char* shared = copy_string(prefix->wl_word);
    bool used = false;
    for (wordlist* w = prefix->wl_next; w; w = w->wl_next) {
      int slot = -1;
      for (int i = 0; i < kNumPlotAbbrevs && plot_abbrevs[i].prefix; i++)
        if (strcasecmp(plot_abbrevs[i].pattern, w->wl_word) == 0) slot = i;
      if (slot < 0) {
        for (int i = 0; i < kNumPlotAbbrevs; i++)
          if (!plot_abbrevs[i].prefix) {
            slot = i;
            plot_abbrevs[i].pattern = copy_string(w->wl_word);
            plot_abbrevs[i].pattern_allocated = true;
            break;
          }
      }
      // When the table is full, processing stops, and patterns handled earlier keep the shared
      // prefix.
      if (slot < 0) {
        err_printf("Error: too many plot abs (%d) defined.\n", kNumPlotAbbrevs);
        break;
      }
      const char* old = plot_abbrevs[slot].prefix;
      bool old_alloc = plot_abbrevs[slot].prefix_allocated;
      plot_abbrevs[slot].prefix = shared;
      plot_abbrevs[slot].prefix_allocated = true;
      used = true;
      // Prefixes can be shared between entries, so the old one is freed only when no entry still
      // points to it.
      if (old && old_alloc && old != shared) {
        bool still = false;
        for (int i = 0; i < kNumPlotAbbrevs && plot_abbrevs[i].prefix; i++)
          if (plot_abbrevs[i].prefix == old) still = true;
        if (!still) tfree(const_cast<char*>(old));
      }
    }
    if (!used) tfree(shared);
    return;
  }
  err_printf("Error: invalid subcommand '%c'. Expecting 'p' or 'v'.\n", c);
}

// Unlike com_deftype, the type name must match exactly, case included. At least one vector name
// must follow it, because words->wl_next is dereferenced before any check.
void com_settype(wordlist* words) {
  const char* tname = words->wl_word;
  int type = -1;
  for (int i = 0; i < kNumTypes && types[i].name; i++)
    if (strcmp(types[i].name, tname) == 0) type = i;
  const char* first = words->wl_next->wl_word;
  if (type < 0) {
    err_printf("Error: no such vector type as '%s'\n", tname);
    err_printf("    Command 'settype %s %s ...' is ignored\n\n", tname, first);
    return;
  }
  for (wordlist* w = words->wl_next; w; w = w->wl_next) {
    // A vector name starting with '@' is skipped while a circuit is loaded.
    if (w->wl_word[0] == '@' && fe_circuit_loaded()) {
      err_printf("Warning: Vector %s is available only after the simulation has been run!\n", w->wl_word);
      err_printf("    Command 'settype %s %s' is ignored\n\n", tname, w->wl_word);
      continue;
    }
    dvec* v = vec_get(w->wl_word);
    if (!v) {
      err_printf("Warning: no such vector %s.\n", w->wl_word);
      err_printf("    Command 'settype %s %s' is ignored\n\n", tname, w->wl_word);
      continue;
    }
    // Only vectors in the chain that carry DV_PERMANENT get the new type.
    for (; v; v = v->v_chain)
      if (v->v_flags & DV_PERMANENT) v->v_type = type;
  }
}

// Prints one line for the vector, with its min and max only when given and its dims only when
// there are two or more; buf must hold the text from dims_text.
void vec_describe(const dvec* v, bool mark_scale) {
  char buf[64];
  const char* tn = type_names(v->v_type);
  page_printf("    %-20s: %s, %s, %d long", v->v_name ? v->v_name : "", tn ? tn : "notype",
              isreal(v) ? "real" : "complex", v->v_length);
  if (v->v_flags & DV_MINGIVEN) page_printf(", min = %g", v->v_minsignal);
  if (v->v_flags & DV_MAXGIVEN) page_printf(", max = %g", v->v_maxsignal);
  if (v->v_numdims > 1) {
    dims_text(v->v_dims, v->v_numdims, buf);
    page_printf(", dims = [%s]", buf);
  }
  if (mark_scale) page_printf(" [default scale]");
  page_printf("\n");
}
