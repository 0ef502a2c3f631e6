// Vectors and plots: storage, the plot list, lookup by name and garbage collection.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "alloc.h"
#include "dvec.h"
#include "envpaths.h"
#include "ftstate.h"
#include "interrupts.h"
#include "keywords.h"
#include "streams.h"
#include "variables.h"
#include "wordlist.h"

// Lookup table of a plot: lower-cased name -> the plot's permanent vectors of that name, in
// list order. Temporaries never enter it, so evaluating expressions does not invalidate it.
struct plot_index {
  // Each bucket keeps newest first, matching the plot's list, so a lookup that takes the first
  // permanent entry finds the most recently added vector of that name.
  std::unordered_map<std::string, std::vector<dvec*>> map;
};

// A static record: plot_free_record skips freeing it, and killplot refuses to destroy a plot whose
// type name is "const".
plot const_plot = {};
plot* plot_list = &const_plot;
plot* plot_cur = &const_plot;
// The number appended to the next new plot's type name; it is raised only when the candidate name
// is already taken, so "tran1" followed by "ac" gives "ac1", and a second "tran" gives "tran2".
int plot_count = 1;

// Keyword tree of the vector names of the current plot is the live class 14 tree; other
// plots keep theirs in pl_ccom.

// Vectors handed out by lookups since the last garbage collection; a second lookup of the
// same vector must not link it into a chain twice.
static std::vector<dvec*> g_chained;
// Temporaries added since the last collection: the collection frees these instead of
// walking every plot, which keeps loops over plots of many vectors cheap.
static std::vector<dvec*> g_temp_list;
// When set, the next vec_gc ignores g_temp_list and g_chained, resets v_chain on every vector of
// every plot and frees every named temporary it finds.
bool g_chains_dirty = false;

static void erase_from(std::vector<dvec*>& list, const dvec* v) {
  // Searches from the end and removes at most one occurrence.
  for (size_t i = list.size(); i-- > 0;)
    if (list[i] == v) {
      list.erase(list.begin() + static_cast<long>(i));
      return;
    }
}

namespace {

std::string lower(const char* s) {
  // A null pointer becomes the empty string; the unsigned char cast keeps tolower defined for
  // bytes above 127.
  std::string r(s ? s : "");
  for (char& c : r) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return r;
}

// Keeps a valid index in step with one new permanent vector (newest first, as the list).
void index_add(plot* pl, dvec* v) {
  // While the index is invalid nothing is kept in step, because the next lookup rebuilds it from
  // the list; unnamed vectors are never indexed.
  if (!pl->pl_index || !pl->pl_index_valid || !v->v_name) return;
  auto& bucket = pl->pl_index->map[lower(v->v_name)];
  bucket.insert(bucket.begin(), v);
}

void index_remove(plot* pl, dvec* v) {
  // A missing name or entry is ignored; an emptied bucket stays in the map and a lookup on it
  // returns null.
  if (!pl->pl_index || !pl->pl_index_valid || !v->v_name) return;
  auto it = pl->pl_index->map.find(lower(v->v_name));
  if (it == pl->pl_index->map.end()) return;
  auto& bucket = it->second;
  for (size_t i = 0; i < bucket.size(); i++)
    if (bucket[i] == v) {
      bucket.erase(bucket.begin() + static_cast<long>(i));
      break;
    }
}

void rebuild_index(plot* pl) {
  // The index is allocated on first use and then reused; only named permanent vectors enter it,
  // walked in list order so buckets come out newest first.
  if (!pl->pl_index) pl->pl_index = new plot_index;
  pl->pl_index->map.clear();
  for (dvec* v = pl->pl_dvecs; v; v = v->v_next)
    if ((v->v_flags & DV_PERMANENT) && v->v_name) pl->pl_index->map[lower(v->v_name)].push_back(v);
  pl->pl_index_valid = true;
}

dvec* index_lookup(plot* pl, const std::string& key) {
  // Requires pl_index to exist. Entries that lost DV_PERMANENT through vec_make_temporary stay in
  // their bucket until freed, so they are skipped here.
  auto it = pl->pl_index->map.find(key);
  if (it == pl->pl_index->map.end()) return nullptr;
  for (dvec* v : it->second)
    if (v->v_flags & DV_PERMANENT) return v;
  return nullptr;
}

// A vector already on some result chain is replaced by a temporary copy.
dvec* chain_safe(dvec* v) {
  // A non-null v_chain means V is a non-tail member of some chain; relinking it would corrupt that
  // chain.
  bool on_chain = v->v_chain != nullptr;
  if (!on_chain) {
    // The tail of a chain has no v_chain: check the chains built so far in this command.
    on_chain = std::find(g_chained.begin(), g_chained.end(), v) != g_chained.end();
  }
  if (!on_chain) return v;
  // The clone is not permanent, so vec_new links it into the same plot and records it in
  // g_temp_list, and the next vec_gc frees it.
  dvec* c = vec_clone(v);
  vec_new(c);
  return c;
}

}  // namespace


// Records every vector linked into a chain so vec_gc can reset its v_chain and chain_safe can
// recognise chain tails.
static void note_chained(dvec* v) { g_chained.push_back(v); }

void const_plot_init() {
  const_plot.pl_title = copy_string("Constant values");
  const_plot.pl_name = copy_string("constants");
  const_plot.pl_typename = copy_string("const");
  const_plot.pl_date = copy_string(date_string());
  const_plot.pl_written = true;
  // Registers the plot name for completion; plot_find and vec_get reach this plot through its type
  // name.
  cp_addkword(CT_PLOT, "const");
}

// Makes TO the current plot; the live vector keyword class follows it (each plot keeps
// its own tree while another plot is current).
static void make_current(plot* to) {
  if (!to || to == plot_cur) return;
  // The current plot's tree is always live in the keyword class; every other plot parks its own
  // tree in pl_ccom. The swap installs TO's parked tree and hands back the outgoing one.
  KeywordNode* old = cp_kwclass_swap(CT_VECTOR, to->pl_ccom);
  // Cleared so the tree, now live, has a single owner and is not freed twice by plot_free_record.
  to->pl_ccom = nullptr;
  if (plot_cur)
    plot_cur->pl_ccom = old;
  else
    kw_tree_free(old);
  plot_cur = to;
}

static void add_own_keyword(plot* pl, const char* word) {
  if (cp_no_completion || !word || !*word) return;
  if (pl == plot_cur) {
    cp_addkword(CT_VECTOR, word);
    return;
  }
  // For a non-current plot the word goes into its parked tree, so it appears when that plot
  // becomes current.
  if (KeywordNode* n = clookup(word, &pl->pl_ccom, true)) n->invalid = false;
}

// Takes ownership of NAME and STORAGE. With STORAGE null, LENGTH elements are allocated; length 0,
// or flags naming neither real nor complex, leaves both data pointers unset.
dvec* dvec_create(char* name, int type, short flags, int length, void* storage) {
  auto* v = static_cast<dvec*>(tmalloc(sizeof(dvec)));
  v->v_name = name;
  v->v_type = type;
  v->v_flags = flags;
  v->v_length = v->v_alloc_length = length;
  v->v_numdims = 1;
  v->v_dims[0] = length;
  if (length) {
    if (flags & DV_REAL)
      v->v_realdata = storage ? static_cast<double*>(storage) : TMALLOC(double, length);
    else if (flags & DV_COMPLEX)
      v->v_compdata = storage ? static_cast<cx_complex*>(storage) : TMALLOC(cx_complex, length);
  }
  return v;
}

void dvec_resize(dvec* v, int length, void* storage) {
  // A supplied buffer replaces the old one, which is freed; otherwise the existing buffer is
  // reallocated. Either way the length and capacity both become LENGTH.
  if (isreal(v)) {
    if (storage) {
      tfree(v->v_realdata);
      v->v_realdata = static_cast<double*>(storage);
    } else {
      v->v_realdata = TREALLOC(double, v->v_realdata, length);
    }
  } else {
    if (storage) {
      tfree(v->v_compdata);
      v->v_compdata = static_cast<cx_complex*>(storage);
    } else {
      v->v_compdata = TREALLOC(cx_complex, v->v_compdata, length);
    }
  }
  v->v_length = v->v_alloc_length = length;
}

// Changes only the capacity; v_length stays as it was, so the new tail holds no data yet.
void dvec_grow(dvec* v, int length) {
  if (isreal(v))
    v->v_realdata = TREALLOC(double, v->v_realdata, length);
  else
    v->v_compdata = TREALLOC(cx_complex, v->v_compdata, length);
  v->v_alloc_length = length;
}

void dvec_shorten(dvec* v, int length) {
  // A length beyond the capacity is silently ignored: with 100 allocated, shortening to 150 leaves
  // v_length unchanged.
  if (length <= v->v_alloc_length) v->v_length = length;
}

// Frees the record, its name and its data but does not unlink it from a plot or index; callers
// such as vec_free unlink first.
void dvec_release(dvec* v) {
  if (!v) return;
  tfree(v->v_name);
  if (v->v_realdata)
    tfree(v->v_realdata);
  else
    tfree(v->v_compdata);
  tfree(v);
}

void vec_new(dvec* v) {
  if (!plot_cur) {
    err_printf("vec_new: Internal Error: no cur plot\n");
  } else {
    // The first permanent vector added to a plot without a scale becomes that plot's scale.
    if ((v->v_flags & DV_PERMANENT) && !plot_cur->pl_scale) plot_cur->pl_scale = v;
    if (!v->v_plot) v->v_plot = plot_cur;
  }
  if (v->v_numdims < 1) {
    v->v_numdims = 1;
    v->v_dims[0] = v->v_length;
  }
  // Without a plot the vector is left unlinked and is neither indexed nor collected.
  if (!v->v_plot) return;
  // Prepending keeps the list newest first; permanent vectors go into the index, temporaries into
  // g_temp_list for the next vec_gc.
  v->v_next = v->v_plot->pl_dvecs;
  v->v_plot->pl_dvecs = v;
  if (v->v_flags & DV_PERMANENT)
    index_add(v->v_plot, v);
  else
    g_temp_list.push_back(v);
}

void vec_make_temporary(dvec* v) {
  // The vector stays in its plot's list and index bucket; lookups skip it because the flag is
  // gone, and the next vec_gc frees it if it is named.
  if (!(v->v_flags & DV_PERMANENT)) return;
  v->v_flags = static_cast<short>(v->v_flags & ~DV_PERMANENT);
  if (v->v_plot) g_temp_list.push_back(v);
}

void vec_free(dvec* v) {
  if (!v) return;
  if (plot* pl = v->v_plot) {
    // Every structure that may point at V is cleared before the memory is released, so no list
    // keeps a dangling pointer.
    index_remove(pl, v);
    if (!(v->v_flags & DV_PERMANENT)) erase_from(g_temp_list, v);
    erase_from(g_chained, v);
    dvec** pp = &pl->pl_dvecs;
    while (*pp && *pp != v) pp = &(*pp)->v_next;
    // A vector missing from its plot's list is reported but still freed.
    if (*pp)
      *pp = v->v_next;
    else
      err_printf("vec_free: Internal Error: %s not in plot\n", v->v_name ? v->v_name : "");
    // If the scale is freed, the newest remaining vector, or null on an empty plot, becomes the
    // scale.
    if (pl->pl_scale == v) pl->pl_scale = pl->pl_dvecs;
  }
  dvec_release(v);
}

void vec_free_checked(dvec* v) {
  // Unnamed vectors are left alone.
  if (v && v->v_name) vec_free(v);
}

dvec* vec_clone(const dvec* v) {
  if (!v) return nullptr;
  // The copy has its own data but is never permanent and is linked into no plot; it shares v_plot
  // and v_scale with the source and takes no v_next or v_chain from it.
  dvec* c = dvec_create(copy_string(v->v_name), v->v_type, static_cast<short>(v->v_flags & ~DV_PERMANENT),
                        v->v_length, nullptr);
  if (v->v_length) {
    if (isreal(v))
      memcpy(c->v_realdata, v->v_realdata, sizeof(double) * static_cast<size_t>(v->v_length));
    else if (iscomplex(v))
      memcpy(c->v_compdata, v->v_compdata, sizeof(cx_complex) * static_cast<size_t>(v->v_length));
  }
  c->v_minsignal = v->v_minsignal;
  c->v_maxsignal = v->v_maxsignal;
  c->v_gridtype = v->v_gridtype;
  c->v_plottype = v->v_plottype;
  c->v_aux_length = v->v_aux_length;
  c->v_defcolor = v->v_defcolor;
  c->v_numdims = v->v_numdims;
  memcpy(c->v_dims, v->v_dims, sizeof c->v_dims);
  c->v_plot = v->v_plot;
  c->v_scale = v->v_scale;
  return c;
}

dvec* vec_copy_part(const dvec* v, const dvec* owner, int start, int end) {
  // Copies elements [START, END): start 2 and end 5 give three elements, v[2] to v[4]; equal
  // bounds give an empty vector.
  int n = end - start;
  // Unlike vec_clone, the flags are kept as they are, DV_PERMANENT included; v_scale is not
  // copied.
  dvec* c = dvec_create(copy_string(v->v_name), v->v_type, v->v_flags, n, nullptr);
  if (n > 0) {
    if (isreal(v))
      memcpy(c->v_realdata, v->v_realdata + start, sizeof(double) * static_cast<size_t>(n));
    else
      memcpy(c->v_compdata, v->v_compdata + start, sizeof(cx_complex) * static_cast<size_t>(n));
  }
  c->v_minsignal = v->v_minsignal;
  c->v_maxsignal = v->v_maxsignal;
  c->v_gridtype = v->v_gridtype;
  c->v_plottype = v->v_plottype;
  c->v_aux_length = v->v_aux_length;
  c->v_defcolor = v->v_defcolor;
  c->v_numdims = v->v_numdims;
  memcpy(c->v_dims, v->v_dims, sizeof c->v_dims);
  // The copy belongs to OWNER's plot, or to none when OWNER is null.
  c->v_plot = owner ? owner->v_plot : nullptr;
  return c;
}

// Demotes only the newest permanent vector of that name in the current plot and removes the name
// from completion; its memory is reclaimed at the next vec_gc.
void vec_unlink(const char* name) {
  if (!plot_cur) return;
  for (dvec* v = plot_cur->pl_dvecs; v; v = v->v_next)
    if ((v->v_flags & DV_PERMANENT) && v->v_name && strcasecmp(v->v_name, name) == 0) {
      vec_make_temporary(v);
      cp_remkword(CT_VECTOR, v->v_name);
      return;
    }
}

namespace {

// Frees the temporaries in DOOMED (g_temp_list and g_chained already cleared). Each plot's list
// is walked once for all of them: a command with many operands makes many temporaries, and
// unlinking them one by one would cost the square of their number.
void free_temporaries(const std::vector<dvec*>& doomed) {
  if (doomed.empty()) return;
  // Vectors with no plot start as already unlinked, since there is no list to take them out of.
  std::unordered_map<const dvec*, bool> unlinked;  // doomed vector -> taken out of its plot
  std::vector<plot*> plots;
  for (dvec* v : doomed) {
    unlinked.emplace(v, v->v_plot == nullptr);
    if (v->v_plot && std::find(plots.begin(), plots.end(), v->v_plot) == plots.end()) plots.push_back(v->v_plot);
  }
  for (plot* pl : plots) {
    bool scale_gone = false;
    for (dvec** pp = &pl->pl_dvecs; *pp;) {
      dvec* v = *pp;
      auto it = unlinked.find(v);
      // The plot check skips a doomed vector that is found in a list other than the one its v_plot
      // names.
      if (it == unlinked.end() || v->v_plot != pl) {
        pp = &v->v_next;
        continue;
      }
      *pp = v->v_next;
      index_remove(pl, v);
      if (pl->pl_scale == v) scale_gone = true;
      it->second = true;
    }
    // The scale falls back to the newest surviving vector, as in vec_free.
    if (scale_gone) pl->pl_scale = pl->pl_dvecs;
  }
  for (dvec* v : doomed) {
    if (dbg_vecdb) err_printf("vec_gc: throwing away %s.%s\n", v->v_plot ? v->v_plot->pl_typename : "", v->v_name);
    // Vectors not found in their plot are reported and still released.
    if (!unlinked[v]) err_printf("vec_free: Internal Error: %s not in plot\n", v->v_name ? v->v_name : "");
    dvec_release(v);
  }
}

}  // namespace

void vec_gc() {
  std::vector<dvec*> doomed;
  if (g_chains_dirty) {
    // Chains were linked outside the lookups: walk everything.
    g_chains_dirty = false;
    // This path costs a walk of every vector of every plot; the other branch touches only what was
    // recorded since the last collection.
    for (plot* pl = plot_list; pl; pl = pl->pl_next)
      for (dvec* v = pl->pl_dvecs; v; v = v->v_next) {
        if (!(v->v_flags & DV_PERMANENT) && v->v_name) doomed.push_back(v);
        v->v_chain = nullptr;
      }
  } else {
    // Only vectors handed out by lookups can carry a v_chain from this command, so resetting just
    // those suffices.
    for (dvec* v : g_chained) v->v_chain = nullptr;
    std::unordered_set<const dvec*> seen;
    for (dvec* v : g_temp_list)
      if (!(v->v_flags & DV_PERMANENT) && v->v_name && seen.insert(v).second) doomed.push_back(v);
  }
  // Both lists are emptied before freeing, as free_temporaries requires.
  g_temp_list.clear();
  g_chained.clear();
  free_temporaries(doomed);
}

char* vec_short_name(const dvec* v) {
  std::string name(v->v_name ? v->v_name : "");
  // The "<plot type>." prefix is stripped only when it matches this vector's own plot: for plot
  // "tran1", "tran1.V(out) " becomes "v(out)", while "ac2.x" keeps its prefix.
  if (v->v_plot && v->v_plot->pl_typename && name.find('.') != std::string::npos) {
    std::string prefix = std::string(v->v_plot->pl_typename) + ".";
    if (name.compare(0, prefix.size(), prefix) == 0) name = name.substr(prefix.size());
  }
  name = lower(name.c_str());
  size_t b = name.find_first_not_of(" \t\n");
  size_t e = name.find_last_not_of(" \t\n");
  name = b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
  // The caller owns the returned copy and must tfree it.
  return copy_string(name.c_str());
}

bool vec_same(const dvec* a, const dvec* b) {
  // Vectors of different plots never count as the same, whatever their names.
  if (a->v_plot != b->v_plot) return false;
  char* x = vec_short_name(a);
  char* y = vec_short_name(b);
  bool same = strcasecmp(x, y) == 0;
  tfree(x);
  tfree(y);
  return same;
}

bool vec_all_zero(const dvec* chain) {
  // Walks every vector on the v_chain chain; a null chain or empty vectors yield true.
  for (; chain; chain = chain->v_chain)
    for (int i = 0; i < chain->v_length; i++) {
      if (isreal(chain)) {
        if (chain->v_realdata[i] != 0.0) return false;
      } else if (chain->v_compdata[i].re != 0.0 || chain->v_compdata[i].im != 0.0) {
        return false;
      }
    }
  return true;
}

int name_order(const char* s, const char* t) {
  for (;;) {
    // Non-digit characters are compared one by one; runs of digits are compared by value, so
    // "tran2" orders before "tran10".
    while (*s && *s == *t && !isdigit(static_cast<unsigned char>(*s))) {
      s++;
      t++;
    }
    if (!*s) return 0;
    // A differing character where either side is not a digit decides by plain character
    // difference.
    if (*s != *t && (!isdigit(static_cast<unsigned char>(*s)) || !isdigit(static_cast<unsigned char>(*t))))
      return *s - *t;
    long a = 0, b = 0;
    while (isdigit(static_cast<unsigned char>(*s))) a = a * 10 + (*s++ - '0');
    while (isdigit(static_cast<unsigned char>(*t))) b = b * 10 + (*t++ - '0');
    // Equal numbers, such as "a01" and "a1", continue with the rest of both strings.
    if (a != b) return a < b ? -1 : 1;
    if (!*s && !*t) return 0;
  }
}

// Appends V to the chain (head, tail), copying a vector already on a chain.
static void chain_add(dvec** head, dvec** tail, dvec* v) {
  // The copy, when one is made, is what gets linked and recorded, leaving the original chain
  // intact.
  v = chain_safe(v);
  note_chained(v);
  if (*tail)
    (*tail)->v_chain = v;
  else
    *head = v;
  *tail = v;
}

dvec* vec_find_in_plot(const char* word, plot* pl) {
  if (!pl) return nullptr;
  std::string lw = lower(word);
  // Wildcards: "all" chains every permanent vector, "allv" the voltages, "alli" the currents,
  // "ally" everything not named like the scale; "alle" yields null. No match yields a null head.
  if (lw == "all" || lw == "allv" || lw == "alli" || lw == "ally" || lw == "alle") {
    dvec *head = nullptr, *tail = nullptr;
    if (lw == "alle") return nullptr;
    for (dvec* v = pl->pl_dvecs; v; v = v->v_next) {
      if (!(v->v_flags & DV_PERMANENT)) continue;
      if (lw == "allv" && v->v_type != SV_VOLTAGE) continue;
      if (lw == "alli" && v->v_type != SV_CURRENT) continue;
      if (lw == "ally" && pl->pl_scale && strcasecmp(v->v_name, pl->pl_scale->v_name) == 0) continue;
      chain_add(&head, &tail, v);
    }
    return head;
  }
  // The index is rebuilt lazily here, only when a lookup needs it.
  if (!pl->pl_index_valid || !pl->pl_index) rebuild_index(pl);
  dvec* found = index_lookup(pl, lw);
  // A quoted name is retried without its quotes, then the name is retried wrapped as "v(name)", so
  // "out" can find "v(out)".
  if (!found && lw.size() > 1 && lw.front() == '"' && lw.back() == '"') found = index_lookup(pl, lw.substr(1, lw.size() - 2));
  if (!found) found = index_lookup(pl, "v(" + lw + ")");
  if (!found) return nullptr;
  dvec *head = nullptr, *tail = nullptr;
  // Even a single match is returned as a chain head so callers treat all results alike.
  chain_add(&head, &tail, found);
  return head;
}

dvec* vec_find_vi(const char* word, plot* pl) {
  if (dvec* v = vec_find_in_plot(word, pl)) return v;
  size_t n = strlen(word);
  // Handles single-letter forms "x(name)": "v(out)" retries "out" and "i(V1)" retries "V1#branch".
  // The length of at least 4 requires a non-empty inner name, as in "v(a)".
  if (n >= 4 && word[1] == '(' && word[n - 1] == ')' && word[0] != '(' && isalpha(static_cast<unsigned char>(word[0]))) {
    std::string inner(word + 2, n - 3);
    if (word[0] == 'i' || word[0] == 'I') inner += "#branch";
    return vec_find_in_plot(inner.c_str(), pl);
  }
  return nullptr;
}

static dvec* search_all_plots(const char* vname) {
  dvec *head = nullptr, *tail = nullptr;
  for (plot* pl = plot_list; pl; pl = pl->pl_next) {
    // The constants plot is skipped; vec_get consults it separately as a fallback.
    if (pl->pl_typename && strcasecmp(pl->pl_typename, "const") == 0) continue;
    dvec* r = vec_find_vi(vname, pl);
    if (!r) continue;
    if (tail)
      tail->v_chain = r;
    else
      head = r;
    tail = r;
    while (tail->v_chain) tail = tail->v_chain;
  }
  return head;
}

static dvec* sort_chain(dvec* head) {
  if (!head || !head->v_chain) return head;
  std::vector<dvec*> all;
  for (dvec* v = head; v; v = v->v_chain) all.push_back(v);
  // Orders by plot type name, then by vector name, both in natural order; the stable sort keeps
  // list order among ties.
  std::stable_sort(all.begin(), all.end(), [](const dvec* a, const dvec* b) {
    const char* pa = a->v_plot && a->v_plot->pl_typename ? a->v_plot->pl_typename : "";
    const char* pb = b->v_plot && b->v_plot->pl_typename ? b->v_plot->pl_typename : "";
    int c = name_order(pa, pb);
    if (c) return c < 0;
    return name_order(a->v_name, b->v_name) < 0;
  });
  for (size_t i = 0; i + 1 < all.size(); i++) all[i]->v_chain = all[i + 1];
  all.back()->v_chain = nullptr;
  return all.front();
}

dvec* vec_get(const char* word_in) {
  std::string word(word_in ? word_in : "");
  std::string vname = word;
  plot* pl = plot_cur;
  dvec* result = nullptr;
  bool searched = false;
  // "plot.vector": an empty plot part means the newest plot, "all" searches every plot, otherwise
  // the first plot matching by plot_prefix is used.
  size_t dot = word.find('.');
  if (dot != std::string::npos) {
    std::string plotpart = word.substr(0, dot);
    std::string rest = word.substr(dot + 1);
    if (strcasecmp(plotpart.c_str(), "all") == 0) {
      result = search_all_plots(rest.c_str());
      if (!result) {
        err_printf("Error: plot wildcard (name %s) matches nothing\n", rest.c_str());
        return nullptr;
      }
      return sort_chain(result);
    }
    plot* match = nullptr;
    if (plotpart.empty()) {
      match = plot_list;
    } else {
      for (plot* p = plot_list; p; p = p->pl_next)
        if (p->pl_typename && plot_prefix(plotpart.c_str(), p->pl_typename)) {
          match = p;
          break;
        }
    }
    // When no plot matches, the whole word, dot included, is looked up as a vector name in the
    // current plot.
    if (match) {
      pl = match;
      vname = rest;
    }
  }
  if (!pl) {
    result = search_all_plots(vname.c_str());
    searched = true;
  }
  if (!searched) result = vec_find_vi(vname.c_str(), pl);
  // Names not found in the chosen plot fall back to the constants plot.
  if (!result && pl != &const_plot) result = vec_find_vi(vname.c_str(), &const_plot);
  if (!result && !vname.empty() && vname[0] == '@') {
    // Names starting with '@' go to the installed parameter hook, and only while a circuit is
    // loaded.
    if (fe_circuit_loaded() && fe_param_vector) return fe_param_vector(vname.c_str());
    err_printf("Error: No circuit loaded.\n");
    return nullptr;
  }
  return sort_chain(result);
}

// Null until installed; vec_get checks it before calling.
dvec* (*fe_param_vector)(const char* word) = nullptr;

// ---- plots ----

bool plot_prefix(const char* given, const char* type_name) {
  // Beyond an exact match, only a proper prefix that does not end in a digit matches: "tran"
  // matches "tran3", but "tran1" does not select "tran12".
  if (strcmp(given, type_name) == 0) return true;
  size_t n = strlen(given);
  if (n == 0 || n >= strlen(type_name)) return false;
  if (strncmp(given, type_name, n) != 0) return false;
  return !isdigit(static_cast<unsigned char>(given[n - 1]));
}

plot* plot_create(const char* name) {
  auto* pl = static_cast<plot*>(tmalloc(sizeof(plot)));
  const char* abbrev = plot_type_abbrev(name);
  if (!abbrev) abbrev = "unknown";
  // The candidate number is raised until no listed plot uses the name, compared without regard to
  // case.
  for (;;) {
    std::string candidate = std::string(abbrev) + std::to_string(plot_count);
    bool taken = false;
    for (plot* p = plot_list; p; p = p->pl_next)
      if (p->pl_typename && strcasecmp(p->pl_typename, candidate.c_str()) == 0) taken = true;
    if (!taken) {
      pl->pl_typename = copy_string(candidate.c_str());
      break;
    }
    plot_count++;
  }
  cp_addkword(CT_PLOT, pl->pl_typename);
  add_own_keyword(pl, "all");
  // The new plot is not on the list yet; callers push it with plot_push and make it current
  // separately.
  return pl;
}

void plot_push(plot* pl) {
  pl->pl_next = plot_list;
  // The newest plot is always the head of the list, which "previous" and "next" in
  // plot_set_current depend on.
  plot_list = pl;
}

void plot_load_add(plot* pl) {
  out_printf("Title:  %s\nName: %s\nDate: %s\n\n", pl->pl_title ? pl->pl_title : "", pl->pl_name ? pl->pl_name : "",
             pl->pl_date ? pl->pl_date : "");
  const char* abbrev = plot_type_abbrev(pl->pl_name ? pl->pl_name : "");
  if (!abbrev) abbrev = "unknown";
  for (;;) {
    std::string candidate = std::string(abbrev) + std::to_string(plot_count);
    bool taken = false;
    for (plot* p = plot_list; p; p = p->pl_next)
      if (p->pl_typename && strcasecmp(p->pl_typename, candidate.c_str()) == 0) taken = true;
    if (!taken) {
      // Any type name the loaded plot carried is replaced by a fresh unique one.
      tfree(pl->pl_typename);
      pl->pl_typename = copy_string(candidate.c_str());
      break;
    }
    plot_count++;
  }
  plot_push(pl);
  cp_addkword(CT_PLOT, pl->pl_typename);
  add_own_keyword(pl, "all");
  // Keywords go into the plot's parked tree, which make_current then installs as the live class.
  for (dvec* v = pl->pl_dvecs; v; v = v->v_next) add_own_keyword(pl, v->v_name);
  plot_set_current(pl->pl_typename);
}

void plot_make_current(plot* pl) { make_current(pl); }

plot* plot_find(const char* name) {
  // An empty name means the newest plot; otherwise the first, newest-first, prefix match is
  // returned.
  if (!*name) return plot_list;
  for (plot* p = plot_list; p; p = p->pl_next)
    if (p->pl_typename && plot_prefix(name, p->pl_typename)) return p;
  err_printf("Error: no such plot named %s\n", name);
  return nullptr;
}

void plot_set_current(const char* name) {
  if (strcasecmp(name, "new") == 0) {
    plot* pl = plot_create("unknown");
    pl->pl_title = copy_string("Anonymous");
    pl->pl_name = copy_string("unknown");
    pl->pl_date = copy_string(date_string());
    plot_push(pl);
    make_current(pl);
    return;
  }
  // "previous" moves to the older plot (pl_next) and "next" to the newer one: with list tran3,
  // ac2, op1 and ac2 current, previous gives op1 and next gives tran3.
  if (strcasecmp(name, "previous") == 0) {
    if (plot_cur->pl_next)
      make_current(plot_cur->pl_next);
    else
      err_printf("Warning: No previous plot is available. Plot remains unchanged (%s).\n", plot_cur->pl_typename);
    return;
  }
  if (strcasecmp(name, "next") == 0) {
    plot* before = nullptr;
    for (plot* p = plot_list; p && p != plot_cur; p = p->pl_next) before = p;
    if (before)
      make_current(before);
    else
      err_printf("Warning: No next plot is available. Plot remains unchanged (%s).\n", plot_cur->pl_typename);
    return;
  }
  if (plot* p = plot_find(name)) make_current(p);
}

void plot_free_record(plot* pl) {
  // Vectors are released without unlinking or index upkeep, so the record must already be off the
  // plot list.
  for (dvec* v = pl->pl_dvecs; v;) {
    dvec* next = v->v_next;
    dvec_release(v);
    v = next;
  }
  delete pl->pl_index;
  tfree(pl->pl_title);
  tfree(pl->pl_name);
  tfree(pl->pl_typename);
  tfree(pl->pl_date);
  wordlist_free(pl->pl_commands);
  kw_tree_free(pl->pl_ccom);
  // The static constants record keeps its storage; only its contents are released.
  if (pl != &const_plot) tfree(pl);
}

void killplot(plot* pl) {
  if (pl->pl_typename && strcmp(pl->pl_typename, "const") == 0) {
    err_printf("Error: can't destroy the constant plot\n");
    return;
  }
  plot** pp = &plot_list;
  while (*pp && *pp != pl) pp = &(*pp)->pl_next;
  if (!*pp) {
    err_printf("Internal Error: kill plot -- not in list\n");
    return;
  }
  // The new current plot is the newer neighbour, or the older one when the killed plot was the
  // head.
  bool was_head = plot_list == pl;
  plot* newer = nullptr;
  for (plot* p = plot_list; p && p != pl; p = p->pl_next) newer = p;
  *pp = pl->pl_next;
  if (plot_cur == pl) {
    plot* next_cur = was_head ? pl->pl_next : newer;
    // May pass null when the killed plot was the only one; make_current then returns without
    // switching.
    make_current(next_cur);  // the killed plot's live tree moves into its record and dies with it
  }
  if (pl->pl_env) {
    printf("va: killplot should tfree pl->pl_env=(%p)\n", static_cast<void*>(pl->pl_env));
    fflush(stdout);
  }
  // Other plots' vectors may use this plot's vectors as scales.
  for (plot* p = plot_list; p; p = p->pl_next)
    for (dvec* v = p->pl_dvecs; v; v = v->v_next)
      if (v->v_scale && v->v_scale->v_plot == pl) v->v_scale = nullptr;
  // Chain records and temporaries that could point into the freed plot are dropped, since
  // plot_free_record releases its vectors directly.
  g_chained.clear();
  for (size_t i = g_temp_list.size(); i-- > 0;)
    if (g_temp_list[i]->v_plot == pl) g_temp_list.erase(g_temp_list.begin() + static_cast<long>(i));
  cp_remkword(CT_PLOT, pl->pl_typename);
  plot_free_record(pl);
}
