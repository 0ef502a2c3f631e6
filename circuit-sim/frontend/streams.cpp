// Current streams, redirection and the pager.
#include "streams.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "alloc.h"
#include "ftstate.h"
#include "lexer.h"
#include "variables.h"
#include "wordlist.h"

// The current streams equal the defaults until cp_io_redirect replaces them; cp_io_reset closes
// the replacements and restores the defaults.
FILE* cp_cur_in = stdin;
FILE* cp_cur_out = stdout;
FILE* cp_cur_err = stderr;
FILE* cp_def_in = stdin;
FILE* cp_def_out = stdout;
FILE* cp_def_err = stderr;
// Cleared by output redirection and by page_init; page_puts pages only while it is true.
bool cp_out_is_terminal = true;

namespace {

// Set by a "q" reply or end of input at the prompt; page_puts then drops all output until
// page_init clears it.
bool page_quiet = false;
bool page_continuous = false;
int page_cols = 0;
int page_rows = 0;
// Screen position as page_puts counts it, used to know when a screenful is full.
int cursor_col = 0;
int cursor_line = 0;
// Holds text since the last flush, so a screenful is written out before the prompt appears.
char page_buffer[512];
size_t page_used = 0;

void flush_page_buffer() {
  if (page_used) fwrite(page_buffer, 1, page_used, cp_cur_out);
  page_used = 0;
}

// Asks whether to go on; returns after the user chose.
void ask_user() {
  // Only the first character of the reply counts. A newline or space continues, and "?" or any
  // other character asks again.
  for (;;) {
    fputs("\n\t-- hit return for more, ? for help -- ", cp_cur_out);
    fflush(cp_cur_out);
    char line[16];
    // At end of input the rest of the output is discarded, and the end-of-file flag is cleared so
    // later reads of cp_cur_in start afresh.
    if (!fgets(line, sizeof line, cp_cur_in)) {
      clearerr(cp_cur_in);
      page_quiet = true;
      return;
    }
    switch (line[0]) {
      case '\n':
      case ' ':
        return;
      case 'q':
        page_quiet = true;
        return;
      case 'c':
        page_continuous = true;
        return;
      case '?':
        fputs(
            "\nPossible responses:\n\t<cr>   : Print another screenful\n\tq <cr> : Discard the "
            "rest of the output\n\tc <cr> : Continuously print the rest of the output\n\t? <cr> "
            ": Print this help message\n",
            cp_cur_out);
        break;
      default:
        fprintf(cp_cur_out, "Character %d is no good\n", line[0]);
        break;
    }
  }
}

// Opens a redirection target; prints the system error on failure.
FILE* open_target(const char* name, const char* mode) {
  FILE* fp = fopen(name, mode);
  if (!fp) fprintf(cp_cur_err, "%s: %s\n", name, strerror(errno));
  return fp;
}

}  // namespace

void out_printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vfprintf(cp_cur_out, format, ap);
  va_end(ap);
}

void err_printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vfprintf(cp_cur_err, format, ap);
  va_end(ap);
}

// Only streams other than the defaults are closed. The error stream is skipped when it shares the
// output FILE, as after ">&", so that FILE is closed once.
void cp_io_reset() {
  if (cp_cur_in && cp_cur_in != cp_def_in) fclose(cp_cur_in);
  if (cp_cur_out && cp_cur_out != cp_def_out) fclose(cp_cur_out);
  if (cp_cur_err && cp_cur_err != cp_def_err && cp_cur_err != cp_cur_out) fclose(cp_cur_err);
  cp_cur_in = cp_def_in;
  cp_cur_out = cp_def_out;
  cp_cur_err = cp_def_err;
  cp_out_is_terminal = true;
}

// Scanning starts at the second word, so the command name is never read as a redirection. Each
// stream may be redirected once. Every error frees the whole list and returns null.
wordlist* cp_io_redirect(wordlist* words) {
  if (!words) return words;
  bool in_done = false, out_done = false, err_done = false;
  wordlist* w = words->wl_next;
  while (w) {
    const char* word = w->wl_word ? w->wl_word : "";
    if (strcmp(word, "<") == 0) {
      if (in_done) {
        err_printf("Error: ambiguous input redirect.\n");
        wordlist_free(words);
        return nullptr;
      }
      wordlist* name = w->wl_next;
      if (!name || !name->wl_word) {
        err_printf("Error: missing name for input.\n");
        wordlist_free(words);
        return nullptr;
      }
      if (strcmp(name->wl_word, "<") == 0) {
        err_printf("Error: `<<' redirection is not implemented.\n");
        wordlist_free(words);
        return nullptr;
      }
      char* file = strip_outer_quotes(name->wl_word);
      FILE* fp = open_target(file, "r");
      tfree(file);
      if (!fp) {
        wordlist_free(words);
        return nullptr;
      }
      cp_cur_in = fp;
      in_done = true;
      // "set x < file" keeps its words: the set command reads the list itself.
      wordlist* two_before = w->wl_prev ? w->wl_prev->wl_prev : nullptr;
      if (two_before && two_before->wl_word && strcasecmp(two_before->wl_word, "set") == 0) {
        w = name->wl_next;
        continue;
      }
      wordlist* after = name->wl_next;
      // Removes "<" and the file name, and scanning goes on with the word after them.
      wordlist_delete_range(w, after);
      w = after;
      continue;
    }
    if (strcmp(word, ">") == 0) {
      if (out_done) {
        err_printf("Error: ambiguous output redirect.\n");
        wordlist_free(words);
        return nullptr;
      }
      wordlist* next = w->wl_next;
      if (!next || !next->wl_word) {
        err_printf("Error: missing name for output.\n");
        wordlist_free(words);
        return nullptr;
      }
      bool append = false, with_err = false;
      // A second ">" word means append, and a following word starting with '&' sends the error
      // stream to the same file, so both "> & f" and "> > & f" are accepted.
      if (strcmp(next->wl_word, ">") == 0) {
        append = true;
        next = next->wl_next;
        if (!next || !next->wl_word) {
          err_printf("Error: missing name for output.\n");
          wordlist_free(words);
          return nullptr;
        }
      }
      if (next->wl_word[0] == '&') {
        if (err_done) {
          err_printf("Error: ambiguous error redirect.\n");
          wordlist_free(words);
          return nullptr;
        }
        with_err = true;
        next = next->wl_next;
        if (!next || !next->wl_word) {
          err_printf("Error: missing name for output.\n");
          wordlist_free(words);
          return nullptr;
        }
      }
      char* file = strip_outer_quotes(next->wl_word);
      struct stat st;
      // With noclobber set, an existing file is refused before it is opened.
      if (cp_noclobber && stat(file, &st) == 0) {
        fprintf(stderr, "Error: %s: file exists\n", file);
        tfree(file);
        wordlist_free(words);
        return nullptr;
      }
      FILE* fp = open_target(file, append ? "a" : "w+");
      tfree(file);
      if (!fp) {
        wordlist_free(words);
        return nullptr;
      }
      cp_cur_out = fp;
      if (with_err) {
        cp_cur_err = fp;
        err_done = true;
      }
      out_done = true;
      // Output written to a file is never paged.
      cp_out_is_terminal = false;
      wordlist* after = next->wl_next;
      wordlist_delete_range(w, after);
      w = after;
      continue;
    }
    w = w->wl_next;
  }
  return words;
}

// Paging is active only when moremode is set, the interpreter is prompting and output goes to the
// terminal. Width defaults to 80; height defaults to 22 rows, otherwise it is the height minus 2,
// for example 24 gives 22.
void page_init() {
  page_quiet = false;
  page_continuous = false;
  bool moremode = cp_getvar("moremode", CP_BOOL, nullptr, 0);
  if (!moremode || !cp_prompting) {
    cp_out_is_terminal = false;
    return;
  }
  if (!cp_out_is_terminal) return;
  int v = 0;
  if (!cp_getvar("width", CP_NUM, &v, 0) || v == 0) v = 80;
  page_cols = v;
  v = 0;
  if (!cp_getvar("height", CP_NUM, &v, 0) || v == 0)
    page_rows = 22;
  else
    page_rows = v - 2;
  cursor_col = 0;
  cursor_line = 0;
}

// Counts columns and lines as the text goes out. Tabs move to the next multiple of 8 (5 becomes 8,
// 8 becomes 16), a form feed forces a page break and long lines wrap at page_cols. Each time the
// rows are full the user is asked before going on.
void page_puts(const char* text) {
  if (page_quiet) return;
  if (!cp_out_is_terminal || page_continuous) {
    fputs(text, cp_cur_out);
    return;
  }
  for (const char* p = text; *p && !page_quiet; p++) {
    if (*p == '\n') {
      cursor_col = 0;
      cursor_line++;
    } else if (*p == '\f') {
      cursor_line = page_rows;
      cursor_col = 0;
    } else if (*p == '\t') {
      cursor_col = (cursor_col / 8 + 1) * 8;
    } else {
      cursor_col++;
    }
    while (page_cols > 0 && cursor_col >= page_cols) {
      cursor_col -= page_cols;
      cursor_line++;
    }
    if (cursor_line >= page_rows) {
      flush_page_buffer();
      ask_user();
      fflush(cp_cur_out);
      cursor_col = 0;
      cursor_line = 0;
      if (page_quiet) return;
      // After a "c" reply, the rest of this text, including the current character, is written
      // unpaged.
      if (page_continuous) {
        fputs(p, cp_cur_out);
        return;
      }
    }
    // A full buffer is flushed before the next character goes in.
    if (page_used == sizeof page_buffer) flush_page_buffer();
    page_buffer[page_used++] = *p;
  }
  flush_page_buffer();
}

void page_printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  char* s = tvprintf(format, ap);
  va_end(ap);
  page_puts(s);
  tfree(s);
}

// Fills only sizes that are still 0, from COLS and LINES, falling back to 80 columns and 24 lines
// when they are unset or not positive.
void term_size_defaults() {
  if (page_cols == 0) {
    const char* s = getenv("COLS");
    page_cols = s ? atoi(s) : 0;
    if (page_cols <= 0) page_cols = 80;
  }
  if (page_rows == 0) {
    const char* s = getenv("LINES");
    page_rows = s ? atoi(s) : 0;
    if (page_rows <= 0) page_rows = 24;
  }
}
