// The interactive stop prompt: a small command language on the console for looking at the
// design's scopes, calling system tasks by hand, tracing, stepping, continuing or finishing.

#include <readline/history.h>
#include <readline/readline.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entry.h"
#include "schedule.h"
#include "vpi/vpi_priv.h"
#include "vthread.h"

extern "C" {
// Null stands for the root, where the items shown are the top-level scopes.
__vpiScope* stop_current_scope = nullptr;
}

namespace {

// The prompt loop in stop_handler runs while this is true; cont, finish, exit and step clear it to
// leave the prompt.
bool interact_flag = true;

typedef void (*command_fn)(unsigned argc, char* argv[]);

void cmd_cont(unsigned, char*[]) { interact_flag = false; }

void cmd_finish(unsigned, char*[]) {
  interact_flag = false;
  // Leaves the prompt and asks the scheduler to finish; a finish is scheduled, not performed here.
  schedule_finish(0);
}

void cmd_step(unsigned, char*[]) {
  interact_flag = false;
  // Leaves the prompt and arranges a single scheduler step, after which the stop handler can be
  // entered again.
  schedule_single_step(0);
}

void cmd_time(unsigned, char*[]) { printf("%lu ticks\n", (unsigned long)schedule_simtime()); }

// The items of the current scope, or the top-level scopes at the root.
const std::vector<vpiHandle>& current_items() {
  // A scope lists its children; at the root the top-level scopes take their place.
  if (stop_current_scope) return stop_current_scope->children;
  return vpip_root_scopes();
}

// Scope kinds that push and name lookup can enter; packages are listed by list but are not in this
// set, so push cannot enter them.
bool is_scope_type(int t) {
  return t == vpiFunction || t == vpiModule || t == vpiNamedBegin || t == vpiNamedFork || t == vpiTask || t == vpiGenScope;
}

void cmd_push(unsigned argc, char* argv[]) {
  // Each argument descends one level from the scope the previous one chose: "push top sub" goes to
  // top and then to its child sub.
  for (unsigned i = 1; i < argc; i++) {
    __vpiScope* found = nullptr;
    for (vpiHandle h : current_items()) {
      auto* sc = dynamic_cast<__vpiScope*>(h);
      if (sc && is_scope_type(sc->get_type_code()) && strcmp(sc->name, argv[i]) == 0) {
        found = sc;
        break;
      }
    }
    if (!found) {
      // On a missing name the remaining arguments are skipped, but the levels already entered stay
      // entered.
      printf("Scope %s not found.\n", argv[i]);
      return;
    }
    stop_current_scope = found;
  }
}

void cmd_pop(unsigned, char*[]) {
  // At the root this does nothing; otherwise it moves to the parent scope.
  if (stop_current_scope) stop_current_scope = stop_current_scope->parent;
}

void cmd_where(unsigned, char*[]) {
  // Prints from the current scope outward, one line per level, and prints nothing at the root.
  for (__vpiScope* cur = stop_current_scope; cur; cur = cur->parent) {
    switch (cur->get_type_code()) {
      case vpiModule: printf("module %s\n", cur->name); break;
      case vpiGenScope: printf("generate %s\n", cur->name); break;
      default: printf("scope (%d) %s;\n", cur->get_type_code(), cur->name); break;
    }
  }
}

void cmd_list(unsigned, char*[]) {
  const std::vector<vpiHandle>& items = current_items();
  printf("%u items in this scope:\n", unsigned(items.size()));
  for (vpiHandle h : items) {
    int t = h->get_type_code();
    const char* kind = nullptr;
    switch (t) {
      case vpiFunction: kind = "function"; break;
      case vpiModule: kind = "module  "; break;
      case vpiNamedBegin: kind = "block   "; break;
      case vpiNamedFork: kind = "fork    "; break;
      case vpiTask: kind = "task    "; break;
      case vpiGenScope: kind = "generate"; break;
      case vpiPackage: kind = "package "; break;
    }
    if (kind) {
      // The cast to __vpiScope rests on the type code being one of the scope kinds above.
      printf("%s: %s\n", kind, static_cast<__vpiScope*>(h)->name);
      continue;
    }
    if (t == vpiNet || t == vpiReg) {
      auto* sig = static_cast<__vpiSignal*>(h);
      const char* word = t == vpiNet ? "net     " : "reg     ";
      const char* sgn = sig->is_signed ? "signed " : "";
      // A range is printed only when msb or lsb is nonzero, so a one-bit [0:0] signal prints
      // without one.
      if (sig->msb.value != 0 || sig->lsb.value != 0)
        printf("%s: %s%s[%d:%d]\n", word, sgn, sig->name ? sig->name : "", sig->msb.value, sig->lsb.value);
      else
        printf("%s: %s%s\n", word, sgn, sig->name ? sig->name : "");
      continue;
    }
    if (t == vpiParameter) {
      printf("param   : %s\n", vpi_get_str(vpiName, h));
      continue;
    }
    if (t == vpiPort) {
      static const char* dirs[] = {"INVALID-DIRECTION", "input", "output", "inout", "mixed io", "no direction"};
      int d = vpi_get(vpiDirection, h);
      // Directions 1 to 5 index the table; any other value prints the first entry.
      printf("port    : %s -- %s\n", vpi_get_str(vpiName, h), d >= 1 && d <= 5 ? dirs[d] : dirs[0]);
      continue;
    }
    // Every other kind of item prints only its VPI type name.
    printf("%8s: <vpi handle>\n", vpi_get_str(vpiType, h));
  }
}

void cmd_load(unsigned argc, char* argv[]) {
  for (unsigned i = 1; i < argc; i++) {
    printf("Loading module %s...\n", argv[i]);
    vpip_load_module(argv[i]);
  }
}

void cmd_trace(unsigned argc, char* argv[]) {
  bool on = true;
  if (argc > 2) printf("Only using the first argument to trace.\n");
  // Any first argument other than "on" or "1" turns tracing off, so "trace yes" turns it off;
  // without an argument tracing turns on.
  if (argc > 1) on = strcmp(argv[1], "on") == 0 || strcmp(argv[1], "1") == 0;
  // Without instrumentation, tracing is forced off whatever the argument was.
  if (!code_is_instrumented) {
    printf("The qvx input must be instrumented before tracing is available.\n");
    printf("Recompile with the -pfileline=1 flag to instrument the input.\n");
    show_file_line = false;
    return;
  }
  show_file_line = on;
  printf("Turning statement tracing %s.\n", on ? "on" : "off");
}

// Declared ahead because the table below refers to it and its body reads the table.
void cmd_help(unsigned, char*[]);

struct command_s {
  const char* name;
  command_fn fn;
  const char* help;
};

// Names are matched exactly, with a linear search; help prints the entries in this order.
const command_s cmd_table[] = {
    {"cd", cmd_push, "Synonym for push."},
    {"cont", cmd_cont, "Resume (continue) the simulation"},
    {"exit", cmd_finish, "Synonym for finish."},
    {"finish", cmd_finish, "Finish the simulation."},
    {"help", cmd_help, "Get help."},
    {"list", cmd_list, "List items in the current scope."},
    {"load", cmd_load, "Load a VPI module, a la qvx -m."},
    {"ls", cmd_list, "Shorthand for \"list\"."},
    {"pop", cmd_pop, "Pop one scope from the scope stack."},
    {"push", cmd_push, "Descend into the named scope."},
    {"step", cmd_step, "Single-step the scheduler for 1 event."},
    {"time", cmd_time, "Print the current simulation time."},
    {"trace", cmd_trace, "Control statement tracing (on/off) when the code is instrumented."},
    {"where", cmd_where, "Show current scope, and scope hierarchy stack."},
};

void cmd_help(unsigned, char*[]) {
  printf("Commands can be from the following table of base commands,\nor can be invocations of system tasks/functions.\n\n");
  for (const command_s& c : cmd_table) printf("%-8s - %s\n", c.name, c.help);
  printf("\nIf the command name starts with a '$' character, it\n");
  printf("is taken to be the name of a system task, and a call is\n");
  printf("built up and executed. For example, \"$display foo\" will\n");
  printf("call the function as $display(foo).\n");
}

// Builds a call of a system task from the words of a command line and runs it at once.
void invoke_systf(unsigned argc, char* argv[]) {
  std::vector<vpiHandle> args;
  std::vector<vpiHandle> made;
  bool ok = true;
  for (unsigned i = 1; i < argc && ok; i++) {
    const char* w = argv[i];
    // "." passes the current scope only when one is set; at the root it is looked up as a name
    // like any other word.
    if (strcmp(w, ".") == 0 && stop_current_scope) {
      args.push_back(stop_current_scope);
    } else if (w[0] == '"') {
      // The word holds both quotes, so len - 2 characters sit between them: for "ab" len is 4 and
      // the text copied is ab.
      size_t len = strlen(w);
      char* text = new char[len];
      memcpy(text, w + 1, len - 2);
      text[len - 2] = 0;
      vpiHandle h = vpip_make_string_const(text, false);
      args.push_back(h);
      made.push_back(h);
    } else if (w[0] && strspn(w, "0123456789") == strlen(w)) {
      vpiHandle h = new __vpiDecConst(int(strtol(w, nullptr, 10)));
      args.push_back(h);
      made.push_back(h);
    } else {
      vpiHandle found = nullptr;
      for (vpiHandle h : current_items()) {
        int t = h->get_type_code();
        // The first match among scopes of the scope kinds, nets, regs and parameters wins.
        if (auto* sc = dynamic_cast<__vpiScope*>(h)) {
          if (is_scope_type(t) && strcmp(sc->name, w) == 0) found = h;
        } else if (t == vpiNet || t == vpiReg || t == vpiParameter) {
          char* n = vpi_get_str(vpiName, h);
          if (n && strcmp(n, w) == 0) found = h;
        }
        if (found) break;
      }
      // One unknown word stops the whole call, and nothing is run.
      if (!found) {
        printf("call error: I don't know how to pass %s to %s\n", w, argv[0]);
        ok = false;
      } else {
        args.push_back(found);
      }
    }
  }
  if (ok) {
    // The handle array is made only when there are arguments; otherwise the call is built with a
    // null array.
    auto* argv_h = args.empty() ? nullptr : new vpiHandle[args.size()];
    for (size_t i = 0; i < args.size(); i++) argv_h[i] = args[i];
    __vpiSysTaskCall* call = vpip_build_vpi_call(argv[0], 0, 0, nullptr, true, false, unsigned(args.size()), argv_h, 0, 0, 0, 1, 0);
    if (call) {
      vpip_execute_vpi_call(nullptr, call);
      // The call runs at once and is deleted right after, since it belongs to no thread.
      delete call;
    }
    delete[] argv_h;
  }
  // Only the constants made here are freed; handles found in the design are left alone.
  for (vpiHandle h : made) {
    if (dynamic_cast<__vpiStringConstTEMP*>(h))
      vpi_free_object(h);
    else
      delete h;
  }
}

// Splits a line into words in place; quoted words keep their quotes.
bool split_words(char* line, std::vector<char*>& words) {
  // Words are split on spaces only, and each one is ended by writing a terminator over the
  // following character.
  char* cp = line;
  while (*cp) {
    while (*cp == ' ') cp++;
    if (!*cp) break;
    char* start = cp;
    if (*cp == '"') {
      char* close = strchr(cp + 1, '"');
      // An unclosed quote rejects the whole line, and none of its words are used.
      if (!close) {
        printf("Missing close-quote: %s\n", cp);
        return false;
      }
      cp = close + 1;
    } else {
      while (*cp && *cp != ' ') cp++;
    }
    if (*cp) *cp++ = 0;
    words.push_back(start);
  }
  return true;
}

void exec_line(char* line) {
  std::vector<char*> words;
  // A line without words does nothing.
  if (!split_words(line, words) || words.empty()) return;
  unsigned argc = unsigned(words.size());
  char** argv = words.data();
  // Words without a leading '$' must name a command in the table.
  if (argv[0][0] != '$') {
    for (const command_s& c : cmd_table) {
      if (strcmp(c.name, argv[0]) == 0) {
        c.fn(argc, argv);
        return;
      }
    }
    printf("Unknown command: %s\n", argv[0]);
    printf("Try the help command to get a summary\nof available commands.\n");
    return;
  }
  if (strcmp(argv[0], "$stop") == 0) {
    printf("The simulator is already stopped!\n");
    return;
  }
  // $finish from the prompt behaves exactly like the finish command.
  if (strcmp(argv[0], "$finish") == 0) {
    cmd_finish(argc, argv);
    return;
  }
  invoke_systf(argc, argv);
}

// The console line editor on a terminal; plain line reads otherwise.
char* read_line(const char* prompt) {
  // Both paths return heap memory, so the caller frees either one with free; the readline path
  // adds editing on a terminal.
  if (isatty(0)) return readline(prompt);
  fputs(prompt, stdout);
  fflush(stdout);
  std::string line;
  int c;
  while ((c = getchar()) != EOF && c != '\n') line += char(c);
  // Null only at end of input with nothing read, so a last line without a newline is still
  // returned.
  if (c == EOF && line.empty()) return nullptr;
  return strdup(line.c_str());
}

void run_builtin(const char* text) {
  // exec_line splits its line in place, so a writable copy of the text is made for it.
  std::vector<char> copy(text, text + strlen(text) + 1);
  exec_line(copy.data());
}

}  // namespace

void stop_reset() {
  stop_current_scope = nullptr;
  interact_flag = true;
}

void stop_handler(int rc) {
  // When stops are set to finish, the exit code is recorded and the run finishes without a prompt.
  if (stop_is_finish) {
    vpip_set_return_value(stop_is_finish_exit_code);
    schedule_finish(0);
    return;
  }
  vpi_mcd_printf(1, "** QVX Stop(%d) **\n", rc);
  vpi_mcd_printf(1, "** Flushing output streams.\n");
  // The flush tasks exist only when a module defines them.
  if (vpip_find_systf("$fflush")) run_builtin("$fflush");
  if (vpip_find_systf("$dumpflush")) run_builtin("$dumpflush");
  vpi_mcd_printf(1, "** Current simulation time is %llu ticks.\n", (unsigned long long)schedule_simtime());
  // Set again here, so an earlier cont does not skip this new prompt.
  interact_flag = true;
  while (interact_flag) {
    char* input = read_line("> ");
    // End of input leaves the loop as cont would, and "Continue" is still printed.
    if (!input) break;
    char* first = input;
    while (isspace((unsigned char)*first)) first++;
    if (*first) {
      // Only terminal input goes into the history, with its leading spaces removed.
      if (isatty(0)) add_history(first);
      exec_line(first);
    }
    free(input);
  }
  vpi_mcd_printf(1, "** Continue **\n");
}
