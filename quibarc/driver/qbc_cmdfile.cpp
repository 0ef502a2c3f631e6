// Command files: source names, a few switches and plus statements, read line by line and
// turned at once into lines of the driver's temporary files.

#include "qbc.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform.h"

namespace {

// Includes deeper than this many levels below the base file end the driver.
enum { MAX_NESTING = 15 };
enum case_mode { CASE_NONE, CASE_UPPER, CASE_LOWER };
// The case mode is global, so a +toupper-filenames in one file affects names in every file read
// after it.
case_mode g_case = CASE_NONE;

struct cmd_file {
  std::string name;
  std::string text;
  size_t pos = 0;
  unsigned line = 1;
  int depth = 0;
  // Points to one counter shared by the base file and all nested files, so an error at any depth
  // fails the whole read.
  unsigned* errors;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\b'; }

void apply_case(std::string& s) {
  if (g_case == CASE_NONE) return;
  // The cast to unsigned char keeps toupper and tolower defined for bytes above 127.
  for (char& c : s) c = (char)(g_case == CASE_UPPER ? std::toupper((unsigned char)c) : std::tolower((unsigned char)c));
}

bool syntax_error(cmd_file& f) {
  std::fprintf(stderr, "Error: unable to parse line %u in %s.\n", f.line, f.name.c_str());
  ++*f.errors;
  return false;
}

bool read_file(cmd_file& f);

// Skips blanks, line ends and comments. False on an unterminated comment (reported).
bool skip_space(cmd_file& f) {
  const std::string& t = f.text;
  while (f.pos < t.size()) {
    char c = t[f.pos];
    if (is_blank(c)) { ++f.pos; continue; }
    if (c == '\n') { ++f.line; ++f.pos; continue; }
    // A '#' starts a comment only at the start of a line; in the middle of a line it belongs to a
    // name.
    bool line_start = f.pos == 0 || t[f.pos - 1] == '\n';
    if ((c == '/' && f.pos + 1 < t.size() && t[f.pos + 1] == '/') || (c == '#' && line_start)) {
      size_t e = t.find('\n', f.pos);
      if (e == std::string::npos) {
        // A '#' comment may end at the end of the text, but a '//' comment with no newline is an
        // error.
        if (c == '#') { f.pos = t.size(); return true; }
        std::fprintf(stderr, "%s:%u: ERROR: Comment not terminated.\n", f.name.c_str(), f.line);
        ++*f.errors;
        f.pos = t.size();
        return false;
      }
      f.pos = e;
      continue;
    }
    if (c == '/' && f.pos + 1 < t.size() && t[f.pos + 1] == '*') {
      size_t e = t.find("*/", f.pos + 2);
      size_t stop = e == std::string::npos ? t.size() : e;
      // Newlines inside a block comment still count, so later error messages name the right line.
      for (size_t i = f.pos; i < stop; ++i)
        if (t[i] == '\n') ++f.line;
      if (e == std::string::npos) {
        std::fprintf(stderr, "%s:%u: ERROR: Comment not terminated.\n", f.name.c_str(), f.line);
        ++*f.errors;
        f.pos = t.size();
        return false;
      }
      f.pos = e + 2;
      continue;
    }
    break;
  }
  return true;
}

// A file name at f.pos: to the line end or a "//". False when the file ends first.
bool read_name(cmd_file& f, std::string* name) {
  const std::string& t = f.text;
  size_t e = f.pos;
  while (e < t.size() && t[e] != '\n' && !(t[e] == '/' && e + 1 < t.size() && t[e + 1] == '/')) ++e;
  if (e >= t.size()) {
    std::fprintf(stderr, "%s:%u: ERROR: File name not terminated.\n", f.name.c_str(), f.line);
    ++*f.errors;
    f.pos = t.size();
    return false;
  }
  *name = t.substr(f.pos, e - f.pos);
  while (!name->empty() && std::strchr("\n\r\t\b", name->back())) name->pop_back();
  f.pos = e;
  return true;
}

bool nested(cmd_file& f, const std::string& raw) {
  if (f.depth >= MAX_NESTING) {
    std::fprintf(stderr, "Error: command files nested too deeply (%d) at %s:%u.\n", MAX_NESTING, f.name.c_str(), f.line);
    qbc_exit(1);
  }
  std::string path = raw;
  size_t slash = f.name.rfind('/');
  // A relative name is resolved against the folder of the including file, not the working folder:
  // "sub.f" inside "cfg/top.f" becomes "cfg/sub.f".
  if (!raw.empty() && raw[0] != '/' && slash != std::string::npos) path = f.name.substr(0, slash + 1) + raw;
  // A path longer than 4095 bytes is treated like an unreadable file.
  std::optional<std::string> text = path.size() <= 4095 ? plat_read_file(path.c_str()) : std::nullopt;
  if (!text) {
    std::fprintf(stderr, "Error: unable to read nested command file (%s) at %s:%u.\n", path.c_str(), f.name.c_str(), f.line);
    qbc_exit(1);
  }
  cmd_file inner;
  inner.name = path;
  inner.text = std::move(*text);
  inner.depth = f.depth + 1;
  inner.errors = f.errors;
  // Depth grows by one per level and the error counter is shared, so a nested error is counted in
  // the caller's total.
  return read_file(inner);
}

const char* const k_plus_keywords[] = {"+define+", "+incdir+", "+integer-width+", "+libdir+",
                                       "+libdir-nocase+", "+libext+", "+parameter+", "+timescale+",
                                       "+vhdl-work+", "+vhdl-libdir+", "+width-cap+"};

bool plus_statement(cmd_file& f) {
  const std::string& t = f.text;
  size_t s = f.pos;
  // The word runs from the leading '+' to the next '+', blank or newline; "+incdir+a+b" gives the
  // word "+incdir".
  size_t e = s + 1;
  while (e < t.size() && t[e] != '+' && !is_blank(t[e]) && t[e] != '\n') ++e;
  std::string word = t.substr(s, e - s);
  bool keyword = false;
  // A word is a keyword only when a '+' follows it and the word with that '+' appears in the
  // table.
  if (e < t.size() && t[e] == '+') {
    std::string kw = word + "+";
    for (const char* k : k_plus_keywords)
      if (kw == k) keyword = true;
  }
  // The arguments: up to the next blank or line end, cut at every '+'.
  size_t a = e;
  while (a < t.size() && !is_blank(t[a]) && t[a] != '\n') ++a;
  // The statement needs a blank or newline after it; at the end of the text it is reported as not
  // terminated.
  if (a >= t.size()) {
    std::fprintf(stderr, "%s:%u: ERROR: Plusargs statement not terminated.\n", f.name.c_str(), f.line);
    ++*f.errors;
    f.pos = t.size();
    return false;
  }
  std::vector<std::string> args;
  std::string piece;
  // Arguments are cut at each '+', and empty pieces are dropped: "+a++b" gives "a" and "b".
  for (size_t i = e; i < a; ++i) {
    if (t[i] == '+') { if (!piece.empty()) args.push_back(piece); piece.clear(); }
    else piece += t[i];
  }
  if (!piece.empty()) args.push_back(piece);
  f.pos = a;
  // A word outside the table only sets the case mode, and only without arguments; every other such
  // word is reported and skipped.
  if (!keyword) {
    if (args.empty() && word == "+toupper-filenames") g_case = CASE_UPPER;
    else if (args.empty() && word == "+tolower-filenames") g_case = CASE_LOWER;
    else std::fprintf(stderr, "%s:%u: Ignoring %s\n", f.name.c_str(), f.line, word.c_str());
    return true;
  }
  bool many = word == "+incdir" || word == "+libext";
  // Only +incdir and +libext take several values; all other keywords need exactly one.
  if (args.empty() || (!many && args.size() > 1)) return syntax_error(f);
  auto sub = [](const std::string& s) { return qbc_substitute_env(s); };
  // +define and +libext values are written without environment substitution; the rest go through
  // qbc_substitute_env.
  if (word == "+define") std::fprintf(qbc.defines, "D:%s\n", args[0].c_str());
  else if (word == "+incdir") for (const std::string& x : args) std::fprintf(qbc.defines, "I:%s\n", sub(x).c_str());
  else if (word == "+libext") for (const std::string& x : args) std::fprintf(qbc.config, "-Y:%s\n", x.c_str());
  else if (word == "+libdir") std::fprintf(qbc.config, "-y:%s\n", sub(args[0]).c_str());
  else if (word == "+libdir-nocase") std::fprintf(qbc.config, "-yl:%s\n", sub(args[0]).c_str());
  else if (word == "+parameter") std::fprintf(qbc.config, "defparam:%s\n", sub(args[0]).c_str());
  else if (word == "+timescale") std::fprintf(qbc.config, "timescale:%s\n", sub(args[0]).c_str());
  else if (word == "+vhdl-work") qbc.vhdl_work = sub(args[0]);
  else if (word == "+vhdl-libdir") qbc.vhdl_libdirs.push_back(sub(args[0]));
  else if (word == "+integer-width") qbc.iwidth = (unsigned)std::strtoul(("0" + sub(args[0])).c_str(), nullptr, 10);
  else if (word == "+width-cap") qbc.widthcap = (unsigned)std::strtoul(("0" + sub(args[0])).c_str(), nullptr, 10);
  return true;
}

bool read_file(cmd_file& f) {
  const std::string& t = f.text;
  for (;;) {
    if (!skip_space(f)) return false;
    if (f.pos >= t.size()) return true;
    char c = t[f.pos];
    if (c == '+') {
      if (!plus_statement(f)) return false;
      continue;
    }
    if (c == '-') {
      // Each switch letter is checked before anything after it is read; -a takes no name.
      char s = f.pos + 1 < t.size() ? t[f.pos + 1] : 0;
      if (!s || !std::strchr("acflvy", s)) return syntax_error(f);
      f.pos += 2;
      if (s == 'a') continue;
      if (!skip_space(f)) return false;
      // A switch followed by another statement or by the end of the text has no name, which is a
      // syntax error.
      if (f.pos >= t.size() || t[f.pos] == '+' || t[f.pos] == '-') return syntax_error(f);
      std::string name;
      if (!read_name(f, &name)) return false;
      name = qbc_substitute_env(name);
      if (s == 'y') {
        // -y names go to the configuration file before the case mode is applied, so they keep
        // their spelling.
        std::fprintf(qbc.config, "-y:%s\n", name.c_str());
        continue;
      }
      apply_case(name);
      if (s == 'c' || s == 'f') {
        // -c and -f read a nested command file, and -l and -v add the name as a library source.
        if (!nested(f, name)) return false;
      } else {
        qbc_source_argument(name, true);
      }
      continue;
    }
    // A backspace at the start of a statement is a syntax error and not part of a name.
    if (c == '\b') return syntax_error(f);
    std::string name;
    if (!read_name(f, &name)) return false;
    name = qbc_substitute_env(name);
    apply_case(name);
    qbc_source_argument(name, false);
  }
}

}  // namespace

// "$(HOME)/x" becomes the value of HOME followed by "/x"; an unset variable is warned about and
// replaced by nothing.
std::string qbc_substitute_env(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '$' && i + 1 < text.size() && (text[i + 1] == '(' || text[i + 1] == '{')) {
      char close = text[i + 1] == '(' ? ')' : '}';
      size_t e = text.find(close, i + 2);
      if (e == std::string::npos) {
        // An unclosed reference is kept as it stands.
        out.append(text, i, std::string::npos);
        break;
      }
      std::string name = text.substr(i + 2, e - i - 2);
      if (std::optional<std::string> v = plat_getenv(name.c_str())) out += *v;
      else std::fprintf(stderr, "Warning: environment variable \"%s\" not found during command file processing.\n", name.c_str());
      // Scanning resumes after the closing bracket, so a value is copied as it is and never
      // expanded again.
      i = e;
      continue;
    }
    out += c;
  }
  return out;
}

bool qbc_read_command_file(FILE* fp, const std::string& name) {
  cmd_file f;
  f.name = name;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) f.text.append(buf, n);
  if (std::ferror(fp)) return false;
  unsigned errors = 0;
  f.errors = &errors;
  bool ok = read_file(f);
  // Both checks are needed: some errors are counted while parsing continues, and others stop it at
  // once.
  return ok && errors == 0;
}
