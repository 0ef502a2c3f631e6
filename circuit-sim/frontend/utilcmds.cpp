// Utility commands: cd, getcwd, echo, shell, rehash, string commands, script file handles,
// state and dump.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alloc.h"
#include "commands.h"
#include "ftstate.h"
#include "lexer.h"
#include "platform.h"
#include "streams.h"
#include "variables.h"
#include "wordlist.h"

namespace {

// Script file handles are indexed by the descriptor number that fopen returns, so only descriptors
// 0 to 19 can be used; handle_stream and handle_name share that index.
constexpr int kHandles = 20;
FILE* handle_stream[kHandles];
std::string handle_name[kHandles];

// Returns W without its outer quotes as a std::string, with a null word read as empty; the buffer
// from strip_outer_quotes is freed here so callers own nothing.
std::string unquoted(const char* w) {
  char* s = strip_outer_quotes(w ? w : "");
  std::string r(s);
  tfree(s);
  return r;
}

// Prints to stdout, not cp_cur_out; a path that does not fit the 257-byte buffer makes getcwd
// fail, and the error line is printed instead.
void print_cwd() {
  char buf[257];
  if (getcwd(buf, sizeof buf))
    printf("Current directory: %s\n", buf);
  else
    err_printf("Can't get current working directory.\n");
}

}  // namespace

// Without an argument the target is HOME, then USERPROFILE; if neither is set, dir stays empty and
// no chdir is tried. A failed chdir prints the errno text, and the current directory is printed
// either way.
void com_cd(wordlist* words) {
  std::string dir;
  if (words) {
    dir = unquoted(words->wl_word);
  } else if (const char* h = getenv("HOME")) {
    dir = h;
  } else if (const char* u = getenv("USERPROFILE")) {
    dir = u;
  }
  if (!dir.empty() && chdir(dir.c_str()) != 0) fprintf(stderr, "%s: %s\n", dir.c_str(), strerror(errno));
  print_cwd();
}

void com_getcwd(wordlist*) { print_cwd(); }

// Only a first word of exactly "-n" drops the trailing newline. The other words are unquoted and
// joined by single blanks on cp_cur_out.
void com_echo(wordlist* words) {
  bool newline = true;
  if (words && words->wl_word && strcmp(words->wl_word, "-n") == 0) {
    newline = false;
    words = words->wl_next;
  }
  for (wordlist* w = words; w; w = w->wl_next) {
    std::string s = unquoted(w->wl_word);
    fputs(s.c_str(), cp_cur_out);
    if (w->wl_next) fputc(' ', cp_cur_out);
  }
  if (newline) fputc('\n', cp_cur_out);
}

// Without words the user's SHELL (or /bin/sh) is run, which gives an interactive shell; with words
// they are joined into one command line.
void com_shell(wordlist* words) {
  std::string command;
  if (words) {
    char* s = wordlist_join(words);
    command = s ? s : "";
    tfree(s);
  } else {
    const char* sh = getenv("SHELL");
    command = sh ? sh : "/bin/sh";
  }
  // Both streams are flushed first so that text already written comes out before anything the
  // child prints.
  fflush(stdout);
  fflush(cp_cur_out);
  int r = plat_system(command.c_str());
  if (r == -1) err_printf("Unable to execute \"%s\".\n", command.c_str());
  // shellstatus gets plat_system's return as it is, so -1 also marks a command that could not be
  // started.
  cp_set_num("shellstatus", r);
}

// Only reports when unixcom is not set or PATH is missing; nothing is rebuilt here.
void com_rehash(wordlist*) {
  if (!cp_unixcom) {
    err_printf("Error: unixcom not set.\n");
    return;
  }
  if (!getenv("PATH")) err_printf("Error: no PATH in environment.\n");
}

// Words are the result variable and then two strings; the variable gets strcmp's value, whose sign
// alone carries the order.
void com_strcmp(wordlist* words) {
  std::string a = unquoted(words->wl_next->wl_word);
  std::string b = unquoted(words->wl_next->wl_next->wl_word);
  cp_set_num(words->wl_word, strcmp(a.c_str(), b.c_str()));
}

// An empty needle gives the length of the first string ("abc" and "" give 3); otherwise the
// 0-based position of the first match, or -1.
void com_strstr(wordlist* words) {
  std::string a = unquoted(words->wl_next->wl_word);
  std::string b = unquoted(words->wl_next->wl_next->wl_word);
  int r;
  if (b.empty()) {
    r = static_cast<int>(a.size());
  } else {
    size_t pos = a.find(b);
    r = pos == std::string::npos ? -1 : static_cast<int>(pos);
  }
  cp_set_num(words->wl_word, r);
}

// Words are the result variable, the string, an offset and a length.
void com_strslice(wordlist* words) {
  wordlist* w = words->wl_next;
  std::string s = unquoted(w->wl_word);
  long n = static_cast<long>(s.size());
  // strtol saturates where atol would overflow; the comparisons below never add two inputs.
  long o = strtol(w->wl_next->wl_word, nullptr, 10);
  long l = strtol(w->wl_next->wl_next->wl_word, nullptr, 10);
  // A negative offset counts from the end: for "hello" (n=5), o=-2 becomes 3; an offset below -n
  // becomes -1, which gives an empty result.
  if (o < 0) o = o < -n ? -1 : o + n;
  // The length is clipped to what is left: o=3, l=10 gives len 2 and "lo"; an offset past the end
  // or a length of zero or less gives an empty string.
  long len = o > n ? 0 : (l > n - o ? n - o : l);
  std::string r;
  if (len > 0 && o >= 0) r = s.substr(static_cast<size_t>(o), static_cast<size_t>(len));
  cp_set_string(words->wl_word, r.c_str());
}

// The mode defaults to "r". The descriptor of the opened stream becomes the handle number stored
// in VAR.
void com_fopen(wordlist* words) {
  std::string var = words->wl_word;
  std::string file = unquoted(words->wl_next->wl_word);
  std::string mode = words->wl_next->wl_next ? unquoted(words->wl_next->wl_next->wl_word) : "r";
  int handle = -1;
  FILE* fp = fopen(file.c_str(), mode.c_str());
  if (fp) {
    int d = fileno(fp);
    if (d >= kHandles) {
      fclose(fp);
      fprintf(stderr, "com_fopen() cannot open %s: too many open files\n", file.c_str());
    } else {
      if (handle_stream[d]) fclose(handle_stream[d]);
      handle_stream[d] = fp;
      handle_name[d] = file;
      handle = d;
    }
  } else if (!cp_isset("silent_fileio")) {
    fprintf(stderr, "com_fopen() cannot open %s: %s\n", file.c_str(), strerror(errno));
  }
  // VAR gets -1 on every failure, including a descriptor at or above kHandles.
  cp_set_num(var.c_str(), handle);
}

// Words are the result variable, the handle and an optional variable that receives the length.
void com_fread(wordlist* words) {
  std::string result_var = unquoted(words->wl_word);
  int handle = atoi(words->wl_next->wl_word);
  std::string length_var = words->wl_next->wl_next ? unquoted(words->wl_next->wl_next->wl_word) : "";
  bool silent = cp_isset("silent_fileio");
  std::string result;
  int length = -1;
  // finish sets both variables on every path, so a rejected handle leaves an empty string and
  // length -1.
  auto finish = [&]() {
    cp_set_string(result_var.c_str(), result.c_str());
    if (!length_var.empty()) cp_set_num(length_var.c_str(), length);
  };
  if (handle < 0 || handle >= kHandles) {
    if (!silent) fprintf(stderr, "com_fread(): file handle %d is not in accepted range.\n", handle);
    finish();
    return;
  }
  // A handle with no recorded stream, such as 0 for standard input, is wrapped with fdopen and
  // kept for later reads.
  if (!handle_stream[handle]) {
    handle_stream[handle] = fdopen(handle, "r");
    if (!handle_stream[handle]) {
      if (!silent) fprintf(stderr, "com_fread() cannot open handle %d\n", handle);
      finish();
      return;
    }
  }
  char buf[8192];
  FILE* fp = handle_stream[handle];
  // A trailing "\n", and a "\r" before it, are removed so CRLF lines give the same text; the
  // length counts what is left. A longer line comes back in pieces of at most 8191 characters.
  if (fgets(buf, sizeof buf, fp)) {
    size_t n = strlen(buf);
    if (n && buf[n - 1] == '\n') {
      buf[--n] = '\0';
      if (n && buf[n - 1] == '\r') buf[--n] = '\0';
    } else if (!feof(fp) && !silent) {
      fprintf(stderr, "com_fread() found line in %s too long for buffer\n", handle_name[handle].c_str());
    }
    result = buf;
    length = static_cast<int>(n);
  } else if (feof(fp)) {
    length = -1;
  } else {
    if (!silent) {
      fprintf(stderr, "com_fread() error reading %s: %s\n", handle_name[handle].c_str(), strerror(errno));
      length = -2;
    } else {
      length = 0;
    }
  }
  finish();
}

// Handles 0 to 2 and numbers out of range are ignored without a message.
void com_fclose(wordlist* words) {
  int handle = atoi(words->wl_word);
  if (handle < 3 || handle >= kHandles) return;
  if (handle_stream[handle]) fclose(handle_stream[handle]);
  handle_stream[handle] = nullptr;
  handle_name[handle].clear();
}

// Only reports that no circuit is loaded; with a circuit it prints nothing.
void com_state(wordlist*) {
  if (!fe_circuit_loaded()) err_printf("Error: no circuit loaded.\n");
}

void com_dump(wordlist*) {
  if (!fe_circuit_loaded()) err_printf("Error: no circuit loaded.\n");
}
