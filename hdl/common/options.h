#pragma once
// Options: the front-end options every command of the HDL compiler accepts, their help,
// and the initialisation and finalisation of the front-end tables in a fixed order.

#include <stdexcept>
#include <string_view>

namespace Options {

enum Option_State { Option_Ok, Option_Unknown, Option_Err, Option_Arg_Req, Option_Arg, Option_End };

// Raised by the driver for unusable command lines.
class Option_Error : public std::runtime_error {
 public:
  Option_Error() : std::runtime_error("option error") {}
};

void Initialize();
void Finalize();
Option_State Parse_Option(std::string_view opt);
void Disp_Help();
void Help_Warnings();

// Hooks a back end may install: extra options and extra help.
using Option_Hook = bool (*)(std::string_view opt);
using Help_Hook = void (*)();
void Set_Back_End_Hooks(Option_Hook option_hook, Help_Hook help_hook);

}  // namespace Options
