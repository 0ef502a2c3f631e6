// quit, bug, version and removecirc.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alloc.h"
#include "commands.h"
#include "dvec.h"
#include "envpaths.h"
#include "ftstate.h"
#include "interrupts.h"
#include "streams.h"
#include "variables.h"
#include "version.h"
#include "wordlist.h"

// Flushes stdout and folds any write failure into the exit status. A status of 0 becomes 1 once
// output has failed, whether here or earlier through the shared ft_output_failed flag that
// raw_write also sets; a nonzero status passes through unchanged. errno is cleared first so that
// an old value is not reported, and if errno is still 0 the message uses EIO's text.
int ft_exit_status(int status) {
  errno = 0;
  if (fflush(stdout) != 0 || ferror(stdout)) {
    fprintf(stderr, "Error: writing the standard output failed: %s\n", strerror(errno ? errno : EIO));
    ft_output_failed = true;
  }
  return ft_output_failed && status == 0 ? 1 : status;
}

// The optional first word controls how quit behaves. A word that parses wholly as a decimal
// integer (e.g. "quit 3") becomes the exit status and also skips the question. "noask", in any
// letter case, only skips the question. Any other word is ignored, and the askquit variable
// decides whether to ask.
void com_quit(wordlist* words) {
  int status = 0;
  bool ask = cp_isset("askquit");
  if (words) {
    const char* w = words->wl_word;
    char* end = nullptr;
    long v = strtol(w, &end, 10);
    // The *w test rejects an empty word. strtol would accept an empty word as 0 with end already
    // at the terminator.
    if (*w && end && *end == '\0') {
      status = static_cast<int>(v);
      ask = false;
    } else if (strcasecmp(w, "noask") == 0) {
      ask = false;
    }
  }
  if (ask) {
    int unsaved = 0;
    // A plot counts as unsaved when it has vectors and pl_written is still false. The count only
    // picks the singular or plural wording and decides whether to ask at all.
    for (plot* p = plot_list; p; p = p->pl_next)
      if (p->pl_dvecs && !p->pl_written) unsaved++;
    if (unsaved) {
      out_printf("Warning: ");
      out_printf("the following plot%s been saved:\n", unsaved == 1 ? " hasn't" : "s haven't");
      for (plot* p = plot_list; p; p = p->pl_next)
        if (p->pl_dvecs && !p->pl_written)
          out_printf("%s\t%s, %s\n", p->pl_typename, p->pl_title ? p->pl_title : "", p->pl_name ? p->pl_name : "");
      out_printf("\nAre you sure you want to quit (yes)? ");
      // Flushing makes the prompt appear before the program blocks reading stdin.
      fflush(cp_cur_out);
      char line[64];
      if (fgets(line, sizeof line, stdin)) {
        // An empty answer (just Enter), or one starting with y or Y, goes on to exit; any other
        // answer returns and the program keeps running.
        if (!(line[0] == 'y' || line[0] == 'Y' || line[0] == '\n')) return;
      } else {
        // At end of input or on a read error, the stream state is cleared and the quit goes ahead
        // as if the answer were yes.
        clearerr(stdin);
      }
    }
  }
  printf("%s-%s done\n", CORVANE_NAME, CORVANE_VERSION);
  status = ft_exit_status(status);
  free_environment_paths();
  exit(status);
}

void com_bug(wordlist*) {
  out_printf("Please use the corvane bug tracker at:\n%s\n", bug_address ? bug_address : "");
}

static void banner(bool full) {
  out_printf("******\n");
  out_printf("** %s-%s : %s\n", CORVANE_NAME, CORVANE_VERSION, CORVANE_DESCRIPTION);
  out_printf("** Compiled with KLU Direct Linear Solver\n");
  out_printf("** %s\n", CORVANE_CREDITS);
  out_printf("** %s\n", CORVANE_MANUAL_NOTE);
  if (*CORVANE_BUG_NOTE) out_printf("** %s\n", CORVANE_BUG_NOTE);
  if (*CORVANE_BUILD_DATE) out_printf("** Creation Date: %s\n", CORVANE_BUILD_DATE);
  if (full) {
    out_printf("**\n** PLEXA extensions included\n** Relevant compilation options (refer to user's manual):\n");
    out_printf("** OpenMP multithreading for BSIM3, BSIM4 enabled\n");
    out_printf("** X11 interface not compiled into corvane\n");
    out_printf("**\n");
  }
  out_printf("******\n");
}

// With no words, the short banner is printed unless ft_pipe is set. Otherwise the words are joined
// and their first two characters, lowercased, pick the output: "-s" short, "-v" name and version
// only, "-d" build date, "-f" full banner. Any other text is taken as a version to compare: a
// mismatch prints a rawfile note giving the first word. "-d" with an empty build date also falls
// through to that comparison.
void com_version(wordlist* words) {
  if (!words) {
    if (!ft_pipe) banner(false);
    return;
  }
  char* joined = wordlist_join(words);
  std::string s(joined ? joined : "");
  tfree(joined);
  // substr(0, 2) is safe on shorter strings. For example "" gives "" and "-" gives "-", and
  // neither matches an option.
  std::string two = s.substr(0, 2);
  for (char& c : two) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  if (two == "-s") {
    out_printf("******\n** %s-%s\n** %s\n", CORVANE_NAME, CORVANE_VERSION, CORVANE_MANUAL_NOTE);
    if (*CORVANE_BUG_NOTE) out_printf("** %s\n", CORVANE_BUG_NOTE);
    if (*CORVANE_BUILD_DATE) out_printf("** Creation Date: %s\n", CORVANE_BUILD_DATE);
    out_printf("******\n");
  } else if (two == "-v") {
    out_printf("%s-%s\n", CORVANE_NAME, CORVANE_VERSION);
  } else if (two == "-d" && *CORVANE_BUILD_DATE) {
    out_printf("%s\n", CORVANE_BUILD_DATE);
  } else if (two == "-f") {
    banner(true);
  } else if (s != CORVANE_VERSION) {
    fprintf(stderr, "Note: rawfile is version %s (current version is %s)\n", words->wl_word, CORVANE_VERSION);
  }
}

// Only the case with no circuit produces output, a warning pair on the error stream. With a
// circuit loaded, nothing happens here.
void com_removecirc(wordlist*) {
  if (!fe_circuit_loaded()) {
    err_printf("Warning: there is no circuit loaded.\n");
    err_printf("    Command 'remcirc' is ignored.\n");
  }
}
