// Zelkprint: the source re-printing commands: lines, reprint, fmt and compare-tokens.

#include "driver/zelkprint.h"

#include <cstdio>
#include <vector>

#include "common/console_io.h"
#include "common/errorout.h"
#include "common/files_map.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "driver/zelklocal.h"
#include "vhdl/vhdl_formatters.h"
#include "vhdl/vhdl_parse.h"
#include "vhdl/vhdl_prints.h"
#include "vhdl/vhdl_scanner.h"

namespace Zelkprint {

using Options::Option_State;
using Zelklocal::Command_Lib;
using Zelkmain::Argument_List;

namespace {

// Reads NAME as a source file under the null directory identifier. On failure it reports through
// the driver's Error and still returns No_Source_File_Entry, which each caller here checks before
// using the file.
Types::Source_File_Entry Open_Source(const std::string& name) {
  const Types::Source_File_Entry file =
      Files_Map::Read_Source_File(Types::Null_Identifier, Name_Table::Get_Identifier(name));
  if (file == Types::No_Source_File_Entry) Zelkmain::Error("cannot open file " + name);
  return file;
}

// Prints each file after a header line "NAME:", with every line preceded by its right-aligned
// number and ": ".
class Command_Lines : public Command_Lib {
 public:
  Command_Lines() : Command_Lib({"lines", "--lines"}, "lines FILEs\n  Precede line with its number\n  alias: --lines") {}
  bool Perform_Action(const Argument_List& args) override {
    for (const std::string& name : args) {
      const Types::Source_File_Entry file = Open_Source(name);
      // A file that cannot be opened ends the whole command with failure, after the files before
      // it have been printed.
      if (file == Types::No_Source_File_Entry) return false;
      Vhdl::Scanner::Set_File(file);
      // This full scan only finds the number of the last line; the tokens themselves are dropped.
      do {
        Vhdl::Scanner::Scan();
      } while (Vhdl::Scanner::Current_Token != Vhdl::Tokens::Tok_Eof);
      const std::int32_t last = Vhdl::Scanner::Get_Current_Line();
      Vhdl::Scanner::Close_File();
      const int digits = static_cast<int>(std::to_string(last).size());
      Console_IO::Put_Line(name + ":");
      const char* src = Files_Map::Get_File_Source(file);
      for (std::int32_t line = 1; line <= last; line++) {
        const Types::Source_Ptr pos = Files_Map::File_Line_To_Position(file, line);
        // Printing stops early at a line with no position or at a line starting with a byte of
        // value 4. That byte, like a line end, also ends each copied line.
        if (pos == Types::Source_Ptr_Bad || src[pos] == 4) break;
        std::string num = std::to_string(line);
        std::string out(static_cast<std::size_t>(digits) - num.size(), ' ');
        out += num;
        out += ": ";
        for (Types::Source_Ptr p = pos; src[p] != '\n' && src[p] != '\r' && src[p] != 4; p++) out += src[p];
        Console_IO::Put_Line(out);
      }
    }
    return true;
  }
};

class Command_Reprint : public Command_Lib {
 public:
  Command_Reprint() : Command_Lib({"reprint", "--reprint"}, "reprint [OPTS] FILEs\n  Redisplay FILEs\n  alias: --reprint") {}
  Command_Reprint(std::vector<std::string> words, std::string help) : Command_Lib(std::move(words), std::move(help)) {}

  // Flags set here stay on this command object, so one command line configures one run. Unknown
  // words go to Command_Lib::Decode_Option.
  Option_State Decode_Option(std::string_view opt, std::string_view arg) override {
    if (opt == "--no-sem") {
      analyze_ = false;
      return Options::Option_Ok;
    }
    if (opt == "--force") {
      force_ = true;
      return Options::Option_Ok;
    }
    if (opt == "--realign") {
      realign_ = true;
      return Options::Option_Ok;
    }
    if (opt == "--comments") {
      keep_comments_ = true;
      return Options::Option_Ok;
    }
    // The length test leaves a bare "--range=" to fall through to Command_Lib like any unknown
    // word.
    if (opt.size() > 8 && opt.substr(0, 8) == "--range=") return Decode_Range(opt.substr(8));
    return Command_Lib::Decode_Option(opt, arg);
  }

  // Files are parsed and checked in turn, and the first failure stops the loop before later files
  // are read.
  bool Perform_Action(const Argument_List& args) override {
    // Units are printed as parsed: the tree keeps its source shape (parentheses included).
    Vhdl::Parse::Keep_Parentheses = true;
    for (const std::string& name : args) {
      Vhdl::Nodes::Iir file = Zelklocal::Parse_File(name);
      if (file == Vhdl::Nodes::Null_Iir) return false;
      // Without --force, a file with parse errors is not printed. With --force it is printed, and
      // the next test still fails the command.
      if (Errorout::Nbr_Errors > 0 && !force_) return false;
      if (!format_mode_) Vhdl::Prints::Disp_Vhdl(file);
      if (Errorout::Nbr_Errors > 0) return false;
      // Formatting is reached only after an error-free parse, so --force never produces fmt output
      // for a file with errors.
      if (format_mode_)
        Vhdl::Formatters::Format(file, level_, realign_, first_line_, last_line_);
    }
    return true;
  }

 protected:
  // Accepts "N", "N:M", "N:" and ":M", and an omitted bound keeps its current value. Each number
  // must be 1 to 2147483647, written in at most ten digits. For "--range=5:", first_line_ becomes
  // 5 and last_line_ stays 2147483647; "12" sets both bounds to 12.
  Option_State Decode_Range(std::string_view text) {
    auto number = [](std::string_view s, std::int32_t& out) {
      // The ten-digit cap keeps the long long accumulator from overflowing before the range check.
      if (s.empty() || s.size() > 10) return false;
      long long v = 0;
      for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
      }
      if (v < 1 || v > 2147483647) return false;
      out = static_cast<std::int32_t>(v);
      return true;
    };
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
      std::int32_t n;
      if (!number(text, n)) return Options::Option_Err;
      first_line_ = n;
      last_line_ = n;
      return Options::Option_Ok;
    }
    const std::string_view first = text.substr(0, colon), last = text.substr(colon + 1);
    if (!first.empty() && !number(first, first_line_)) return Options::Option_Err;
    if (!last.empty() && !number(last, last_line_)) return Options::Option_Err;
    return Options::Option_Ok;
  }

  bool analyze_ = true;
  bool force_ = false;
  bool format_mode_ = false;
  Vhdl::Formatters::Format_Level level_ = Vhdl::Formatters::Format_Indent;
  bool realign_ = false;
  std::int32_t first_line_ = 1;
  std::int32_t last_line_ = 2147483647;
  bool keep_comments_ = true;
};

// Uses reprint's options and parsing path and adds only the level words. It switches format_mode_
// on before delegating.
class Command_Format : public Command_Reprint {
 public:
  Command_Format() : Command_Reprint({"fmt", "--format"}, "fmt [OPTS] FILEs\n  Format FILEs\n  alias: --format") {}
  Option_State Decode_Option(std::string_view opt, std::string_view arg) override {
    if (opt == "--level=none") {
      level_ = Vhdl::Formatters::Format_None;
      return Options::Option_Ok;
    }
    if (opt == "--level=indent") {
      level_ = Vhdl::Formatters::Format_Indent;
      return Options::Option_Ok;
    }
    if (opt == "--level=space") {
      level_ = Vhdl::Formatters::Format_Space;
      return Options::Option_Ok;
    }
    return Command_Reprint::Decode_Option(opt, arg);
  }
  bool Perform_Action(const Argument_List& args) override {
    format_mode_ = true;
    return Command_Reprint::Perform_Action(args);
  }
};

// The first argument is the reference. Its tokens, Tok_Eof included, are recorded, and every later
// file must produce the same sequence.
class Command_Compare_Tokens : public Command_Lib {
 public:
  Command_Compare_Tokens()
      : Command_Lib({"compare-tokens", "--compare-tokens"},
                    "compare-tokens [OPTS] REF FILEs\n  Compare FILEs with REF\n  alias: --compare-tokens") {}
  bool Perform_Action(const Argument_List& args) override {
    using namespace Vhdl::Tokens;
    if (args.empty()) {
      Zelkmain::Error("missing ref file");
      return false;
    }
    std::vector<Token_Type> ref;
    ref.reserve(1024);
    for (std::size_t i = 0; i < args.size(); i++) {
      const Types::Source_File_Entry file = Open_Source(args[i]);
      if (file == Types::No_Source_File_Entry) return false;
      Vhdl::Scanner::Set_File(file);
      std::size_t idx = 0;
      for (;;) {
        Vhdl::Scanner::Scan();
        const Token_Type t = Vhdl::Scanner::Current_Token;
        if (i == 0) {
          ref.push_back(t);
        } else if (idx >= ref.size() || ref[idx] != t) {
          Errorout::Report_Message(Errorout::Msgid_Error, Errorout::Parse, Vhdl::Scanner::Get_Token_Coord(),
                                   "token mismatch");
          break;
        }
        idx++;
        if (t == Tok_Eof) break;
      }
      Vhdl::Scanner::Close_File();
    }
    // Success needs a zero error count, so a mismatch in any file, or any error reported earlier
    // in the run, fails the command.
    return Errorout::Nbr_Errors == 0;
  }
};

}  // namespace

// Hands one object per command to the driver's registry, which owns them from here on.
void Register_Commands() {
  Zelkmain::Register_Command(std::make_unique<Command_Lines>());
  Zelkmain::Register_Command(std::make_unique<Command_Reprint>());
  Zelkmain::Register_Command(std::make_unique<Command_Format>());
  Zelkmain::Register_Command(std::make_unique<Command_Compare_Tokens>());
}

}  // namespace Zelkprint
