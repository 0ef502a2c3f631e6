#pragma once
// Subcircuit expansion: a deck with .subckt definitions and instance lines becomes a flat
// deck. Nodes inside instance x1 become x1.n1, devices r.x1.r1, nested instances x1.x2, and
// models defined inside a body x1:name; 0, null and .global nodes keep their names. The
// parameter preprocessor runs around it (placeholders before, values after).

#include <string>

#include "card.h"

// The whole expansion of the cards after the title. Takes the cards: returns the flat list, or
// nullptr on failure (messages written, the cards freed).
card* inp_expand_subckts(card* deck);

// Copies of a deck: every card (with its actual lines), or the circuit part only (without the
// control section and comment runs), renumbered 0, 1, 2 ...
card* inp_deck_copy(const card* deck);
card* inp_deck_copy_circuit(const card* deck);

// The name translations of one instance (exposed for tests).
std::string subckt_inst_name_of(const std::string& instance, const std::string& name);
// Number of controlling-device names after the nodes: 0, 1 or 2.
int subckt_dev_count(const char* line);
