// Zelkmain: the registry, the dispatcher with its response files, and the built-in help and
// version commands.

#include "driver/zelkmain.h"

#include <fstream>
#include <iterator>

#include "common/bug.h"
#include "common/types.h"
#include "common/console_io.h"
#include "common/errorout.h"
#include "common/errorout_console.h"

#ifndef ZELK_VERSION
#define ZELK_VERSION "6.0.0"
#endif
#ifndef ZELK_ISSUES_URL
#define ZELK_ISSUES_URL "https://issues.korvex.org/zelk"
#endif

namespace Zelkmain {

// Exit status of the last Main call: 0, 1 for command or option errors, 3 for Exec_Error, or the
// code chosen by the internal-error report.
int Exit_Status = 0;

namespace {

// Owns the commands; each command's Next points to the one registered after it, giving the lookup
// and help order.
std::vector<std::unique_ptr<Command_Type>> Commands;
std::string Prog_Name = "zelk";
const char* const Backend_Version = "llvm 22.1.4 code generator";

// Splits a response file into words (runs of bytes other than blanks, tabs and line ends).
bool Read_Response_File(const std::string& name, std::vector<std::string>& words) {
  // Read as raw bytes; a file that cannot be opened returns false and Main reports it.
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string cur;
  // There is no quoting: "a  b\n" gives the words "a" and "b", and no word can contain a blank.
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!cur.empty()) words.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) words.push_back(std::move(cur));
  return true;
}

class Command_Help : public Command_Words {
 public:
  Command_Help()
      : Command_Words({"help", "--help", "-h"},
                      "help [CMD]\n  Display this help or [help on CMD]\n  aliases: -h, --help") {}
  // Every dash word ends option decoding, so "help --dir" reaches Perform_Action with "--dir" and
  // shows the dir command's help.
  Option_State Decode_Option(std::string_view, std::string_view) override { return Options::Option_End; }
  bool Perform_Action(const Argument_List& args) override {
    if (args.empty()) {
      Console_IO::Put_Line("usage: " + Prog_Name + " COMMAND [OPTIONS] ...");
      Console_IO::Put_Line("COMMAND is one of:");
      for (Command_Type* c = First_Command(); c != nullptr; c = c->Next) {
        const std::string h = c->Get_Short_Help();
        // Short helps starting with '!' (such as bug-box) or shorter than two characters are left
        // out of the list.
        if (h.size() < 2 || h[0] == '!') continue;
        Console_IO::Put_Line(h);
      }
      Console_IO::New_Line();
      Console_IO::Put_Line("To display the options of a Zelk program,");
      Console_IO::Put_Line("  run your program with the 'help' option.");
      Console_IO::Put_Line("Also see 'opts-help' for analyzer options.");
      Console_IO::New_Line();
      Console_IO::Put_Line("Please, refer to the Zelk manual for more information.");
      Console_IO::Put_Line(std::string("Report issues on ") + ZELK_ISSUES_URL);
      return true;
    }
    if (args.size() > 1) {
      Error("Command 'help' accepts at most one argument.");
      return false;
    }
    // Any alias finds the command; its short help is printed before its long help.
    Command_Type* c = Find_Command(args[0]);
    if (c == nullptr) {
      Error("Command '" + args[0] + "' is unknown.");
      return false;
    }
    Console_IO::Put_Line(c->Get_Short_Help());
    c->Disp_Long_Help();
    return true;
  }
};

class Command_Version : public Command_Words {
 public:
  Command_Version()
      : Command_Words({"version", "--version", "-v"}, "version\n  Display zelk version\n  aliases: -v, --version") {}
  Option_State Decode_Option(std::string_view opt, std::string_view) override {
    // --ref and --hash end option decoding so they arrive as arguments; any other option is
    // unknown.
    if (opt == "--ref" || opt == "--hash") return Options::Option_End;
    return Options::Option_Unknown;
  }
  bool Perform_Action(const Argument_List& args) override {
    if (args.empty()) {
      Disp_Version();
      Console_IO::Put_Line(" Compiled with " + Bug::Get_Compiler_Version());
      Console_IO::Put_Line(std::string(" ") + Backend_Version);
      Console_IO::Put_Line("Written by the Korvex developers.");
      Console_IO::New_Line();
      Console_IO::Put_Line("This is free software; see the source for copying conditions.");
      Console_IO::Put_Line("There is NO warranty; not even for MERCHANTABILITY or FITNESS FOR A");
      Console_IO::Put_Line("PARTICULAR PURPOSE.");
      return true;
    }
    const std::string& a = args[0];
    // No reference or hash is available, so these print "unknown".
    if (a == "ref" || a == "--ref" || a == "hash" || a == "--hash") {
      Console_IO::Put_Line("unknown");
      return true;
    }
    Error("warning: 'version' subcommand '" + a + "' not supported");
    return false;
  }
};

class Command_Help_Option : public Command_Words {
 public:
  Command_Help_Option()
      : Command_Words({"help-options", "opts-help", "--help-options", "--options-help"},
                      "help-options\n  Display help for analyzer options\n  alias: --help-options, opts-help, "
                      "--options-help") {}
  bool Perform_Action(const Argument_List& args) override {
    // Extra arguments only produce a message; the help is still shown and the command succeeds.
    if (!args.empty()) Error("warning: command 'opts-help' does not accept any argument");
    Options::Disp_Help();
    return true;
  }
};

class Command_Help_Warnings : public Command_Words {
 public:
  Command_Help_Warnings()
      : Command_Words({"help-warnings", "--help-warnings"},
                      "help-warnings\n  Display help about all the warnings\n  alias: --help-warnings") {}
  bool Perform_Action(const Argument_List& args) override {
    if (!args.empty()) Error("warning: command 'help-warnings' does not accept any argument");
    Options::Help_Warnings();
    return true;
  }
};

}  // namespace

// By default no options are accepted, so any dash word after the command name is an unknown
// option.
Option_State Command_Type::Decode_Option(std::string_view, std::string_view) { return Options::Option_Unknown; }

void Command_Type::Disp_Long_Help() { Console_IO::Put_Line("This command does not accept options."); }

// True when WORD equals one of the command's aliases exactly.
bool Command_Words::Decode_Command(std::string_view word) {
  for (const std::string& w : words_)
    if (w == word) return true;
  return false;
}

void Register_Command(std::unique_ptr<Command_Type> cmd) {
  // The previous command's Next is linked to the new one; the pointer stays valid when the vector
  // grows because each command lives in its own heap object.
  if (!Commands.empty()) Commands.back()->Next = cmd.get();
  Commands.push_back(std::move(cmd));
}

Command_Type* First_Command() { return Commands.empty() ? nullptr : Commands.front().get(); }

// Linear search from the first command, so with duplicate aliases the earlier registration wins.
Command_Type* Find_Command(std::string_view word) {
  for (Command_Type* c = First_Command(); c != nullptr; c = c->Next)
    if (c->Decode_Command(word)) return c;
  return nullptr;
}

// Clears the registry, leaving Find_Command with nothing to find until commands are registered
// again.
void Reset() {
  Commands.clear();
  Exit_Status = 0;
}

const std::string& Program_Name() { return Prog_Name; }

void Error(std::string_view msg) {
  Errorout::Report_Message(Errorout::Msgid_Error, Errorout::Option, Errorout::No_Source_Coord,
                           Errorout::Escape_Directives(msg));
}

void Warning(std::string_view msg) {
  Errorout::Report_Message(Errorout::Msgid_Warning, Errorout::Option, Errorout::No_Source_Coord,
                           Errorout::Escape_Directives(msg));
}

// Returns the index of the first argument: for {"import","--ieee=none","-v","pkg.vhd"} with FIRST
// 1 it returns 3.
std::size_t Decode_Command_Options(Command_Type& cmd, const Argument_List& args, std::size_t first) {
  // Init runs before any option is decoded, resetting per-command state.
  cmd.Init();
  std::size_t i = first;
  while (i < args.size()) {
    const std::string& opt = args[i];
    // The first word not starting with '-' ends the options; dash words after it are passed on as
    // arguments.
    if (opt.empty() || opt[0] != '-') return i;
    switch (cmd.Decode_Option(opt, "")) {
      case Options::Option_Ok:
        i++;
        break;
      case Options::Option_Unknown:
        Error("unknown command option '" + opt + "'");
        throw Options::Option_Error();
      case Options::Option_Err:
        throw Options::Option_Error();
      // For an option that needs an argument, the next word is passed in a second call, which must
      // answer Option_Arg.
      case Options::Option_Arg_Req:
        if (i + 1 >= args.size()) {
          Error("option '" + opt + "' requires an argument");
          throw Options::Option_Error();
        }
        if (cmd.Decode_Option(opt, args[i + 1]) != Options::Option_Arg) HDL_INTERNAL_ERROR("decode_command_options");
        i += 2;
        break;
      // Option_End leaves this word as the first argument.
      case Options::Option_End:
        return i;
      case Options::Option_Arg:
      default:
        HDL_INTERNAL_ERROR("decode_command_options");
    }
  }
  return i;
}

// "C:\a" becomes "C:/a" and then "/C//a", and "a\b" becomes "a/b"; only a letter, a ':' and at
// least one more character make a drive prefix, so "C:" stays as it is.
std::string Convert_Path_To_Unix(std::string_view path) {
  std::string r(path);
  for (char& c : r)
    if (c == '\\') c = '/';
  const bool letter = !r.empty() && ((r[0] >= 'A' && r[0] <= 'Z') || (r[0] >= 'a' && r[0] <= 'z'));
  if (r.size() >= 3 && letter && r[1] == ':') {
    r[1] = '/';
    r.insert(r.begin(), '/');
  }
  return r;
}

void Disp_Version() { Console_IO::Put_Line(std::string("Zelk ") + ZELK_VERSION + " (tarball) [Korvex edition]"); }

void Register_Commands() {
  Register_Command(std::make_unique<Command_Help>());
  Register_Command(std::make_unique<Command_Version>());
  Register_Command(std::make_unique<Command_Help_Option>());
  Register_Command(std::make_unique<Command_Help_Warnings>());
}

int Main(int argc, const char* const* argv) {
  Exit_Status = 0;
  try {
    // argv[0] becomes the program name used in messages and by Zelklocal::Exec_Prefix.
    Prog_Name = argc > 0 ? argv[0] : "zelk";
    Errorout::Set_Program_Name(Prog_Name);
    Errorout::Install_Console_Handler();
    Options::Initialize();
    if (argc < 2) {
      Error("missing command, try: " + Prog_Name + " help");
      throw Options::Option_Error();
    }
    Argument_List args;
    for (int i = 1; i < argc; i++) {
      // Empty arguments are rejected and reported by position; this also keeps args[i][0] below
      // valid.
      if (argv[i][0] == '\0') {
        Error("empty argument on the command line (# " + std::to_string(i) + ")");
        throw Options::Option_Error();
      }
      args.emplace_back(argv[i]);
    }
    {
      std::vector<std::string> bargs;
      // The full command line, program name included, is kept for the internal-error report.
      for (int i = 0; i < argc; i++) bargs.emplace_back(argv[i]);
      Bug::Set_Command_Line(bargs);
    }
    // Response files: each "@file" word is replaced by the words of the file. The inserted
    // words are not examined again, so response files never nest (a file naming itself
    // cannot expand forever).
    for (std::size_t i = 0; i < args.size();) {
      if (args[i][0] != '@') {
        i++;
        continue;
      }
      const std::string name = args[i].substr(1);
      std::vector<std::string> words;
      if (!Read_Response_File(name, words)) {
        Error("cannot open response file '" + name + "'");
        throw Options::Option_Error();
      }
      // The @file word is replaced in place, so its words keep their position and may even supply
      // the command name.
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
      args.insert(args.begin() + static_cast<std::ptrdiff_t>(i), words.begin(), words.end());
      i += words.size();
    }
    // Response files can expand to nothing, leaving no command.
    if (args.empty()) {
      Error("missing command, try: " + Prog_Name + " help");
      throw Options::Option_Error();
    }
    Command_Type* cmd = Find_Command(args[0]);
    if (cmd == nullptr) {
      Error("unknown command '" + args[0] + "', try 'help'");
      throw Options::Option_Error();
    }
    const std::size_t first = Decode_Command_Options(*cmd, args, 1);
    // Once options are decoded, the remaining words go to Perform_Action; a false result means
    // exit status 1.
    const Argument_List rest(args.begin() + static_cast<std::ptrdiff_t>(first), args.end());
    if (!cmd->Perform_Action(rest)) Exit_Status = 1;
  } catch (const Errorout::Compilation_Error&) {
    Exit_Status = 1;
  } catch (const Compile_Error&) {
    Exit_Status = 1;
  } catch (const Options::Option_Error&) {
    Exit_Status = 1;
  } catch (const Exec_Error&) {
    // Exec_Error gives status 3, the only code other than 1 set directly here.
    Exit_Status = 3;
  } catch (const std::exception& e) {
    // Any other exception, such as the bug-box logic_error, is an internal error whose report
    // decides the status.
    Exit_Status = Bug::Report_Internal_Error(&e);
  }
  return Exit_Status;
}

}  // namespace Zelkmain
