#pragma once
// The code-model preprocessor: shared declarations of the driver, the file helpers, the
// interface-specification reader and writer, the model-source translator and the
// library-list builder.

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// ---- driver and messages ---------------------------------------------------------------

// Runs the program on its command line and returns the exit status.
int modgen_main(int argc, char** argv);

// The program's name as it was started; set by the driver first thing.
void mg_set_program_name(const char* name);
const char* mg_program_name();

// "<program>: <message>\n" on standard error.
void print_error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Position of the scanner whose file is being parsed, used by report_parse_error.
struct mg_parse_pos {
  std::string path;   // the file being parsed
  int line = 1;       // current line number
  std::string token;  // text of the token last read
};
// Installs (or, with nullptr, removes) the position that report_parse_error shows.
void mg_set_parse_pos(const mg_parse_pos* pos);
void report_parse_error(const char* message);

// Ends the program at once: flushes the streams and exits with STATUS. A program embedding
// the modes may install a handler that leaves by throwing instead (the fuzz targets do); a
// handler must not return. Null restores the plain exit.
[[noreturn]] void mg_exit(int status);
using mg_exit_handler = void (*)(int status);
void mg_set_exit_handler(mg_exit_handler handler);

// The path a file is opened under: relative names go below MODGEN_ODIR (write or append
// modes) or MODGEN_IDIR (other modes) when the variable is set.
std::string build_path(const std::string& name, const char* mode);

// Writes TEXT as the inside of a C string literal, so that quotes, backslashes, line
// breaks and other control characters cannot end the literal or change its meaning.
std::string mg_c_escape(const std::string& text);

// ---- list files ------------------------------------------------------------------------

enum mg_list_kind { MG_LIST_TEXT = 0, MG_LIST_UNSIGNED = 1, MG_LIST_SIGNED = 2, MG_LIST_REAL = 3 };

union mg_list_value {
  unsigned long uvalue;
  long ivalue;
  double rvalue;
  struct {
    const char* text;
    std::size_t length;
  } str;
};

struct mg_list_reader;
mg_list_reader* list_reader_open(const char* path, std::size_t buffer_size);
// 0 token read, 1 end of file, -1 read error.
int list_reader_next(mg_list_reader* reader, int kind_count, const int* kinds, int* out_kind,
                     mg_list_value* out_value);
int list_reader_close(mg_list_reader* reader);

// One entry of a list file: a directory and its optional list number.
struct mg_list_entry {
  std::string dir;
  long number = 1;
};
// Reads all entries of an open list; 0 on success, -1 after a read error.
int mg_read_list_entries(mg_list_reader* reader, std::vector<mg_list_entry>& out);

// "-p": prints the directories of a list file; the count printed, or -1.
int mg_print_paths(const char* list_file);

// ---- interface table -------------------------------------------------------------------

enum modgen_port_kind {
  MG_PORT_V = 0, MG_PORT_VD, MG_PORT_I, MG_PORT_ID, MG_PORT_VNAM, MG_PORT_G, MG_PORT_GD,
  MG_PORT_H, MG_PORT_HD, MG_PORT_D, MG_PORT_USER
};
enum modgen_direction { MG_DIR_IN = 0, MG_DIR_OUT = 1, MG_DIR_INOUT = 2 };
enum modgen_data_type {
  MODGEN_BOOLEAN = 0, MODGEN_INTEGER, MODGEN_REAL, MODGEN_COMPLEX, MODGEN_STRING, MODGEN_POINTER
};

struct modgen_value {
  int kind = MODGEN_BOOLEAN;
  bool bvalue = false;
  int ivalue = 0;
  double rvalue = 0;
  struct {
    double real = 0, imag = 0;
  } cvalue;
  std::string svalue;
};

struct default_value : modgen_value {
  bool has_value = false;
  bool starts_group = false;
};

struct conn_info {
  std::string name, description;
  int direction = MG_DIR_IN;
  int default_port_type = MG_PORT_V;
  std::string default_type;
  std::vector<int> allowed_type;
  std::vector<std::string> allowed_type_str;
  bool is_array = false;
  bool has_conn_ref = false;
  int conn_ref = 0;
  bool has_lower_bound = false;
  int lower_bound = 0;
  bool has_upper_bound = false;
  int upper_bound = 0;
  bool null_allowed = false;
  int num_allowed_types() const { return static_cast<int>(allowed_type.size()); }
};

struct param_info {
  std::string name, description;
  int type = MODGEN_BOOLEAN;
  int default_count = 0;
  bool has_lower_limit = false;
  modgen_value lower_limit;
  bool has_upper_limit = false;
  modgen_value upper_limit;
  bool is_array = false;
  bool has_conn_ref = false;
  int conn_ref = 0;
  bool has_lower_bound = false;
  int lower_bound = 0;
  bool has_upper_bound = false;
  int upper_bound = 0;
  bool null_allowed = false;
};

struct inst_var_info {
  std::string name, description;
  int type = MODGEN_BOOLEAN;
  bool is_array = false;
};

struct ifs_table {
  std::string function_name, model_name, description;
  std::vector<conn_info> conn;
  std::vector<param_info> param;
  std::vector<inst_var_info> inst_var;
  std::vector<default_value> default_values;
  int num_conn = 0, num_param = 0, num_inst_var = 0;
  int num_default() const { return static_cast<int>(default_values.size()); }
};

const char* mg_data_type_name(int type);  // "BOOLEAN", "INTEGER", ...

// Reads FILE_NAME into TABLE; 0 on success, -1 on failure (after its messages).
int read_ifs(const std::string& file_name, bool names_only, ifs_table* table);
void free_ifs_table(ifs_table* table);

// ---- writers and modes -----------------------------------------------------------------

int write_ifs(const std::string& file_name, ifs_table* table);
const char* port_type_to_str(int kind);
const char* gen_port_type_str(int kind);
const char* dir_to_str(int direction);
const char* data_type_to_str(int type);
const char* value_to_str(int type, const modgen_value& value);

// "-mod": translates SOURCE_NAME and returns the exit status (ends at once on a
// subscript overflow).
int translate_mod(const std::string& source_name);

// "-lst": writes the registration files and returns the exit status.
int build_lists();
