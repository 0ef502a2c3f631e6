// Library index files: the text file that lists the source files analysed into a library
// and, for each, its design units with their position and analysis order. Read with a
// small tokenizer that follows the VHDL lexical rules for the few tokens the format uses.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/errorout.h"
#include "common/files_map.h"
#include "common/filesystem.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/options.h"
#include "common/std_names.h"
#include "common/str_table.h"
#include "vhdl/libraries.h"
#include "vhdl/libraries_internal.h"
#include "vhdl/vhdl_chars.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_utils.h"

namespace Libraries {

using namespace Vhdl::Nodes;

namespace Internal {
// Maps the VHDL standard to a per-standard subdirectory name; 93, 2000 and 2002 share "v93", and
// the return after the switch covers values outside the listed cases.
std::string Std_Dir_Name() {
  switch (Flags::Vhdl_Std) {
    case Flags::Vhdl_87: return "v87";
    case Flags::Vhdl_93:
    case Flags::Vhdl_00:
    case Flags::Vhdl_02: return "v93";
    case Flags::Vhdl_08: return "v08";
    case Flags::Vhdl_19: return "v19";
  }
  return "v93";
}
// The leading "v" is dropped, so VHDL-2008 gives "-obj08.cf" and a library named work gets the
// index file name work-obj08.cf.
std::string Std_Suffix() { return "-obj" + Std_Dir_Name().substr(1) + ".cf"; }
}  // namespace Internal

std::string Library_File_Name(Iir library) { return Vhdl::Utils::Image_Identifier(library) + Internal::Std_Suffix(); }

namespace {

// ---- reading ------------------------------------------------------------------------------

enum Tok { T_Eof, T_Identifier, T_Integer, T_String, T_Dot, T_Slash, T_Left_Paren, T_Right_Paren, T_Plus,
           // T_Other stands for any single character the format does not use; no parse step
           // accepts it, so it always ends in Bad_Format.
           T_Colon, T_Semi_Colon, T_Other };

// Thrown for any malformed index; Load_Library catches it and undoes what Read_Index entered.
class Bad_Format {};

// Tokens of an index file, with the VHDL rules for identifiers, integers, strings and comments.
class Index_Scanner {
 public:
  // The scanner reads the caller's buffer without copying it, so the buffer must stay valid while
  // the scanner is in use.
  Index_Scanner(const char* buf, Types::Source_Ptr len) : src_(buf), len_(len) {}

  // Blanks and "--" comments are skipped until neither is at the cursor, then one token is read
  // and kept as the current token; at the end of the buffer every further call returns T_Eof.
  Tok Scan() {
    for (;;) {
      while (pos_ < len_ && (src_[pos_] == ' ' || src_[pos_] == '\t' || src_[pos_] == '\n' || src_[pos_] == '\r' ||
                             src_[pos_] == '\v' || src_[pos_] == '\f'))
        pos_++;
      if (pos_ + 1 < len_ && src_[pos_] == '-' && src_[pos_ + 1] == '-') {
        while (pos_ < len_ && src_[pos_] != '\n' && src_[pos_] != '\r') pos_++;
        continue;
      }
      break;
    }
    if (pos_ >= len_) return tok_ = T_Eof;
    char c = src_[pos_];
    Vhdl::Chars::Char_Class k = Vhdl::Chars::Get_Char_Class(c);
    // Letters go through Lower_Case, so FILE and file give the same Name_Id; an underscore is kept
    // only when a character other than an underscore follows, so "a__b" scans as identifier a
    // followed by T_Other.
    if (k == Vhdl::Chars::Lower_Case_Letter || k == Vhdl::Chars::Upper_Case_Letter) {
      std::string s;
      while (pos_ < len_) {
        char d = src_[pos_];
        Vhdl::Chars::Char_Class dk = Vhdl::Chars::Get_Char_Class(d);
        if (dk == Vhdl::Chars::Lower_Case_Letter || dk == Vhdl::Chars::Upper_Case_Letter || dk == Vhdl::Chars::Digit)
          s += Vhdl::Chars::Lower_Case(d) ? Vhdl::Chars::Lower_Case(d) : d;
        else if (d == '_' && pos_ + 1 < len_ && src_[pos_ + 1] != '_' && !s.empty())
          s += d;
        else
          break;
        pos_++;
      }
      id_ = Name_Table::Get_Identifier(s);
      return tok_ = T_Identifier;
    }
    // Extended identifiers keep their backslashes and case, and a doubled backslash inside stays
    // doubled; a line break or the buffer end before the closing backslash is Bad_Format.
    if (c == '\\') {
      std::string s = "\\";
      pos_++;
      for (;;) {
        if (pos_ >= len_ || src_[pos_] == '\n' || src_[pos_] == '\r') throw Bad_Format();
        char d = src_[pos_++];
        s += d;
        if (d == '\\') {
          if (pos_ < len_ && src_[pos_] == '\\') {
            s += '\\';
            pos_++;
            continue;
          }
          break;
        }
      }
      id_ = Name_Table::Get_Identifier(s);
      return tok_ = T_Identifier;
    }
    if (k == Vhdl::Chars::Digit) {
      std::uint64_t v = 0;
      // Underscores between digits are skipped, so 1_000 reads as 1000; the bound is checked after
      // each digit, so a value past 2147483647 is rejected before it could overflow the int32
      // result.
      while (pos_ < len_ && (Vhdl::Chars::Get_Char_Class(src_[pos_]) == Vhdl::Chars::Digit || src_[pos_] == '_')) {
        if (src_[pos_] != '_') {
          v = v * 10 + static_cast<std::uint64_t>(src_[pos_] - '0');
          if (v > 0x7fffffffu) throw Bad_Format();
        }
        pos_++;
      }
      int_ = static_cast<std::int32_t>(v);
      return tok_ = T_Integer;
    }
    // A doubled quote stands for one quote, the inverse of Quoted below, so "a""b" reads as a"b; a
    // string may not span lines.
    if (c == '"') {
      str_.clear();
      pos_++;
      for (;;) {
        if (pos_ >= len_ || src_[pos_] == '\n' || src_[pos_] == '\r') throw Bad_Format();
        char d = src_[pos_++];
        if (d == '"') {
          if (pos_ < len_ && src_[pos_] == '"') {
            str_ += '"';
            pos_++;
            continue;
          }
          break;
        }
        str_ += d;
      }
      return tok_ = T_String;
    }
    // The cursor moves past the character before the switch, so even T_Other consumes input and
    // scanning cannot stall.
    pos_++;
    switch (c) {
      case '.': return tok_ = T_Dot;
      case '/': return tok_ = T_Slash;
      case '(': return tok_ = T_Left_Paren;
      case ')': return tok_ = T_Right_Paren;
      case '+': return tok_ = T_Plus;
      case ':': return tok_ = T_Colon;
      case ';': return tok_ = T_Semi_Colon;
      default: return tok_ = T_Other;
    }
  }

  Tok tok() const { return tok_; }
  Name_Id id() const { return id_; }
  std::int32_t integer() const { return int_; }
  const std::string& str() const { return str_; }

  // Expect and Expect_Word read a new token before checking it, while Is_Word tests the current
  // one; callers pick by whether the token was already consumed.
  void Expect(Tok t) {
    if (Scan() != t) throw Bad_Format();
  }
  bool Is_Word(Name_Id w) const { return tok_ == T_Identifier && id_ == w; }
  void Expect_Word(Name_Id w) {
    Scan();
    if (!Is_Word(w)) throw Bad_Format();
  }
  // An identifier that is not a reserved word.
  Name_Id Expect_Identifier() {
    Scan();
    if (tok_ != T_Identifier || Is_Reserved(id_)) throw Bad_Format();
    return id_;
  }
  // Reserved words are found by one Name_Id range, which relies on Std_Names keeping the operators
  // and reserved words of all standards in one contiguous block.
  static bool Is_Reserved(Name_Id id) {
    return id >= Std_Names::Name_First_Vhdl87_Operators && id <= Std_Names::Name_Last_Vhdl19_Words;
  }

 private:
  const char* src_;
  Types::Source_Ptr len_;
  Types::Source_Ptr pos_ = 0;
  Tok tok_ = T_Eof;
  Name_Id id_ = 0;
  std::int32_t int_ = 0;
  std::string str_;
};

// Creates a new String8, appends the text to it and returns its id.
Types::String8_Id Enter_String(const std::string& s) {
  Types::String8_Id id = Str_Table::Create_String8();
  Str_Table::Append_String8_String(s);
  return id;
}

// Reads the index file held by FILE into LIBRARY. Throws Bad_Format on any deviation.
void Read_Index(Iir library, Types::Source_File_Entry file) {
  using namespace Std_Names;
  // The index is the header "v 4", then for each source file a line file DIR "NAME" "CHECKSUM"
  // "STAMP": followed by one line per unit such as   entity e0 at 3( 40) + 1 on 12; which is the
  // form Unit_Line writes.
  Index_Scanner sc(Files_Map::Get_File_Source(file), Files_Map::Get_File_Length(file));
  sc.Expect_Word(Name_Table::Get_Identifier("v"));
  sc.Expect(T_Integer);
  // Only format version 4 is accepted.
  if (sc.integer() != 4) throw Bad_Format();
  // Primes the current token; the loop always dispatches on a token already read.
  sc.Scan();
  Iir design_file = Null_Iir;
  Iir last_unit = Null_Iir;
  Date_Type max_date = 0;
  while (sc.tok() != T_Eof) {
    if (sc.Is_Word(Name_File)) {
      design_file = Create_Iir(Iir_Kind_Design_File);
      Set_Location(design_file, Library_Location);
      Name_Id dir;
      switch (sc.Scan()) {
        // '.' means the library's own directory, with the local directory replaced by the home
        // directory; Save_Library writes '.' only in that case, so the two match, and '/' stands
        // for Null_Identifier.
        case T_Dot:
          dir = Get_Library_Directory(library);
          if (dir == Local_Directory) dir = Files_Map::Get_Home_Directory();
          break;
        case T_Slash:
          dir = Types::Null_Identifier;
          break;
        case T_String:
          dir = Name_Table::Get_Identifier(sc.str());
          break;
        default:
          throw Bad_Format();
      }
      sc.Expect(T_String);
      Set_Design_File_Directory(design_file, dir);
      Set_Design_File_Filename(design_file, Name_Table::Get_Identifier(sc.str()));
      Set_Parent(design_file, library);
      // Each file is pushed at the head, so the chain holds the files in reverse of their order in
      // the index.
      Set_Chain(design_file, Get_Design_File_Chain(library));
      Set_Design_File_Chain(library, design_file);
      // The writer's fallbacks for a missing checksum or time stamp read back as none, so that
      // a library saved with them stays readable.
      sc.Expect(T_String);
      if (sc.str() == "NO_CHECKSUM")
        Set_File_Checksum(design_file, Types::No_File_Checksum_Id);
      else if (sc.str().size() == 40)
        Set_File_Checksum(design_file, Enter_String(sc.str()));
      else
        throw Bad_Format();
      sc.Expect(T_String);
      if (sc.str() == "NULL_TS")
        Set_Analysis_Time_Stamp(design_file, Types::Null_Time_Stamp);
      else if (sc.str().size() == 18)
        Set_Analysis_Time_Stamp(design_file, Enter_String(sc.str()));
      else
        throw Bad_Format();
      // The colon ends the file line; the next token is read and last_unit cleared so the next
      // unit becomes the first of this file.
      sc.Expect(T_Colon);
      sc.Scan();
      last_unit = Null_Iir;
      continue;
    }
    // A unit line; it needs a file line before it.
    if (design_file == Null_Iir || sc.tok() != T_Identifier) throw Bad_Format();
    // Only the seven words below and package are accepted as a unit kind.
    Iir_Kind kind;
    Name_Id w = sc.id();
    bool is_package = false;
    if (w == Name_Entity) kind = Iir_Kind_Entity_Declaration;
    else if (w == Name_Architecture) kind = Iir_Kind_Architecture_Body;
    else if (w == Name_Configuration) kind = Iir_Kind_Configuration_Declaration;
    else if (w == Name_Context) kind = Iir_Kind_Context_Declaration;
    else if (w == Name_Vunit) kind = Iir_Kind_Vunit_Declaration;
    else if (w == Name_Vprop) kind = Iir_Kind_Vprop_Declaration;
    else if (w == Name_Vmode) kind = Iir_Kind_Vmode_Declaration;
    else if (w == Name_Package) {
      is_package = true;
      kind = Iir_Kind_Package_Declaration;
    } else
      throw Bad_Format();
    Name_Id name;
    // A package needs one token of lookahead: body NAME may follow, or NAME itself, which is then
    // already the current token, so it is checked in place rather than with Expect_Identifier.
    if (is_package) {
      sc.Scan();
      if (sc.Is_Word(Name_Body)) {
        kind = Iir_Kind_Package_Body;
        name = sc.Expect_Identifier();
      } else {
        if (sc.tok() != T_Identifier || Index_Scanner::Is_Reserved(sc.id())) throw Bad_Format();
        name = sc.id();
      }
    } else {
      name = sc.Expect_Identifier();
    }
    // Units read from the index are stubs: a design unit and a library unit holding only names,
    // position and date, located at Library_Location.
    Iir unit = Create_Iir(Iir_Kind_Design_Unit);
    Set_Location(unit, Library_Location);
    Set_Design_File(unit, design_file);
    Iir lib_unit = Create_Iir(kind);
    Set_Location(lib_unit, Library_Location);
    Set_Identifier(lib_unit, name);
    Set_Identifier(unit, name);
    if (kind == Iir_Kind_Architecture_Body) {
      sc.Expect_Word(Name_Of);
      Name_Id ent = sc.Expect_Identifier();
      Iir ename = Create_Iir(Iir_Kind_Simple_Name);
      Set_Location(ename, Library_Location);
      Set_Identifier(ename, ent);
      // For an architecture, the entity named after of is kept as a simple name.
      Set_Entity_Name(lib_unit, ename);
    }
    // Any identifier is accepted here; it is not compared with at.
    sc.Expect(T_Identifier);  // the word "at"
    sc.Expect(T_Integer);
    std::int32_t line = sc.integer();
    sc.Expect(T_Left_Paren);
    sc.Expect(T_Integer);
    std::int32_t line_pos = sc.integer();
    sc.Expect(T_Right_Paren);
    sc.Expect(T_Plus);
    sc.Expect(T_Integer);
    std::int32_t col = sc.integer();
    sc.Expect_Word(Name_On);
    sc.Expect(T_Integer);
    Date_Type date = sc.integer();
    // A trailing body is accepted only after a package declaration, where it sets Need_Body; after
    // any other kind it is not a semicolon and is rejected.
    sc.Scan();
    if (kind == Iir_Kind_Package_Declaration && sc.Is_Word(Name_Body)) {
      Set_Need_Body(lib_unit, true);
      sc.Scan();
    }
    if (sc.tok() != T_Semi_Colon) throw Bad_Format();
    sc.Scan();
    // Line, offset and column are stored as read; Date_Disk marks them as coming from the index,
    // and Unit_Line writes these fields back instead of deriving them from a location.
    Set_Design_Unit_Source_Pos(unit, line_pos);
    Set_Design_Unit_Source_Line(unit, line);
    Set_Design_Unit_Source_Col(unit, col);
    Set_Date(unit, date);
    Set_Date_State(unit, Date_Disk);
    Set_Library_Unit(unit, lib_unit);
    Set_Design_Unit(lib_unit, unit);
    // Every unit entered here is already reachable from the library's file chain, since its file
    // was linked at its file line, so Forget_Units can remove it if a later line throws.
    Insert_Unit_Hash(unit);
    if (last_unit == Null_Iir)
      Set_First_Design_Unit(design_file, unit);
    else
      Set_Chain(last_unit, unit);
    Set_Last_Design_Unit(design_file, unit);
    last_unit = unit;
    if (date > max_date) max_date = date;
  }
  // The library's date is the largest unit date, at least 10: dates 12 and 15 give 15, and an
  // index with no units or only dates below 10 gives 10.
  Set_Date(library, max_date < 10 ? 10 : max_date);
}

// Takes the units of LIBRARY out of the unit table again (after a malformed file).
void Forget_Units(Iir library) {
  // Every unit reachable from the file chain leaves the unit table, then the chain is detached so
  // the library is empty again.
  for (Iir f = Get_Design_File_Chain(library); f != Null_Iir; f = Get_Chain(f))
    for (Iir u = Get_First_Design_Unit(f); u != Null_Iir; u = Get_Chain(u)) Remove_Unit_Hash(u);
  Set_Design_File_Chain(library, Null_Iir);
}

bool Search_Library(Iir library, const std::string& file_name) {
  char sep = Filesystem::Get_Directory_Separator();
  // Paths are tried in order and the first hit wins: for /opt/lib/, library ieee and VHDL-2008,
  // /opt/lib/ieee-obj08.cf is tried, then /opt/lib/ieee/v08/ieee-obj08.cf, and the directory
  // holding it becomes the library directory.
  for (int i = 1; i <= Get_Nbr_Search_Paths(); i++) {
    std::string p = Name_Table::Image(Get_Search_Path(i));
    if (Filesystem::Is_Regular_File(p + file_name)) {
      Set_Library_Directory(library, Get_Search_Path(i));
      return true;
    }
    std::string sub = p + Vhdl::Utils::Image_Identifier(library) + sep + Internal::Std_Dir_Name() + sep;
    if (Filesystem::Is_Regular_File(sub + file_name)) {
      Set_Library_Directory(library, Name_Table::Get_Identifier(sub));
      return true;
    }
  }
  return false;
}

}  // namespace

bool Load_Library(Iir library) {
  // The index is read into an empty design file chain, so the library must have no files yet.
  HDL_ASSERT(Get_Design_File_Chain(library) == Null_Iir);
  std::string file_name = Library_File_Name(library);
  // Only a library with no directory is searched for; one with a directory, such as work, is read
  // from there directly.
  if (Get_Library_Directory(library) == Types::Null_Identifier && !Search_Library(library, file_name)) {
    // A library without an index gets date 10 and no units; the false result leaves it to the
    // caller whether that is an error.
    Set_Date(library, 10);
    return false;
  }
  Types::Source_File_Entry file =
      Files_Map::Read_Source_File(Get_Library_Directory(library), Name_Table::Get_Identifier(file_name));
  if (file == Types::No_Source_File_Entry) {
    Set_Date(library, 10);
    return false;
  }
  try {
    Read_Index(library, file);
  } catch (const Bad_Format&) {
    Forget_Units(library);
    Set_Date(library, 10);
    Report_Library_Error(file_name + ": bad library format");
    // The index entry is unloaded only while it is still the most recent source file read, the
    // case Unload_Last_Source_File handles.
    if (file == Files_Map::Get_Last_Source_File_Entry()) Files_Map::Unload_Last_Source_File(file);
    throw Errorout::Compilation_Error();
  }
  // The index text is no longer needed: release its entry and its locations.
  if (file == Files_Map::Get_Last_Source_File_Entry()) Files_Map::Unload_Last_Source_File(file);
  return true;
}

// ---- writing ------------------------------------------------------------------------------

namespace {

// A text between double quotes, with quotes doubled as in VHDL string literals, so that a
// quote in a directory or file name cannot end the field early.
std::string Quoted(const std::string& s) {
  // Example: a"b becomes "a""b", which the scanner reads back as a"b.
  std::string r = "\"";
  for (char c : s) {
    if (c == '"') r += '"';
    r += c;
  }
  r += '"';
  return r;
}

// Non-negative numbers get a leading space in place of a sign: Num(12) is " 12", which gives the
// spacing of at 3( 40) + 1 on 12.
std::string Num(std::int64_t v) { return (v >= 0 ? " " : "") + std::to_string(v); }

// Each word ends with a space for the name that follows; a package instantiation is written as
// package, so it reads back as a package declaration.
const char* Unit_Word(Iir lib_unit) {
  switch (Get_Kind(lib_unit)) {
    case Iir_Kind_Entity_Declaration: return "entity ";
    case Iir_Kind_Architecture_Body: return "architecture ";
    case Iir_Kind_Package_Declaration:
    case Iir_Kind_Package_Instantiation_Declaration: return "package ";
    case Iir_Kind_Package_Body: return "package body ";
    case Iir_Kind_Configuration_Declaration: return "configuration ";
    case Iir_Kind_Context_Declaration: return "context ";
    case Iir_Kind_Vunit_Declaration: return "vunit ";
    case Iir_Kind_Vprop_Declaration: return "vprop ";
    case Iir_Kind_Vmode_Declaration: return "vmode ";
    default: Vhdl::Errors::Error_Kind("save_library", lib_unit);
  }
}

std::string Unit_Line(Iir unit) {
  Iir lib_unit = Get_Library_Unit(unit);
  std::string r = "  ";
  r += Unit_Word(lib_unit);
  r += Vhdl::Utils::Image_Identifier(lib_unit);
  if (Get_Kind(lib_unit) == Iir_Kind_Architecture_Body)
    r += " of " + Name_Table::Image(Vhdl::Utils::Get_Entity_Identifier_Of_Architecture(lib_unit));
  std::int32_t line, line_pos, col;
  // A stub read from an index keeps its stored position; any other unit takes it from its source
  // location.
  if (Get_Date_State(unit) == Date_Disk) {
    line = Get_Design_Unit_Source_Line(unit);
    line_pos = Get_Design_Unit_Source_Pos(unit);
    col = Get_Design_Unit_Source_Col(unit);
  } else {
    Types::Source_File_Entry f;
    Files_Map::Location_To_Coord(Get_Location(unit), f, line_pos, line, col);
  }
  r += " at" + Num(line) + "(" + Num(line_pos) + ") +" + Num(col);
  Date_Type date = Get_Date(unit);
  // Only dates 0, 4, 6 and 10 or more are written; any other value stops the save with an internal
  // error before the line is output.
  if (!(date == 0 || date == 4 || date == 6 || date >= 10)) HDL_INTERNAL_ERROR("save_library: unexpected unit date");
  r += " on" + Num(date);
  // Read_Index turns this trailing body back into Need_Body.
  if (Get_Kind(lib_unit) == Iir_Kind_Package_Declaration && Get_Need_Body(lib_unit)) r += " body";
  r += ";\n";
  return r;
}

class Index_Writer {
 public:
  Index_Writer(const std::string& path, const std::string& lib_name) : path_(path), lib_name_(lib_name) {
    // A stale temporary file (or a link planted in its place) is removed, then the file is
    // created exclusively, so the write never goes through a link to another file.
    ::unlink(path.c_str());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // If open or fdopen fails the writer has no stream and Ok reports false; when only fdopen
    // failed the descriptor is closed here.
    if (fd >= 0) {
      f_ = ::fdopen(fd, "w");
      if (f_ == nullptr) ::close(fd);
    }
  }
  // Closes the stream if neither Close nor Fail has done so.
  ~Index_Writer() {
    if (f_ != nullptr) std::fclose(f_);
  }
  bool Ok() const { return f_ != nullptr; }
  void Put(const std::string& s) {
    // A short write counts as failure.
    if (!s.empty() && std::fwrite(s.data(), 1, s.size(), f_) != s.size()) Fail();
  }
  void Close() {
    // stdio may report buffered write errors only at fclose, so its result is checked as well.
    int rc = std::fclose(f_);
    f_ = nullptr;
    if (rc != 0) Fail();
  }
  // Closes the stream, deletes the temporary file, reports the library and throws Option_Error;
  // the index under its final name is not touched.
  [[noreturn]] void Fail() {
    if (f_ != nullptr) std::fclose(f_);
    f_ = nullptr;
    Filesystem::Delete_File(path_);
    Report_Library_Error("cannot write library file for " + lib_name_);
    throw Options::Option_Error();
  }

 private:
  std::FILE* f_ = nullptr;
  std::string path_;
  std::string lib_name_;
};

}  // namespace

void Save_Library(Iir library) {
  // The index is always written into Work_Directory: with directory "" and library work under
  // VHDL-2008 it goes to _work-obj08.cf and is then renamed to work-obj08.cf.
  std::string dir = Name_Table::Image(Work_Directory);
  std::string file_name = Library_File_Name(library);
  std::string tmp_name = dir + "_" + file_name;
  std::string final_name = dir + file_name;
  std::string lib_name = Vhdl::Utils::Image_Identifier(library);
  Index_Writer w(tmp_name, lib_name);
  if (!w.Ok()) {
    Report_Library_Error("cannot create library file for " + lib_name);
    throw Options::Option_Error();
  }
  try {
    w.Put("v 4\n");
    // '.' is written only for a library in the local directory and a file in the home directory,
    // the case Read_Index maps back.
    bool local_work = Get_Library_Directory(library) == Local_Directory;
    for (Iir f = Get_Design_File_Chain(library); f != Null_Iir; f = Get_Chain(f)) {
      // Files left without units are left out of the index.
      if (Get_First_Design_Unit(f) == Null_Iir) continue;
      Name_Id fdir = Get_Design_File_Directory(f);
      std::string line = "file ";
      if (fdir == Types::Null_Identifier)
        line += "/";
      else if (local_work && fdir == Files_Map::Get_Home_Directory())
        line += ".";
      else
        line += Quoted(Name_Table::Image(fdir));
      line += " " + Quoted(Name_Table::Image(Get_Design_File_Filename(f)));
      // Read_Index accepts only 40 characters or NO_CHECKSUM here and 18 characters or NULL_TS for
      // the stamp, so these strings must keep those forms.
      line += " \"" + Files_Map::Get_File_Checksum_String(Get_File_Checksum(f)) + "\"";
      line += " \"" + Files_Map::Get_Time_Stamp_String(Get_Analysis_Time_Stamp(f)) + "\":\n";
      w.Put(line);
      for (Iir u = Get_First_Design_Unit(f); u != Null_Iir; u = Get_Chain(u)) w.Put(Unit_Line(u));
    }
  } catch (const Types::Internal_Error&) {
    // The previous index stays in place; drop the partial temporary file.
    w.Close();
    Filesystem::Delete_File(tmp_name);
    throw;
  }
  // The stream is closed before the rename so all buffered text is written under the temporary
  // name first.
  w.Close();
  // rename() replaces the old index atomically: a library is never left without one.
  if (!Filesystem::Rename_File(tmp_name, final_name)) {
    Report_Library_Error("cannot update library file \"" + final_name + "\"");
    Filesystem::Delete_File(tmp_name);
    throw Options::Option_Error();
  }
}

}  // namespace Libraries
