/*
 * Turns a netlist source (a file, the in-memory line array or an IPC channel) into a linked list
 * of cards, calling itself for each .include and splicing the included cards in after a comment
 * marker. inp_read_lines pulls lines through line_source, folds their case with fold_case, and
 * handles .title, .lib used as include and double-backslash continuation while building cards. At
 * depth 0 it then adds the gnd card, expands .lib and .libsave sections, and puts back .end and
 * the title. Finally it cuts inline comments of this file's own cards and joins '+' cards into the
 * regular card before them. The open-file stack, the last include directory, the .control count
 * and the .libsave counter are process-wide and shared by all recursive calls.
 */
#include "line_reader.h"

#include <cstring>
#include <memory>

#include "compat.h"
#include "frontend_services.h"
#include "input_tokens.h"
#include "line_cleanup.h"
#include "pathresolve.h"
#include "platform.h"
#include "preprocess.h"
#include "word_helpers.h"

// Shared by every recursive call, so an include read inside a .control block sees the outer
// nesting.
int inp_control_nesting = 0;
inp_ipc_channel inp_ipc;

namespace {

std::string g_last_include_dir;  // directory of the last included file
// Numbers the lib_outN.lib files written for .libsave; it starts at 1 and only grows.
int g_libsave_counter = 1;
// Files being read right now (full paths), to stop a file from including itself.
std::vector<std::string> g_open_files;

const char* const kCircbyline = "circbyline";

// Reads the whole stream; lines are then cut from the buffer.
std::string slurp(FILE* fp) {
  std::string data;
  // Reads 64 KiB at a time until fread returns 0, so a read error ends the data just as end of
  // file would.
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) data.append(buf, n);
  return data;
}

// Yields lines from one of three sources, checked in this order: the IPC channel, the moved-in
// memory lines, or the slurped file buffer.
struct line_source {
  bool intfile = false;
  std::vector<std::string> mem;
  size_t mem_pos = 0;
  std::string data;
  size_t pos = 0;
  bool first = true;
  int depth = 0;

  // Next line; false at the end. *physical counts the physical lines consumed (empty lines
  // skipped on the way are counted too).
  bool ipc = false;

  bool next(std::string* out, unsigned* physical) {
    *physical = 0;
    if (ipc) {
      int st = inp_ipc.read_line(out);
      // Status 2 is the end of input; any other nonzero status ends the process.
      if (st == 2) return false;
      if (st != 0) {
        fe_err("Error: IPC status not o.k.\n");
        fe_terminate(1);
      }
      while (!out->empty() && (out->back() == '\n' || out->back() == '\r')) out->pop_back();
      *physical = 1;
      return true;
    }
    if (intfile) {
      if (mem_pos >= mem.size()) return false;
      *out = std::move(mem[mem_pos++]);
      *physical = 1;
      return true;
    }
    while (pos < data.size()) {
      size_t e = data.find('\n', pos);
      bool had_nl = e != std::string::npos;
      if (!had_nl) e = data.size();
      ++*physical;
      // The first physical line of the top file is the title: it is returned even when blank,
      // capped at 4999 characters, and loses only a trailing carriage return.
      if (first && depth == 0) {
        first = false;
        size_t len = e - pos;
        if (len > 4999) len = 4999;
        out->assign(data, pos, len);
        if (!out->empty() && out->back() == '\r') out->pop_back();
        pos = had_nl ? e + 1 : e;
        return true;
      }
      // Other lines lose leading blanks and every carriage return, and blank lines are still added
      // to *physical; after the title, "\n\n  r1 1 0 5\r\n" gives *physical 3 and "r1 1 0 5".
      first = false;
      size_t b = pos;
      while (b < e && (data[b] == ' ' || data[b] == '\t' || data[b] == '\r')) ++b;
      pos = had_nl ? e + 1 : e;
      if (b == e) continue;  // empty line: only counted
      out->clear();
      out->reserve(e - b);
      for (size_t i = b; i < e; ++i) {
        if (data[i] != '\r') out->push_back(data[i]);
      }
      return true;
    }
    return false;
  }
};

bool starts(const std::string& s, const char* p) { return prefix(p, s); }

// Folds only ASCII capitals in [from, to), stopping at the string's end.
void fold_lower(std::string& s, size_t from, size_t to) {
  for (size_t i = from; i < to && i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') s[i] = (char)(c - 'A' + 'a');
  }
}

// KW must be a whole first word in any case, followed by the end or a blank, so "plotx" does not
// match "plot".
bool word_is(const std::string& s, const char* kw) {
  size_t n = std::strlen(kw);
  if (!ciprefix(kw, s)) return false;
  return s.size() == n || itok_blank(s[n]);
}

// Folds the line to lower case except where case matters (file names, titles, labels).
void fold_case(std::string& line) {
  std::string low = line;
  fold_lower(low, 0, low.size());
  // For plot commands, the text after title, xlabel or ylabel (a quoted string or one word) keeps
  // its case; "plot v(OUT) title 'My Plot'" becomes "plot v(out) title 'My Plot'".
  if (word_is(low, "plot") || word_is(low, "gnuplot") || word_is(low, "hardcopy")) {
    std::string r;
    size_t i = 0, n = line.size();
    while (i < n) {
      bool kw = false;
      for (const char* k : {"title", "xlabel", "ylabel"}) {
        size_t kl = std::strlen(k);
        if (low.compare(i, kl, k) == 0 && (i == 0 || itok_blank(line[i - 1])) &&
            (i + kl >= n || itok_blank(line[i + kl]))) {
          r.append(low, i, kl);
          i += kl;
          while (i < n && itok_blank(line[i])) r.push_back(line[i++]);
          if (i < n && (line[i] == '\'' || line[i] == '"')) {
            char q = line[i];
            size_t e = line.find(q, i + 1);
            e = (e == std::string::npos) ? n : e + 1;
            r.append(line, i, e - i);
            i = e;
          } else {
            while (i < n && !itok_blank(line[i])) r.push_back(line[i++]);
          }
          kw = true;
          break;
        }
      }
      if (!kw) r.push_back(low[i++]);
    }
    line = r;
    return;
  }
  // Only the part before a '>' redirection is folded, so the output file name keeps its case.
  if (word_is(low, "print") || word_is(low, "eprint") || word_is(low, "eprvcd") || word_is(low, "asciiplot")) {
    size_t gt = line.find('>');
    fold_lower(line, 0, gt == std::string::npos ? line.size() : gt);
    return;
  }
  // File-reading models with exactly two double quotes keep the text between them; with any other
  // count the whole line is folded.
  if (starts(low, ".model")) {
    bool filemodel = false;
    for (const char* k : {"filesource", "table2d", "table3d", "d_state", "d_source", "d_process", "d_cosim"}) {
      if (low.find(k) != std::string::npos) filemodel = true;
    }
    if (filemodel) {
      size_t q1 = line.find('"');
      size_t q2 = q1 == std::string::npos ? q1 : line.find('"', q1 + 1);
      bool two = q2 != std::string::npos && line.find('"', q2 + 1) == std::string::npos;
      if (two) {
        fold_lower(line, 0, q1);
        fold_lower(line, q2 + 1, line.size());
        return;
      }
    }
    line = low;
    return;
  }
  // Commands that name files or print text are left exactly as written.
  for (const char* k : {"write", "wrdata", ".lib", ".inc", "codemodel", "osdi", "pre_osdi", "echo",
                        "shell", "source", "cd ", "load", "setcs"}) {
    if (starts(low, k)) return;
  }
  line = low;
}

// Resolves and reads an include; returns the included cards and the last one.
struct include_result {
  card* first = nullptr;
  card* last = nullptr;
};

// Names where the failing include was read (the calling program's netlist or the file), then ends
// the process.
[[noreturn]] void include_fatal_tail(bool intfile, const char* file_name) {
  if (intfile) fe_err("    While reading the netlist sent by the calling program\n");
  else fe_err("    While reading %s\n", file_name);
  fe_terminate(1);
}

}  // namespace

// A function-local static, so the array is built on first use.
std::vector<std::string>& inp_memory_lines() {
  static std::vector<std::string> lines;
  return lines;
}

// The list form of the variable is read first, and a plain string value becomes a one-element
// list; a directory already present returns 0 without setting the variable again.
int inp_add_sourcepath(const char* file_name, const char* dir) {
  if ((file_name && dir) || (!file_name && !dir)) return 1;
  std::string d = dir ? std::string(dir) : plat_dirname(file_name);
  std::vector<fe_value> list;
  if (!fe_var_list("sourcepath", &list)) {
    std::string cur;
    if (fe_var_string("sourcepath", &cur)) {
      fe_value v;
      v.kind = fe_value::STRING;
      v.sval = cur;
      list.push_back(v);
    }
  }
  for (const fe_value& v : list) {
    if (v.kind == fe_value::STRING && v.sval == d) return 0;  // already searched
  }
  fe_value v;
  v.kind = fe_value::STRING;
  v.sval = d;
  list.push_back(v);
  fe_set_list("sourcepath", list);
  return 0;
}

card* inp_read_lines(FILE* fp, int depth, const char* dir, const char* file_name, bool comfile,
                     bool intfile, unsigned* next_linenum) {
  line_source src;
  src.intfile = intfile;
  src.depth = depth;
  // The channel is used only when both callbacks are set and active() is true, and it then takes
  // the place of memory and file input.
  src.ipc = inp_ipc.active && inp_ipc.read_line && inp_ipc.active();
  if (src.ipc) {
    // lines come from the channel
  } else if (intfile) {
    // The lines are moved out and the array cleared, so a second read finds it empty.
    src.mem = std::move(inp_memory_lines());
    inp_memory_lines().clear();
    file_name = kCircbyline;
  } else if (fp) {
    src.data = slurp(fp);
  }
  const char* fname = inp_intern_file_name(file_name ? file_name : "");
  if (!intfile && file_name) inp_add_sourcepath(file_name, nullptr);
  // Files being read right now: an include of one of them would never end.
  struct open_guard {
    bool on = false;
    // Pops the entry on every return, so g_open_files holds exactly the current include chain.
    ~open_guard() {
      if (on) g_open_files.pop_back();
    }
  } guard;
  if (!intfile && file_name && *file_name) {
    g_open_files.push_back(plat_full_path(file_name).value_or(file_name));
    guard.on = true;
  }

  // call_dir starts as the caller's directory; if none was given, it becomes the directory of the
  // first include and is the base for later includes and library expansion.
  std::string call_dir = dir ? dir : "";
  bool have_dir = dir != nullptr;
  // file_line counts physical lines of this file; deck_line numbers this file's cards, include
  // markers and included cards in one sequence.
  unsigned file_line = 0, deck_line = 1;
  std::string title;
  bool have_title = false, end_seen = false, cont_pending = false;
  card* first = nullptr;
  card* last = nullptr;
  std::vector<card*> own;  // cards read from this file itself (not included ones)
  // Runs parallel to own: whether each card was inside a .control block when read, used later for
  // the '$' rule of the comment cutter.
  std::vector<bool> own_in_control;
  std::string line;
  unsigned phys = 0;

  // Each appended card takes the scope of the card before it; the first card keeps its own.
  auto append = [&](card* c) {
    if (!first) first = c;
    else {
      c->scope = last->scope;
      last->next = c;
    }
    last = c;
  };

  while (src.next(&line, &phys)) {
    file_line += phys;
    // A line starting with '@' ends the input, and nothing after it is read.
    if (!line.empty() && line[0] == '@') break;
    if (ciprefix(".control", line)) ++inp_control_nesting;
    else if (ciprefix(".endc", line)) --inp_control_nesting;

    // The text after .title is kept to replace the first card later, and the line itself becomes a
    // comment.
    if (ciprefix(".title", line)) {
      size_t p = 6;
      while (p < line.size() && itok_blank(line[p])) ++p;
      size_t e = line.find_first_of("\r\n", p);
      title = line.substr(p, e == std::string::npos ? std::string::npos : e - p);
      have_title = true;
      line[0] = '*';
    }
    // In the lt and ps dialects a library reference (file and section) includes the whole
    // file; a one-word .lib line is a section header of that file and stays as it is.
    if ((newcompat.lt || newcompat.ps) && ciprefix(".lib", line) && !ciprefix(".libsave", line) &&
        (line.size() == 4 || itok_blank(line[4])) && itok_count_words(line.c_str()) >= 3) {
      fe_err("  File included as:   .inc %s\n", line.c_str() + std::min<size_t>(5, line.size()));
      line.replace(0, 4, ".inc");
    }
    // Handles .include, .inc and .incpslt; the line the include came from is kept unchanged for
    // the marker card.
    if (ciprefix(".inc", line)) {
      // .include, .inc, .incpslt
      bool pslt = ciprefix(".incpslt", line);
      // .incpslt reads the file with only the any, ps and lt flags set, and the previous flags
      // come back after the include.
      compat_modes saved = newcompat;
      if (pslt) {
        newcompat = compat_modes{};
        newcompat.any = newcompat.ps = newcompat.lt = true;
      }
      std::string inc = line;
      inp_cut_comment(inc, false, true);
      const char* s = itok_skip_nonws(inc.c_str());
      s = itok_skip_ws(s);
      std::string arg, written;
      bool ok = false;
      // The name comes from the comment-cut copy: a quoted name up to the matching quote (an empty
      // one is an error), or the first word.
      if (*s == '"' || *s == '\'') {
        const char* e = std::strchr(s + 1, *s);
        if (e && e > s + 1) {
          arg.assign(s + 1, e);
          ok = true;
        }
      } else if (*s) {
        arg.assign(s, itok_skip_nonws(s));
        ok = true;
      }
      if (!ok) {
        fe_err("Error: .include filename missing\n");
        include_fatal_tail(intfile, fname);
      }
      std::string path;
      // Lookup order: the caller's directory (or none), then the directory of the last include.
      bool found = inp_pathresolve_at(arg.c_str(), have_dir ? call_dir.c_str() : nullptr, &path);
      if (!found && !g_last_include_dir.empty())
        found = inp_pathresolve_at(arg.c_str(), g_last_include_dir.c_str(), &path);
      if (!found) {
        fe_err("Error: Could not find include file %s\n", arg.c_str());
        include_fatal_tail(intfile, fname);
      }
      // Comparing the full path with every file still open catches cycles of any length, such as
      // a.cir including b.cir including a.cir.
      std::string full = plat_full_path(path.c_str()).value_or(path);
      for (const std::string& f : g_open_files) {
        if (f == full) {
          fe_err("Error: include file %s includes itself (directly or through other files)\n", path.c_str());
          include_fatal_tail(intfile, fname);
        }
      }
      // A directory is handled like a file that could not be opened.
      FILE* ifp = plat_is_dir(path.c_str()) ? nullptr : std::fopen(path.c_str(), "rb");
      if (!ifp) {
        fe_err("Error: .include statement failed.\nCould not open file\n%s\n", path.c_str());
        include_fatal_tail(intfile, path.c_str());
      }
      std::string inc_dir = plat_dirname(path);
      unsigned dummy = 0;
      // At depth+1 the first line is never a title and no gnd or library step runs; the included
      // cards get their own comment and continuation passes inside this call.
      card* inc_first = inp_read_lines(ifp, depth + 1, inc_dir.c_str(), path.c_str(), false, false, &dummy);
      std::fclose(ifp);
      // Kept to at most 511 characters.
      g_last_include_dir = inc_dir.substr(0, 511);
      if (!have_dir) {
        call_dir = inc_dir;
        have_dir = true;
      }
      // The include line stays as a comment at its place.
      std::string marker = line;
      marker[0] = '*';
      card* ic = card_new(std::move(marker), deck_line++, file_line, fname);
      append(ic);
      own.push_back(ic);
      own_in_control.push_back(inp_control_nesting > 0);
      const char* inc_name = inp_intern_file_name(arg);
      const char* inner_name = inp_intern_file_name(path);
      // Included cards carry the name as written in the .include instead of the resolved path, and
      // .incpslt marks them.
      for (card* c = inc_first; c; c = c->next) {
        if (c->source_file == inner_name) c->source_file = inc_name;
        c->incpslt = pslt ? 1 : c->incpslt;
      }
      // Dialect rewrites apply to the included cards only; the survivors are renumbered from
      // deck_line and appended after the marker, taking its scope.
      if (inc_first) {
        if (newcompat.lt && !newcompat.a) inc_first = inp_lt_rewrite(inc_first);
        if (newcompat.ps && !newcompat.a) inc_first = inp_ps_rewrite(inc_first);
        if (!inc_first) {
          fe_err("Error: no lines left after the compatibility rewrites of %s\n", path.c_str());
          fe_terminate(1);
        }
        for (card* c = inc_first; c; c = c->next) {
          c->linenum = deck_line++;
          c->scope = ic->scope;
          last->next = c;
          last = c;
        }
      }
      if (pslt) newcompat = saved;
      // The include line goes on to become a closing comment card "*end of: name" after the
      // included cards.
      line = std::string("*end of: ") + arg;
    }

    fold_case(line);
    // fold_case leaves echo text as written; here each word starting with '$' after a blank is
    // folded up to the next space.
    if (ciprefix("echo", line)) {
      for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '$' && (i == 0 || itok_blank(line[i - 1]))) {
          size_t e = line.find(' ', i);
          fold_lower(line, i, e == std::string::npos ? line.size() : e);
        }
      }
    }
    // The value of CORVANE_INPUT_DIR goes before the closing parenthesis: "set sourcepath = ( a )"
    // with "/x" becomes "set sourcepath = ( a  /x ) ".
    if (ciprefix("set", line)) {
      const char* p = itok_skip_ws(line.c_str() + 3);
      if (std::strncmp(p, "sourcepath ", 11) == 0) {
        size_t rp = line.find(')');
        if (rp != std::string::npos) {
          std::string inp_dir = plat_getenv("CORVANE_INPUT_DIR").value_or("");
          line = line.substr(0, rp) + " " + inp_dir + " ) " + line.substr(rp + 1);
        } else {
          fe_err("Warning: no closing parens found in 'set sourcepath' statement\n");
        }
      }
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();

    // .end is turned into the comment "*end" here; at depth 0 a real .end card is appended again
    // after library expansion.
    if (ciprefix(".end", line) && (line.size() == 4 || itok_blank(line[4]))) {
      end_seen = true;
      line = "*" + line.substr(1);
      if (cont_pending) {
        line = "+" + line;
        cont_pending = false;
      }
    } else if (cont_pending) {
      line = "+" + line;
      cont_pending = false;
      bool comment = line.size() > 1 && (line[1] == '*' || line[1] == '$');
      size_t e = line.size();
      while (e > 0 && itok_blank(line[e - 1])) --e;
      if (!comment && e >= 3 && line[e - 1] == '\\' && line[e - 2] == '\\') {
        line[e - 1] = line[e - 2] = ' ';
        cont_pending = true;
      }
    } else {
      // A non-comment line ending in two backslashes has them blanked, and the next line gets a
      // '+' prefix to become its continuation.
      bool comment = !line.empty() && (line[0] == '*' || line[0] == '$');
      size_t e = line.size();
      while (e > 0 && itok_blank(line[e - 1])) --e;
      if (!comment && e >= 2 && line[e - 1] == '\\' && line[e - 2] == '\\') {
        line[e - 1] = line[e - 2] = ' ';
        cont_pending = true;
      }
    }
    card* c = card_new(std::move(line), deck_line++, file_line, fname);
    append(c);
    own.push_back(c);
    // A .control line counts as inside its own block.
    own_in_control.push_back(inp_control_nesting > 0 || ciprefix(".control", c->line));
    line.clear();
  }

  // A deck whose first card starts with *cv_script is a script: no gnd card, no library expansion,
  // and the '$' rule of control blocks for every card.
  bool script = first && ciprefix("*cv_script", first->line);
  if (depth == 0 && first && !comfile && !script) {
    bool no_gnd = fe_var_bool("no_auto_gnd");
    // The gnd card, or a comment when no_auto_gnd is set, goes right after the title card with
    // number 1.
    card* g = card_insert_after(first, no_gnd ? "* gnd is not set to 0 automatically " : ".global gnd", 1, 0,
                                inp_intern_file_name("internal"));
    if (last == first) last = g;
    // Libraries are expanded only outside the lt, ps and s3 dialects; after an expansion the loop
    // goes on after the last inserted card.
    if (!newcompat.lt && !newcompat.ps && !newcompat.s3) {
      for (card* c = first; c; c = c->next) {
        if (ciprefix(".libsave", c->line)) {
          // The text after ".libsave " (9 characters), used only in the message.
          std::string what = c->line.size() > 9 ? c->line.substr(9) : std::string();
          card* l = inp_expand_library(c, call_dir.c_str());
          char buf[600];
          std::snprintf(buf, sizeof buf, "%s/lib_out%d.lib", call_dir.empty() ? "." : call_dir.c_str(),
                        g_libsave_counter++);
          FILE* out = std::fopen(buf, "w");
          if (!out) {
            fe_err("Warning: Can't open file %s \n    command .libsave ignored!\n", buf);
          } else {
            for (card* d = c; d; d = d->next) {
              if (d->is_comment() || ciprefix(".libsave", d->line)) continue;
              std::fprintf(out, "%s\n", d->line.c_str());
            }
            std::fclose(out);
            fe_out("\nLibrary\n%s\nsaved to %s\n", what.c_str(), buf);
          }
          c = l;
        } else if (ciprefix(".lib", c->line)) {
          // With soacheck set, a .param SWSOA=1 card is put right after the .lib card before the
          // section is expanded.
          if (fe_var_bool("soacheck"))
            card_insert_after(c, ".param SWSOA=1", c->linenum + 1, 0, inp_intern_file_name("internal"));
          c = inp_expand_library(c, call_dir.c_str());
        }
      }
      // Expansion inserted cards, so the tail is found again.
      last = card_last(first);
    }
    // The .end turned into a comment earlier comes back as the last card, after any library
    // sections.
    if (end_seen) {
      card* e = card_new(".end", deck_line++, file_line, fname);
      e->scope = last->scope;
      last->next = e;
      last = e;
    }
    // The text of .title replaces the first-line title.
    if (have_title) first->line = title;
  }

  // Inline comments of the lines of this file (included cards were done by their own call).
  if (first) {
    // A command file, a script or an unclosed .control puts every card under the '$'-needs-a-blank
    // rule.
    bool whole_control = comfile || script || inp_control_nesting != 0;
    for (size_t i = 0; i < own.size(); ++i) {
      card* c = own[i];
      // The title card of the top file is never cut, and '#' lines only become comments.
      if (c == first && depth == 0) continue;
      if (c->line.empty() || c->line[0] == '*') continue;
      if (c->line[0] == '#') {
        c->line[0] = '*';
        continue;
      }
      bool in_control = whole_control || own_in_control[i];
      // A .endc line follows the deck mode, not the block it closes.
      if (ciprefix(".endc", c->line)) in_control = whole_control;
      inp_cut_comment(c->line, in_control, false);
    }
  }

  // Continuation lines: join "+" cards to the last regular card.
  if (first) {
    // A '+' card adds its text after the '+' to the joined text of the last regular card and
    // becomes a comment; comment cards between them are deleted. At the next regular card, or at
    // the end, the joined text replaces the regular card and the last continuation comment is
    // removed. "r1 1 0", "* note", "+ 5k" leave "r1 1 0  5k".
    card* start = depth == 0 ? first->next : first;
    card* regular = nullptr;       // last regular card
    card* cont_comment = nullptr;  // last continuation card, now a comment
    std::string joined;
    bool joining = false;
    auto first_char = [](const std::string& s) -> char {
      for (char ch : s) {
        // Bytes with the top bit set are passed over while looking for the first character.
        if ((unsigned char)ch & 0x80) continue;
        if (!itok_blank(ch)) return ch;
      }
      return '\0';
    };
    auto flush = [&]() {
      if (joining && regular) regular->line = std::move(joined);
      joined.clear();
      joining = false;
    };
    for (card* c = start; c;) {
      char fc = first_char(c->line);
      if (fc == '\0' || fc == '*' || fc == '#' || fc == '$') {
        c = c->next;
        continue;
      }
      if (fc == '+') {
        if (!regular) {
          // A '+' card with no regular card before it is flagged only in the top file; otherwise
          // it is left alone.
          if (depth == 0) c->error = "Illegal continuation line: ignored.";
          c = c->next;
          continue;
        }
        // delete every card between the regular card (or its last continuation) and this one
        while (regular->next != c) card_delete_after(regular);
        if (!joining) {
          joined = regular->line;
          joining = true;
        }
        size_t plus = c->line.find('+');
        std::string rest = c->line.substr(plus + 1);
        joined += ' ';
        joined += rest;
        c->line = "*" + c->line.substr(1);
        cont_comment = c;
        c = c->next;
        continue;
      }
      // a regular card: finish the previous join and drop its last continuation comment
      flush();
      if (cont_comment && regular && regular->next == cont_comment) card_delete_after(regular);
      cont_comment = nullptr;
      regular = c;
      c = c->next;
    }
    flush();
    if (cont_comment && regular && regular->next == cont_comment) card_delete_after(regular);
  }

  last = card_last(first);
  // Include callers pass a dummy here, since they renumber the included cards themselves.
  if (next_linenum) *next_linenum = deck_line;
  return first;
}
