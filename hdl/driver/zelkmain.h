#pragma once
// Zelkmain: the command spine of zelk. Command families derive from Command_Type and
// register one object per command; Main turns the command line into one command, its
// options and its arguments, runs it, and maps the outcome to the exit status.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/options.h"

namespace Zelkmain {

using Options::Option_State;
using Argument_List = std::vector<std::string>;

// A child program reported a compilation failure (status 1), or could not be started or
// failed otherwise (status 3).
class Compile_Error : public std::runtime_error {
 public:
  Compile_Error() : std::runtime_error("compile error") {}
};
class Exec_Error : public std::runtime_error {
 public:
  Exec_Error() : std::runtime_error("exec error") {}
};

class Command_Type {
 public:
  virtual ~Command_Type() = default;
  virtual bool Decode_Command(std::string_view word) = 0;
  virtual void Init() {}
  // ARG is empty on the first call for an option and the next word on the second call.
  virtual Option_State Decode_Option(std::string_view opt, std::string_view arg);
  virtual std::string Get_Short_Help() = 0;
  virtual void Disp_Long_Help();
  virtual bool Perform_Action(const Argument_List& args) = 0;

  Command_Type* Next = nullptr;
};

// A command recognised by the words of a fixed list.
class Command_Words : public Command_Type {
 public:
  Command_Words(std::vector<std::string> words, std::string help)
      : words_(std::move(words)), help_(std::move(help)) {}
  bool Decode_Command(std::string_view word) override;
  std::string Get_Short_Help() override { return help_; }

 private:
  std::vector<std::string> words_;
  std::string help_;
};

// Registry.
void Register_Command(std::unique_ptr<Command_Type> cmd);
Command_Type* Find_Command(std::string_view word);
Command_Type* First_Command();
// Decodes the option words ARGS[FIRST ..] of CMD; returns the index of the first argument.
std::size_t Decode_Command_Options(Command_Type& cmd, const Argument_List& args, std::size_t first);

// Messages of the driver (origin Option, no location).
void Error(std::string_view msg);
void Warning(std::string_view msg);

// The exit status of the run (an action may set it itself).
extern int Exit_Status;
// The program name as invoked.
const std::string& Program_Name();

// Runs one command line (ARGV[0] is the program name) and returns the exit status.
int Main(int argc, const char* const* argv);

// Registers help, version, help-options and help-warnings.
void Register_Commands();
void Disp_Version();

// The path with "\\" as "/" and a drive "C:" as "/C/".
std::string Convert_Path_To_Unix(std::string_view path);

// Forgets every registered command (for tests running several command lines).
void Reset();

}  // namespace Zelkmain
