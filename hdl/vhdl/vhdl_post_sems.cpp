// Checks after analysis: std.env recognition and the VITAL level checks.

#include "vhdl/vhdl_post_sems.h"

#include "common/flags.h"
#include "common/std_names.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_ieee_math.h"
#include "vhdl/vhdl_ieee_std_logic_1164.h"
#include "vhdl/vhdl_ieee_std_logic_vendor.h"
#include "vhdl/vhdl_sem_specs.h"
#include "vhdl/vhdl_utils.h"

namespace Vhdl::Std_Env {

using namespace Vhdl::Nodes;

// Written by Extract_Declarations below when std.env is recognised.
Iir Env_Package = Null_Iir;

// Each declaration of std.env must be a function or procedure. Its predefined kind is chosen by
// name and by parameter count: "stop" with no parameter becomes Stop, and with one parameter
// Stop_Status.
void Extract_Declarations(Iir pkg) {
  Env_Package = pkg;
  for (Iir d = Get_Declaration_Chain(pkg); d != Null_Iir; d = Get_Chain(d)) {
    HDL_ASSERT(Get_Kind(d) == Iir_Kind_Function_Declaration || Get_Kind(d) == Iir_Kind_Procedure_Declaration);
    // N is the length of the declaration's interface chain.
    const int n = Utils::Get_Chain_Length(Get_Interface_Declaration_Chain(d));
    Iir_Predefined_Functions def = Iir_Predefined_None;
    switch (Get_Identifier(d)) {
      case Std_Names::Name_Stop:
        HDL_ASSERT(n <= 1);
        def = n == 0 ? Iir_Predefined_Std_Env_Stop : Iir_Predefined_Std_Env_Stop_Status;
        break;
      case Std_Names::Name_Finish:
        HDL_ASSERT(n <= 1);
        def = n == 0 ? Iir_Predefined_Std_Env_Finish : Iir_Predefined_Std_Env_Finish_Status;
        break;
      case Std_Names::Name_Resolution_Limit:
        HDL_ASSERT(n == 0);
        def = Iir_Predefined_Std_Env_Resolution_Limit;
        break;
      default:
        break;
    }
    // Every declaration gets an implicit definition, and names not listed get Iir_Predefined_None.
    Set_Implicit_Definition(d, def);
  }
}

}  // namespace Vhdl::Std_Env

namespace Vhdl::Ieee::Vital_Timing {

using namespace Vhdl::Nodes;

Iir Vital_Level0_Attribute = Null_Iir;
Iir Vital_Level1_Attribute = Null_Iir;

// UNIT is the design unit, and the error is placed at its library unit when that is not an
// architecture body.
void Check_Level1_Unit(Iir unit) {
  Iir lu = Get_Library_Unit(unit);
  if (Get_Kind(lu) != Iir_Kind_Architecture_Body)
    Errors::Error_Msg_Sem(Get_Location(lu), "only architecture can be VITAL_Level1");
}

}  // namespace Vhdl::Ieee::Vital_Timing

namespace Vhdl::Post_Sems {

using namespace Vhdl::Nodes;

void Post_Sem_Checks(Iir unit) {
  Iir lu = Get_Library_Unit(unit);
  // Context declarations, package bodies, and vunit, vprop and vmode units get neither recognition
  // nor VITAL checks.
  switch (Get_Kind(lu)) {
    case Iir_Kind_Context_Declaration: case Iir_Kind_Package_Body:
    case Iir_Kind_Vunit_Declaration: case Iir_Kind_Vprop_Declaration: case Iir_Kind_Vmode_Declaration:
      return;
    default:
      break;
  }
  // The identifier of the library that holds UNIT, used to pick which packages are recognised.
  const Types::Name_Id lib = Get_Identifier(Utils::Get_Library(unit));
  // The packages of library ieee whose recognisers exist, then std.env.
  if (lib == Std_Names::Name_Ieee && Get_Kind(lu) == Iir_Kind_Package_Declaration) {
    switch (Get_Identifier(lu)) {
      case Std_Names::Name_Std_Logic_1164: Ieee::Std_Logic_1164::Extract_Declarations(lu); break;
      case Std_Names::Name_Numeric_Std_Unsigned: Ieee::Numeric_Std_Unsigned::Extract_Declarations(lu); break;
      case Std_Names::Name_Math_Real: Ieee::Math_Real::Extract_Declarations(lu); break;
      // std_logic_unsigned and std_logic_signed share one extractor, and the flag selects the
      // signed form.
      case Std_Names::Name_Std_Logic_Unsigned: Ieee::Std_Logic_Unsigned::Extract_Declarations(lu, false); break;
      case Std_Names::Name_Std_Logic_Signed: Ieee::Std_Logic_Unsigned::Extract_Declarations(lu, true); break;
      case Std_Names::Name_Std_Logic_Misc: Ieee::Std_Logic_Misc::Extract_Declarations(lu); break;
      default: break;
    }
  } else if (lib == Std_Names::Name_Std && Get_Kind(lu) == Iir_Kind_Package_Declaration &&
      Get_Identifier(lu) == Std_Names::Name_Env)
    Std_Env::Extract_Declarations(lu);
  // VITAL checks run only when the VITAL-checks flag is set, after recognition has already been
  // done.
  if (!Flags::Flag_Vital_Checks) return;
  // The attribute values given to the unit are on a holder; a null holder means none were given.
  Iir holder = Sem_Specs::Get_Attribute_Value_Chain_Parent(lu);
  if (holder == Null_Iir) return;
  for (Iir v = Get_Attribute_Value_Chain(holder); v != Null_Iir; v = Get_Value_Chain(v)) {
    Iir designator = Get_Attribute_Designator(Get_Attribute_Specification(v));
    Iir attr = designator == Null_Iir ? Null_Iir : Get_Named_Entity(designator);
    // ATTR is non-null past this point, so no value matches while Vital_Level1_Attribute is still
    // null.
    if (attr == Null_Iir) continue;
    if (attr == Ieee::Vital_Timing::Vital_Level1_Attribute) Ieee::Vital_Timing::Check_Level1_Unit(unit);
  }
}

}  // namespace Vhdl::Post_Sems
