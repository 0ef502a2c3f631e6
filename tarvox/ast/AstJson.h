#pragma once
// Member writers of the JSON tree dump and JSON string escaping.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

class AstNode;

// Escapes text for a double-quoted Graphviz label.
std::string dotEscape(std::string_view text);

void dumpJsonStr(std::ostream& os, const char* key, std::string_view text);
void dumpJsonNum(std::ostream& os, const char* key, int64_t value);
void dumpJsonFlag(std::ostream& os, const char* key, bool flag);
void dumpJsonPointer(std::ostream& os, const char* key, const AstNode* nodep);

// The JSON text of a node as a string owned by the caller (for the debugger).
char* dumpTreeJsonGdb(const AstNode* nodep);
