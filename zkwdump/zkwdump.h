#pragma once
// The zkwdump program, callable from a thin main and from tests.

#include <cstdint>
#include <vector>

// Runs the program and returns its exit status.
int zkwdump_main(int argc, char** argv);

// Appends the signals of an -f list ("1,3,5-7") to OUT; -1 after the message on a bad list.
int zkwdump_parse_signal_list(const char* text, std::vector<uint32_t>& out);
