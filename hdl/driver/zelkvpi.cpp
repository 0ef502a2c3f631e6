// Zelkvpi and Zelklib: the VPI flag and directory commands, the compiler-spawning commands,
// and the shared front-end library's name and directories.

#include "driver/zelkvpi.h"

#include "common/console_io.h"
#include "common/filesystem.h"
#include "driver/zelklocal.h"
#include "driver/zelkmain.h"

#ifndef ZELK_VERSION
// Default version used in the shared library name when the build does not define ZELK_VERSION.
#define ZELK_VERSION "6.0.0"
#endif
#ifndef ZELK_SHLIB_SUFFIX
// Default file suffix of that library name.
#define ZELK_SHLIB_SUFFIX ".so"
#endif

namespace Zelkvpi {

namespace {

using Flags_Fn = std::vector<std::string> (*)();
using Disp_Fn = std::string (*)();

// Runs a C compiler or linker with the command's flags after the user's arguments.
class Command_Spawn : public Zelkmain::Command_Words {
 public:
  // FLAGS is called when the command runs, so the directories follow Exec_Prefix as it stands at
  // that moment.
  Command_Spawn(std::string word, std::string help, Flags_Fn flags)
      : Command_Words({std::move(word)}, std::move(help)), flags_(flags) {}
  // Only -v is known; every other option word is reported unknown rather than passed to the base
  // decoder.
  Options::Option_State Decode_Option(std::string_view opt, std::string_view) override {
    if (opt == "-v") {
      verbose_ = true;
      return Options::Option_Ok;
    }
    return Options::Option_Unknown;
  }
  // ARGS[0] names the compiler, and the rest go to it unchanged with the command's flags appended.
  // For example, "--vpi-compile gcc -c v.c" runs gcc with "-c v.c -I<prefix>/include/zelk".
  bool Perform_Action(const Zelkmain::Argument_List& args) override {
    if (args.empty()) {
      Zelkmain::Error("missing compiler name");
      return false;
    }
    std::string program = args[0];
    // A name without '/' is searched for on the path; a name containing '/' is used as given.
    if (program.find('/') == std::string::npos) {
      auto found = Filesystem::Locate_Executable(program);
      if (!found) {
        Zelkmain::Error("cannot find '" + program + "' on path");
        return false;
      }
      program = *found;
    }
    std::vector<std::string> pargs(args.begin() + 1, args.end());
    for (std::string& f : flags_()) pargs.push_back(std::move(f));
    // With -v the full command line is echoed before the child starts.
    if (verbose_) {
      std::string line = program;
      for (const std::string& a : pargs) line += " " + a;
      Console_IO::Put_Line(line);
    }
    // The child's own status is the status of zelk.
    Zelkmain::Exit_Status = Filesystem::Spawn(program, pargs);
    // Success is returned even when the child fails, because its status reaches the caller through
    // Exit_Status.
    return true;
  }

 private:
  Flags_Fn flags_;
  bool verbose_ = false;
};

// Prints the flags on one line separated by single spaces, with no line end after them.
class Command_Flags : public Zelkmain::Command_Words {
 public:
  Command_Flags(std::string word, std::string help, Flags_Fn flags)
      : Command_Words({std::move(word)}, std::move(help)), flags_(flags) {}
  bool Perform_Action(const Zelkmain::Argument_List&) override {
    const std::vector<std::string> f = flags_();
    for (std::size_t i = 0; i < f.size(); i++) {
      if (i > 0) Console_IO::Put_Char(' ');
      Console_IO::Put(f[i]);
    }
    return true;
  }

 private:
  Flags_Fn flags_;
};

}  // namespace

// A command that prints one computed text and a line end.
class Command_Str_Disp : public Zelkmain::Command_Words {
 public:
  Command_Str_Disp(std::string word, std::string help, Disp_Fn disp)
      : Command_Words({std::move(word)}, std::move(help)), disp_(disp) {}
  // The text is recomputed at each call, so it reflects Exec_Prefix at run time.
  bool Perform_Action(const Zelkmain::Argument_List&) override {
    Console_IO::Put_Line(disp_());
    return true;
  }

 private:
  Disp_Fn disp_;
};

std::string Get_Vpi_Include_Dir() { return Zelklocal::Exec_Prefix() + "/include/zelk"; }
std::string Get_Vpi_Library_Dir() { return Zelklocal::Exec_Prefix() + "/lib"; }
// The same directory in the form given by Convert_Path_To_Unix, with backslashes as slashes and a
// drive letter as a leading component.
std::string Get_Vpi_Library_Dir_Unix() { return Zelkmain::Convert_Path_To_Unix(Get_Vpi_Library_Dir()); }
std::vector<std::string> Get_Vpi_Compile_Flags() { return {"-I" + Get_Vpi_Include_Dir()}; }
// Requests a shared object, adds the VPI library directory to the search path and links against
// zelkvpi.
std::vector<std::string> Get_Vpi_Link_Flags() { return {"--shared", "-L" + Get_Vpi_Library_Dir(), "-lzelkvpi"}; }

// Registers seven commands: two spawn a compiler, two print flags and three print a directory.
void Register_Commands() {
  using Zelkmain::Register_Command;
  Register_Command(std::make_unique<Command_Spawn>("--vpi-compile", "--vpi-compile CMD ARGS\n  Compile with VPI/VHPI include path",
                                                   Get_Vpi_Compile_Flags));
  Register_Command(std::make_unique<Command_Spawn>("--vpi-link", "--vpi-link CMD ARGS\n  Link with VPI/VHPI library",
                                                   Get_Vpi_Link_Flags));
  Register_Command(std::make_unique<Command_Flags>("--vpi-cflags", "--vpi-cflags\n  Display VPI/VHPI compile flags",
                                                   Get_Vpi_Compile_Flags));
  Register_Command(std::make_unique<Command_Flags>("--vpi-ldflags", "--vpi-ldflags\n  Display VPI/VHPI link flags",
                                                   Get_Vpi_Link_Flags));
  Register_Command(std::make_unique<Command_Str_Disp>(
      "--vpi-include-dir", "--vpi-include-dir\n  Display VPI/VHPI include directory", Get_Vpi_Include_Dir));
  Register_Command(std::make_unique<Command_Str_Disp>(
      "--vpi-library-dir", "--vpi-library-dir\n  Display VPI/VHPI library directory", Get_Vpi_Library_Dir));
  Register_Command(std::make_unique<Command_Str_Disp>("--vpi-library-dir-unix",
                                                      "--vpi-library-dir-unix\n  Display VPI/VHPI library directory (unix form)",
                                                      Get_Vpi_Library_Dir_Unix));
}

}  // namespace Zelkvpi

namespace Zelklib {

// Dots and hyphens of the version become underscores, so the default "6.0.0" with ".so" gives
// "libzelk-6_0_0.so".
std::string Get_Libzelk_Name() {
  std::string v = ZELK_VERSION;
  for (char& c : v)
    if (c == '.' || c == '-') c = '_';
  return "libzelk-" + v + ZELK_SHLIB_SUFFIX;
}
// Full path of that library under the installation's lib directory.
std::string Get_Libzelk_Path() { return Zelklocal::Exec_Prefix() + "/lib/" + Get_Libzelk_Name(); }
std::string Get_Libzelk_Include_Dir() { return Zelklocal::Exec_Prefix() + "/include"; }

// Reuses Command_Str_Disp, which sits outside the anonymous namespace so that this namespace can
// reach it.
void Register_Commands() {
  using Zelkmain::Register_Command;
  using Zelkvpi::Command_Str_Disp;
  Register_Command(
      std::make_unique<Command_Str_Disp>("--libzelk-name", "--libzelk-name\n  Display libzelk name", Get_Libzelk_Name));
  Register_Command(std::make_unique<Command_Str_Disp>(
      "--libzelk-library-path", "--libzelk-library-path\n  Display libzelk library path", Get_Libzelk_Path));
  Register_Command(std::make_unique<Command_Str_Disp>(
      "--libzelk-include-dir", "--libzelk-include-dir\n  Display libzelk include directory", Get_Libzelk_Include_Dir));
}

}  // namespace Zelklib
