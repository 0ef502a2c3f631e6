#pragma once
// The deck reader: one netlist (an open file, or the lines handed over by circbyline) in,
// a list of cards ready for the card parser out, after the line reader and every
// preprocessing pass in one fixed order.

#include <cstdio>

#include "card.h"

// Returns the title card of the deck, or nullptr when the file holds no line or a pass
// rejected the deck. *expr_w_temper (may be null) tells whether expressions depend on the
// circuit temperature.
card* inp_read_deck(FILE* fp, const char* dir, const char* file_name, bool comfile, bool intfile,
                    bool* expr_w_temper);

// Number of cards of the last deck read.
extern int inp_deck_card_count;

// Debug dump of a deck into "tprint-out%d.txt".
void inp_tprint(const card* deck);
