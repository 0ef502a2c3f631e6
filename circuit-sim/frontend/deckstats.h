#pragma once
// Statistics of a loaded circuit's input deck as shell variables, for the resource report.

struct circinfo;
struct deck_stats;
struct variable;

// One statistic of the deck table: its variable name, its kind (1 integer, 2 to 4 real) and
// what it tells.
struct deck_stat_entry {
  const char* name;
  int kind;
  const char* description;
};

// The statistic called NAME (exact, case-sensitive) of the circuit's deck as a new variable, or
// nullptr when there is no such statistic; without a name, all of them in table order as a list
// of variables. The caller frees the result with var_free_chain.
variable* deck_stats_query(const circinfo* circuit, const char* name);
// A new variable for ENTRY holding its field of STATS, in front of LIST; nullptr for a kind
// outside 1 to 4.
variable* deck_stat_variable(const deck_stat_entry* entry, const deck_stats* stats, variable* list);
