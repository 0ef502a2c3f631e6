// korvex: finds the install, prepares the tool search path and starts the front end.

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "launch_env.h"
#include "platform.h"

namespace {

[[noreturn]] void fail(const char* text) {
  plat_message_box("Korvex", text);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string> install = launcher_install_dir(plat_self_exe_path());
  if (!install) fail(launcher_msg_location);

  LauncherEnv env;
  try {
    env = launcher_build_env(*install, plat_getenv("PATH"), plat_getenv("ProgramFiles"));
  } catch (const std::bad_alloc&) {
    fail(launcher_msg_env_memory);
  }
  plat_setenv("PATH", env.path.c_str());
  if (env.spice_lib_dir) plat_setenv("SPICE_LIB_DIR", env.spice_lib_dir->c_str());
  plat_setenv("KORVEX_ENV_READY", "1");

  plat_spawn_opts opts;
  try {
    LauncherCommand cmd = launcher_command(*install, std::vector<std::string>(argv + 1, argv + argc));
    opts.argv = std::move(cmd.argv);
    opts.new_session = cmd.new_console;
    opts.cwd = *install;
  } catch (const std::bad_alloc&) {
    fail(launcher_msg_cmd_memory);
  }

  // The front end runs on its own; the launcher does not wait for it.
  std::string err;
  if (plat_spawn(opts, &err) < 0) fail(launcher_msg_start);
  return 0;
}
