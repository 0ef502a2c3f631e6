#pragma once
// Vhdl.Formatters: re-lays out the text of a parsed design file. The printers walk the tree
// while the source is rescanned; every printed token is matched with the next source token
// and recorded with its column, the newlines and comments before it, and the printers'
// structure (blocks, line boxes, alignment points). The lines are then re-indented (and
// optionally re-spaced and realigned) and written with the source's own text.

#include <cstdint>
#include <string>

#include "vhdl/vhdl_nodes.h"

namespace Vhdl::Formatters {

enum Format_Level { Format_None, Format_Indent, Format_Space };

// Formats lines FIRST_LINE .. LAST_LINE of the design file on standard output.
void Format(Nodes::Iir design_file, Format_Level level, bool realign, std::int32_t first_line,
            std::int32_t last_line);

// Re-indents and realigns the lines into OUT (the whole result).
void Indent_String(Nodes::Iir design_file, std::int32_t first_line, std::int32_t last_line, std::string& out);

}  // namespace Vhdl::Formatters
