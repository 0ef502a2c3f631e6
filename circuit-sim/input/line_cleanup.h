#pragma once
// In-place clean-up that brings every netlist line into canonical form: inline comments
// cut, text folded to lower case, blanks squeezed.

#include <string>

// Cuts an inline comment (; // $) from LINE; an empty or blank line becomes a comment "*".
void inp_cut_comment(std::string& line, bool dollar_blank, bool skip_first);
// Folds to lower case, drops double quotes that are not part of a value, replaces
// unprintable characters by '_'.
void inp_line_casefold(std::string& line);
// Squeezes white space to single blanks, none around '=' nor (inside braces) around
// operators and commas. Returns true when something was removed.
bool inp_squeeze_blanks(std::string& line);
