#pragma once
// The translator of digital U devices: a subcircuit made only of U devices (gates, flip-flops,
// latches, pull resistors, delay lines, LOGICEXP and PINDLY blocks) and their timing models
// becomes instances of the event-driven digital code models with their .model cards.
// The deck reader's dialect pass drives it through the u_translator hooks.

#include <string>

#include "card.h"
#include "dialect_hooks.h"

// Selection of min/typ/max values: preferred index (0 typical, 1 minimum, 2 maximum) and
// whether two delays combine to the smaller one.
struct udev_mntymx {
  int preferred = 0;
  bool prefer_smaller = true;
};

void udev_init(const char* line);
void udev_cleanup(bool global);
void udev_note_subckt(const char* line);
bool udev_translate_model(const char* line, bool global);
bool udev_check_instance(const char* line);
bool udev_translate_instance(const char* line);
card* udev_result_cards();

// For the logic-expression translator.
void udev_add_line(const std::string& text);
void udev_add_gate_model(const std::string& tmodel, const std::string& code_model, const std::string& model_name);
void udev_add_pin(const std::string& name, int kind);
udev_mntymx udev_delay_choice();

bool translate_logicexp(const char* line, int optimize);
bool translate_pindly(const char* line);

// The translator's entries for the deck reader's u_translator hooks.
u_translator_hooks udev_hooks();
