// Zelklocal: library option decoding, the parse of one file, and the syntax-check and
// bug-box commands.

#include "driver/zelklocal.h"

#include <filesystem>
#include <stdexcept>

#include "common/console_io.h"
#include "common/errorout.h"
#include "common/filesystem.h"
#include "common/files_map.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/std_names.h"
#include "platform.h"
#include "vhdl/vhdl_configuration.h"
#include "vhdl/vhdl_std_package.h"
#include "vhdl/vhdl_prints.h"
#include "vhdl/libraries.h"
#include "vhdl/vhdl_parse.h"
#include "vhdl/vhdl_scanner.h"
#include "vhdl/vhdl_utils.h"

#ifndef ZELK_INSTALL_PREFIX
// Fallback installation prefix, used by Setup_Libraries when no --PREFIX or ZELK_PREFIX is given
// and no lib/zelk directory exists under the program's own location.
#define ZELK_INSTALL_PREFIX "/usr/local"
#endif

namespace Zelklocal {

using Options::Option_State;

// Set by -v; Command_Lib::Init clears it before each library command decodes its options.
bool Verbose = false;
// Chosen by the --ieee= options and read by Setup_Libraries; Command_Lib::Init resets it to the
// standard choice.
Ieee_Lib_Choice Ieee_Choice = Ieee_Standard;

namespace {

// Prefix from --PREFIX=; when non-empty it takes priority over the environment and the program
// location.
std::string Command_Line_Prefix;
std::string Environment_Prefix;
// Set by -m32 so that "32" is appended to the library prefix; Setup_Libraries clears it when an
// explicit prefix is used.
bool Use_32bit_Libraries = false;
// When true, Delete_Asm_Obj also deletes the ".on" file of each object.
bool Postprocess = false;
std::string Exec_Prefix_Value;
// Exec_Prefix computes Exec_Prefix_Value only once; this flag records that, even when no prefix
// was found.
bool Exec_Prefix_Known = false;
// Rebuilt by each Setup_Libraries call and read by Get_Machine_Path_Prefix.
std::string Library_Prefix;
constexpr const char* Lib_Subdir = "lib/zelk";

using Vhdl::Nodes::Iir;
using Vhdl::Nodes::Null_Iir;

// Deletes a file; reports it with -v when it was there.
void Delete_File_Verbose(const std::string& name) {
  // Delete_File's result tells whether a file was removed, so missing files are skipped without a
  // message.
  if (Filesystem::Delete_File(name) && Verbose) Console_IO::Put_Line("delete " + name);
}

// Deletes the object and assembler files of NAME, e.g. "top" gives top.o and top.s.
void Delete_Asm_Obj(const std::string& name) {
  Delete_File_Verbose(name + ".o");
  Delete_File_Verbose(name + ".s");
  if (Postprocess) Delete_File_Verbose(name + ".on");
}

// Files produced for a unit that can be elaborated: e~NAME.o and e~NAME.s, NAME.lst and the
// executable NAME.exe.
void Delete_Top_Unit(const std::string& name) {
  Delete_Asm_Obj("e~" + name);
  Delete_File_Verbose(name + ".lst");
  Delete_File_Verbose(name + ".exe");
}

// The file name without directory and extension.
std::string Get_Base_Name(std::string_view name, bool remove_dir) {
  // With REMOVE_DIR, "src/top.vhd" ends with first 4 and last 7, giving "top"; a '/' resets LAST,
  // so a dot in a directory name, as in "a.b/c", is not taken for the extension, and only the last
  // dot counts, so "x.tar.gz" gives "x.tar".
  std::size_t first = 0, last = name.size();
  for (std::size_t i = 0; i < name.size(); i++) {
    if (name[i] == '.') {
      last = i;
    } else if (remove_dir && name[i] == '/') {
      first = i + 1;
      last = name.size();
    }
  }
  return std::string(name.substr(first, last - first));
}

// Empty when the work library has no directory set, so generated file names stay relative to the
// current directory.
std::string Work_Directory_Image() {
  return Libraries::Work_Directory == Types::Null_Identifier ? std::string()
                                                             : Name_Table::Image(Libraries::Work_Directory);
}

// Every design unit of the work library, with its design file.
template <typename Fn>
void For_Each_Work_File(Fn fn) {
  // Walks the design-file chain of the work library, so the work library must be loaded before
  // this is called.
  for (Iir f = Vhdl::Nodes::Get_Design_File_Chain(Libraries::Work_Library); f != Null_Iir;
       f = Vhdl::Nodes::Get_Chain(f))
    fn(f);
}

bool Clean_Action() {
  // The std library is loaded directly, without Setup_Libraries, so no library search path is
  // added.
  Flags::Bootstrap = true;
  if (!Libraries::Load_Std_Library(true)) return false;
  // Loaded with EMPTY false, so the units already saved in the index are the ones visited.
  Libraries::Load_Work_Library(false);
  For_Each_Work_File([](Iir file) {
    // Objects of a design file are named after its source file, e.g. top.vhd gives top.o and top.s
    // in the work directory.
    Delete_Asm_Obj(Work_Directory_Image() +
                   Get_Base_Name(Name_Table::Image(Vhdl::Nodes::Get_Design_File_Filename(file)), true));
    for (Iir u = Vhdl::Nodes::Get_First_Design_Unit(file); u != Null_Iir; u = Vhdl::Nodes::Get_Chain(u)) {
      Iir lu = Vhdl::Nodes::Get_Library_Unit(u);
      if (lu == Null_Iir) continue;
      switch (Vhdl::Nodes::Get_Kind(lu)) {
        case Vhdl::Nodes::Iir_Kind_Entity_Declaration:
        case Vhdl::Nodes::Iir_Kind_Configuration_Declaration:
          // Entities and configurations name their files directly, e.g. entity top gives e~top.o,
          // top.lst and top.exe.
          Delete_Top_Unit(Name_Table::Image(Vhdl::Nodes::Get_Identifier(lu)));
          break;
        case Vhdl::Nodes::Iir_Kind_Architecture_Body:
          // An architecture gives ENTITY-ARCH, e.g. a1 of top gives top-a1.exe.
          Delete_Top_Unit(Name_Table::Image(Vhdl::Utils::Get_Entity_Identifier_Of_Architecture(lu)) + "-" +
                          Name_Table::Image(Vhdl::Nodes::Get_Identifier(lu)));
          break;
        default:
          break;
      }
    }
  });
  return true;
}

class Command_Clean : public Command_Lib {
 public:
  Command_Clean() : Command_Lib({"clean", "--clean"}, "clean\n  Remove generated files\n  alias: --clean") {}
  bool Perform_Action(const Zelkmain::Argument_List& args) override {
    if (!args.empty()) {
      Zelkmain::Error("command 'clean' does not accept any argument");
      return false;
    }
    return Clean_Action();
  }
};

class Command_Remove : public Command_Lib {
 public:
  Command_Remove()
      : Command_Lib({"remove", "--remove"}, "remove\n  Remove generated files and library file\n  alias: --remove") {}
  bool Perform_Action(const Zelkmain::Argument_List& args) override {
    if (!args.empty()) {
      Zelkmain::Error("command 'remove' does not accept any argument");
      return false;
    }
    // The whole clean runs first, so a missing std library stops remove before the index is
    // touched.
    if (!Clean_Action()) return false;
    // The index path is the work directory joined to the work library's file name, e.g.
    // work-obj93.cf in the current directory.
    Delete_File_Verbose(Work_Directory_Image() + Libraries::Library_File_Name(Libraries::Work_Library));
    return true;
  }
};

// Prints one library: a name header, a directory line, then every unit of every design file on its
// own line.
void Disp_Library(Types::Name_Id name) {
  Iir lib;
  // work and std map to the libraries already loaded; any other name is looked up, and a name for
  // which no library is returned prints nothing.
  if (name == Std_Names::Name_Work)
    lib = Libraries::Work_Library;
  else if (name == Std_Names::Name_Std)
    lib = Libraries::Std_Library;
  else
    lib = Libraries::Get_Library(name, Libraries::Command_Line_Location, false);
  if (lib == Null_Iir) return;
  Console_IO::Put_Line("# Library " + Name_Table::Image(Vhdl::Nodes::Get_Identifier(lib)));
  const Types::Name_Id dir = Vhdl::Nodes::Get_Library_Directory(lib);
  Console_IO::Put_Line("# Directory: " + (dir == Types::Null_Identifier ? std::string() : Name_Table::Image(dir)));
  for (Iir f = Vhdl::Nodes::Get_Design_File_Chain(lib); f != Null_Iir; f = Vhdl::Nodes::Get_Chain(f))
    for (Iir u = Vhdl::Nodes::Get_First_Design_Unit(f); u != Null_Iir; u = Vhdl::Nodes::Get_Chain(u)) {
      Disp_Library_Unit(Vhdl::Nodes::Get_Library_Unit(u));
      Console_IO::New_Line();
    }
}

class Command_Dir : public Command_Lib {
 public:
  Command_Dir() : Command_Lib({"dir", "--dir", "-d"}, "dir [LIBs]\n  Display contents of the libraries\n  alias: --dir") {}
  // Init runs before options are decoded, so --all from an earlier run does not persist.
  void Init() override {
    Command_Lib::Init();
    list_all_ = false;
  }
  Option_State Decode_Option(std::string_view opt, std::string_view arg) override {
    if (opt == "--all") {
      list_all_ = true;
      return Options::Option_Ok;
    }
    return Command_Lib::Decode_Option(opt, arg);
  }
  void Disp_Long_Help() override {
    Command_Lib::Disp_Long_Help();
    Console_IO::Put_Line(" --all");
    Console_IO::Put_Line("   Display contents of all libraries");
  }
  bool Perform_Action(const Zelkmain::Argument_List& args) override {
    // Loads std and work after setting up the search path; a missing std library fails the command
    // with status 1.
    if (!Setup_Libraries(true)) return false;
    if (list_all_) {
      // Library index files end in "-obj", the version digits and ".cf", e.g. "-obj93.cf" for v93;
      // names no longer than the suffix are skipped.
      const std::string suffix = "-obj" + Get_Version_Path().substr(1) + ".cf";
      std::vector<plat_dir_entry> entries;
      plat_list_dir(".", entries);
      for (const plat_dir_entry& e : entries) {
        if (e.name.size() <= suffix.size() || e.name.compare(e.name.size() - suffix.size(), suffix.size(), suffix) != 0)
          continue;
        // Directories whose names end with the suffix are ignored.
        if (!plat_is_file(e.name.c_str())) continue;
        // The library name is the file name without its suffix, e.g. work-obj93.cf gives work.
        Disp_Library(Name_Table::Get_Identifier(e.name.substr(0, e.name.size() - 9)));
      }
    } else if (args.empty()) {
      // Without arguments only the work library is shown.
      Disp_Library(Std_Names::Name_Work);
    } else {
      for (const std::string& a : args) Disp_Library(Name_Table::Get_Identifier(a));
    }
    return true;
  }

 private:
  bool list_all_ = false;
};

class Command_Find : public Command_Lib {
 public:
  Command_Find() : Command_Lib({"files", "-f"}, "files FILEs\n  Display units in FILES\n  alias: -f") {}
  bool Perform_Action(const Zelkmain::Argument_List& args) override {
    // Like clean, loads std and the work library without setting up any search path.
    Flags::Bootstrap = true;
    if (!Libraries::Load_Std_Library(true)) return false;
    Libraries::Load_Work_Library(false);
    for (const std::string& name : args) {
      // Parse_File has already reported a file it cannot read, so the loop just moves on.
      Iir file = Parse_File(name);
      if (file == Null_Iir) continue;
      for (Iir u = Vhdl::Nodes::Get_First_Design_Unit(file); u != Null_Iir; u = Vhdl::Nodes::Get_Chain(u)) {
        Iir lu = Vhdl::Nodes::Get_Library_Unit(u);
        Disp_Library_Unit(lu);
        if (Is_Top_Entity(lu)) Console_IO::Put(" **");
        Console_IO::New_Line();
      }
    }
    return true;
  }
};

class Command_Import : public Command_Lib {
 public:
  Command_Import() : Command_Lib({"import", "-i"}, "import [OPTS] FILEs\n  Import units of FILEs\n  alias: -i") {}
  bool Perform_Action(const Zelkmain::Argument_List& args) override {
    // A compilation error raised while parsing or adding units ends the import with a message and
    // status 1.
    try {
      return Import(args);
    } catch (const Errorout::Compilation_Error&) {
      Zelkmain::Error("importation has failed due to compilation error");
      return false;
    }
  }

 private:
  // Decodes a --work=NAME word and makes NAME the current work library, loaded with EMPTY; a
  // rejected name stops the import.
  static bool Switch_Work(const std::string& arg, bool empty) {
    const Types::Name_Id name = Libraries::Decode_Work_Option(arg);
    if (name == Types::Null_Identifier) return false;
    Libraries::Work_Library_Name = name;
    Libraries::Load_Work_Library(empty);
    return true;
  }
  static bool Import(const Zelkmain::Argument_List& args) {
    if (!Setup_Libraries(true)) return false;
    // The work library set by the command options, restored after the first loop so it is saved
    // first.
    const Iir w0 = Libraries::Work_Library;
    const Types::Name_Id w0_name = Libraries::Work_Library_Name;
    for (const std::string& arg : args) {
      // A --work=NAME word switches the target library for the files that follow, e.g. "a.vhd
      // --work=lib2 b.vhd" puts the units of b.vhd into lib2.
      if (arg.size() > 7 && arg.compare(0, 7, "--work=") == 0) {
        if (!Switch_Work(arg, true)) return false;
        continue;
      }
      Iir file = Parse_File(arg);
      // Any error so far stops the import before saving, so no index is written for a failing
      // import.
      if (file == Null_Iir || Errorout::Nbr_Errors > 0) return false;
      for (Iir u = Vhdl::Nodes::Get_First_Design_Unit(file); u != Null_Iir;) {
        // The successor is read before the unit's chain is cleared, since each unit is detached
        // from its design file and added to the work library on its own.
        Iir next = Vhdl::Nodes::Get_Chain(u);
        Iir lu = Vhdl::Nodes::Get_Library_Unit(u);
        if (Verbose && lu != Null_Iir) {
          Disp_Library_Unit(lu);
          if (Is_Top_Entity(lu)) Console_IO::Put(" **");
          Console_IO::New_Line();
        }
        Vhdl::Nodes::Set_Chain(u, Null_Iir);
        if (lu != Null_Iir) Libraries::Add_Unit_To_Work_Library(u, false);
        u = next;
      }
    }
    // Second phase: the original work library is made current again and saved first.
    Libraries::Work_Library_Name = w0_name;
    Libraries::Load_Work_Library(true);
    Libraries::Save_Work_Library();
    // The elab flag marks a library as saved, so a --work name given twice, or naming the original
    // library, is saved only once.
    Vhdl::Nodes::Set_Elab_Flag(w0, true);
    for (const std::string& arg : args) {
      if (!(arg.size() > 7 && arg.compare(0, 7, "--work=") == 0)) continue;
      if (!Switch_Work(arg, true)) return false;
      if (!Vhdl::Nodes::Get_Elab_Flag(Libraries::Work_Library)) {
        Vhdl::Nodes::Set_Elab_Flag(Libraries::Work_Library, true);
        Libraries::Save_Work_Library();
      }
    }
    return true;
  }
};

class Command_Check_Syntax : public Command_Lib {
 public:
  Command_Check_Syntax() : Command_Lib({"syntax", "-s"}, "syntax [OPTS] FILEs\n  Check syntax of FILEs\n  alias: -s") {}
  Option_State Decode_Option(std::string_view opt, std::string_view arg) override {
    if (opt == "--expect-failure") {
      expect_failure_ = true;
      return Options::Option_Ok;
    }
    return Command_Lib::Decode_Option(opt, arg);
  }
  bool Perform_Action(const Zelkmain::Argument_List& args) override {
    // Every file is parsed even after an error, so the syntax errors of all files are reported.
    bool errors = false;
    for (const std::string& name : args) {
      if (Verbose) Console_IO::Put_Line(name + ":");
      Vhdl::Nodes::Iir file = Parse_File(name);
      if (file == Vhdl::Nodes::Null_Iir || Errorout::Nbr_Errors > 0) errors = true;
    }
    // Success means the outcome matched the expectation: with --expect-failure the command
    // succeeds only when some file failed.
    return errors == expect_failure_;
  }

 private:
  bool expect_failure_ = false;
};

class Command_Disp_Standard : public Command_Lib {
 public:
  Command_Disp_Standard()
      : Command_Lib({"disp-standard", "--disp-standard"},
                    "disp-standard\n  Disp std.standard in pseudo-vhdl\n  alias: --disp-standard") {}
  bool Perform_Action(const Zelkmain::Argument_List& args) override {
    if (!args.empty()) {
      Zelkmain::Error("command 'disp-standard' does not accept any argument");
      return false;
    }
    // No search path: package STANDARD is the one built for the selected standard.
    Flags::Bootstrap = true;
    if (!Libraries::Load_Std_Library(true)) return false;
    // Prints the in-memory package STANDARD node as VHDL text.
    Vhdl::Prints::Disp_Vhdl(Vhdl::Std_Package::Std_Standard_Unit);
    return true;
  }
};

class Command_Bug_Box : public Zelkmain::Command_Words {
 public:
  Command_Bug_Box() : Command_Words({"bug-box", "--bug-box"}, "!bug-box\n  Crash and emit a bug-box\n  alias: --bug-box") {}
  bool Perform_Action(const Zelkmain::Argument_List&) override {
    // The exception reaches Zelkmain::Main, whose std::exception handler reports an internal error
    // and sets the exit status.
    throw std::logic_error("bug-box command");
  }
};

}  // namespace

// Options shared by every library command; anything not matched here falls through to the general
// analyzer options in Options::Parse_Option.
Option_State Decode_Driver_Option(std::string_view opt) {
  if (opt == "-v" && !Verbose) {
    Verbose = true;
    return Options::Option_Ok;
  }
  // --PREFIX=DIR needs a non-empty DIR; "--PREFIX=" alone falls through to Parse_Option.
  if (opt.size() > 9 && opt.substr(0, 9) == "--PREFIX=") {
    Command_Line_Prefix = std::string(opt.substr(9));
    return Options::Option_Ok;
  }
  if (opt == "--ieee=synopsys") {
    Ieee_Choice = Ieee_Synopsys;
    return Options::Option_Ok;
  }
  if (opt == "--ieee=standard") {
    Ieee_Choice = Ieee_Standard;
    return Options::Option_Ok;
  }
  if (opt == "--ieee=none") {
    Ieee_Choice = Ieee_None;
    return Options::Option_Ok;
  }
  // Deprecated spelling: warns, then behaves exactly like --ieee=synopsys.
  if (opt == "--ieee=mentor") {
    Errorout::Warning_Msg_Option(Errorout::Warnid_Deprecated_Option,
                                 "option --ieee=mentor is deprecated, replaced by --ieee=synopsys");
    Ieee_Choice = Ieee_Synopsys;
    return Options::Option_Ok;
  }
  if (opt == "-m32") {
    Use_32bit_Libraries = true;
    return Options::Option_Ok;
  }
  // Options whose second character is 'O' are accepted and ignored.
  if (opt.size() >= 2 && opt[1] == 'O') return Options::Option_Ok;
  // Other -g words with no '=' after them are accepted and ignored; a -gNAME=VALUE word goes on to
  // Parse_Option.
  if (opt.size() >= 2 && opt[1] == 'g' && !Is_Generic_Override_Option(opt)) return Options::Option_Ok;
  return Options::Parse_Option(opt);
}

bool Is_Generic_Override_Option(std::string_view opt) {
  // "-gW=8" qualifies, while "-g" and "-gW" do not.
  return opt.size() >= 3 && opt.substr(0, 2) == "-g" && opt.find('=', 2) != std::string_view::npos;
}

Option_State Decode_Generic_Override_Option(std::string_view opt) {
  // The search starts after "-g": for "-gW=8" eq is 3, giving generic "W" with value "8"; "-g=8"
  // fails as a missing name and "-gW=" as a missing value.
  const std::size_t eq = opt.find('=', 2);
  if (eq == std::string_view::npos) {
    Errorout::Error_Msg_Option("missing '=' in generic override option");
    return Options::Option_Err;
  }
  if (eq == 2) {
    Errorout::Error_Msg_Option("missing generic name in generic override option");
    return Options::Option_Err;
  }
  if (eq + 1 == opt.size()) {
    Errorout::Error_Msg_Option("missing value in generic override option");
    return Options::Option_Err;
  }
  Vhdl::Configuration::Add_Generic_Override(opt.substr(2, eq - 2), opt.substr(eq + 1));
  return Options::Option_Ok;
}

// Runs first in Decode_Command_Options, so -v and --ieee= choices never carry over between
// commands in the same process.
void Command_Lib::Init() {
  Ieee_Choice = Ieee_Standard;
  Verbose = false;
}

// The separate argument is unused: no library option asks for one, so none returns Option_Arg_Req.
Option_State Command_Lib::Decode_Option(std::string_view opt, std::string_view) { return Decode_Driver_Option(opt); }

void Command_Lib::Disp_Long_Help() {
  static const char* const Lines[] = {
      "Main options (try --options-help for details):",
      " --std=XX",
      "   Use XX as VHDL standard (87,93c,93,00,02 or 08)",
      " --work=NAME",
      "   Set the name of the WORK library",
      " -PDIR",
      "   Add DIR in the library search path",
      " --workdir=DIR",
      "   Specify the directory of the WORK library",
      " -fsynopsys",
      "   Allow to use synopsys packages in ieee library",
      " -frelaxed",
      "   Relax semantic rules",
      " -fexplicit",
      "   Gives priority to explicit operator redefinitions",
  };
  for (const char* l : Lines) Console_IO::Put_Line(l);
}

// Callers check both for null and for Errorout::Nbr_Errors, since a file that parses with errors
// still yields a node.
Vhdl::Nodes::Iir Parse_File(const std::string& name) {
  const Types::Source_File_Entry file =
      Files_Map::Read_Source_File(Types::Null_Identifier, Name_Table::Get_Identifier(name));
  if (file == Types::No_Source_File_Entry) {
    Zelkmain::Error("cannot open " + name);
    return Vhdl::Nodes::Null_Iir;
  }
  Vhdl::Scanner::Set_File(file);
  // An encoding error leaves the file unparsed, but the scanner must still be closed.
  if (Vhdl::Scanner::Detect_Encoding_Errors()) {
    Vhdl::Scanner::Close_File();
    return Vhdl::Nodes::Null_Iir;
  }
  Vhdl::Nodes::Iir res = Vhdl::Parse::Parse_Design_File();
  Vhdl::Scanner::Close_File();
  // Source entry, file name and home directory are stored on the node; clean later derives object
  // file names from the file name.
  Vhdl::Nodes::Set_Design_File_Source(res, file);
  Vhdl::Nodes::Set_Design_File_Filename(res, Files_Map::Get_File_Name(file));
  Vhdl::Nodes::Set_Design_File_Directory(res, Files_Map::Get_Home_Directory());
  return res;
}

// A program name with no '/', such as "zelk", is located as an executable; a relative one such as
// "./bin/zelk" must be executable and is joined to the current directory; if nothing applies the
// prefix stays empty.
const std::string& Exec_Prefix() {
  if (!Exec_Prefix_Known) {
    Exec_Prefix_Known = true;
    const std::string& prog = Zelkmain::Program_Name();
    if (Filesystem::Is_Absolute_Path(prog)) {
      Set_Exec_Prefix(prog);
    } else if (prog.find('/') == std::string::npos) {
      if (auto found = Filesystem::Locate_Executable(prog)) Set_Exec_Prefix(*found);
    } else if (Filesystem::Is_Executable(prog)) {
      Set_Exec_Prefix(Filesystem::Get_Current_Directory() + prog);
    }
  }
  return Exec_Prefix_Value;
}

void Set_Exec_Prefix(std::string_view program_path) {
  Exec_Prefix_Known = true;
  // Only the directory part counts; a name without '/' leaves the prefix unchanged.
  const std::size_t sep = program_path.rfind('/');
  if (sep == std::string_view::npos) return;
  // The directory part, with "//", "/./" and "dir/../" removed.
  std::filesystem::path dir = std::filesystem::path(std::string(program_path.substr(0, sep + 1))).lexically_normal();
  std::string d = dir.string();
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  const std::size_t last = d.rfind('/');
  if (last == std::string::npos) return;
  std::string comp = d.substr(last + 1);
  for (char& c : comp) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The last component is compared in lower case: "/opt/z/bin/zelk" and "/opt/z/BIN/zelk" both
  // give "/opt/z", while "/opt/z/tools/zelk" keeps "/opt/z/tools".
  Exec_Prefix_Value = comp == "bin" ? d.substr(0, last) : d;
}

std::string Get_Version_Path() {
  // Any standard other than 87, 08 and 19 uses the v93 libraries.
  switch (Flags::Vhdl_Std) {
    case Flags::Vhdl_87: return "v87";
    case Flags::Vhdl_08: return "v08";
    case Flags::Vhdl_19: return "v19";
    default: return "v93";
  }
}

std::string Get_Machine_Path_Prefix() { return Library_Prefix + (Use_32bit_Libraries ? "32" : ""); }

// Rebuilds the library prefix on each call, in priority order: --PREFIX, a non-empty ZELK_PREFIX,
// EXEC/lib/zelk if that directory exists, else the built-in install prefix with lib/zelk.
bool Setup_Libraries(bool load) {
  Environment_Prefix.clear();
  if (auto e = Filesystem::Getenv("ZELK_PREFIX"); e && !e->empty()) Environment_Prefix = *e;
  const std::string& exec = Exec_Prefix();
  Library_Prefix = !Command_Line_Prefix.empty() ? Command_Line_Prefix : Environment_Prefix;
  if (!Library_Prefix.empty()) {
    // With an explicit prefix, -m32 adds no "32" to it.
    Use_32bit_Libraries = false;
  } else if (!exec.empty() && Filesystem::Is_Directory(exec + "/" + Lib_Subdir)) {
    Library_Prefix = exec + "/" + Lib_Subdir;
  } else {
    Library_Prefix = std::string(ZELK_INSTALL_PREFIX) + "/" + Lib_Subdir;
  }
  const std::string machine = Get_Machine_Path_Prefix();
  // In bootstrap mode no search path is added.
  if (!Flags::Bootstrap) {
    // Both the synopsys and the none choices turn on the synopsys flag.
    if (Ieee_Choice != Ieee_Standard) Flags::Flag_Synopsys = true;
    if (Ieee_Choice != Ieee_None) {
      // With prefix /opt/z/lib/zelk, -m32 and --std=08 this is /opt/z/lib/zelk32/ieee/v08/; it is
      // added even when missing, after a warning.
      const std::string vendor = machine + "/ieee/" + Get_Version_Path() + "/";
      if (!Filesystem::Is_Directory(vendor)) Zelkmain::Warning("ieee library directory '" + vendor + "' not found");
      Libraries::Add_Library_Path(vendor);
    }
    // The ieee directory, when used, is added before the machine directory itself.
    Libraries::Add_Library_Path(machine + "/");
  }
  if (!load) return true;
  // A failing std library load is the only way this returns false.
  if (!Libraries::Load_Std_Library(true)) return false;
  Libraries::Load_Work_Library(false);
  return true;
}

void Disp_Config_Prefixes() {
  // Unset values print a placeholder instead of an empty string.
  const auto or_else = [](const std::string& v, const char* absent) { return v.empty() ? std::string(absent) : v; };
  Console_IO::Put_Line("command line prefix (--PREFIX): " + or_else(Command_Line_Prefix, "(not set)"));
  // Fills Environment_Prefix and Library_Prefix, which are printed below; --PREFIX is already
  // known from option decoding.
  Setup_Libraries(false);
  Console_IO::Put_Line("environment prefix (ZELK_PREFIX): " + or_else(Environment_Prefix, "(not set)"));
  Console_IO::Put_Line("exec prefix (from program name): " + or_else(Exec_Prefix(), "(not found)"));
  Console_IO::Put_Line("");
  Console_IO::Put_Line("library prefix: " + Library_Prefix);
  Console_IO::Put_Line("library directory: " + Get_Machine_Path_Prefix());
}

void Disp_Library_Unit(Iir unit) {
  using namespace Vhdl::Nodes;
  if (unit == Null_Iir) {
    Console_IO::Put("???");
    return;
  }
  const Types::Name_Id id = Get_Identifier(unit);
  switch (Get_Kind(unit)) {
    case Iir_Kind_Entity_Declaration: Console_IO::Put("entity "); break;
    case Iir_Kind_Configuration_Declaration:
      Console_IO::Put("configuration ");
      // A configuration without a name prints its entity instead, e.g. "configuration <default> of
      // entity top".
      if (id == Types::Null_Identifier) {
        Iir ent = Get_Entity_Name(unit);
        Console_IO::Put("<default> of entity ");
        if (ent != Null_Iir && Get_Kind(ent) == Iir_Kind_Simple_Name) Console_IO::Put(Name_Table::Image(Get_Identifier(ent)));
        return;
      }
      break;
    case Iir_Kind_Context_Declaration: Console_IO::Put("context "); break;
    case Iir_Kind_Package_Declaration: Console_IO::Put("package "); break;
    case Iir_Kind_Package_Instantiation_Declaration: Console_IO::Put("package instance "); break;
    case Iir_Kind_Package_Body: Console_IO::Put("package body "); break;
    case Iir_Kind_Architecture_Body:
      // Architectures print both names, e.g. "architecture a1 of top".
      Console_IO::Put("architecture " + Name_Table::Image(id) + " of " +
                      Name_Table::Image(Vhdl::Utils::Get_Entity_Identifier_Of_Architecture(unit)));
      return;
    default:
      Console_IO::Put("???");
      return;
  }
  Console_IO::Put(Name_Table::Image(id));
}

bool Is_Top_Entity(Iir unit) {
  using namespace Vhdl::Nodes;
  // A top entity has neither generics nor ports: "entity top is end;" qualifies, "entity leaf is
  // port (i : in bit); end;" does not.
  return unit != Null_Iir && Get_Kind(unit) == Iir_Kind_Entity_Declaration && Get_Generic_Chain(unit) == Null_Iir &&
         Get_Port_Chain(unit) == Null_Iir;
}

// Registration order sets the order of the help listing and of the command lookup.
void Register_Commands() {
  Zelkmain::Register_Command(std::make_unique<Command_Import>());
  Zelkmain::Register_Command(std::make_unique<Command_Check_Syntax>());
  Zelkmain::Register_Command(std::make_unique<Command_Dir>());
  Zelkmain::Register_Command(std::make_unique<Command_Find>());
  Zelkmain::Register_Command(std::make_unique<Command_Clean>());
  Zelkmain::Register_Command(std::make_unique<Command_Remove>());
  Zelkmain::Register_Command(std::make_unique<Command_Disp_Standard>());
  Zelkmain::Register_Command(std::make_unique<Command_Bug_Box>());
}

}  // namespace Zelklocal
