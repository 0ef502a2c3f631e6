// Reader of list files (modpath.lst, udnpath.lst and the file of "-p"): blank-separated
// tokens, '#' and '*' comments to the end of the line, double-quoted tokens with
// backslash escapes; and the "-p" mode that prints the directories of such a file.

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "modgen.h"

// Holds the state of one open list file between calls to list_reader_next. A text result points
// into token, so it stays valid only until the next call or list_reader_close.
struct mg_list_reader {
  FILE* file = nullptr;
  // setvbuf makes the stream use this storage, so it must outlive the FILE; list_reader_close
  // deletes the reader only after fclose.
  std::vector<char> buffer;  // stdio buffer of the requested size
  std::string token;         // the current token's text
  bool at_eof = false;
  // Set when a comment character ended an unquoted token, so that character and the rest of its
  // line are dropped at the start of the next call.
  bool skip_line = false;    // discard the rest of the current line before the next token
};

namespace {

bool is_blank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_comment(int c) { return c == '#' || c == '*'; }

// Discards up to and including the next newline; false on a read error.
bool skip_rest_of_line(mg_list_reader* r) {
  int c;
  while ((c = std::getc(r->file)) != EOF && c != '\n') {
  }
  if (c == EOF) {
    if (std::ferror(r->file)) return false;
    r->at_eof = true;
  }
  return true;
}

// Succeeds only when the whole token converts without ERANGE: "12" gives 12, "12x" fails because
// end stops at 'x', and an empty token fails at once. A leading blank is rejected because strtol,
// strtoul and strtod would skip it; a leading '-' is rejected for unsigned because strtoul would
// accept it and wrap the value.
bool convert(const std::string& text, int kind, mg_list_value* out) {
  if (text.empty()) return false;
  const char* s = text.c_str();
  char* end = nullptr;
  // Cleared so that only an ERANGE from this conversion is seen.
  errno = 0;
  switch (kind) {
    case MG_LIST_UNSIGNED:
      if (s[0] == '-' || is_blank(static_cast<unsigned char>(s[0]))) return false;
      out->uvalue = std::strtoul(s, &end, 10);
      break;
    case MG_LIST_SIGNED:
      if (is_blank(static_cast<unsigned char>(s[0]))) return false;
      out->ivalue = std::strtol(s, &end, 10);
      break;
    case MG_LIST_REAL:
      if (is_blank(static_cast<unsigned char>(s[0]))) return false;
      out->rvalue = std::strtod(s, &end);
      break;
    default:
      return false;
  }
  return errno != ERANGE && end == s + text.size();
}

}  // namespace

mg_list_reader* list_reader_open(const char* path, std::size_t buffer_size) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return nullptr;
  auto* r = new mg_list_reader;
  r->file = f;
  // A size of zero selects a 16384-byte buffer.
  r->buffer.resize(buffer_size ? buffer_size : 16384);
  std::setvbuf(f, r->buffer.data(), _IOFBF, r->buffer.size());
  return r;
}

int list_reader_close(mg_list_reader* reader) {
  if (!reader) return 0;
  const int status = std::fclose(reader->file);
  // Keeps fclose's errno across delete, so callers can still report it with strerror(errno).
  const int saved = errno;
  delete reader;
  errno = saved;
  return status;
}

// Returns 0 with a token, 1 at end of file and -1 on a read error. Kinds are tried in order until
// kind_count is reached or a 0 entry is met; the first conversion that succeeds sets out_kind. If
// none succeeds, the token comes back as MG_LIST_TEXT.
int list_reader_next(mg_list_reader* r, int kind_count, const int* kinds, int* out_kind,
                     mg_list_value* out_value) {
  r->token.clear();
  if (r->skip_line) {
    r->skip_line = false;
    if (!r->at_eof && !skip_rest_of_line(r)) return -1;
  }
  if (r->at_eof) return 1;
  int c;
  for (;;) {
    c = std::getc(r->file);
    if (c == EOF) {
      if (std::ferror(r->file)) return -1;
      r->at_eof = true;
      return 1;
    }
    if (is_blank(c)) continue;
    if (is_comment(c)) {
      if (!skip_rest_of_line(r)) return -1;
      if (r->at_eof) return 1;
      continue;
    }
    break;
  }
  // Inside quotes, blanks and comment characters are kept and a backslash takes the next character
  // literally. A missing closing quote ends the token at end of file. "" gives an empty token,
  // which always comes back as text of length 0.
  if (c == '"') {
    for (;;) {
      c = std::getc(r->file);
      if (c == EOF) break;
      if (c == '"') break;
      if (c == '\\') {
        c = std::getc(r->file);
        if (c == EOF) break;
      }
      r->token.push_back(static_cast<char>(c));
    }
  } else {
    r->token.push_back(static_cast<char>(c));
    for (;;) {
      c = std::getc(r->file);
      if (c == EOF || is_blank(c)) break;
      // "abc#x" yields "abc"; the rest of that line is skipped by the next call.
      if (is_comment(c)) {
        r->skip_line = true;
        break;
      }
      r->token.push_back(static_cast<char>(c));
    }
  }
  // A token ended by end of file is still returned with 0; the next call then returns 1.
  if (c == EOF) {
    if (std::ferror(r->file)) return -1;
    r->at_eof = true;
  }
  for (int i = 0; i < kind_count && kinds[i] != 0; ++i) {
    const int k = kinds[i];
    if (k < MG_LIST_UNSIGNED || k > MG_LIST_REAL) {
      print_error("Unknown output data type %d is ignored.", k);
      continue;
    }
    if (convert(r->token, k, out_value)) {
      *out_kind = k;
      return 0;
    }
  }
  *out_kind = MG_LIST_TEXT;
  out_value->str.text = r->token.c_str();
  out_value->str.length = r->token.size();
  return 0;
}

// Each token that is not an unsigned number starts an entry. An unsigned number directly after an
// entry's directory sets that entry's number; any other number becomes a directory. For example,
// "dirA 2 3 dirB" gives dirA with 2, then 3 and dirB as directories. Returns 0 at end of file and
// -1 on a read error.
int mg_read_list_entries(mg_list_reader* reader, std::vector<mg_list_entry>& out) {
  static const int kinds[] = {MG_LIST_UNSIGNED, 0};
  bool may_take_number = false;
  for (;;) {
    int kind = 0;
    mg_list_value value{};
    const int rc = list_reader_next(reader, 1, kinds, &kind, &value);
    if (rc == 1) return 0;
    if (rc < 0) return -1;
    if (kind == MG_LIST_UNSIGNED && may_take_number) {
      out.back().number = static_cast<long>(value.uvalue);
      may_take_number = false;
      continue;
    }
    mg_list_entry e;
    // Taken from the token text, not from the value, so a directory whose name looks like a number
    // is still kept as text.
    e.dir = reader->token;
    // A trailing slash is removed unless the directory is just "/".
    if (e.dir.size() > 1 && e.dir.back() == '/') e.dir.pop_back();
    out.push_back(std::move(e));
    may_take_number = true;
  }
}

// Returns the number of directories printed, or -1. After a read failure nothing is printed, not
// even entries read before it, but the file is still closed and stdout flushed.
int mg_print_paths(const char* list_file) {
  mg_list_reader* r = list_reader_open(list_file, 0);
  if (!r) {
    print_error("ERROR - Unable to open file \"%s\" to obtain paths: %s", list_file,
                std::strerror(errno));
    return -1;
  }
  std::vector<mg_list_entry> entries;
  int count = 0;
  bool failed = false;
  if (mg_read_list_entries(r, entries) != 0) {
    print_error("ERROR - Unable to read item to buffer");
    failed = true;
  }
  for (const auto& e : entries) {
    if (failed) break;
    if (std::printf("%s\n", e.dir.c_str()) < 0) {
      print_error("ERROR - Unable to output path name to stdout: %s", std::strerror(errno));
      failed = true;
      break;
    }
    ++count;
  }
  if (list_reader_close(r) != 0) {
    print_error("ERROR - Unable to close file with path names: %s", std::strerror(errno));
    failed = true;
  }
  // A flush failure is reported only if no earlier error was reported.
  if (std::fflush(stdout) != 0 && !failed) {
    print_error("ERROR - Unable to output path name to stdout: %s", std::strerror(errno));
    failed = true;
  }
  return failed ? -1 : count;
}
