// Messages, path building and C-literal escaping shared by every mode.

#include <cstdarg>
#include <cstdlib>

#include "modgen.h"
#include "platform.h"

namespace {
std::string g_program_name = "modgen";
// Points at a position owned by the caller. report_parse_error reads it at report time, so the
// caller must keep it alive or reset it to nullptr.
const mg_parse_pos* g_parse_pos = nullptr;
mg_exit_handler g_exit_handler = nullptr;
}  // namespace

// nullptr restores the default name.
void mg_set_program_name(const char* name) { g_program_name = name ? name : "modgen"; }
const char* mg_program_name() { return g_program_name.c_str(); }

void print_error(const char* fmt, ...) {
  // Flushes stdout first so that, on a shared terminal, the error appears after any output already
  // written.
  std::fflush(stdout);
  std::fprintf(stderr, "%s: ", g_program_name.c_str());
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  std::fputc('\n', stderr);
}

void mg_set_parse_pos(const mg_parse_pos* pos) { g_parse_pos = pos; }

void report_parse_error(const char* message) {
  // A default-constructed position is printed when none has been set.
  static const mg_parse_pos none;
  const mg_parse_pos& p = g_parse_pos ? *g_parse_pos : none;
  std::fflush(stdout);
  std::fprintf(stderr, "%s: Error: \"%s\": line %d (near '%s'):\n\t%s.\n", g_program_name.c_str(),
               p.path.c_str(), p.line, p.token.c_str(), message);
}

void mg_set_exit_handler(mg_exit_handler handler) { g_exit_handler = handler; }

void mg_exit(int status) {
  // Flushes every output stream before the handler runs. If the handler returns, std::exit still
  // ends the process.
  std::fflush(nullptr);
  if (g_exit_handler) g_exit_handler(status);
  std::exit(status);
}

std::string build_path(const std::string& name, const char* mode) {
  if (!plat_is_absolute(name)) {
    // Modes starting with 'w' or 'a' use MODGEN_ODIR. Every other mode, including nullptr, uses
    // MODGEN_IDIR.
    const bool writing = mode && (mode[0] == 'w' || mode[0] == 'a');
    if (auto dir = plat_getenv(writing ? "MODGEN_ODIR" : "MODGEN_IDIR")) return *dir + "/" + name;
  }
  return name;
}

std::string mg_c_escape(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  char prev = 0;
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '?':
        // "??x" would be a trigraph in strict C modes.
        out += prev == '?' ? "\\?" : "?";
        break;
      default:
        // Always three octal digits, so a following digit cannot extend the escape: byte 0x01 then
        // "1" gives \0011. Bytes from 0x80 up are copied unchanged.
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\%03o", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
    prev = static_cast<char>(c);
  }
  return out;
}
