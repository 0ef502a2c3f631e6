/*
 * Declares the front end's command table, its lookup and dispatch, the argument-prompt routines
 * and the handler of every command. Each table entry ties a command name to a handler that takes a
 * word list, with two flags, four completion masks, a help mask, two argument counts, an optional
 * prompt routine and help text. cp_find_command looks a name up in cp_command_table.
 * cp_current_command names the entry being dispatched, so one handler can serve several names. The
 * prompt and handler functions below have the signatures that the entry's two function fields
 * expect.
 */
#pragma once
// The command table, dispatch of one statement, argument prompts and the command handlers
// of the front end.

#include <cstdint>
#include <cstdio>

struct wordlist;

struct CommandEntry {
  const char* name;
  void (*handler)(wordlist* args);
  // Set from a nonzero s field of the entry's commands.def line.
  bool spice_only;
  // Set from a nonzero m field of the entry's commands.def line.
  bool major;
  // Filled from the m0 to m3 fields of the entry's commands.def line.
  uint32_t completion[4];
  uint32_t help_mask;
  int32_t min_args;
  int32_t max_args;
  // The end entry of the table leaves this null.
  void (*arg_prompt)(wordlist* args, const CommandEntry* entry);
  const char* help;
};

extern const CommandEntry cp_command_table[];
// The end entry has a null name, so loops over the table can stop either at this count or at that
// name.
extern const int cp_command_count;  // entries before the end entry
// Name of the command being dispatched (for handlers shared by several entries).
extern const char* cp_current_command;

// Matching ignores case, and a name that is not found yields the end entry rather than null, so
// callers test the returned entry's name.
const CommandEntry* cp_find_command(const char* name);
void docommand(const wordlist* words);
bool cp_script_command(const char* word, wordlist* args);
bool cp_system_command(const wordlist* words);
void prompt_print(const char* text);
char* prompt_read_line(FILE* stream);
wordlist* cp_expand_words(wordlist* words);
// Meant for qsort over an array of entry pointers; it compares names with case.
int command_name_order(const void* a, const void* b);
void cp_quit_hook();
// In batch mode: warns that the plot-like command NAME is skipped and answers true.
bool iplot_batch_check(const char* name);
// The memory warning, checked before commands.
void mem_check();

// Argument prompts.
void arg_which_variable(wordlist* args, const CommandEntry* entry);
void arg_which_vector(wordlist* args, const CommandEntry* entry);
void arg_event_nodes(wordlist* args, const CommandEntry* entry);
void arg_load(wordlist* args, const CommandEntry* entry);
void arg_nothing(wordlist* args, const CommandEntry* entry);

// Handlers.
void com_unavailable(wordlist*);
void com_analysis(wordlist*);
void com_run(wordlist*);
void com_resume(wordlist*);
void com_setcirc(wordlist*);
void com_remcirc(wordlist*);
void com_reset(wordlist*);
void com_fourier(wordlist*);
void com_meas(wordlist*);
void com_alter(wordlist*);
void com_snsave(wordlist*);
void com_snload(wordlist*);
void com_show(wordlist*);
void com_showmod(wordlist*);
void com_devhelp(wordlist*);
void com_check_ifparm(wordlist*);
void com_fft(wordlist*);
void com_psd(wordlist*);
void com_spec(wordlist*);
void com_linearize(wordlist*);
void com_cutout(wordlist*);
void com_stop(wordlist*);
void com_trace(wordlist*);
void com_save(wordlist*);
void com_iplot(wordlist*);
void com_step(wordlist*);
void com_status(wordlist*);
void com_delete(wordlist*);
void com_where(wordlist*);
void com_altermod(wordlist*);
void com_aspice(wordlist*);
void com_jobs(wordlist*);
void com_rspice(wordlist*);
void com_let(wordlist*);
void com_reshape(wordlist*);
void com_define(wordlist*);
void com_undefine(wordlist*);
void com_set(wordlist*);
void com_unset(wordlist*);
void com_shift(wordlist*);
void com_option(wordlist*);
void com_alias(wordlist*);
void com_unalias(wordlist*);
void com_history(wordlist*);
void com_deftype(wordlist*);
void com_settype(wordlist*);
void com_plot(wordlist*);
void com_asciiplot(wordlist*);
void com_gnuplot(wordlist*);
void com_wrdata(wordlist*);
void com_hardcopy(wordlist*);
void com_display(wordlist*);
void com_destroy(wordlist*);
void com_setplot(wordlist*);
void com_setscale(wordlist*);
void com_setseed(wordlist*);
void com_transpose(wordlist*);
void com_wrs2p(wordlist*);
void com_write(wordlist*);
void com_compose(wordlist*);
void com_unlet(wordlist*);
void com_remzerovec(wordlist*);
void com_print(wordlist*);
void com_codemodel(wordlist*);
void com_osdi(wordlist*);
void com_load(wordlist*);
void com_cross(wordlist*);
void com_dump(wordlist*);
void com_sysinfo(wordlist*);
void com_state(wordlist*);
void com_bug(wordlist*);
void com_newhelp(wordlist*);
void com_help(wordlist*);
void com_oldhelp(wordlist*);
void com_removecirc(wordlist*);
void com_quit(wordlist*);
void com_source(wordlist*);
void com_circbyline(wordlist*);
void com_listing(wordlist*);
void com_edit(wordlist*);
void com_mc_source(wordlist*);
void com_alterparam(wordlist*);
void com_optran_command(wordlist*);
void com_echo(wordlist*);
void com_shell(wordlist*);
void com_rusage(wordlist*);
void com_cd(wordlist*);
void com_getcwd(wordlist*);
void com_version(wordlist*);
void com_diff(wordlist*);
void com_rehash(wordlist*);
void com_cdump(wordlist*);
void com_mdump(wordlist*);
void com_mrdump(wordlist*);
void com_strcmp(wordlist*);
void com_strstr(wordlist*);
void com_strslice(wordlist*);
void com_fopen(wordlist*);
void com_fread(wordlist*);
void com_fclose(wordlist*);
void com_inventory(wordlist*);
void com_wrnodev(wordlist*);
