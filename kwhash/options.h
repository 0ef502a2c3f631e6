#pragma once
// The generator's settings: one process-wide record filled from the command line and
// completed by the %-directives of the input file.

#include <deque>
#include <string>

#include "positions.h"

namespace kwhash {

// The boolean options, as bits of Options::_flags.
enum Option_Flag : int {
  TYPE = 0x1,
  UPPERLOWER = 0x2,
  KRC = 0x4,
  C = 0x8,
  ANSIC = 0x10,
  CPLUSPLUS = 0x20,
  SEVENBIT = 0x40,
  LENTABLE = 0x80,
  COMP = 0x100,
  CONST = 0x200,
  ENUM = 0x400,
  INCLUDE = 0x800,
  GLOBAL = 0x1000,
  NULLSTRINGS = 0x2000,
  SHAREDLIB = 0x4000,
  SWITCH = 0x8000,
  NOTYPE = 0x10000,
  POSITIONS = 0x20000,
  DUP = 0x40000,
  NOLENGTH = 0x80000,
  RANDOM = 0x100000,
  DEBUG = 0x200000,
};

// The program's version string.
extern const char* const version_string;
// Where bug reports go (a setting of the build).
extern const char* const bug_report_address;

class Options {
 public:
  Options();
  ~Options();
  Options(const Options&) = delete;
  Options& operator=(const Options&) = delete;

  void parse_command_line(int argc, char** argv);
  // Writes the command-line comment of the generated file (no line end).
  void print_command_line() const;

  bool is_set(int bit) const { return (_flags & bit) != 0; }
  void set(int bit) { _flags |= bit; }

  void set_language(const char* name);
  void set_language_if_unset(const char* name);

  // Setters of the input directives: each stores only while the field holds its default.
  void set_delimiters(const char* v);
  void set_slot_name(const char* v);
  void set_initializer_suffix(const char* v);
  void set_hash_function_name(const char* v);
  void set_lookup_function_name(const char* v);
  void set_class_name(const char* v);
  void set_word_array_name(const char* v);
  void set_length_table_name(const char* v);
  void set_string_pool_name(const char* v);
  void set_constants_prefix(const char* v);
  void set_total_switches(int value);

  bool has_initializer_suffix() const;

  // Keeps a copy of TEXT alive until the end of the run (directive arguments).
  const char* keep(std::string text);

  const char* get_input_file_name() const { return _input_file_name; }
  const char* get_output_file_name() const { return _output_file_name; }
  const char* get_language() const { return _language; }
  int get_jump() const { return _jump; }
  int get_initial_asso_value() const { return _initial_asso_value; }
  int get_asso_iterations() const { return _asso_iterations; }
  int get_total_switches() const { return _total_switches; }
  float get_size_multiple() const { return _size_multiple; }
  const char* get_lookup_function_name() const { return _lookup_function_name; }
  const char* get_slot_name() const { return _slot_name; }
  const char* get_initializer_suffix() const { return _initializer_suffix; }
  const char* get_class_name() const { return _class_name; }
  const char* get_hash_function_name() const { return _hash_function_name; }
  const char* get_word_array_name() const { return _word_array_name; }
  const char* get_length_table_name() const { return _length_table_name; }
  const char* get_string_pool_name() const { return _string_pool_name; }
  const char* get_constants_prefix() const { return _constants_prefix; }
  const char* get_delimiters() const { return _delimiters; }
  const Positions& get_key_positions() const { return _key_positions; }
  const char* get_program_name() const { return _program_name; }

 private:
  [[noreturn]] void try_help() const;
  void long_usage() const;
  void print_version() const;
  void dump() const;

  int _argument_count = 0;
  char** _argument_vector = nullptr;
  int _flags;
  const char* _input_file_name = nullptr;
  const char* _output_file_name = nullptr;
  const char* _language = nullptr;
  int _jump;
  int _initial_asso_value = 0;
  int _asso_iterations = 0;
  int _total_switches = 1;
  float _size_multiple = 1.0f;
  const char* _lookup_function_name;
  const char* _slot_name;
  const char* _initializer_suffix;
  const char* _class_name;
  const char* _hash_function_name;
  const char* _word_array_name;
  const char* _length_table_name;
  const char* _string_pool_name;
  const char* _constants_prefix;
  const char* _delimiters;
  Positions _key_positions;

  const char* _program_name = "kwhash";
  std::deque<std::string> _kept;  // directive arguments, alive for the whole run
};

// The one option record of the program.
extern Options options;

}  // namespace kwhash
