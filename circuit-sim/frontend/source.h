#pragma once
// Sourcing of command files and decks through the deck reader, and the search of the
// source path.

#include <string>

// Finds NAME as given or in a directory of the variable "sourcepath".
bool source_path_find(const char* name, std::string* path);
// Reads PATH as a command file (each line after the first is a command).
void source_command_file(const char* path);
// Connects the deck reader's hooks to this front end.
void source_install_hooks();
// True when the last deck read had output requests (.print, .plot, .four, .meas, .op, .tf).
extern bool fe_deck_has_outputs;

struct card;
// The option cards of a deck (text beginning with ".opt", no '{'), taken out of the deck,
// case-folded, in reverse deck order.
card* inp_extract_options(card* deck);
// A new ".options" card from a control line beginning with option, in front of NEXT.
card* inp_option_card(const char* text, card* next);
