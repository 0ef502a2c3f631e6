#pragma once
// The translator of digital U devices that the ps-dialect rewrite hands subcircuits to. It
// lives with the card parser; until it installs itself here, such subcircuits stay as they are.

#include "card.h"

struct u_translator_hooks {
  void (*begin)(const char* subckt_line) = nullptr;  // nullptr: the global context
  void (*end)(int final_flag) = nullptr;
  bool (*check_instance)(const char* line) = nullptr;
  void (*add_subckt_ports)(const char* subckt_line) = nullptr;
  bool (*translate_instance)(const char* line) = nullptr;
  bool (*add_model)(const char* model_line, bool global) = nullptr;
  card* (*translated_cards)() = nullptr;  // the caller owns the list
};

extern u_translator_hooks u_translator;
