/*
 * Parses the command line into the program's single global Options record and provides the setters
 * that the input file's directives call later. The getopt_long loop maps each short letter, or
 * each long-only code, to a flag bit or a field. Name fields point either into argv or at one of
 * the built-in default arrays. The directive setters store a value only while the field still
 * points at its default array. This means a command-line value, or one from an earlier directive,
 * outlasts any later directive. print_command_line writes argv back out as the generated file's
 * comment, and with -d the destructor dumps every setting to stderr.
 */
#include "options.h"

#include <getopt.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kwhash {

const char* const version_string = "3.3";
#ifndef KWHASH_BUG_REPORT_ADDRESS
#define KWHASH_BUG_REPORT_ADDRESS "kwhash-bugs@korvex.org"
#endif
// Can be replaced at build time by defining KWHASH_BUG_REPORT_ADDRESS. The character-set guard of
// the generated file prints it.
const char* const bug_report_address = KWHASH_BUG_REPORT_ADDRESS;

namespace {

// The built-in defaults; a field "holds its default" while it points at one of these.
const char DEFAULT_FUNCTION_NAME[] = "in_word_set";
// Each default is its own array, so it has its own address. The setters and has_initializer_suffix
// compare those addresses, not the text. A user value spelled the same as a default therefore
// still counts as set.
const char DEFAULT_SLOT_NAME[] = "name";
const char DEFAULT_INITIALIZER_SUFFIX[] = "";
const char DEFAULT_CLASS_NAME[] = "Perfect_Hash";
const char DEFAULT_HASH_NAME[] = "hash";
const char DEFAULT_WORDLIST_NAME[] = "wordlist";
const char DEFAULT_LENGTHTABLE_NAME[] = "lengthtable";
const char DEFAULT_STRINGPOOL_NAME[] = "stringpool";
const char DEFAULT_CONSTANTS_PREFIX[] = "";
const char DEFAULT_DELIMITERS[] = ",";
constexpr int DEFAULT_JUMP_VALUE = 5;

// Codes of the long options without a short letter.
enum {
  // Starting at CHAR_MAX puts every following code above any char value, so getopt_long can never
  // confuse these codes with a short option letter.
  CHAR_MAX_CODE = CHAR_MAX,
  OUTPUT_FILE_OPTION,
  IGNORE_CASE_OPTION,
  NULL_STRINGS_OPTION,
  LENGTH_TABLE_NAME_OPTION,
  CONSTANTS_PREFIX_OPTION,
};

// A null flag pointer makes getopt_long return the last member. Several long names share one
// letter, for example both spellings of the hash function name return 'H' and reach the same case.
const struct option long_options[] = {
    {"output-file", required_argument, nullptr, OUTPUT_FILE_OPTION},
    {"ignore-case", no_argument, nullptr, IGNORE_CASE_OPTION},
    {"delimiters", required_argument, nullptr, 'e'},
    {"struct-type", no_argument, nullptr, 't'},
    {"language", required_argument, nullptr, 'L'},
    {"slot-name", required_argument, nullptr, 'K'},
    {"initializer-suffix", required_argument, nullptr, 'F'},
    {"hash-fn-name", required_argument, nullptr, 'H'},
    {"hash-function-name", required_argument, nullptr, 'H'},
    {"lookup-fn-name", required_argument, nullptr, 'N'},
    {"lookup-function-name", required_argument, nullptr, 'N'},
    {"class-name", required_argument, nullptr, 'Z'},
    {"seven-bit", no_argument, nullptr, '7'},
    {"compare-strncmp", no_argument, nullptr, 'c'},
    {"readonly-tables", no_argument, nullptr, 'C'},
    {"enum", no_argument, nullptr, 'E'},
    {"includes", no_argument, nullptr, 'I'},
    {"global-table", no_argument, nullptr, 'G'},
    {"constants-prefix", required_argument, nullptr, CONSTANTS_PREFIX_OPTION},
    {"word-array-name", required_argument, nullptr, 'W'},
    {"length-table-name", required_argument, nullptr, LENGTH_TABLE_NAME_OPTION},
    {"switch", required_argument, nullptr, 'S'},
    {"omit-struct-type", no_argument, nullptr, 'T'},
    {"key-positions", required_argument, nullptr, 'k'},
    {"compare-strlen", no_argument, nullptr, 'l'},
    {"compare-lengths", no_argument, nullptr, 'l'},
    {"duplicates", no_argument, nullptr, 'D'},
    {"fast", required_argument, nullptr, 'f'},
    {"initial-asso", required_argument, nullptr, 'i'},
    {"jump", required_argument, nullptr, 'j'},
    {"multiple-iterations", required_argument, nullptr, 'm'},
    {"no-strlen", no_argument, nullptr, 'n'},
    {"occurrence-sort", no_argument, nullptr, 'o'},
    {"optimized-collision-resolution", no_argument, nullptr, 'O'},
    {"pic", no_argument, nullptr, 'P'},
    {"string-pool-name", required_argument, nullptr, 'Q'},
    {"null-strings", no_argument, nullptr, NULL_STRINGS_OPTION},
    {"random", no_argument, nullptr, 'r'},
    {"size-multiple", required_argument, nullptr, 's'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'v'},
    {"debug", no_argument, nullptr, 'd'},
    {nullptr, no_argument, nullptr, 0},
};

// A colon after a letter means that option takes an argument. This is why -f consumes a value even
// though its case ignores it.
const char short_options[] = "acCdDe:Ef:F:gGhH:i:Ij:k:K:lL:m:nN:oOpPQ:rs:S:tTvW:Z:7";

// The flag names of the options dump, in its order.
struct Flag_Name {
  int bit;
  const char* label;
};
// The dump prints each label followed by "enabled" or "disabled", in this array's order. A flag
// bit missing from this array is not shown.
constexpr Flag_Name dump_flags[] = {
    {TYPE, "TYPE is........: "},       {UPPERLOWER, "UPPERLOWER is..: "}, {KRC, "KRC is.........: "},
    {C, "C is...........: "},          {ANSIC, "ANSIC is.......: "},      {CPLUSPLUS, "CPLUSPLUS is...: "},
    {SEVENBIT, "SEVENBIT is....: "},   {LENTABLE, "LENTABLE is....: "},   {COMP, "COMP is........: "},
    {CONST, "CONST is.......: "},      {ENUM, "ENUM is........: "},       {INCLUDE, "INCLUDE is.....: "},
    {GLOBAL, "GLOBAL is......: "},     {NULLSTRINGS, "NULLSTRINGS is.: "}, {SHAREDLIB, "SHAREDLIB is...: "},
    {SWITCH, "SWITCH is......: "},     {NOTYPE, "NOTYPE is......: "},     {DUP, "DUP is.........: "},
    {NOLENGTH, "NOLENGTH is....: "},   {RANDOM, "RANDOM is......: "},     {DEBUG, "DEBUG is.......: "},
};

// Reads a size multiple "N" or "N/M"; false when the text is not one.
bool parse_size_multiple(const char* arg, float* out) {
  // Accepts "N" or "N/M", with the whole text consumed. For example, "2" gives 2, "3/2" gives 1.5,
  // and "2x", "2/" and "/2" give false.
  char* end;
  float n = std::strtof(arg, &end);
  if (end == arg) return false;
  if (*end == '\0') {
    *out = n;
    return true;
  }
  if (*end != '/') return false;
  const char* second = end + 1;
  float m = std::strtof(second, &end);
  if (end == second || *end != '\0') return false;
  *out = n / m;
  return true;
}

// Characters that make a command-line word need quoting in the generated comment.
constexpr const char* shell_special = "\t\n !\"#$&'()*;<>?[\\]`{|}~";

void print_quoted(const char* s) {
  if (std::strpbrk(s, shell_special) == nullptr) {
    std::fputs(s, stdout);
  } else if (std::strchr(s, '\'') != nullptr) {
    std::putchar('"');
    for (; *s; ++s) {
      if (*s == '"' || *s == '$' || *s == '\\' || *s == '`') std::putchar('\\');
      std::putchar(*s);
    }
    std::putchar('"');
  } else {
    std::putchar('\'');
    for (; *s; ++s) {
      if (*s == '\\') std::putchar('\\');
      std::putchar(*s);
    }
    std::putchar('\'');
  }
}

// Checks the ASCII ranges directly, so the result does not depend on the locale.
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// This is a static object, so its destructor runs at normal exit and also when std::exit is called
// from try_help, -h or -v.
Options options;

// Starts as ANSI-C with every name pointing at its default array. The other fields take their
// defaults from the class's member initializers.
Options::Options()
    : _flags(ANSIC),
      _jump(DEFAULT_JUMP_VALUE),
      _lookup_function_name(DEFAULT_FUNCTION_NAME),
      _slot_name(DEFAULT_SLOT_NAME),
      _initializer_suffix(DEFAULT_INITIALIZER_SUFFIX),
      _class_name(DEFAULT_CLASS_NAME),
      _hash_function_name(DEFAULT_HASH_NAME),
      _word_array_name(DEFAULT_WORDLIST_NAME),
      _length_table_name(DEFAULT_LENGTHTABLE_NAME),
      _string_pool_name(DEFAULT_STRINGPOOL_NAME),
      _constants_prefix(DEFAULT_CONSTANTS_PREFIX),
      _delimiters(DEFAULT_DELIMITERS) {}

// With -d, the settings are dumped once, when the program ends.
Options::~Options() {
  if (is_set(DEBUG)) dump();
}

void Options::dump() const {
  std::fprintf(stderr, "\ndumping Options:\n");
  for (const Flag_Name& f : dump_flags)
    std::fprintf(stderr, "%s%s\n", f.label, is_set(f.bit) ? "enabled" : "disabled");
  std::fprintf(stderr,
               "lookup function name = %s\n"
               "hash function name = %s\n"
               "word list name = %s\n"
               "length table name = %s\n"
               "string pool name = %s\n"
               "slot name = %s\n"
               "initializer suffix = %s\n"
               "asso_values iterations = %d\n"
               "jump value = %d\n"
               "hash table size multiplier = %g\n"
               "initial associated value = %d\n"
               "delimiters = %s\n"
               "number of switch statements = %d\n",
               _lookup_function_name, _hash_function_name, _word_array_name, _length_table_name,
               _string_pool_name, _slot_name, _initializer_suffix, _asso_iterations, _jump,
               static_cast<double>(_size_multiple), _initial_asso_value, _delimiters, _total_switches);
  // Positions are stored 0-based and printed 1-based, and LAST_CHAR_POSITION is printed as $. For
  // example, -k1,$ dumps as 1 and then $.
  if (_key_positions.is_useall()) {
    std::fprintf(stderr, "all characters are used in the hash function\n");
  } else {
    std::fprintf(stderr, "maximum keysig size = %d\nkey positions are: \n", _key_positions.get_size());
    for (unsigned int i = 0; i < _key_positions.get_size(); ++i) {
      if (_key_positions[i] == LAST_CHAR_POSITION)
        std::fprintf(stderr, "$\n");
      else
        std::fprintf(stderr, "%d\n", _key_positions[i] + 1);
    }
  }
  std::fprintf(stderr, "finished dumping Options\n");
}

void Options::print_command_line() const {
  std::printf("/* Command-line: ");
  for (int i = 0; i < _argument_count; ++i) {
    const char* arg = _argument_vector[i];
    if (i == 0) {
      // The program name without its folder and without a ".exe" ending.
      const char* base = arg;
      for (const char* p = arg; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
      std::size_t len = std::strlen(base);
      if (len > 4 && base[len - 4] == '.' && (base[len - 3] == 'e' || base[len - 3] == 'E') &&
          (base[len - 2] == 'x' || base[len - 2] == 'X') && (base[len - 1] == 'e' || base[len - 1] == 'E'))
        len -= 4;
      std::string name(base, len);
      print_quoted(name.c_str());
    } else if (arg[0] == '-') {
      const char* value;
      std::putchar('-');
      if (is_ascii_letter(arg[1])) {
        std::putchar(arg[1]);
        value = arg + 2;
      } else if (arg[1] == '-') {
        const char* p = arg + 1;
        while (*p == '-' || is_ascii_letter(*p)) std::putchar(*p++);
        if (*p == '=') {
          std::putchar('=');
          ++p;
        }
        value = p;
      } else {
        value = arg + 1;
      }
      print_quoted(value);
    } else {
      print_quoted(arg);
    }
    std::putchar(' ');
  }
  std::printf(" */");
}

// All four language bits are cleared first, so exactly one stays set after each call.
void Options::set_language(const char* name) {
  _language = name;
  _flags &= ~(KRC | C | ANSIC | CPLUSPLUS);
  if (!std::strcmp(name, "KR-C")) {
    _flags |= KRC;
  } else if (!std::strcmp(name, "C")) {
    _flags |= C;
  } else if (!std::strcmp(name, "ANSI-C")) {
    _flags |= ANSIC;
  } else if (!std::strcmp(name, "C++")) {
    _flags |= CPLUSPLUS;
  } else {
    // The unknown name stays in _language. set_language_if_unset therefore no longer changes the
    // language afterwards.
    std::fprintf(stderr, "unsupported language option %s, defaulting to ANSI-C\n", name);
    _flags |= ANSIC;
  }
}

void Options::set_language_if_unset(const char* name) {
  if (_language == nullptr) set_language(name);
}

// The pointer comparison means the first source to change this field wins. The command line runs
// before any directive, and after that the first directive wins over later ones.
void Options::set_delimiters(const char* v) {
  if (_delimiters == DEFAULT_DELIMITERS) _delimiters = v;
}
void Options::set_slot_name(const char* v) {
  if (_slot_name == DEFAULT_SLOT_NAME) _slot_name = v;
}
void Options::set_initializer_suffix(const char* v) {
  if (_initializer_suffix == DEFAULT_INITIALIZER_SUFFIX) _initializer_suffix = v;
}
void Options::set_hash_function_name(const char* v) {
  if (_hash_function_name == DEFAULT_HASH_NAME) _hash_function_name = v;
}
void Options::set_lookup_function_name(const char* v) {
  if (_lookup_function_name == DEFAULT_FUNCTION_NAME) _lookup_function_name = v;
}
void Options::set_class_name(const char* v) {
  if (_class_name == DEFAULT_CLASS_NAME) _class_name = v;
}
void Options::set_word_array_name(const char* v) {
  if (_word_array_name == DEFAULT_WORDLIST_NAME) _word_array_name = v;
}
void Options::set_length_table_name(const char* v) {
  if (_length_table_name == DEFAULT_LENGTHTABLE_NAME) _length_table_name = v;
}
void Options::set_string_pool_name(const char* v) {
  if (_string_pool_name == DEFAULT_STRINGPOOL_NAME) _string_pool_name = v;
}
void Options::set_constants_prefix(const char* v) {
  if (_constants_prefix == DEFAULT_CONSTANTS_PREFIX) _constants_prefix = v;
}
// Uses the SWITCH bit instead of a default pointer. Once -S or an earlier directive has set the
// count, this call does nothing.
void Options::set_total_switches(int value) {
  if (!is_set(SWITCH)) {
    _total_switches = value;
    _flags |= SWITCH;
  }
}

// True once -F or a directive has stored any value, whatever its text.
bool Options::has_initializer_suffix() const { return _initializer_suffix != DEFAULT_INITIALIZER_SUFFIX; }

// A deque does not move its elements when it grows, so pointers returned earlier stay valid while
// later texts are added.
const char* Options::keep(std::string text) {
  _kept.push_back(std::move(text));
  return _kept.back().c_str();
}

// Exits with status 1. The [[noreturn]] lets callers skip a break after calling it.
void Options::try_help() const {
  std::fprintf(stderr, "Try '%s --help' for more information.\n", _program_name);
  std::exit(1);
}

void Options::print_version() const {
  std::printf("Vessa kwhash %s\n", version_string);
  std::printf("Copyright (C) the Korvex authors.\n"
              "This program is free software; you may redistribute it under the terms of\n"
              "the licence that comes with Korvex.\n"
              "There is NO WARRANTY, to the extent permitted by law.\n");
  std::printf("Written by the Korvex developers.\n");
}

void Options::parse_command_line(int argc, char** argv) {
  _argument_count = argc;
  _argument_vector = argv;
  if (argc > 0 && argv[0]) _program_name = argv[0];

  // getopt_long prints its own message for an unknown option or a missing argument. It then
  // returns '?', which the default case turns into try_help.
  opterr = 1;
  int opt;
  while ((opt = getopt_long(argc, argv, short_options, long_options, nullptr)) != -1) {
    switch (opt) {
      case 'a':
      case 'g':
      case 'p':
      case 'f':
      case 'o':
      case 'O':
        break;  // accepted for compatibility, no effect
      case 'c':
        _flags |= COMP;
        break;
      case 'C':
        _flags |= CONST;
        break;
      case 'd':
        _flags |= DEBUG;
        std::fprintf(stderr, "Starting program %s, version %s, with debugging on.\n", _program_name,
                     version_string);
        break;
      case 'D':
        _flags |= DUP;
        break;
      case 'e':
        // Assigns the field directly instead of calling set_delimiters, so the field no longer
        // points at the default and later directives leave it alone. The name options below do the
        // same.
        _delimiters = optarg;
        break;
      case 'E':
        _flags |= ENUM;
        break;
      case 'F':
        _initializer_suffix = optarg;
        break;
      case 'G':
        _flags |= GLOBAL;
        break;
      case 'h':
        long_usage();
        std::exit(0);
      case 'H':
        _hash_function_name = optarg;
        break;
      case 'i': {
        // A negative value is reported and the previous value is kept. The warning that follows
        // covers -r given earlier, and case 'r' warns when the order is reversed.
        int v = std::atoi(optarg);
        if (v < 0)
          std::fprintf(stderr, "Initial value %d should be non-zero, ignoring and continuing.\n", v);
        else
          _initial_asso_value = v;
        if (is_set(RANDOM))
          std::fprintf(stderr, "warning, -r option superceeds -i, ignoring -i option and continuing\n");
        break;
      }
      case 'I':
        _flags |= INCLUDE;
        break;
      case 'j': {
        // Zero is accepted as given. A positive even value is made odd, so 4 becomes 5. A negative
        // value ends the run.
        int v = std::atoi(optarg);
        if (v < 0) {
          std::fprintf(stderr, "Jump value %d must be a positive number.\n", v);
          try_help();
        }
        if (v > 0 && v % 2 == 0) {
          std::fprintf(stderr, "Jump value %d should be odd, adding 1 and continuing...\n", v);
          ++v;
        }
        _jump = v;
        break;
      }
      case 'k': {
        _flags |= POSITIONS;
        // A leading * selects every character and leaves the switch before any parsing.
        if (*optarg == '*') {
          _key_positions.set_use_all();
          break;
        }
        int values[MAX_KEY_POSITION + 1];
        unsigned int count = 0;
        Key_Position_Parser parser(optarg);
        for (int v; (v = parser.next()) != POSITIONS_END;) {
          if (v == Key_Position_Parser::ERROR_VALUE) {
            std::fprintf(stderr, "Invalid position value or range, use 1,2,3-%d,'$' or '*'.\n",
                         MAX_KEY_POSITION);
            try_help();
          }
          // VALUES holds MAX_KEY_POSITION + 1 entries. A further value would not fit, so it is
          // reported as duplicate positions.
          if (count == MAX_KEY_POSITION + 1) {
            std::fprintf(stderr, "Duplicate key positions selected\n");
            try_help();
          }
          // Numbered positions are stored 0-based and LAST_CHAR_POSITION is kept as it is. For
          // example, -k1,3 stores 0 and 2.
          values[count++] = v == LAST_CHAR_POSITION ? v : v - 1;
        }
        if (count == 0) {
          std::fprintf(stderr, "No key positions selected.\n");
          try_help();
        }
        // Insertion sort into decreasing order; equal neighbours are duplicates.
        for (unsigned int i = 1; i < count; ++i) {
          // Shifts smaller values right. For example, 0,2,1 becomes 2,1,0. Duplicates end up next
          // to each other, which the next loop relies on.
          int v = values[i];
          unsigned int j = i;
          for (; j > 0 && values[j - 1] < v; --j) values[j] = values[j - 1];
          values[j] = v;
        }
        for (unsigned int i = 1; i < count; ++i) {
          if (values[i] == values[i - 1]) {
            std::fprintf(stderr, "Duplicate key positions selected\n");
            try_help();
          }
        }
        _key_positions.assign(values, count);
        break;
      }
      case 'K':
        _slot_name = optarg;
        break;
      case 'l':
        _flags |= LENTABLE;
        break;
      case 'L':
        // Clearing _language first lets a later -L replace an earlier one. set_language then
        // records the new name.
        _language = nullptr;
        set_language(optarg);
        break;
      case 'm': {
        // atoi gives 0 for text that is not a number. A negative count is clamped to 0 with a
        // notice.
        int v = std::atoi(optarg);
        if (v < 0) {
          std::fprintf(stderr, "asso_iterations value must not be negative, assuming 0\n");
          v = 0;
        }
        _asso_iterations = v;
        break;
      }
      case 'n':
        _flags |= NOLENGTH;
        break;
      case 'N':
        _lookup_function_name = optarg;
        break;
      case 'P':
        _flags |= SHAREDLIB;
        break;
      case 'Q':
        _string_pool_name = optarg;
        break;
      case 'r':
        _flags |= RANDOM;
        if (_initial_asso_value != 0)
          std::fprintf(stderr, "warning, -r option supersedes -i, disabling -i option and continuing\n");
        break;
      case 's': {
        float v;
        if (!parse_size_multiple(optarg, &v)) {
          std::fprintf(stderr, "Invalid value for option -s.\n");
          try_help();
        }
        // A negative multiple means its reciprocal, so -2 gives 0.5. Zero becomes 1. Values above
        // 50 or below 0.01 are kept, with a warning.
        if (v < 0) v = 1.0f / -v;
        if (v == 0) {
          _size_multiple = 1.0f;
        } else {
          _size_multiple = v;
          if (v > 50)
            std::fprintf(stderr,
                         "Size multiple %g is excessive, did you really mean this?! (try '%s --help' for help)\n",
                         static_cast<double>(v), _program_name);
          else if (v < 0.01f)
            std::fprintf(stderr,
                         "Size multiple %g is extremely small, did you really mean this?! (try '%s --help' for "
                         "help)\n",
                         static_cast<double>(v), _program_name);
        }
        break;
      }
      case 'S': {
        _flags |= SWITCH;
        // Also sets SWITCH, so set_total_switches from a directive cannot change this count. Zero,
        // a negative count or text that is not a number ends the run.
        _total_switches = std::atoi(optarg);
        if (_total_switches <= 0) {
          std::fprintf(stderr, "number of switches %s must be a positive number\n", optarg);
          try_help();
        }
        break;
      }
      case 't':
        _flags |= TYPE;
        break;
      case 'T':
        _flags |= NOTYPE;
        break;
      case 'v':
        print_version();
        std::exit(0);
      case 'W':
        _word_array_name = optarg;
        break;
      case 'Z':
        _class_name = optarg;
        break;
      case '7':
        _flags |= SEVENBIT;
        break;
      case OUTPUT_FILE_OPTION:
        _output_file_name = optarg;
        break;
      case IGNORE_CASE_OPTION:
        _flags |= UPPERLOWER;
        break;
      case NULL_STRINGS_OPTION:
        _flags |= NULLSTRINGS;
        break;
      case LENGTH_TABLE_NAME_OPTION:
        _length_table_name = optarg;
        break;
      case CONSTANTS_PREFIX_OPTION:
        _constants_prefix = optarg;
        break;
      default:
        try_help();
    }
  }

  // At most one operand is taken as the input file name. Without one the name stays null, and
  // output_line_directive then writes no #line.
  if (optind < argc) _input_file_name = argv[optind++];
  if (optind < argc) {
    std::fprintf(stderr, "Extra trailing arguments to %s.\n", _program_name);
    try_help();
  }
}

}  // namespace kwhash
