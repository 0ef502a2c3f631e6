#include "launch_env.h"

#include "platform.h"

std::optional<std::string> launcher_install_dir(std::string_view exe_path) {
  if (exe_path.empty() || exe_path.size() >= launcher_max_exe_path) return std::nullopt;
  std::size_t slash = exe_path.rfind('/');
  if (slash == std::string_view::npos) return std::string(exe_path);
  return std::string(exe_path.substr(0, slash));
}

void LauncherPathBuffer::append(std::string_view piece) {
  std::size_t room = launcher_path_buffer - 1 - text_.size();
  text_.append(piece.substr(0, room));
}

namespace {

// The schematic editor and the simulator under their file names on this platform.
std::string editor_exe() { return plat_exe_name("eeschema"); }
std::string simulator_exe() { return plat_exe_name("corvane"); }

// A piece "DIR" followed by the separator.
std::string path_piece(std::string_view dir) {
  std::string s(dir);
  s += launcher_path_sep;
  return s;
}

// Every versioned schematic-editor install under PROGRAM_FILES/KiCad, in listing order.
void append_kicad_installs(LauncherPathBuffer& buf, const std::string& program_files) {
  std::string root = program_files + "/KiCad";
  std::vector<plat_dir_entry> entries;
  if (!plat_list_dir(root.c_str(), entries)) return;
  for (const plat_dir_entry& e : entries) {
    if (!e.is_dir || e.name.empty() || e.name[0] == '.') continue;
    std::string bin = root + "/" + e.name + "/bin";
    if (plat_exists_not_dir(plat_join(bin, editor_exe()).c_str())) buf.append(path_piece(bin));
  }
}

}  // namespace

LauncherEnv launcher_build_env(const std::string& install, const std::optional<std::string>& old_path,
                               const std::optional<std::string>& program_files) {
  LauncherEnv env;
  LauncherPathBuffer buf;

  std::string kicad_bin = install + "/tools/kicad/bin";
  if (plat_exists_not_dir(plat_join(kicad_bin, editor_exe()).c_str())) buf.append(path_piece(kicad_bin));

  if (program_files) append_kicad_installs(buf, *program_files);

  std::string dravik = install + "/tools/dravik/install_dir";
  if (plat_exists_not_dir(plat_join(dravik + "/bin", simulator_exe()).c_str())) {
    buf.append(path_piece(dravik + "/bin"));
    env.spice_lib_dir = dravik + "/share/corvane";
  }

  buf.append(path_piece(install + "/tools/corvane/bin"));

  // An empty entry in a search path means the current directory; when there is no old
  // PATH, drop the separator that would leave one at the end.
  if (old_path && !old_path->empty()) {
    buf.append(*old_path);
    env.path = buf.text();
  } else {
    env.path = buf.text();
    if (!env.path.empty() && env.path.back() == launcher_path_sep) env.path.pop_back();
  }
  return env;
}

LauncherCommand launcher_command(const std::string& install, const std::vector<std::string>& args) {
  // Flags are found as plain substrings of any argument, as a user may wrap them in others.
  bool no_console = false, doctor = false;
  for (const std::string& a : args) {
    if (a.find("--no-console") != std::string::npos) no_console = true;
    if (a.find("--doctor") != std::string::npos) doctor = true;
  }
  const std::string python = install + "/python/" + plat_exe_name("python");
  const std::string script = install + "/src/frontEnd/Application.py";

  LauncherCommand cmd;
  if (doctor) {
    // The self-check runs in a console of its own; the other arguments are not passed on.
    cmd.argv = {python, script, "--doctor"};
    cmd.new_console = true;
    return cmd;
  }
  if (no_console) {
    cmd.argv = {install + "/python/" + plat_windowless_exe_name("python"), script};
  } else {
    cmd.argv = {python, "-u", script};
    cmd.new_console = true;
  }
  cmd.argv.insert(cmd.argv.end(), args.begin(), args.end());
  return cmd;
}
