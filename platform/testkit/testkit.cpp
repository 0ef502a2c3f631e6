/*
 * Helpers that tests use to run built programs, keep scratch folders and check output against
 * golden files. run and run_stdout_to both resolve a bare program name through bin_path and then
 * go through the platform spawn layer; run_stdout_to sends standard error to a file in a TempDir
 * and reads it back once the child has been reaped. TempDir owns one mkdtemp folder, and its file,
 * write and read methods turn names into paths inside it. mask_volatile rewrites text that changes
 * between runs before compare_golden checks it line by line, or rewrites the golden file in update
 * mode.
 */
#include "testkit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testkit {

// With KORVEX_BIN_DIR defined, an existing file in the tests subfolder is chosen over the same
// name in bin itself; without it the name is returned unchanged, and execvp then searches PATH for
// it.
std::string bin_path(std::string_view program) {
#ifdef KORVEX_BIN_DIR
  // Helpers first: a build folder from before they moved may still hold stale copies in bin.
  const std::string helper = plat_join(plat_join(KORVEX_BIN_DIR, "tests"), program);
  if (plat_is_file(helper.c_str())) return helper;
  return plat_join(KORVEX_BIN_DIR, program);
#else
  return std::string(program);
#endif
}

plat_run_result run(std::string_view program, const std::vector<std::string>& args,
                    const std::string& cwd, std::string_view input) {
  std::vector<std::string> argv;
  std::string p(program);
  // A name that holds a '/' is taken as a path and used as it stands; only a bare name goes
  // through bin_path.
  argv.push_back(p.find('/') == std::string::npos ? bin_path(p) : p);
  argv.insert(argv.end(), args.begin(), args.end());
  return plat_run(argv, cwd, input);
}

plat_run_result run_stdout_to(std::string_view program, const std::vector<std::string>& args,
                              const std::string& out_path, const std::string& cwd) {
  plat_run_result res;
  TempDir tmp;
  const std::string err_path = tmp.file("stderr");
  // OUT_PATH is opened without O_CREAT, so it must already exist; a device such as /dev/full works
  // because nothing is truncated.
  const int out = open(out_path.c_str(), O_WRONLY | O_CLOEXEC);
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out >= 0 && err >= 0) {
    plat_spawn_opts o;
    std::string p(program);
    o.argv.push_back(p.find('/') == std::string::npos ? bin_path(p) : p);
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.cwd = cwd;
    o.stdout_fd = out;
    o.stderr_fd = err;
    std::string why;
    const long pid = plat_spawn(o, &why);
    // If either file failed to open, no child starts and status keeps the default from
    // plat_run_result.
    res.status = pid < 0 ? -1 : plat_wait(pid);
    if (pid < 0) res.err = why;
  }
  if (out >= 0) close(out);
  if (err >= 0) close(err);
  // Captured stderr fills err only when no spawn error is already there, so a failure to start is
  // not overwritten by an empty file.
  if (auto text = plat_read_file(err_path.c_str()); text && res.err.empty()) res.err = *text;
  return res;
}

TempDir::TempDir() {
  std::string tmpl = plat_join(plat_temp_dir(), "korvex-test-XXXXXX");
  // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy of
  // the template.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("cannot create a temporary folder");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  fs::remove_all(path_, ec);
}

std::string TempDir::file(std::string_view name) const { return plat_join(path_, name); }

std::string TempDir::write(std::string_view name, std::string_view content) const {
  std::string p = file(name);
  // Parent folders are created first, so a name like "sub/g.txt" works in an empty folder.
  fs::create_directories(fs::path(p).parent_path());
  write_file(p, content);
  return p;
}

std::string TempDir::read(std::string_view name) const { return read_file(file(name)); }

std::string read_file(const std::string& path) {
  auto d = plat_read_file(path.c_str());
  if (!d) throw std::runtime_error("cannot read " + path);
  return *d;
}

void write_file(const std::string& path, std::string_view content) {
  if (!plat_write_file(path.c_str(), content)) throw std::runtime_error("cannot write " + path);
}

std::string mask_volatile(std::string_view text, const Mask& m) {
  std::string s(text);
  auto paths = m.paths;
  // Longest paths go first, so "/tmp/abc/def" is replaced before "/tmp/abc" can eat its prefix.
  std::sort(paths.begin(), paths.end(),
            [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  for (const auto& [p, tag] : paths) {
    if (p.empty()) continue;
    size_t pos = 0;
    while ((pos = s.find(p, pos)) != std::string::npos) {
      s.replace(pos, p.size(), tag);
      // Scanning resumes after the inserted tag, so a tag that itself contains the path cannot
      // cause an endless loop.
      pos += tag.size();
    }
  }
  // The function-local statics are built once and reused by every later call.
  static const std::regex date_iso(R"(\b\d{4}-\d{2}-\d{2}\b)");
  static const std::regex date_words(
      R"(\b(Mon|Tue|Wed|Thu|Fri|Sat|Sun)\s+(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\s+\d{1,2}\b)");
  static const std::regex time_re(R"(\b\d{1,2}:\d{2}:\d{2}(\.\d+)?\b)");
  static const std::regex version_re(R"((\b[Vv]ersion\s+)\d+(\.\d+)*[-+\w.]*)");
  static const std::regex addr_re(R"(\b0x[0-9a-fA-F]{6,}\b)");
  // Dates are masked before clock times, so "2026-12-17 18:01:02" becomes "<DATE> <TIME>".
  s = std::regex_replace(s, date_iso, "<DATE>");
  s = std::regex_replace(s, date_words, "<DATE>");
  s = std::regex_replace(s, time_re, "<TIME>");
  // $1 keeps the word before the number: "version 1.2.3" becomes "version <VERSION>".
  s = std::regex_replace(s, version_re, "$1<VERSION>");
  // At least six hex digits are needed after 0x, so short constants such as 0xff stay as they are.
  s = std::regex_replace(s, addr_re, "<ADDR>");
  return s;
}

std::string compare_golden(std::string_view actual, const std::string& golden_path) {
  // In update mode the golden file is written from ACTUAL and the comparison always reports a
  // match.
  if (auto u = plat_getenv("KORVEX_UPDATE_GOLDEN"); u && *u == "1") {
    fs::create_directories(fs::path(golden_path).parent_path());
    write_file(golden_path, actual);
    return {};
  }
  auto g = plat_read_file(golden_path.c_str());
  if (!g) return "golden file missing: " + golden_path;
  if (*g == actual) return {};
  std::istringstream ea(*g), aa{std::string(actual)};
  std::string le, la;
  // Once the texts are known to differ, getline compares line by line; if every line matches, the
  // only difference is in line ends, for example "a\nb\n" against "a\nb".
  for (int line = 1;; ++line) {
    bool he = static_cast<bool>(std::getline(ea, le));
    bool ha = static_cast<bool>(std::getline(aa, la));
    if (!he && !ha) return "outputs differ in line endings or trailing newline vs " + golden_path;
    if (!he || !ha || le != la) {
      std::ostringstream msg;
      msg << golden_path << ":" << line << ": expected " << (he ? "\"" + le + "\"" : "<end>")
          << ", got " << (ha ? "\"" + la + "\"" : "<end>");
      return msg.str();
    }
  }
}

}  // namespace testkit
