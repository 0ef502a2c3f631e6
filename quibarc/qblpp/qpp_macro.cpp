// The macro table: a binary search tree ordered by byte-wise name comparison (kept as a tree
// so the precompiled defines file comes out in the same pre-order every run), the two
// built-in macros, and the precompiled defines file.

#include "qpp.h"

#include <cassert>
#include <cstring>
#include <memory>

qpp_redef qpp_redef_mode = QPP_REDEF_NONE;

namespace {

// Root of the macro tree. Nodes are raw pointers owned by the tree and freed only by free_tree or
// qpp_undefine.
qpp_macro* g_root = nullptr;
// The two built-ins live outside the tree, so qpp_undefine cannot remove them and write_tree never
// writes them out.
qpp_macro g_builtins[2];

// Frees in post-order, so each child is released before its parent's links are lost.
void free_tree(qpp_macro* m) {
  if (!m) return;
  free_tree(m->left);
  free_tree(m->right);
  delete m;
}

// Walks from the root by byte-wise comparison; because qpp_define updates an existing node instead
// of inserting, at most one node matches a name.
qpp_macro* find_tree(std::string_view name) {
  qpp_macro* m = g_root;
  while (m) {
    int c = name.compare(m->name);
    if (c == 0) return m;
    m = c < 0 ? m->left : m->right;
  }
  return nullptr;
}

// Writes pre-order records "name:argc:length:value\n" and skips keyword macros. The length lets a
// value hold colons and newlines; a macro W with argc 0 and value "8" gives "W:0:1:8".
void write_tree(FILE* f, const qpp_macro* m) {
  if (!m) return;
  if (!m->keyword)
    std::fprintf(f, "%s:%d:%zu:%s\n", m->name.c_str(), m->argc, m->value.size(), m->value.c_str());
  write_tree(f, m->left);
  write_tree(f, m->right);
}

}  // namespace

// Empties the tree, clears the warning mode and rebuilds both built-ins, whose stored value is
// only their own name; expand_use computes their real text.
void qpp_macro_reset() {
  free_tree(g_root);
  g_root = nullptr;
  qpp_redef_mode = QPP_REDEF_NONE;
  const char* names[2] = {"__LINE__", "__FILE__"};
  for (int i = 0; i < 2; ++i) {
    g_builtins[i] = qpp_macro{};
    g_builtins[i].name = names[i];
    g_builtins[i].value = names[i];
    g_builtins[i].builtin = true;
  }
}

qpp_macro* qpp_lookup(std::string_view name) {
  // Built-ins are checked first, and only for names longer than two characters starting with "__",
  // so a tree macro named __LINE__ is never found here.
  if (name.size() > 2 && name[0] == '_' && name[1] == '_')
    for (qpp_macro& b : g_builtins)
      if (b.name == name) return &b;
  return find_tree(name);
}

bool qpp_is_defined(std::string_view name) { return qpp_lookup(name) != nullptr; }

// Looks up the old value through qpp_lookup, so redefining a built-in name can also warn. An
// existing tree node is updated in place; otherwise a node is inserted as a leaf. Defaults are
// cleared unless both vectors are given.
void qpp_define(std::string_view name, std::string_view value, bool keyword, int argc,
                const std::vector<std::string>* defaults, const std::vector<bool>* has_default,
                bool warn) {
  if (warn && qpp_redef_mode != QPP_REDEF_NONE) {
    if (const qpp_macro* old = qpp_lookup(name)) {
      // With redef-chg, a warning only appears when the value text differs; with redef-all, every
      // redefinition warns.
      if (qpp_redef_mode == QPP_REDEF_ALL || old->value != value) {
        qpp_prefix();
        std::fprintf(stderr, "warning: redefinition of macro %.*s from value '%s' to '%.*s'\n",
                     (int)name.size(), name.data(), old->value.c_str(), (int)value.size(),
                     value.data());
      }
    }
  }
  qpp_macro* m = find_tree(name);
  if (!m) {
    auto fresh = std::make_unique<qpp_macro>();
    fresh->name = std::string(name);
    qpp_macro** link = &g_root;
    qpp_macro* parent = nullptr;
    while (*link) {
      parent = *link;
      // Equal names go right, but find_tree has already ruled out a duplicate, so the walk always
      // ends at an empty link.
      link = name.compare(parent->name) < 0 ? &parent->left : &parent->right;
    }
    fresh->parent = parent;
    // The node is held by unique_ptr until its name is set, so a failing string copy frees it.
    m = fresh.release();
    *link = m;
  }
  m->value = std::string(value);
  m->keyword = keyword;
  m->argc = argc;
  m->defaults.clear();
  m->has_default.clear();
  if (defaults && has_default) {
    m->defaults = *defaults;
    m->has_default = *has_default;
  }
}

// Keyword macros store a backquote plus the name with argc 1; expand_use copies that value
// unchanged, so the directive passes through as text.
void qpp_define_keyword(std::string_view name) {
  std::string v = "`";
  v += name;
  qpp_define(name, v, true, 1, nullptr, nullptr, false);
}

// Puts R in M's place under M's parent.
static void qpp_replace_node(qpp_macro* m, qpp_macro* r) {
  if (!m->parent) g_root = r;
  else if (m->parent->left == m) m->parent->left = r;
  else m->parent->right = r;
  if (r) r->parent = m->parent;
}

// Unlinks in three cases. With two children, the in-order successor s (leftmost node of the right
// subtree) takes m's place; if s is not m's direct child, s's right child first fills s's old slot
// and s adopts m's right subtree.
void qpp_undefine(std::string_view name) {
  qpp_macro* m = find_tree(name);
  if (!m) return;
  if (!m->left) {
    qpp_replace_node(m, m->right);
  } else if (!m->right) {
    qpp_replace_node(m, m->left);
  } else {
    qpp_macro* s = m->right;
    while (s->left) s = s->left;
    if (s->parent != m) {
      qpp_replace_node(s, s->right);
      s->right = m->right;
      s->right->parent = s;
    }
    qpp_replace_node(m, s);
    s->left = m->left;
    s->left->parent = s;
  }
  delete m;
}

void qpp_write_table(FILE* f) { write_tree(f, g_root); }

// Reads records written by write_tree until end of file or the first malformed record, keeping
// every macro already defined. Each is defined as a plain macro with no defaults and no warning.
void qpp_read_table(FILE* f) {
  for (;;) {
    std::string name;
    int c;
    while ((c = std::fgetc(f)) != EOF && c != ':') name += (char)c;
    if (c == EOF) return;
    assert(name.size() <= 4095);
    // Accepts only digits followed by ':' with at least one digit. Growth stops once the value
    // reaches 2^40, so a long digit run cannot overflow.
    auto read_num = [&](long long* out) {
      long long v = 0;
      int d, n = 0;
      while ((d = std::fgetc(f)) != EOF && d >= '0' && d <= '9') {
        if (v < (1LL << 40)) v = v * 10 + (d - '0');
        ++n;
      }
      *out = v;
      return d == ':' && n > 0;
    };
    long long argc, len;
    if (!read_num(&argc) || !read_num(&len)) return;
    std::string value;
    // The reservation is capped at 1 MiB, so a huge declared length cannot make a large allocation
    // before any byte is read.
    value.reserve(len < (1 << 20) ? (size_t)len : 0);
    for (long long i = 0; i < len; ++i) {
      c = std::fgetc(f);
      if (c == EOF) return;
      value += (char)c;
    }
    // Each value must be followed by a newline, or the whole rest of the file is ignored.
    if (std::fgetc(f) != '\n') return;
    qpp_define(name, value, false, (int)argc, nullptr, nullptr, false);
  }
}
