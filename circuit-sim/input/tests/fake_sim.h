#pragma once
// A small simulator behind the IFsimulator record for the reader tests: a handful of device
// kinds and analyses with parameter tables, and operations that log what the reader asks for.

#include <string>
#include <vector>

#include "card.h"
#include "cktdefs.h"
#include "ifsim.h"
#include "inp_symtab.h"

struct fake_sim {
  IFsimulator sim{};
  CKTcircuit* ckt = nullptr;
  inp_symtab* tab = nullptr;
  TSKtask* task = nullptr;
  std::vector<std::string> log;
  card* deck = nullptr;  // the cards handed to run()

  fake_sim();
  ~fake_sim();
  // Reads LINES (one card each, the title first) through the three passes; returns pass 2's result.
  int run(const std::vector<std::string>& lines);
  bool logged(const std::string& entry) const;
  std::string log_text() const;
  card* card_at(int index) const;  // 0 = title
  // The parse tree handed to an instance parameter of that name (nullptr when none).
  void* tree_of(const std::string& instance, const std::string& param) const;
};
