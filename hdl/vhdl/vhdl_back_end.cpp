// Decoding the value of the 'FOREIGN attribute.

#include "vhdl/vhdl_back_end.h"

#include <cstring>
#include <string_view>

#include "common/std_names.h"
#include "common/str_table.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_sem_specs.h"

namespace Vhdl::Back_End {

using namespace Vhdl::Nodes;

// Stays null until a back end installs a checker; Sem_Foreign calls it only when it is set.
Sem_Foreign_Hook_Type Sem_Foreign_Hook = nullptr;

namespace {

// Stores WORD in a fixed field; names that do not fit are refused with a message.
bool Store(std::string_view word, char* text, std::size_t size, std::uint32_t& length, Iir spec, const char* what) {
  // Fails without copying when WORD exceeds SIZE, so LENGTH keeps its old value. A word of exactly
  // SIZE fills the field with no terminator, and readers rely on LENGTH.
  if (word.size() > size) {
    Errors::Error_Msg_Sem(Get_Location(spec), std::string(what) + " name is too long in VHPIDIRECT");
    return false;
  }
  std::memcpy(text, word.data(), word.size());
  length = static_cast<std::uint32_t>(word.size());
  return true;
}

}  // namespace

// Precondition: DECL carries a FOREIGN attribute value. That value becomes a string, from a string
// literal or from an aggregate of enumeration literals, one byte per literal position below 256.
// Any other expression is reported and leaves the string empty, giving Foreign_Unknown.
Foreign_Info_Type Translate_Foreign_Id(Iir decl) {
  Foreign_Info_Type res;
  Iir value = Sem_Specs::Find_Attribute_Value(decl, Std_Names::Name_Foreign);
  HDL_ASSERT(value != Null_Iir);
  Iir spec = Get_Attribute_Specification(value);
  Iir expr = Get_Expression(spec);
  std::string v;
  switch (Get_Kind(expr)) {
    case Iir_Kind_String_Literal8:
      v = Str_Table::String_String8(Get_String8_Id(expr), Get_String_Length(expr));
      break;
    case Iir_Kind_Simple_Aggregate: {
      const Iir_Flist l = Get_Simple_Aggregate_List(expr);
      for (std::int32_t i = 0; i < Flists::Length(l); i++) {
        Iir el = Flists::Get_Nth_Element(l, i);
        HDL_ASSERT(Get_Kind(el) == Iir_Kind_Enumeration_Literal);
        const std::int32_t pos = Get_Enum_Pos(el);
        HDL_ASSERT(pos < 256);
        v.push_back(static_cast<char>(pos));
      }
      break;
    }
    default:
      if (Get_Expr_Staticness(expr) == Iir_Staticness::Locally) Errors::Error_Kind("translate_foreign_id", expr);
      Errors::Error_Msg_Sem(Get_Location(expr), "value of FOREIGN attribute must be locally static");
      break;
  }
  if (v.empty()) return res;
  // Only the first ten characters are matched, so no space is needed after VHPIDIRECT: for
  // VHPIDIRECTfoo the scan starts right at foo.
  if (v.size() >= 10 && v.compare(0, 10, "VHPIDIRECT") == 0) {
    res.Kind = Foreign_Vhpidirect;
    std::size_t p = 10;
    auto skip_spaces = [&] { while (p < v.size() && v[p] == ' ') p++; };
    auto word = [&] {
      const std::size_t start = p;
      while (p < v.size() && v[p] != ' ') p++;
      return std::string_view(v).substr(start, p - start);
    };
    skip_spaces();
    if (p == v.size()) {
      Errors::Error_Msg_Sem(Get_Location(spec), "missing subprogram/library name after VHPIDIRECT");
      return res;
    }
    const std::string_view w1 = word();
    skip_spaces();
    std::string_view w2;
    // One word names the subprogram; two name the library and then the subprogram, so "VHPIDIRECT
    // lib f" gives library lib and subprogram f. Anything after the second word, even one trailing
    // space, is reported, but both words are still stored.
    if (p < v.size()) {
      w2 = word();
      if (p < v.size()) Errors::Error_Msg_Sem(Get_Location(spec), "garbage at end of VHPIDIRECT");
    }
    if (w2.empty()) {
      Store(w1, res.Subprogram_Text, sizeof res.Subprogram_Text, res.Subprogram_Length, spec, "subprogram");
    } else if (Store(w1, res.Library_Text, sizeof res.Library_Text, res.Library_Length, spec, "library")) {
      Store(w2, res.Subprogram_Text, sizeof res.Subprogram_Text, res.Subprogram_Length, spec, "subprogram");
    }
    return res;
  }
  // Only this exact value selects an intrinsic; every other value is reported and returns
  // Foreign_Unknown.
  if (v == "ZELK intrinsic") {
    res.Kind = Foreign_Intrinsic;
    return res;
  }
  Errors::Error_Msg_Sem(Get_Location(spec), "value of 'FOREIGN attribute does not begin with VHPIDIRECT");
  return res;
}

// Architectures are reported but still decoded afterwards; any kind besides the three listed goes
// to Error_Kind.
void Sem_Foreign(Iir decl) {
  switch (Get_Kind(decl)) {
    case Iir_Kind_Architecture_Body:
      Errors::Error_Msg_Sem(Get_Location(decl), "FOREIGN architectures are not yet handled");
      break;
    case Iir_Kind_Function_Declaration:
    case Iir_Kind_Procedure_Declaration:
      break;
    default:
      Errors::Error_Kind("sem_foreign", decl);
  }
  const Foreign_Info_Type info = Translate_Foreign_Id(decl);
  if (Sem_Foreign_Hook != nullptr) Sem_Foreign_Hook(decl, info);
}

}  // namespace Vhdl::Back_End
