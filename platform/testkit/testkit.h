#pragma once
// Helpers shared by every folder's tests: run a built program on a real input, scratch
// folders, golden-file comparison with volatile text (dates, times, versions, paths) masked.

#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace testkit {

// Path of a program the build made: a test helper program beside the test binaries in
// build/bin/tests, else a user program in build/bin (KORVEX_BIN_DIR at compile time).
std::string bin_path(std::string_view program);

// Runs a built program (a name as bin_path takes it, or a path) with arguments.
plat_run_result run(std::string_view program, const std::vector<std::string>& args,
                    const std::string& cwd = {}, std::string_view input = {});

// Runs a built program with its standard output written to OUT_PATH (for example /dev/full,
// a disk that is always full); standard error is captured in the result.
plat_run_result run_stdout_to(std::string_view program, const std::vector<std::string>& args,
                              const std::string& out_path, const std::string& cwd = {});

// A fresh folder under the temporary directory, removed with everything in it on scope exit.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Full path of NAME inside the folder.
  std::string file(std::string_view name) const;
  // Writes NAME (creating parent folders) and returns its full path.
  std::string write(std::string_view name, std::string_view content) const;
  std::string read(std::string_view name) const;

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view content);

// Replaces what changes from run to run with fixed tokens: the given folders (longest
// first) by their tags, dates by <DATE>, clock times by <TIME>, version numbers after the
// word "version" by <VERSION>, and hexadecimal addresses by <ADDR>.
struct Mask {
  std::vector<std::pair<std::string, std::string>> paths;  // {path, tag}
};
std::string mask_volatile(std::string_view text, const Mask& m = {});

// Compares ACTUAL with the golden file; with KORVEX_UPDATE_GOLDEN=1 in the environment it
// rewrites the golden file instead. Returns an empty string when they match, otherwise a
// message naming the first differing line, what was expected and what came.
std::string compare_golden(std::string_view actual, const std::string& golden_path);

}  // namespace testkit
