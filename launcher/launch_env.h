#pragma once
// The launcher's pieces: where the install is, the search path and environment the front
// end needs, and the command that starts it. Kept apart from main so that the bounded path
// building and the command choice can be checked without starting processes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Longest own-executable path the launcher accepts (exclusive bound) and the size of the
// search-path buffers (terminator included).
inline constexpr std::size_t launcher_max_exe_path = 4096;
inline constexpr std::size_t launcher_path_buffer = 65536;

// Search-path separator of this platform.
inline constexpr char launcher_path_sep = ':';

// Failure texts shown in the message box before the launcher ends with status 1.
inline constexpr const char* launcher_msg_location = "Could not resolve the Korvex install location.";
inline constexpr const char* launcher_msg_env_memory = "Out of memory building the Korvex environment.";
inline constexpr const char* launcher_msg_cmd_memory = "Out of memory building the Korvex command line.";
inline constexpr const char* launcher_msg_start =
    "Could not start Korvex.\n\nThe install may be damaged \xE2\x80\x94 python\\pythonw.exe was not found "
    "next to Korvex.exe. Reinstalling Korvex should fix this.";

// Install directory from the executable's own path: the path cut at its last '/', or the
// whole path when it holds none. nullopt when the path is empty or too long.
std::optional<std::string> launcher_install_dir(std::string_view exe_path);

// A text buffer that never grows past launcher_path_buffer - 1 characters: an append copies
// only what still fits, so an overlong path is cut, never overrun.
class LauncherPathBuffer {
 public:
  void append(std::string_view piece);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The environment to give the front end.
struct LauncherEnv {
  std::string path;                          // new PATH
  std::optional<std::string> spice_lib_dir;  // set only when the Dravik build is present
};

// Builds the new search path from the install directory, the old PATH (nullopt when unset)
// and the program-files directory (nullopt when unset). Looks at the file system.
LauncherEnv launcher_build_env(const std::string& install, const std::optional<std::string>& old_path,
                               const std::optional<std::string>& program_files);

// The child to start: its argument list and whether it gets its own session (the
// console window of the desktop build).
struct LauncherCommand {
  std::vector<std::string> argv;
  bool new_console = false;
};

// Chooses the front-end command from the launcher's own arguments (argv[1..]).
LauncherCommand launcher_command(const std::string& install, const std::vector<std::string>& args);
