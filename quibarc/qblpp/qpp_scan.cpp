// The scanner: copies text, carries out include, conditionals, line and pragma checks, and
// reads macro definitions and uses. Every input (a source file, an included file, a macro
// expansion) is held whole in memory on the include stack and read by position.

#include "qpp.h"

#include <cstring>
#include <memory>

#include "platform.h"

// Run settings shared with the main program; qpp_scan_reset replaces them with defaults.
qpp_settings qpp_set;
// Counted errors; qpp_main uses the total as the exit status.
unsigned qpp_errors = 0;

namespace {

// One input on the stack. line counts the line ends consumed (messages add 1). comment holds a
// comment from the include line, written after the file ends. stringify closes an opened quote
// when the entry ends. had_lf marks an expansion that crossed a line end.
struct entry {
  bool is_file = false;
  std::string name;
  unsigned line = 0;
  std::string text;
  size_t pos = 0;
  bool has_comment = false;
  std::string comment;
  bool stringify = false;
  bool had_lf = false;
  std::string macro;  // the macro an expansion text came from
};

// The mode is global, not per entry, so a comment or string that starts in one entry keeps its
// mode as reading moves to the next entry.
enum mode { M_TEXT, M_COMMENT, M_ATTR, M_STRING, M_INCLUDE, M_INCCOMMENT, M_ERRLINE, M_SKIPCOMMENT };
// B_TRUE: branch being copied. B_FALSE: nothing taken yet, a later elsif or else may be. B_SUPP: a
// branch was taken, or the group sits in skipped text, so no later branch is. B_ELSE_T and
// B_ELSE_S: inside an else that is copied or skipped.
enum branch { B_TRUE, B_FALSE, B_SUPP, B_ELSE_T, B_ELSE_S };

// The opening file and line are kept for the messages about a misplaced or missing `endif.
struct cond {
  std::string file;
  unsigned line;
  branch b;
};

std::vector<std::unique_ptr<entry>> g_stack;
std::vector<cond> g_conds;
mode g_mode = M_TEXT;
size_t g_next_source = 0;
// File and expansion counts are checked against the nesting limits.
int g_files = 0, g_expansions = 0;
// The include file name read so far on the current `include line.
std::string g_pending;
bool g_have_pending = false, g_inc_has_comment = false;
std::string g_inc_comment;
// Output buffer set by qpp_set_output; it must be set before anything is scanned.
std::string* g_out = nullptr;
FILE* g_sink = nullptr;

const char* const k_keywords[] = {"define", "undef", "include", "ifdef", "ifndef",
                                  "elsif",  "else",  "endif",   "line"};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\b' || c == '\f'; }
bool is_eol(char c) { return c == '\n' || c == '\r'; }
bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
// '$' and digits may follow the first character of a name but cannot start one.
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9') || c == '$'; }
bool is_keyword(std::string_view w) {
  for (const char* k : k_keywords)
    if (w == k) return true;
  return false;
}

void out_c(char c) { *g_out += c; }
void out_s(std::string_view s) { g_out->append(s); }

// Precondition: the stack is not empty.
entry& top() { return *g_stack.back(); }

// Skips expansion entries, so messages from inside a macro cite the innermost file's name and
// line.
entry* cur_file() {
  for (size_t i = g_stack.size(); i-- > 0;)
    if (g_stack[i]->is_file) return g_stack[i].get();
  return nullptr;
}

// Unwinds to qpp_main, which catches qpp_fatal.
[[noreturn]] void fatal() { throw qpp_fatal{}; }

// Prefixed, counted error.
void error(const char* text) {
  qpp_prefix();
  std::fputs(text, stderr);
  ++qpp_errors;
}

// Consumes one line end (LF, CR, CR LF or LF CR) at e.pos and counts it.
void eat_eol(entry& e) {
  // Precondition: e.pos is at a line end. Only a differing pair merges, so "\r\n" counts one line
  // while "\n\n" counts two.
  char c = e.text[e.pos++];
  if (e.pos < e.text.size()) {
    char d = e.text[e.pos];
    if ((c == '\r' && d == '\n') || (c == '\n' && d == '\r')) ++e.pos;
  }
  ++e.line;
  if (!e.is_file) e.had_lf = true;
}

size_t name_end(const std::string& t, size_t p) {
  while (p < t.size() && is_name_char(t[p])) ++p;
  return p;
}
size_t skip_blanks(const std::string& t, size_t p) {
  while (p < t.size() && is_blank(t[p])) ++p;
  return p;
}
size_t line_end(const std::string& t, size_t p) {
  while (p < t.size() && !is_eol(t[p])) ++p;
  return p;
}

// True when only blanks lie between the start of p's line and p.
bool at_line_start(const entry& e, size_t p) {
  while (p > 0 && is_blank(e.text[p - 1])) --p;
  return p == 0 || is_eol(e.text[p - 1]);
}

// Returns true unless a read error occurred; an empty file gives empty text and true.
bool read_whole(FILE* f, std::string* text) {
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  return !std::ferror(f);
}

void push_file(std::string name, std::string text) {
  auto e = std::make_unique<entry>();
  e->is_file = true;
  e->name = std::move(name);
  e->text = std::move(text);
  g_stack.push_back(std::move(e));
  ++g_files;
}

void push_expansion(std::string text, bool stringify, std::string_view macro) {
  // The depth is checked before pushing, so a macro that expands to itself stops with a fatal
  // error instead of growing without end.
  if (g_expansions >= QPP_MAX_EXPANSION_DEPTH) {
    qpp_prefix();
    std::fprintf(stderr,
                 "error: macro expansion nested more than %d levels deep at `%.*s; "
                 "a macro probably uses itself.\n",
                 QPP_MAX_EXPANSION_DEPTH, (int)macro.size(), macro.data());
    ++qpp_errors;
    fatal();
  }
  auto e = std::make_unique<entry>();
  e->text = std::move(text);
  e->stringify = stringify;
  e->macro = std::string(macro);
  g_stack.push_back(std::move(e));
  ++g_expansions;
}

// Mode 'a' lists every file, 'i' only includes, 'm' only main sources, and 'p' lists both with an
// "M " or "I " prefix; any other mode writes nothing.
void write_dep(bool source, const std::string& name) {
  FILE* d = qpp_set.dep;
  if (!d) return;
  switch (qpp_set.dep_mode) {
    case 'a': std::fprintf(d, "%s\n", name.c_str()); break;
    case 'i': if (!source) std::fprintf(d, "%s\n", name.c_str()); break;
    case 'm': if (source) std::fprintf(d, "%s\n", name.c_str()); break;
    case 'p': std::fprintf(d, source ? "M %s\n" : "I %s\n", name.c_str()); break;
  }
}

// ---- conditionals ----

branch cur_branch(bool* any) {
  *any = !g_conds.empty();
  // Text outside any group counts as a taken branch.
  return *any ? g_conds.back().b : B_TRUE;
}

bool skipping() {
  if (g_conds.empty()) return false;
  branch b = g_conds.back().b;
  return b == B_FALSE || b == B_SUPP || b == B_ELSE_S;
}

// Precondition: a group is open. A warning is given when the group opened in a different file than
// the current one.
void close_group() {
  cond c = g_conds.back();
  g_conds.pop_back();
  entry* f = cur_file();
  if (f && !c.file.empty() && c.file != f->name) {
    std::fprintf(stderr, "%s:%u: warning: This `endif matches an ifdef in another file.\n",
                 f->name.c_str(), f->line + 1);
    std::fprintf(stderr, "%s:%u: This is the odd matched `ifdef.\n", c.file.c_str(), c.line + 1);
  }
}

// After a conditional directive word at e.pos: blanks and a name. Returns false (pos unchanged
// past the word) when no blank or no name follows.
bool read_cond_name(entry& e, std::string* name) {
  size_t p = e.pos;
  if (p >= e.text.size() || !is_blank(e.text[p])) return false;
  p = skip_blanks(e.text, p);
  if (p >= e.text.size() || !is_name_start(e.text[p])) {
    e.pos = p;
    return false;
  }
  size_t q = name_end(e.text, p);
  *name = e.text.substr(p, q - p);
  e.pos = q;
  return true;
}

// Inside skipped text the group is pushed as B_SUPP, so none of its branches is taken. When no
// name follows, an error is counted and no group is opened.
void open_group(entry& e, bool ifndef, bool inside_skip) {
  entry* f = cur_file();
  cond c{f ? f->name : std::string(), f ? f->line : 0, B_SUPP};
  std::string name;
  if (!read_cond_name(e, &name)) {
    error(ifndef ? "error: `ifndef without a macro name.\n" : "error: `ifdef without a macro name.\n");
    return;
  }
  // ifndef inverts the test: with X defined, `ifndef X gives true != true, which is false, so
  // B_FALSE.
  if (!inside_skip) c.b = (qpp_is_defined(name) != ifndef) ? B_TRUE : B_FALSE;
  g_conds.push_back(c);
}

// ---- the line and pragma checks ----

void check_line(const entry& e, size_t p, size_t end, unsigned* new_line, std::string* new_name,
                bool* ok) {
  const std::string& t = e.text;
  *ok = false;
  p = skip_blanks(t, p);
  bool neg = false;
  if (p < end && t[p] == '-') { neg = true; ++p; }
  size_t d0 = p;
  unsigned long v = 0;
  while (p < end && t[p] >= '0' && t[p] <= '9') { v = v * 10 + (t[p] - '0'); if (v > 0xffffffffUL) v = 0xffffffffUL; ++p; }
  if (p == d0 || (v == 0 && !neg)) { error("error: Invalid line number for `line directive.\n"); return; }
  if (neg) { error("error: Line number for `line directive most be greater than zero.\n"); return; }
  if (p >= end || (t[p] != ' ' && t[p] != '\t')) { error("error: Invalid `line directive (missing space after line number).\n"); return; }
  while (p < end && (t[p] == ' ' || t[p] == '\t')) ++p;
  if (p >= end || t[p] != '"') { error("error: Invalid `line directive (file name start).\n"); return; }
  size_t q0 = p;
  size_t q1 = t.rfind('"', end - 1);
  if (q1 == std::string::npos || q1 <= q0) { error("error: Invalid `line directive (file name end).\n"); return; }
  p = q1 + 1;
  if (p >= end || (t[p] != ' ' && t[p] != '\t')) { error("error: Invalid `line directive (missing space after file name).\n"); return; }
  while (p < end && (t[p] == ' ' || t[p] == '\t')) ++p;
  if (p >= end || t[p] < '0' || t[p] > '2' || (p + 1 < end && t[p + 1] >= '0' && t[p + 1] <= '9')) {
    error("error: Invalid level for `line directive\n");
    return;
  }
  ++p;
  while (p < end && (t[p] == ' ' || t[p] == '\t')) ++p;
  if (p < end && !(p + 1 < end && t[p] == '/' && t[p + 1] == '/')) {
    error("error: Invalid `line directive (extra garbage after level).\n");
    return;
  }
  *new_line = (unsigned)v;
  *new_name = t.substr(q0 + 1, q1 - q0 - 1);
  *ok = true;
}

void check_pragma(const std::string& t, size_t p, size_t end) {
  if (p >= end || (t[p] != ' ' && t[p] != '\t')) {
    error("error: Invalid `pragma directive (missing space between the directive and name).\n");
    return;
  }
  while (p < end && (t[p] == ' ' || t[p] == '\t')) ++p;
  if (p >= end || !is_name_start(t[p])) {
    error("error: Invalid `pragma directive (invalid or missing name).\n");
    return;
  }
  p = name_end(t, p);
  if (p < end && t[p] != ' ' && t[p] != '\t' && !(p + 1 < end && t[p] == '/' && t[p + 1] == '/'))
    error("error: Invalid `pragma directive (invalid name or missing space between name and expression).\n");
}

// ---- end of an entry, next source ----

void end_entry() {
  std::unique_ptr<entry> e = std::move(g_stack.back());
  g_stack.pop_back();
  if (e->is_file) --g_files; else --g_expansions;
  if (e->has_comment) { out_s(e->comment); out_c('\n'); }
  if (e->stringify) out_c('"');
  if (!g_stack.empty()) {
    // An expansion that stayed on one line leaves the file's numbering intact, so only files and
    // multi-line expansions need a marker.
    if (qpp_set.line_markers && top().is_file && (e->is_file || e->had_lf)) {
      entry& f = top();
      char buf[64];
      // The parent's line has not yet counted the include line's end, so +1 gives the line where
      // reading resumes.
      std::snprintf(buf, sizeof buf, "%u", f.line + 1);
      out_s(e->is_file ? "\n`line " : "\n\n`line ");
      out_s(buf);
      out_s(" \"");
      out_s(f.name);
      out_s("\" 2\n");
    }
  } else {
    qpp_open_next_source(false);
  }
}

// ---- includes ----

void do_include() {
  std::string name = g_pending;
  g_have_pending = false;
  g_mode = M_TEXT;
  std::string found, text;
  bool ok = false;
  // Every file on the stack counts, including the main source.
  if (g_files >= QPP_MAX_INCLUDE_DEPTH) {
    qpp_prefix();
    std::fprintf(stderr, "error: includes nested more than %d levels deep at %s; a file probably includes itself.\n",
                 QPP_MAX_INCLUDE_DEPTH, name.c_str());
    ++qpp_errors;
    fatal();
  }
  auto try_open = [&](const std::string& path) {
    // Paths over 4095 characters are never opened.
    if (path.size() > 4095) return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    text.clear();
    bool r = read_whole(f, &text);
    std::fclose(f);
    if (r) found = path;
    return r;
  };
  if (!name.empty() && name[0] == '/') {
    ok = try_open(name);
  } else {
    entry* f = cur_file();
    size_t start = 1;
    // Relies on include_dirs having at least one slot, which qpp_scan_reset ensures.
    qpp_set.include_dirs[0].clear();
    if (f) {
      size_t slash = f->name.rfind('/');
      if (slash != std::string::npos) {
        // For "src/top.v" slot 0 becomes "src", so with relative include "defs.vh" is first tried
        // as "src/defs.vh" and then as "./defs.vh".
        qpp_set.include_dirs[0] = f->name.substr(0, slash);
        if (qpp_set.relative_include) start = 0;
      }
    }
    for (size_t i = start; i < qpp_set.include_dirs.size() && !ok; ++i)
      ok = try_open(qpp_set.include_dirs[i] + "/" + name);
  }
  if (!ok) {
    qpp_prefix();
    std::fprintf(stderr, "Include file %s not found\n", name.c_str());
    ++qpp_errors;
    fatal();
  }
  write_dep(false, found);
  if (qpp_set.line_markers) {
    out_s("\n`line 1 \"");
    out_s(found);
    out_s("\" 1\n");
  }
  // The include line's comment moves to the new file entry and is written after that file's text,
  // when end_entry pops it.
  bool hc = g_inc_has_comment;
  std::string comment = std::move(g_inc_comment);
  g_inc_has_comment = false;
  push_file(found, std::move(text));
  top().has_comment = hc;
  top().comment = std::move(comment);
}

// ---- macro definitions ----

void define_error_matched(const entry& e, size_t p) {
  char buf[512];
  size_t q = p;
  while (q < e.text.size() && !is_eol(e.text[q]) && !is_blank(e.text[q]) && q - p < 200) ++q;
  if (q == p && q < e.text.size()) ++q;
  std::snprintf(buf, sizeof buf, "error: malformed `define directive ('%.*s').\n", (int)(q - p),
                e.text.c_str() + p);
  error(buf);
  g_mode = M_ERRLINE;
}

// Copies a "//" or "/*...*/" comment at e.pos to the output; returns false when none is there.
bool copy_comment(entry& e) {
  // Line ends inside a block comment are written as '\n' and counted, CR LF once. A block comment
  // with no close runs to the end of the text.
  const std::string& t = e.text;
  if (e.pos + 1 >= t.size() || t[e.pos] != '/') return false;
  if (t[e.pos + 1] == '/') {
    size_t q = line_end(t, e.pos);
    out_s(std::string_view(t).substr(e.pos, q - e.pos));
    e.pos = q;
    return true;
  }
  if (t[e.pos + 1] == '*') {
    size_t q = t.find("*/", e.pos + 2);
    q = q == std::string::npos ? t.size() : q + 2;
    for (size_t i = e.pos; i < q; ++i) {
      out_c(is_eol(t[i]) ? '\n' : t[i]);
      if (t[i] == '\n' || (t[i] == '\r' && !(i + 1 < q && t[i + 1] == '\n'))) ++e.line;
    }
    e.pos = q;
    return true;
  }
  return false;
}

// Replaces each whole-word use of formal a (index from 1) in text from "from" onward with byte 7
// followed by byte a, skipping matches inside longer names. With formals {"", "x", "y"}, "x+yy"
// becomes "\a\x01+yy".
void replace_formals(std::string& text, size_t from, const std::vector<std::string>& formals) {
  for (size_t a = 1; a < formals.size(); ++a) {
    const std::string& f = formals[a];
    size_t p = from;
    while ((p = text.find(f, p)) != std::string::npos) {
      bool before = p > from && is_name_char(text[p - 1]);
      bool after = p + f.size() < text.size() && is_name_char(text[p + f.size()]);
      if (before || after) { p += f.size(); continue; }
      std::string mark = {'\x07', (char)a};
      text.replace(p, f.size(), mark);
      p += 2;
    }
  }
}

// Reads a plain name, or an escaped name that runs from a backslash to a blank, then an optional
// formal list and the body. A plain name needs '(' right after it to start a list; an escaped name
// may have blanks first. Slot 0 of each vector is unused, so argc is formals.size(): 1 without a
// list, 3 for two formals.
void do_define(entry& e) {
  const std::string& t = e.text;
  size_t p = skip_blanks(t, e.pos);
  std::string name;
  std::vector<std::string> formals(1), defaults(1);
  std::vector<bool> has_default(1, false);
  bool list = false;
  if (p < t.size() && is_name_start(t[p])) {
    size_t q = name_end(t, p);
    name = t.substr(p, q - p);
    if (is_keyword(name)) {
      char buf[256];
      std::snprintf(buf, sizeof buf, "error: malformed `define directive: macro names cannot be directive keywords ('%s')\n", name.c_str());
      error(buf);
      e.pos = q;
      g_mode = M_ERRLINE;
      return;
    }
    p = q;
    if (p < t.size() && t[p] == '(') { list = true; ++p; }
    else if (p < t.size() && !is_blank(t[p]) && !is_eol(t[p])) { e.pos = p; define_error_matched(e, p); return; }
  } else if (p < t.size() && t[p] == '\\') {
    size_t q = p + 1;
    while (q < t.size() && !is_blank(t[q]) && !is_eol(t[q])) ++q;
    name = t.substr(p + 1, q - p - 1);
    if (name.empty() || q >= t.size() || !is_blank(t[q])) { e.pos = p; define_error_matched(e, p); return; }
    p = skip_blanks(t, q);
    if (p < t.size() && t[p] == '(') { list = true; ++p; }
  } else {
    e.pos = p;
    define_error_matched(e, p);
    return;
  }
  e.pos = p;
  if (list) {
    for (;;) {
      // Argument list: a formal name, maybe "= default".
      for (;;) {
        e.pos = skip_blanks(t, e.pos);
        // Line ends inside the list are echoed as '\n' so the output keeps the source's line
        // count.
        if (e.pos < t.size() && is_eol(t[e.pos])) { eat_eol(e); out_c('\n'); continue; }
        if (copy_comment(e)) continue;
        break;
      }
      // At most 255 formals, so each index fits the marker byte written by replace_formals.
      if (e.pos >= t.size() || !is_name_start(t[e.pos]) || formals.size() >= 256) { define_error_matched(e, e.pos); return; }
      size_t q = name_end(t, e.pos);
      formals.push_back(t.substr(e.pos, q - e.pos));
      e.pos = skip_blanks(t, q);
      std::string def;
      bool hd = false;
      if (e.pos < t.size() && t[e.pos] == '=') {
        hd = true;
        ++e.pos;
        // A default runs to the next ',' or ')'; its line ends become spaces and its ends are
        // trimmed of blanks.
        while (e.pos < t.size() && t[e.pos] != ',' && t[e.pos] != ')') {
          if (is_eol(t[e.pos])) { eat_eol(e); out_c('\n'); def += ' '; continue; }
          def += t[e.pos++];
        }
        size_t a = 0, b = def.size();
        while (a < b && (is_blank(def[a]) || def[a] == ' ')) ++a;
        while (b > a && is_blank(def[b - 1])) --b;
        def = def.substr(a, b - a);
      }
      defaults.push_back(def);
      has_default.push_back(hd);
      // Separator.
      for (;;) {
        e.pos = skip_blanks(t, e.pos);
        if (e.pos < t.size() && is_eol(t[e.pos])) { eat_eol(e); out_c('\n'); continue; }
        if (copy_comment(e)) continue;
        break;
      }
      if (e.pos < t.size() && t[e.pos] == ',') { ++e.pos; continue; }
      if (e.pos < t.size() && t[e.pos] == ')') { ++e.pos; break; }
      define_error_matched(e, e.pos);
      return;
    }
  }
  // Body, line by line.
  std::string value;
  // Each body line has its comments removed; a trailing backslash continues the body, becoming
  // '\n' in the value. in_comment carries a block comment into the next line.
  bool in_comment = false, first = true, bad = false;
  for (;;) {
    size_t le = line_end(t, e.pos);
    std::string line = t.substr(e.pos, le - e.pos);
    if (first) { line.erase(0, skip_blanks(line, 0)); first = false; }
    e.pos = le;
    auto ends_bs = [](const std::string& s) {
      size_t b = s.size();
      while (b > 0 && (is_blank(s[b - 1]) || s[b - 1] == '\r')) --b;
      return b > 0 && s[b - 1] == '\\';
    };
    bool bs = ends_bs(line);
    if (in_comment) {
      size_t c = line.find("*/");
      if (c != std::string::npos) { line.erase(0, c + 2); in_comment = false; }
      else if (bs) line = "\\";
      else {
        entry* f = cur_file();
        std::fprintf(stderr, "%s:%u: Unterminated comment in define\n", f ? f->name.c_str() : "", f ? f->line + 1 : 0);
        in_comment = false;
        line.clear();
      }
    }
    if (!in_comment) {
      for (size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i] != '/') continue;
        // A line comment drops the rest of the line but keeps the line's continuation backslash.
        if (line[i + 1] == '/') { line.erase(i); if (bs) line += '\\'; break; }
        if (line[i + 1] == '*') {
          size_t c = line.find("*/", i + 2);
          // After the erase, --i lets the loop's ++i look again at the character now at index i;
          // unsigned wrap at i == 0 returns to 0.
          if (c != std::string::npos) { line.erase(i, c + 2 - i); --i; continue; }
          line.erase(i);
          in_comment = true;
          if (bs) line += '\\';
          break;
        }
      }
    }
    while (!line.empty() && (is_blank(line.back()) || line.back() == '\r')) line.pop_back();
    bool cont = false;
    if (!line.empty() && line.back() == '\\') {
      line.pop_back();
      while (!line.empty() && is_blank(line.back())) line.pop_back();
      line += '\n';
      cont = true;
    }
    size_t from = value.size();
    value += line;
    if (formals.size() > 1) {
      // A byte 7 already in the body would read as a formal marker, so such a body is rejected.
      if (line.find('\x07') != std::string::npos) bad = true;
      else replace_formals(value, from, formals);
    }
    // The body's line end is consumed and echoed, so line numbers stay aligned.
    if (e.pos < t.size()) { eat_eol(e); out_c('\n'); }
    if (cont && e.pos < t.size()) continue;
    break;
  }
  if (bad) {
    error("error: implementation restriction - macro text may not contain a '\\a' character\n");
    return;
  }
  // warn is true here, so the -W modes apply to `define.
  qpp_define(name, value, false, (int)formals.size(), &defaults, &has_default, true);
}

// ---- macro uses ----

std::string stringified(std::string_view v) {
  std::string s;
  for (char c : v) {
    if (c == '"') s += "\\042";
    else if (c == '\\') s += "\\134";
    else s += c;
  }
  return s;
}

void start_expansion(std::string text, bool stringify, std::string_view name) {
  if (stringify) text = stringified(text);
  // An empty text pushes nothing, so the quote opened for stringify is closed here instead of by
  // end_entry.
  if (text.empty()) {
    if (stringify) out_c('"');
    return;
  }
  push_expansion(std::move(text), stringify, name);
}

// An undefined name warns and expands to nothing. A keyword macro writes its value directly,
// without rescanning. Built-ins use the current file's name and line. Macros without formals push
// their value, and macros with formals read an argument list and substitute it.
void expand_use(std::string_view name, bool stringify) {
  const qpp_macro* m = qpp_lookup(name);
  if (!m) {
    qpp_prefix();
    std::fprintf(stderr, "warning: macro %.*s undefined (and assumed null) at this point.\n", (int)name.size(), name.data());
    if (stringify) out_c('"');
    return;
  }
  if (m->keyword) {
    out_s(m->value);
    if (stringify) out_c('"');
    return;
  }
  if (m->builtin) {
    entry* f = cur_file();
    std::string v;
    if (m->name == "__LINE__") v = std::to_string(f ? f->line + 1 : 0);
    else v = "\"" + (f ? f->name : std::string()) + "\"";
    start_expansion(std::move(v), stringify, name);
    return;
  }
  if (m->argc <= 1) {
    start_expansion(m->value, stringify, name);
    return;
  }
  // Expect the argument list; an exhausted expansion gives way to the text after it.
  std::string mname(name);
  int nformal = m->argc - 1;
  for (;;) {
    entry& e = top();
    const std::string& t = e.text;
    e.pos = skip_blanks(t, e.pos);
    if (e.pos >= t.size()) {
      // An exhausted expansion is popped so the list can come from the text after it, but the last
      // file entry is never popped here.
      if (!e.is_file && g_stack.size() > 1) { end_entry(); continue; }
      break;
    }
    if (is_eol(t[e.pos])) { eat_eol(e); out_c('\n'); continue; }
    if (copy_comment(e)) continue;
    break;
  }
  entry& e = top();
  const std::string& t = e.text;
  if (e.pos >= t.size() || t[e.pos] != '(') {
    char buf[256];
    std::snprintf(buf, sizeof buf, "error: missing argument list for `%.*s.\n", (int)name.size(), name.data());
    error(buf);
    if (stringify) out_c('"');
    return;
  }
  ++e.pos;
  std::vector<std::string> args(1);
  int level = 0;
  bool done = false;
  while (e.pos < t.size() && !done) {
    char c = t[e.pos];
    // A string inside an argument is copied whole, so its commas and parentheses do not split
    // arguments; a string not closed on its line is an error.
    if (c == '"') {
      size_t le = line_end(t, e.pos + 1);
      size_t q = e.pos + 1;
      while (q < le && t[q] != '"') q += (t[q] == '\\' && q + 1 < le) ? 2 : 1;
      if (q >= le) {
        error("error: unterminated string.\n");
        e.pos = le;
        if (stringify) out_c('"');
        return;
      }
      args.back().append(t, e.pos, q + 1 - e.pos);
      e.pos = q + 1;
    } else if (c == '\'' && e.pos + 2 < t.size() && t[e.pos + 2] == '\'') {
      args.back().append(t, e.pos, 3);
      e.pos += 3;
    } else if (is_blank(c)) {
      e.pos = skip_blanks(t, e.pos);
      args.back() += ' ';
    } else if (is_eol(c)) {
      eat_eol(e);
      out_c('\n');
      args.back() += ' ';
    } else if (c == '(' || c == '{') {
      ++level;
      args.back() += c;
      ++e.pos;
    } else if ((c == ')' || c == '}') && level > 0) {
      --level;
      args.back() += c;
      ++e.pos;
    } else if (c == ')' || c == '}') {
      ++e.pos;
      done = true;
    } else if (c == ',' && level == 0) {
      ++e.pos;
      // Capped at 255 arguments, matching the formal limit.
      if (args.size() >= 255) {
        error("error: too many macro arguments - aborting\n");
        fatal();
      }
      args.emplace_back();
    } else if (c == '/' && copy_comment(e)) {
    } else {
      args.back() += c;
      ++e.pos;
    }
  }
  if (!done) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "error: unterminated argument list for `%s.\n", mname.c_str());
    error(buf);
    if (stringify) out_c('"');
    return;
  }
  for (std::string& a : args) {
    // Blank runs and line ends were already collapsed to one space, so removing one space at each
    // end trims an argument fully.
    if (!a.empty() && a.front() == ' ') a.erase(0, 1);
    if (!a.empty() && a.back() == ' ') a.pop_back();
  }
  // The table may have changed while copying comments? No: only output was written.
  m = qpp_lookup(mname);
  const char* err = nullptr;
  // More arguments than formals is an error; each missing trailing argument needs a default. For
  // `define M(a,b=2), `M(1) passes because has_default[2] is set.
  if ((int)args.size() > nformal) err = "error: too many arguments for `%s\n";
  else
    for (int i = (int)args.size() + 1; i <= nformal; ++i)
      if (!(i < (int)m->has_default.size() && m->has_default[i])) err = "error: too few arguments for `%s\n";
  if (err) {
    char buf[256];
    std::snprintf(buf, sizeof buf, err, mname.c_str());
    error(buf);
    if (stringify) out_c('"');
    return;
  }
  std::string x;
  const std::string& v = m->value;
  // Each marker is followed by a formal index. A non-empty argument wins, then the default; with
  // neither, the formal expands to nothing. So `M(1,) also gives b its default.
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\x07' && i + 1 < v.size()) {
      int a = (unsigned char)v[++i];
      const std::string* s = nullptr;
      if (a < (int)args.size() + 1 && a >= 1 && !args[a - 1].empty()) s = &args[a - 1];
      else if (a < (int)m->has_default.size() && m->has_default[a]) s = &m->defaults[a];
      if (s) x += *s;
    } else {
      x += v[i];
    }
  }
  // The substituted text is pushed as a new entry and rescanned, so macros inside it expand.
  start_expansion(std::move(x), stringify, mname);
}

void keyword_error(std::string_view word) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "error: macro expansion cannot be directive keywords ('`%.*s').\n", (int)word.size(), word.data());
  error(buf);
}

// A backquote at e.pos in a text state (or the attribute state when ATTR).
void text_backquote(entry& e, bool attr) {
  const std::string& t = e.text;
  size_t p = e.pos + 1;
  // In expansion text, `` is dropped (token paste), `" becomes a plain quote and `\`" becomes \".
  if (!e.is_file) {
    if (p < t.size() && t[p] == '`') { e.pos += 2; return; }
    if (p < t.size() && t[p] == '"') { out_c('"'); e.pos += 2; return; }
    if (t.compare(p, 3, "\\`\"") == 0) { out_s("\\\""); e.pos += 4; return; }
  } else if (p < t.size() && t[p] == '`') {
    if (p + 1 < t.size() && is_name_start(t[p + 1])) {
      size_t q = name_end(t, p + 1);
      std::string name = t.substr(p + 1, q - p - 1);
      e.pos = q;
      out_c('"');
      expand_use(name, true);
      return;
    }
    out_s("``");
    e.pos += 2;
    return;
  }
  // `\name is an escaped macro name ending at a blank or line end.
  if (p < t.size() && t[p] == '\\') {
    if (p + 1 < t.size() && is_blank(t[p + 1])) {
      error("error: malformed macro name.\n");
      e.pos = p + 1;
      return;
    }
    size_t q = p + 1;
    while (q < t.size() && !is_blank(t[q]) && !is_eol(t[q])) ++q;
    std::string name = t.substr(p + 1, q - p - 1);
    e.pos = q;
    expand_use(name, false);
    return;
  }
  // A backquote not followed by a name is copied as is.
  if (p >= t.size() || !is_name_start(t[p])) {
    out_c('`');
    ++e.pos;
    return;
  }
  size_t q = name_end(t, p);
  std::string w = t.substr(p, q - p);
  bool line_start = at_line_start(e, e.pos);
  size_t start = e.pos;
  e.pos = q;
  if (is_keyword(w)) {
    bool any;
    branch b = cur_branch(&any);
    bool blank_next = q < t.size() && is_blank(t[q]);
    // Directives are not allowed inside an attribute.
    if (attr) { keyword_error(w); return; }
    if (w == "define") {
      if (blank_next) do_define(e);
      else keyword_error(w);
    } else if (w == "undef") {
      // The name runs to a blank or line end, and the rest of the line is dropped.
      size_t r = skip_blanks(t, q);
      if (!blank_next || r >= t.size() || is_eol(t[r])) { keyword_error(w); return; }
      size_t s = r;
      while (s < t.size() && !is_blank(t[s]) && !is_eol(t[s])) ++s;
      qpp_undefine(std::string_view(t).substr(r, s - r));
      e.pos = line_end(t, s);
    } else if (w == "include") {
      // Only at the start of a line; include_line_step reads the rest of the line in M_INCLUDE
      // mode.
      if (!line_start) { keyword_error(w); return; }
      g_mode = M_INCLUDE;
      g_pending.clear();
      g_have_pending = false;
      g_inc_has_comment = false;
      g_inc_comment.clear();
    } else if (w == "line") {
      if (!line_start) { keyword_error(w); return; }
      size_t le = line_end(t, q);
      unsigned nl = 0;
      std::string nn;
      bool ok;
      check_line(e, q, le, &nl, &nn, &ok);
      // The directive is copied to the output even when invalid; only a valid one changes the
      // file's name and count.
      out_s(std::string_view(t).substr(start, le - start));
      e.pos = le;
      if (ok) {
        entry* f = cur_file();
        if (f) { f->name = nn; f->line = nl - 1 - 1; }
        // The directive's own line end raises the count to nl - 1, so the next line is nl.
      }
    } else if (w == "ifdef" || w == "ifndef") {
      open_group(e, w == "ifndef", false);
    } else if (w == "elsif") {
      std::string name;
      bool named = read_cond_name(e, &name);
      // Here the current branch is being copied: a named elsif after a taken branch becomes
      // B_SUPP, so the rest of the group is skipped.
      if (!any) {
        if (named) error("error: `elsif without a matching `ifdef.\n");
        else error("error: `elsif without a macro name.\n");
      } else if (b == B_TRUE) {
        if (named) g_conds.back().b = B_SUPP;
        else error("error: `elsif without a macro name.\n");
      } else if (b == B_ELSE_T) {
        error("error: `elsif after a matching `else.\n");
        g_conds.back().b = B_ELSE_S;
      }
    } else if (w == "else") {
      // After a taken branch the else part is skipped.
      if (!any) error("error: `else without a matching `ifdef.\n");
      else if (b == B_TRUE) g_conds.back().b = B_ELSE_S;
      else if (b == B_ELSE_T) { error("error: `else after a matching `else.\n"); g_conds.back().b = B_ELSE_S; }
    } else if (w == "endif") {
      if (!any) error("error: `endif without a matching `ifdef.\n");
      else close_group();
    }
    return;
  }
  if (w == "pragma" && line_start && !attr) {
    size_t le = line_end(t, q);
    check_pragma(t, q, le);
    out_s(std::string_view(t).substr(start, le - start));
    e.pos = le;
    return;
  }
  expand_use(w, false);
}

// A backquote at e.pos in a skipping state: only the conditional directives count.
void skip_backquote(entry& e) {
  // Precondition: a group is open, since this runs only while skipping. With A undefined and B
  // defined, `ifdef A goes B_FALSE, `elsif B goes B_TRUE, then `else goes B_ELSE_S.
  const std::string& t = e.text;
  size_t p = e.pos + 1;
  if (p >= t.size() || !is_name_start(t[p])) { ++e.pos; return; }
  size_t q = name_end(t, p);
  std::string w = t.substr(p, q - p);
  e.pos = q;
  cond& c = g_conds.back();
  if (w == "ifdef" || w == "ifndef") {
    // A group nested in skipped text opens as B_SUPP.
    open_group(e, w == "ifndef", true);
  } else if (w == "elsif") {
    std::string name;
    bool named = read_cond_name(e, &name);
    if (c.b == B_ELSE_S) {
      if (named) error("error: `elsif after a matching `else.\n");
    } else if (!named) {
      error("error: `elsif without a macro name.\n");
    } else if (c.b == B_FALSE) {
      c.b = qpp_is_defined(name) ? B_TRUE : B_FALSE;
    }
  } else if (w == "else") {
    // A group still waiting for a branch takes its else; one that already took a branch skips it.
    if (c.b == B_FALSE) c.b = B_ELSE_T;
    else if (c.b == B_SUPP) c.b = B_ELSE_S;
    else error("error: `else after a matching `else.\n");
  } else if (w == "endif") {
    close_group();
  }
}

// Handles one token of an `include line per call. The name comes from "..." or `"...`", the first
// comment is kept, and macro uses are pushed and scanned in this same mode, so a macro can supply
// the name. At the line end the include is carried out.
void include_line_step(entry& e) {
  const std::string& t = e.text;
  char c = t[e.pos];
  if (is_blank(c)) { ++e.pos; return; }
  if (is_eol(c)) {
    eat_eol(e);
    if (!g_have_pending) {
      error("error: malformed `include directive. No file name given.\n");
      g_mode = M_TEXT;
      out_c('\n');
      return;
    }
    do_include();
    return;
  }
  bool bq = c == '`' && e.pos + 1 < t.size() && t[e.pos + 1] == '"';
  if (c == '"' || bq) {
    size_t s = e.pos + (bq ? 2 : 1);
    size_t close = bq ? t.find("`\"", s) : t.find('"', s);
    size_t le = line_end(t, s);
    if (close == std::string::npos || close > le) {
      error("error: malformed `include directive. Did you quote the file name?\n");
      g_mode = M_ERRLINE;
      return;
    }
    if (g_have_pending) {
      error("error: malformed `include directive. Extra junk on line?\n");
      // A second quoted name on one line is fatal.
      fatal();
    }
    g_pending = t.substr(s, close - s);
    g_have_pending = true;
    e.pos = close + (bq ? 2 : 1);
    return;
  }
  if (c == '`' && e.pos + 1 < t.size() && is_name_start(t[e.pos + 1])) {
    size_t q = name_end(t, e.pos + 1);
    std::string w = t.substr(e.pos + 1, q - e.pos - 1);
    e.pos = q;
    if (is_keyword(w)) keyword_error(w);
    else expand_use(w, false);
    return;
  }
  if (c == '/' && e.pos + 1 < t.size() && (t[e.pos + 1] == '/' || t[e.pos + 1] == '*')) {
    size_t le = line_end(t, e.pos);
    size_t end;
    if (t[e.pos + 1] == '/') end = le;
    else {
      size_t close = t.find("*/", e.pos + 2);
      // A block comment running past the line switches to M_INCCOMMENT, which includes the file
      // once the comment closes.
      if (close == std::string::npos || close > le) { e.pos += 2; g_mode = M_INCCOMMENT; return; }
      end = close + 2;
    }
    if (!g_inc_has_comment) {
      g_inc_has_comment = true;
      g_inc_comment = t.substr(e.pos, end - e.pos);
    }
    e.pos = end;
    return;
  }
  error("error: malformed `include directive. Did you quote the file name?\n");
  g_have_pending = false;
  g_mode = M_ERRLINE;
}

// Reports and counts each group still open, innermost first.
void check_open_conditionals() {
  while (!g_conds.empty()) {
    const cond& c = g_conds.back();
    std::fprintf(stderr, "%s:%u: error: This `ifdef lacks an `endif.\n", c.file.c_str(), c.line + 1);
    ++qpp_errors;
    g_conds.pop_back();
  }
}

// Set when a source cannot be read; the check for open groups is then skipped.
bool g_source_failed = false;

}  // namespace

// Prints the innermost file's name and line, or ":0: " with no file.
void qpp_prefix() {
  entry* f = cur_file();
  std::fprintf(stderr, "%s:%u: ", f ? f->name.c_str() : "", f ? f->line + 1 : 0);
}

void qpp_scan_reset() {
  g_stack.clear();
  g_conds.clear();
  g_mode = M_TEXT;
  g_next_source = 0;
  g_files = g_expansions = 0;
  g_pending.clear();
  g_have_pending = g_inc_has_comment = false;
  g_inc_comment.clear();
  g_source_failed = false;
  qpp_errors = 0;
  qpp_set = qpp_settings{};
  // Slot 0 is refilled by do_include with the current file's directory; "." is tried next.
  qpp_set.include_dirs = {"", "."};
}

// Pushes text as a file entry without disk access, dependency record or line marker.
void qpp_push_text(std::string_view name, std::string text) {
  push_file(std::string(name), std::move(text));
}

// Returns false when no sources remain or the source cannot be read. VHDL sources are read from
// the translator's output when one is set. first decides whether the line marker starts with a
// newline.
bool qpp_open_next_source(bool first) {
  if (g_next_source >= qpp_set.sources.size()) return false;
  const std::string& name = qpp_set.sources[g_next_source++];
  std::string text;
  bool ok = false;
  size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  if ((ext == ".vhd" || ext == ".vhdl") && !qpp_set.xlat_cmd.empty()) {
    // The translator is started with an argument list, so no file or directory name is ever
    // seen by a command interpreter.
    std::vector<std::string> argv = {qpp_set.xlat_cmd, "-w", qpp_set.xlat_work};
    for (const std::string& l : qpp_set.xlat_libdirs) { argv.push_back("-L"); argv.push_back(l); }
    argv.push_back(name);
    if (qpp_set.verbose) {
      std::string cmd;
      for (const std::string& a : argv) cmd += (cmd.empty() ? "" : " ") + a;
      std::fprintf(stderr, "Invoke qbxlat: %s\n", cmd.c_str());
    }
    plat_pipe pp;
    if (plat_pipe_open(argv, "r", &pp)) {
      ok = read_whole(pp.stream, &text);
      plat_pipe_close(&pp);
    }
  } else if (FILE* f = std::fopen(name.c_str(), "rb")) {
    ok = read_whole(f, &text);
    std::fclose(f);
  }
  if (!ok) {
    // When errno is zero, ENOENT is reported instead.
    std::fprintf(stderr, "%s: %s\n", name.c_str(), std::strerror(errno ? errno : ENOENT));
    ++qpp_errors;
    g_source_failed = true;
    return false;
  }
  if (qpp_set.line_markers) {
    out_s(first ? "`line 1 \"" : "\n`line 1 \"");
    out_s(name);
    out_s("\" 0\n");
  }
  write_dep(true, name);
  push_file(name, std::move(text));
  return true;
}

void qpp_set_output(std::string& out, FILE* sink) {
  g_out = &out;
  g_sink = sink;
}

// Runs until the stack is empty. Output is flushed past 64 KiB, exhausted entries are popped, and
// the non-text modes are handled first. Skipped text keeps only its line ends, and the rest is
// copied or handed to the backquote handling.
void qpp_scan() {
  std::string& out = *g_out;
  FILE* sink = g_sink;
  while (!g_stack.empty()) {
    if (sink && out.size() > (1u << 16)) {
      std::fwrite(out.data(), 1, out.size(), sink);
      out.clear();
    }
    entry& e = top();
    const std::string& t = e.text;
    if (e.pos >= t.size()) {
      // An `include on a file's last line without a line end is still carried out.
      if (g_mode == M_INCLUDE && e.is_file) {
        if (g_have_pending) do_include();
        else g_mode = M_TEXT;
        // If the include pushed a file, scanning goes on there instead of ending e.
        if (&top() != &e) continue;
      }
      if (g_mode == M_ERRLINE) g_mode = M_TEXT;
      end_entry();
      continue;
    }
    char c = t[e.pos];
    switch (g_mode) {
      case M_COMMENT:
      case M_ATTR: {
        const char* close = g_mode == M_COMMENT ? "*/" : "*)";
        // Comments and attributes are copied to their close; inside an attribute, backquotes are
        // still handled.
        if (is_eol(c)) { eat_eol(e); out_c('\n'); }
        else if (c == close[0] && e.pos + 1 < t.size() && t[e.pos + 1] == close[1]) { out_s(close); e.pos += 2; g_mode = M_TEXT; }
        else if (g_mode == M_ATTR && c == '`') text_backquote(e, true);
        else { out_c(c); ++e.pos; }
        continue;
      }
      case M_STRING:
        if (is_eol(c)) { eat_eol(e); out_c('\n'); }
        else if (c == '\\' && e.pos + 1 < t.size() && (t[e.pos + 1] == '\\' || t[e.pos + 1] == '"' || t[e.pos + 1] == '`')) { out_c(c); out_c(t[e.pos + 1]); e.pos += 2; }
        else { out_c(c); ++e.pos; if (c == '"') g_mode = M_TEXT; }
        continue;
      case M_INCLUDE:
        include_line_step(e);
        continue;
      case M_INCCOMMENT:
        if (is_eol(c)) eat_eol(e);
        else if (c == '*' && e.pos + 1 < t.size() && t[e.pos + 1] == '/') { e.pos += 2; do_include(); }
        else ++e.pos;
        continue;
      case M_ERRLINE:
        // The line end is left for text mode, which counts and echoes it.
        if (is_eol(c)) g_mode = M_TEXT;
        else ++e.pos;
        continue;
      case M_SKIPCOMMENT:
        if (is_eol(c)) { eat_eol(e); out_c('\n'); }
        else if (c == '*' && e.pos + 1 < t.size() && t[e.pos + 1] == '/') { e.pos += 2; g_mode = M_TEXT; }
        else ++e.pos;
        continue;
      case M_TEXT:
        break;
    }
    if (skipping()) {
      // Skipped text writes only its line ends, so output lines stay aligned with the source.
      if (is_eol(c)) { eat_eol(e); out_c('\n'); }
      else if (c == '/' && e.pos + 1 < t.size() && t[e.pos + 1] == '/') e.pos = line_end(t, e.pos);
      else if (c == '/' && e.pos + 1 < t.size() && t[e.pos + 1] == '*') { e.pos += 2; g_mode = M_SKIPCOMMENT; }
      else if (c == '`') skip_backquote(e);
      else ++e.pos;
      continue;
    }
    switch (c) {
      case '\n':
      case '\r':
        eat_eol(e);
        out_c('\n');
        break;
      case '/':
        if (e.pos + 1 < t.size() && t[e.pos + 1] == '/') {
          size_t le = line_end(t, e.pos);
          out_s(std::string_view(t).substr(e.pos, le - e.pos));
          e.pos = le;
        } else if (e.pos + 1 < t.size() && t[e.pos + 1] == '*') {
          out_s("/*");
          e.pos += 2;
          g_mode = M_COMMENT;
        } else {
          out_c(c);
          ++e.pos;
        }
        break;
      case '(':
        // "(*)" is copied as is and does not start an attribute.
        if (t.compare(e.pos, 3, "(*)") == 0) { out_s("(*)"); e.pos += 3; }
        else if (e.pos + 1 < t.size() && t[e.pos + 1] == '*') { out_s("(*"); e.pos += 2; g_mode = M_ATTR; }
        else { out_c(c); ++e.pos; }
        break;
      case '"':
        out_c(c);
        ++e.pos;
        g_mode = M_STRING;
        break;
      case '`':
        text_backquote(e, false);
        break;
      default: {
        // Copy a run of ordinary characters at once.
        size_t q = e.pos + 1;
        while (q < t.size()) {
          char d = t[q];
          // The run stops at every character that has its own case above.
          if (d == '\n' || d == '\r' || d == '/' || d == '(' || d == '"' || d == '`') break;
          ++q;
        }
        out_s(std::string_view(t).substr(e.pos, q - e.pos));
        e.pos = q;
      }
    }
  }
  if (!g_source_failed) check_open_conditionals();
}
