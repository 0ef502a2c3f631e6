/*
 * Turns command-line options into settings of Flags, Libraries, Files_Map and Errorout, and prints
 * the matching help. Parse_Option tries the options that carry a value in a fixed order, then the
 * exact options of Exact_Option, then the numeric ones. It finally hands the option to the
 * back-end hook registered by Set_Back_End_Hooks. Its result is Option_Ok, Option_Err after
 * printing a message, or Option_Unknown when nothing claims the option. The hooks must be
 * registered before parsing for back-end options to be accepted.
 */
#include "common/options.h"

#include <charconv>
#include <string>

#include "common/console_io.h"
#include "common/errorout.h"
#include "common/file_comments.h"
#include "common/files_map.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/outputs.h"
#include "common/std_names.h"
#include "common/str_table.h"
#include "vhdl/libraries.h"
#include "vhdl/vhdl_elocations.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_nodes.h"
#include "vhdl/vhdl_sem_scopes.h"

namespace Options {
namespace {

// Both hooks stay null until Set_Back_End_Hooks is called. While null, options nobody else claims
// give Option_Unknown, and help shows only the front-end lines.
Option_Hook Back_End_Option_Hook = nullptr;
Help_Hook Back_End_Help_Hook = nullptr;

bool Starts_With(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// A plain decimal integer, optionally signed; nullopt when the text is anything else.
bool Parse_Int(std::string_view s, long long& v) {
  // from_chars accepts no '+', so one leading '+' is skipped. The check r.ptr == e rejects
  // trailing characters, as in "12x".
  if (s.empty()) return false;
  const char* b = s.data();
  const char* e = s.data() + s.size();
  if (*b == '+') b++;
  auto r = std::from_chars(b, e, v);
  return r.ec == std::errc() && r.ptr == e;
}

// NAME is the part after -W, --warn-, -Wno- or --warn-no-; ENABLE is false for the negative forms.
Option_State Option_Warning(std::string_view name, bool enable) {
  using namespace Errorout;
  // "-Werror" makes warnings 1 .. Msgid_Warning errors and "-Wno-error" stops them being errors;
  // whether each warning is enabled is left unchanged.
  if (name == "error") {
    for (int i = 1; i <= Msgid_Warning; i++) Warning_Error(static_cast<Msgid_Type>(i), enable);
    return Option_Ok;
  }
  // "-Werror=X" enables X and makes it an error; "-Wno-error=X" still enables X but makes it no
  // error.
  if (name.size() >= 6 && Starts_With(name, "error=")) {
    std::string_view rest = name.substr(6);
    Msgid_Type w = Warning_Value(rest);
    // Warning_Value returns Msgid_Warning for a name it does not know.
    if (w == Msgid_Warning) {
      Error_Msg_Option("unknown warning identifier: " + Errorout::Escape_Directives(rest));
      return Option_Err;
    }
    Enable_Warning(w, true);
    Warning_Error(w, enable);
    return Option_Ok;
  }
  // "all" enables every warning from 1 to Msgid_Last_Warnid; ENABLE is not consulted.
  if (name == "all") {
    for (int i = 1; i <= Msgid_Last_Warnid; i++) Enable_Warning(static_cast<Msgid_Type>(i), true);
    return Option_Ok;
  }
  Msgid_Type w = Warning_Value(name);
  if (w == Msgid_Warning) {
    Error_Msg_Option("unknown warning identifier: " + Errorout::Escape_Directives(name));
    return Option_Err;
  }
  Enable_Warning(w, enable);
  return Option_Ok;
}

// Matches whole options only. It returns false without changing anything, so Parse_Option can go
// on to the remaining forms.
bool Exact_Option(std::string_view opt) {
  using namespace Flags;
  if (opt == "-C" || opt == "--mb-comments") Mb_Comment = true;
  else if (opt == "-v") Verbose = true;
  else if (opt == "-dp") Dump_Parse = true;
  else if (opt == "-ds") Dump_Sem = true;
  else if (opt == "-dc") Dump_Canon = true;
  else if (opt == "-da") Dump_Annotate = true;
  else if (opt == "-do") Dump_Origin_Flag = false;
  else if (opt == "-lv") List_Verbose = true;
  else if (opt == "-ls") List_Sem = true;
  else if (opt == "-lc") List_Canon = true;
  else if (opt == "-la") List_Annotate = true;
  else if (opt == "-fpsl") {
    // -fpsl also turns on comment keywords, as -fpragma-translate does.
    Flag_Psl_Comment = true;
    Flag_Comment_Keyword = true;
  } else if (opt == "--dall") Dump_All = true;
  else if (opt == "--lall") List_All = true;
  else if (opt == "-dstats") Dump_Stats = true;
  else if (opt == "-frelaxed" || opt == "-frelaxed-rules") Flag_Relaxed_Rules = true;
  else if (opt == "--ftime32") Flag_Time_64 = false;
  else if (opt == "-fexplicit") Flag_Explicit = true;
  else if (opt == "-fsynopsys") Flag_Synopsys = true;
  else if (opt == "--bootstrap") Bootstrap = true;
  else if (opt == "--finteger64") Flag_Integer_64 = true;
  else if (opt == "--syn-binding") Flag_Syn_Binding = true;
  else if (opt == "--vital-checks") Flag_Vital_Checks = true;
  else if (opt == "--no-vital-checks") Flag_Vital_Checks = false;
  else if (opt == "--force-analysis") Flag_Force_Analysis = true;
  else if (opt == "-fpragma-translate") {
    Flag_Comment_Keyword = true;
    Flag_Pragma_Comment = true;
  } else if (opt == "-fcaret-diagnostics") Flag_Caret_Diagnostics = true;
  else if (opt == "-fno-caret-diagnostics") Flag_Caret_Diagnostics = false;
  else if (opt == "-fcolor-diagnostics") Flag_Color_Diagnostics = On;
  else if (opt == "-fno-color-diagnostics") Flag_Color_Diagnostics = Off;
  else if (opt == "-fdiagnostics-show-option") Flag_Diagnostics_Show_Option = true;
  else if (opt == "-fno-diagnostics-show-option") Flag_Diagnostics_Show_Option = false;
  else return false;
  return true;
}

}  // namespace

void Set_Back_End_Hooks(Option_Hook option_hook, Help_Hook help_hook) {
  Back_End_Option_Hook = option_hook;
  Back_End_Help_Hook = help_hook;
}

// Sets up the units' tables in the order listed, then opens the output file and asserts that this
// succeeds.
void Initialize() {
  Name_Table::Initialize();
  Std_Names::Std_Names_Initialize();
  Str_Table::Initialize();
  Vhdl::Lists::Initialize();
  Vhdl::Nodes::Initialize();
  Vhdl::Elocations::Initialize();
  Vhdl::Sem_Scopes::Initialize();
  Files_Map::Initialize();
  File_Comments::Initialize();
  Libraries::Initialize();
  Vhdl::Errors::Initialize();
  bool ok = Outputs::Open_File();
  HDL_ASSERT(ok);
}

// Frees the tables of seven of the units set up by Initialize.
void Finalize() {
  Name_Table::Finalize();
  Str_Table::Finalize();
  Vhdl::Lists::Finalize();
  Vhdl::Nodes::Finalize();
  Files_Map::Finalize();
  File_Comments::Finalize();
  Libraries::Finalize();
}

Option_State Parse_Option(std::string_view opt) {
  using Errorout::Error_Msg_Option;
  const std::size_t L = opt.size();
  if (L >= 6 && Starts_With(opt, "--std=")) {
    // Every --std= form first clears both relaxed flags, so a later --std=08 undoes an earlier
    // --std=93c.
    Flags::Flag_Relaxed_Rules = false;
    Flags::Flag_Relaxed_Files87 = false;
    // Only two-character values are accepted here, such as --std=08, whose length is 8.
    if (L == 8) {
      std::string_view v = opt.substr(6, 2);
      if (v == "87") Flags::Vhdl_Std = Flags::Vhdl_87;
      else if (v == "93") Flags::Vhdl_Std = Flags::Vhdl_93;
      else if (v == "00") Flags::Vhdl_Std = Flags::Vhdl_00;
      else if (v == "02") Flags::Vhdl_Std = Flags::Vhdl_02;
      else if (v == "08") Flags::Vhdl_Std = Flags::Vhdl_08;
      else if (v == "19") Flags::Vhdl_Std = Flags::Vhdl_19;
      else {
        Error_Msg_Option("unknown language standard: " + Errorout::Escape_Directives(v) +
                         ". Should be one of: 87, 93, 02, 08, 19");
        return Option_Err;
      }
      return Option_Ok;
    }
    // --std=93c selects VHDL-93 and turns the relaxed flags back on.
    if (L == 9 && opt.substr(6) == "93c") {
      Flags::Vhdl_Std = Flags::Vhdl_93;
      Flags::Flag_Relaxed_Rules = true;
      Flags::Flag_Relaxed_Files87 = true;
      return Option_Ok;
    }
    Error_Msg_Option("unknown language standard. Should be one of: 87, 93, 02, 08, 19");
    return Option_Err;
  }
  if (opt == "--ams") {
    Flags::AMS_Vhdl = true;
    return Option_Ok;
  }
  // Accepts both -PDIR and -P=DIR; a bare -P or -P= is an error.
  if (L >= 2 && Starts_With(opt, "-P")) {
    if (L == 2) {
      Error_Msg_Option("missing directory after -P");
      return Option_Err;
    }
    if (opt[2] == '=') {
      if (L == 3) {
        Error_Msg_Option("missing directory after -P=");
        return Option_Err;
      }
      Libraries::Add_Library_Path(opt.substr(3));
    } else {
      Libraries::Add_Library_Path(opt.substr(2));
    }
    return Option_Ok;
  }
  // L > 10 requires a non-empty directory after --workdir=.
  if (L > 10 && Starts_With(opt, "--workdir=")) {
    Libraries::Set_Work_Library_Path(opt.substr(10));
    return Option_Ok;
  }
  // --warn-no- is tested before --warn-, and -Wno- before -W; otherwise "-Wno-foo" would enable a
  // warning named "no-foo".
  if (L > 10 && Starts_With(opt, "--warn-no-")) return Option_Warning(opt.substr(10), false);
  if (L > 7 && Starts_With(opt, "--warn-")) return Option_Warning(opt.substr(7), true);
  if (L > 5 && Starts_With(opt, "-Wno-")) return Option_Warning(opt.substr(5), false);
  if (L > 2 && Starts_With(opt, "-W")) return Option_Warning(opt.substr(2), true);
  // The whole option, prefix included, goes to Decode_Work_Option, and a Null_Identifier result
  // gives Option_Err.
  if (L > 7 && Starts_With(opt, "--work=")) {
    Types::Name_Id id = Libraries::Decode_Work_Option(opt);
    if (id == Types::Null_Identifier) return Option_Err;
    Libraries::Work_Library_Name = id;
    return Option_Ok;
  }
  if (Exact_Option(opt)) return Option_Ok;
  if (L > 10 && Starts_With(opt, "-ftabstop=")) {
    long long v;
    // A negative or non-numeric value reports a missing number, while 0 or more than 120 reports
    // an incorrect value. For example, -ftabstop=0 passes the first test and fails the second.
    if (!Parse_Int(opt.substr(10), v) || v < 0) {
      Error_Msg_Option("numeric value expected after -ftabstop=");
      return Option_Err;
    }
    if (v < 1 || v > 120) {
      Error_Msg_Option("incorrect value for -ftabstop");
      return Option_Err;
    }
    Files_Map::Tab_Stop = static_cast<int>(v);
    return Option_Ok;
  }
  if (L > 13 && Starts_With(opt, "-fmax-errors=")) {
    long long v;
    // The value must fit the 32-bit Max_Nbr_Errors.
    if (!Parse_Int(opt.substr(13), v) || v < 0 || v > 0x7fffffff) {
      Error_Msg_Option("numeric value expected after -fmax-errors=");
      return Option_Err;
    }
    Errorout::Max_Nbr_Errors = static_cast<std::int32_t>(v);
    return Option_Ok;
  }
  // The hook's false becomes Option_Unknown, so a back end cannot report Option_Err through it.
  if (Back_End_Option_Hook != nullptr) return Back_End_Option_Hook(opt) ? Option_Ok : Option_Unknown;
  return Option_Unknown;
}

void Disp_Help() {
  static const char* const Lines[] = {
      "Main options:",
      "  --work=LIB         use LIB as work library",
      "  --workdir=DIR      use DIR for the file library",
      "  -PPATH             add PATH in the library path list",
      "  --std=87/93/00/02/08  select vhdl 87/93/00/02/08 standard",
      "  --std=93c          select vhdl 93 standard and allow 87 syntax",
      "  --[no-]vital-checks  do [not] check VITAL restrictions",
      "  -Wx or --warn-x    enable a warning (see help-warnings",
      "  -Wall              enables all warnings.",
      "  -Werror            turns warnings into errors",
      "Extensions:",
      "  -fexplicit         give priority to explicitly declared operator",
      "  -frelaxed-rules    relax some LRM rules",
      "  -C  --mb-comments  allow multi-bytes chars in a comment",
      "  --bootstrap        allow --work=std",
      "  --syn-binding      use synthesis default binding rule",
      "  -fpsl              parse psl in comments",
      "Compilation list:",
      "  -l[sca]            after semantics, canon or annotation",
      "  --lall             -lX options apply to all files",
      "  -lv                verbose list",
      "  -v                 disp compilation stages",
      "Compilation dump:",
      "  -d[psa]            dump tree after parse, semantics or annotate",
      "  --dall             -dX options apply to all files",
  };
  for (const char* l : Lines) Console_IO::Put_Line(l);
  // The back end's help follows the front-end lines.
  if (Back_End_Help_Hook != nullptr) Back_End_Help_Hook();
}

void Help_Warnings() {
  using namespace Errorout;
  Console_IO::Put_Line("Warnings ('*' means on by default):");
  for (int i = 1; i <= Msgid_Last_Warnid; i++) {
    Msgid_Type w = static_cast<Msgid_Type>(i);
    // Each line is "  -W", the name, '*' when enabled or else a blank, padding to 19 characters, a
    // blank and the description. For "library" that is 12 padding blanks.
    std::string name = Warning_Image(w);
    std::string line = "  -W" + name;
    line += Is_Warning_Enabled(w) ? '*' : ' ';
    if (name.size() < 19) line.append(19 - name.size(), ' ');
    line += ' ';
    line += Warning_Description(w);
    Console_IO::Put_Line(line);
  }
  static const char* const Lines[] = {
      "Special warning option:",
      "  -Wall              enables all warnings.",
      "  --warn-xxx         same as -Wxxx",
      "  -Wno-xxx           disable warning xxx",
      "  --warn-no-xxx      same as -Wno-xxx",
      "  -Werror            turns warnings into errors",
      "  -Werror=xxx        turn warning xxx into an error",
      "  -Wno-error=xxx     warning xxx is not an error",
  };
  for (const char* l : Lines) Console_IO::Put_Line(l);
}

}  // namespace Options
