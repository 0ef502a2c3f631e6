#pragma once
// Suggested waivers: one control-file rule per reported message, written on request.

#include <string>
#include <vector>

#include "TqError.h"

class TqWaiver final {
public:
    static void addEntry(TqErrorCode code, const std::string& filename, const std::string& text);
    static void write(const std::string& filename);
    // The match pattern made from a message text (exposed for tests).
    static std::string matchPattern(const std::string& text, bool multiline);
};
