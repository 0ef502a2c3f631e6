#pragma once
// Deck-level operations: conditional blocks, listing a deck, parameter alteration in the
// internal deck, and the front-end side that sourcing needs (behind settable hooks).

#include <cstdio>
#include <string>
#include <vector>

#include "card.h"

// Resolves the .if block starting at CARD (nested blocks included); returns nonzero.
int inp_eval_if(card* c);

// Prints DECK then EXTRA (option cards). Types: 1 logical, 2 physical, 3 deck, 4 runnable.
enum { LS_LOGICAL = 1, LS_PHYSICAL = 2, LS_DECK = 3, LS_RUNNABLE = 4 };
void inp_list(FILE* out, card* deck, card* extra, int type);

// alterparam on an internal deck (title card first). WORDS are the command's arguments.
// Returns 0 when a card was changed, 1 otherwise (after its message).
int inp_alterparam_deck(card* internal_deck, const std::vector<std::string>& words);
