/*
 * Routes every compiler message through one installed Report_Handler. Report_Message drops
 * disabled warnings, promotes warnings marked as errors and counts errors against Max_Nbr_Errors.
 * It then calls Error_Start, feeds the text to Message in pieces split at %-directives, formats
 * each argument by its kind or by the formatter registered for that kind, and ends with
 * Message_End. Warning switches live in Current, built from the msgids.def table.
 * Report_Start_Group and Report_End_Group bracket related messages so that follow-ups are not
 * counted as new errors, and a handler must be set before the first report.
 */
#include "common/errorout.h"

#include "common/files_map.h"
#include "common/name_table.h"
#include "common/str_table.h"

namespace Errorout {

std::int32_t Nbr_Errors = 0;
std::int32_t Max_Nbr_Errors = 100;

namespace {

Report_Handler Handler;
// Indexed by Earg_Kind (0 to 13); only the slots from Earg_Vhdl_Node to Earg_Synth_Name can be
// filled, since the other kinds are formatted in Report_Message itself.
Earg_Handler Earg_Handlers[14] = {};
// 0 outside a group and 1 after Report_Start_Group, then raised by each message, so a value above
// 1 means the group's first message has already been reported.
std::int32_t Group_Counter = 0;

struct Warning_Info {
  const char* literal;
  bool default_on;
  const char* description;
};
constexpr Warning_Info Warning_Infos[Msgid_Last_Warnid + 1] = {
    {"", false, ""},
#define WARNID(V, Lit, Def, Desc) {#Lit, Def, Desc},
#include "common/msgids.def"
#undef WARNID
};

Warnings_Setting Default_Setting() {
  Warnings_Setting s{};
  for (int i = 1; i <= Msgid_Last_Warnid; i++) s.Warnings[i] = {Warning_Infos[i].default_on, false};
  s.Warnings[Msgid_Warning] = {true, false};
  return s;
}

Warnings_Setting Current = Default_Setting();

void Check_Warnid(Msgid_Type id) { HDL_CHECK(id >= 1 && id <= Msgid_Last_Warnid); }

void Check_Handler() {
  if (Handler.Error_Start == nullptr || Handler.Message == nullptr || Handler.Message_End == nullptr)
    HDL_INTERNAL_ERROR("report without a report handler");
}

Earg_Type Make(Earg_Kind k, std::uint32_t v) {
  Earg_Type e;
  e.Kind = k;
  e.Val32 = v;
  return e;
}

std::string Int_Image_No_Blank(std::int64_t v) { return std::to_string(v); }

}  // namespace

Earg_Type Make_Earg_Location(Location_Type loc) { return Make(Earg_Location, loc); }
Earg_Type Make_Earg_Id(Name_Id id) { return Make(Earg_Id, static_cast<std::uint32_t>(id)); }
// Goes through unsigned char so that a byte above 127 is stored as 128..255 rather than
// sign-extended into Val32.
Earg_Type Make_Earg_Char(char c) { return Make(Earg_Char, static_cast<unsigned char>(c)); }
Earg_Type Make_Earg_String8(Types::String8_Id str, std::int32_t len) {
  Earg_Type e = Make(Earg_String8, str);
  e.Val64 = len;
  return e;
}
Earg_Type Make_Earg_Uns32(std::uint32_t v) { return Make(Earg_Uns32, v); }
// Stored as a bit pattern and read back with a cast to int32_t, so -5 is kept as 4294967291 and
// printed as -5.
Earg_Type Make_Earg_Int32(std::int32_t v) { return Make(Earg_Int32, static_cast<std::uint32_t>(v)); }
Earg_Type Make_Earg_Int64(std::int64_t v) {
  Earg_Type e = Make(Earg_Int64, 0);
  e.Val64 = v;
  return e;
}
Earg_Type Make_Earg_Vhdl_Node(std::int32_t n) { return Make(Earg_Vhdl_Node, static_cast<std::uint32_t>(n)); }
Earg_Type Make_Earg_Vhdl_Token(std::int32_t t) { return Make(Earg_Vhdl_Token, static_cast<std::uint32_t>(t)); }
Earg_Type Make_Earg_Verilog_Node(std::int32_t n) { return Make(Earg_Verilog_Node, static_cast<std::uint32_t>(n)); }
Earg_Type Make_Earg_Verilog_Token(std::int32_t t) { return Make(Earg_Verilog_Token, static_cast<std::uint32_t>(t)); }
Earg_Type Make_Earg_Synth_Instance(std::uint32_t i) { return Make(Earg_Synth_Instance, i); }
Earg_Type Make_Earg_Synth_Name(std::uint32_t n) { return Make(Earg_Synth_Name, n); }

Source_Coord_Type Make_Earg_Coord(Location_Type loc) {
  if (loc == Types::No_Location) return No_Source_Coord;
  Source_Coord_Type c;
  Types::Source_Ptr line_pos;
  Files_Map::Location_To_Coord(loc, c.File, line_pos, c.Line, c.Offset);
  c.Line_Pos = line_pos;
  return c;
}

void Set_Report_Handler(const Report_Handler& handler) { Handler = handler; }

void Register_Earg_Handler(Earg_Kind kind, Earg_Handler handler) {
  HDL_CHECK(kind >= Earg_Vhdl_Node && kind <= Earg_Synth_Name);
  // Registering the same formatter twice is accepted; only a different formatter for an occupied
  // slot is an internal error.
  if (Earg_Handlers[kind] != nullptr && Earg_Handlers[kind] != handler)
    HDL_INTERNAL_ERROR("a different formatter is already registered for this kind");
  Earg_Handlers[kind] = handler;
}

void Output_Message(std::string_view str) {
  Check_Handler();
  Handler.Message(str);
}

void Output_Identifier(Name_Id id) { Output_Message(Name_Table::Image(id)); }

void Output_Quoted_Identifier(Name_Id id) {
  Output_Message("\"");
  Output_Identifier(id);
  Output_Message("\"");
}

std::string Source_Identifier_Image(Name_Id id, Location_Type loc) {
  if (id == Types::Null_Identifier) return {};
  if (Name_Table::Is_Character(id)) return std::string{'\'', Name_Table::Get_Character(id), '\''};
  if (loc != Types::No_Location) {
    Source_File_Entry file;
    Types::Source_Ptr pos;
    Files_Map::Location_To_File_Pos(loc, file, pos);
    int len = Name_Table::Get_Name_Length(id);
    const char* src = Files_Map::Get_File_Source(file);
    // Uses the spelling written in the source when the whole name lies inside the file. A
    // 3-character name at position 10 of a 14-byte file qualifies, since 13 < 14; otherwise the
    // name table image is used.
    if (len > 0 && src != nullptr && static_cast<std::int64_t>(pos) + len < Files_Map::Get_File_Length(file))
      return std::string(src + pos, static_cast<std::size_t>(len));
  }
  return Name_Table::Image(id);
}

void Output_Quoted_Source_Identifier(Name_Id id, Location_Type loc) {
  Output_Message("\"");
  Output_Message(Source_Identifier_Image(id, loc));
  Output_Message("\"");
}

std::string Natural_Image(std::int64_t n) { return std::to_string(n); }

int Get_Error_Col(const Error_Record& err) {
  Types::Source_Ptr line_pos = Files_Map::File_Line_To_Position(err.File, err.Line);
  HDL_CHECK(err.Line >= 1 && line_pos != Types::Source_Ptr_Bad);
  return Files_Map::Coord_To_Col(err.File, line_pos, err.Offset);
}

void Output_Location(const Error_Record& err, Location_Type loc) {
  Source_File_Entry file;
  Types::Source_Ptr line_pos;
  std::int32_t line, offset;
  Files_Map::Location_To_Coord(loc, file, line_pos, line, offset);
  int col = Files_Map::Coord_To_Col(file, line_pos, offset);
  if (file == err.File)
    Output_Message("line ");
  else {
    Output_Message(Name_Table::Image(Files_Map::Get_File_Name(file)));
    Output_Message(":");
  }
  Output_Message(Natural_Image(line));
  Output_Message(":");
  Output_Message(Natural_Image(col));
}

void Output_Uns32(std::uint32_t v) { Output_Message(std::to_string(v)); }

void Report_Message(Msgid_Type id, Report_Origin origin, const Source_Coord_Type& loc, std::string_view msg,
                    const Earg_Arr& args) {
  Check_Handler();
  Msgid_Type shown = id;
  // 1. Filtering and promotion.
  if (id >= 1 && id <= Msgid_Last_Warnid && !Current.Warnings[id].Enabled) return;
  // Ids 1..39 whose Error flag is set are promoted and then shown with class Msgid_Error, so the
  // console prints no [-W...] suffix for them.
  bool is_error = id == Msgid_Error || (id >= 1 && id <= Msgid_Warning && Current.Warnings[id].Error);
  if (is_error) {
    // Follow-up messages of a group are not counted; they are dropped only once the limit has
    // already been passed.
    if (Group_Counter > 1) {
      if (Nbr_Errors > Max_Nbr_Errors) return;
    } else {
      // With the default limit of 100, the 100th error is shown and the 101st prints "error limit
      // reached" once and is dropped. Later errors only raise the count and are dropped, since
      // Nbr_Errors no longer equals the limit.
      if (Nbr_Errors == Max_Nbr_Errors) {
        Handler.Error_Start(Error_Record{Option, Msgid_Error, 0, 0, 0});
        Handler.Message("error limit reached");
        Handler.Message_End();
      }
      Nbr_Errors++;
      if (Nbr_Errors > Max_Nbr_Errors) return;
    }
    shown = Msgid_Error;
  }
  // 2. Start of the message.
  Error_Record err{origin, shown, loc.File, loc.Line, loc.Offset};
  Handler.Error_Start(err);
  // Raised after Error_Start so that the first message of a group takes the counted path and the
  // rest take the uncounted one.
  if (Group_Counter >= 1) Group_Counter++;
  // 3. Pieces and directives.
  std::size_t first = 0;
  std::size_t argn = 0;
  std::size_t i = 0;
  while (i < msg.size()) {
    if (msg[i] != '%') {
      i++;
      continue;
    }
    // Flushes the literal text before the directive; "%%" prints one '%' and uses no argument.
    Handler.Message(msg.substr(first, i - first));
    HDL_ASSERT_MSG(i + 1 < msg.size(), "'%' at the end of a message");
    char c = msg[i + 1];
    if (c == '%') {
      Handler.Message("%");
    } else {
      // Every other directive consumes the next argument, whose kind must match the letter: l
      // location, i identifier, c character, s string, v any number. Kinds 8 to 13 go to their
      // registered formatter together with the letter.
      HDL_CHECK(argn < args.size());
      const Earg_Type& a = args[argn];
      switch (a.Kind) {
        case Earg_None:
          HDL_INTERNAL_ERROR("message argument of kind none");
        case Earg_Location:
          if (c != 'l') HDL_INTERNAL_ERROR("directive does not match a location argument");
          Output_Location(err, a.Val32);
          break;
        case Earg_Id:
          if (c != 'i') HDL_INTERNAL_ERROR("directive does not match an identifier argument");
          Output_Quoted_Identifier(static_cast<Name_Id>(a.Val32));
          break;
        case Earg_Char:
          if (c != 'c') HDL_INTERNAL_ERROR("directive does not match a character argument");
          Handler.Message("'");
          Handler.Message(std::string(1, static_cast<char>(a.Val32)));
          Handler.Message("'");
          break;
        case Earg_String8:
          if (c != 's') HDL_INTERNAL_ERROR("directive does not match a string argument");
          Handler.Message("\"");
          Handler.Message(Str_Table::String_String8(a.Val32, static_cast<std::int32_t>(a.Val64)));
          Handler.Message("\"");
          break;
        case Earg_Uns32:
          if (c != 'v') HDL_INTERNAL_ERROR("directive does not match a number argument");
          Handler.Message(std::to_string(a.Val32));
          break;
        case Earg_Int32:
          if (c != 'v') HDL_INTERNAL_ERROR("directive does not match a number argument");
          Handler.Message(Int_Image_No_Blank(static_cast<std::int32_t>(a.Val32)));
          break;
        case Earg_Int64:
          if (c != 'v') HDL_INTERNAL_ERROR("directive does not match a number argument");
          Handler.Message(Int_Image_No_Blank(a.Val64));
          break;
        default:
          if (a.Kind > Earg_Synth_Name || Earg_Handlers[a.Kind] == nullptr)
            HDL_INTERNAL_ERROR("no formatter for the message argument");
          Earg_Handlers[a.Kind](c, err, a.Val32);
          break;
      }
      argn++;
    }
    // Skips the '%' and its letter, so the next piece starts after them.
    i += 2;
    first = i;
  }
  // 4. The rest of the text.
  Handler.Message(msg.substr(first < msg.size() ? first : msg.size()));
  // 5. Every argument must have been used.
  HDL_ASSERT_MSG(argn == args.size(), "message arguments left unused");
  // 6. End.
  Handler.Message_End();
}

std::string Escape_Directives(std::string_view text) {
  std::string r;
  for (char c : text) {
    r += c;
    // Example: "50%" becomes "50%%", which Report_Message prints back as "50%".
    if (c == '%') r += '%';
  }
  return r;
}

void Error_Msg_Option(std::string_view msg, const Earg_Arr& args) {
  Report_Message(Msgid_Error, Option, No_Source_Coord, msg, args);
}

void Warning_Msg_Option(Msgid_Type id, std::string_view msg) {
  Report_Message(id, Option, No_Source_Coord, msg, No_Eargs);
}

void Report_Start_Group() {
  // Groups do not nest; starting one inside another fails the assertion.
  HDL_ASSERT(Group_Counter == 0);
  Group_Counter = 1;
  if (Handler.Message_Group != nullptr) Handler.Message_Group(true);
}

void Report_End_Group() {
  HDL_ASSERT(Group_Counter >= 1);
  Group_Counter = 0;
  if (Handler.Message_Group != nullptr) Handler.Message_Group(false);
}

void Enable_Warning(Msgid_Type id, bool enable) {
  // Accepts only ids 1..38, so the generic Msgid_Warning cannot be switched off here, whereas
  // Warning_Error and Disable_All_Warnings do reach it.
  Check_Warnid(id);
  Current.Warnings[id].Enabled = enable;
}

bool Is_Warning_Enabled(Msgid_Type id) {
  Check_Warnid(id);
  return Current.Warnings[id].Enabled;
}

void Warning_Error(Msgid_Type id, bool as_error) {
  HDL_CHECK(id >= 1 && id <= Msgid_Warning);
  Current.Warnings[id].Error = as_error;
}

bool Is_Warning_Error(Msgid_Type id) {
  HDL_CHECK(id >= 1 && id <= Msgid_Warning);
  return Current.Warnings[id].Error;
}

std::string Warning_Image(Msgid_Type id) {
  Check_Warnid(id);
  std::string s = Warning_Infos[id].literal;
  // Lowers letters and turns '_' into '-': the literal Missing_Wait gives "missing-wait".
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    else if (c == '_')
      c = '-';
  }
  return s;
}

std::string_view Warning_Description(Msgid_Type id) {
  Check_Warnid(id);
  return Warning_Infos[id].description;
}

Msgid_Type Warning_Value(std::string_view name) {
  for (int i = 1; i <= Msgid_Last_Warnid; i++)
    if (Warning_Image(static_cast<Msgid_Type>(i)) == name) return static_cast<Msgid_Type>(i);
  if (name == "no-wait") return Warnid_Missing_Wait;
  if (name == "no-assoc") return Warnid_Missing_Assoc;
  if (name == "reserved") return Warnid_Reserved_Word;
  // Msgid_Warning serves as the not-found result for a name that is neither an image nor one of
  // the three aliases.
  return Msgid_Warning;
}

Warnings_Setting Save_Warnings_Setting() { return Current; }
void Restore_Warnings_Setting(const Warnings_Setting& setting) { Current = setting; }

void Disable_All_Warnings() {
  for (int i = 1; i <= Msgid_Warning; i++) Current.Warnings[i] = {false, false};
}

void Reset() {
  // Clears the handler too, so any report made before Set_Report_Handler is called again is an
  // internal error.
  Handler = Report_Handler{};
  for (Earg_Handler& h : Earg_Handlers) h = nullptr;
  Group_Counter = 0;
  Current = Default_Setting();
  Nbr_Errors = 0;
  Max_Nbr_Errors = 100;
}

}  // namespace Errorout
