// Literal parsing and the text forms of the parsed number on arbitrary text. Literal
// faults are counted errors, never fatal; the counters are reset so that no input ends the
// run through the error limit.

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>

#include "TqError.h"
#include "TqFileLine.h"
#include "TqNumber.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FileLine s_fl{"fuzz.v"};
    static const bool s_quiet = [] {
        std::cerr.setstate(std::ios::failbit);
        return true;
    }();
    (void)s_quiet;
    // Very wide literals are legal but slow; the limit keeps each input short.
    TqNumber::settings().maxNumWidth = 512;
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    TqError::s().errorCount = 0;
    TqError::s().warnCount = 0;
    TqError::s().messages.clear();
    const TqNumber num = TqNumber::fromLiteral(&s_fl, text);
    (void)num.ascii();
    (void)num.displayed(&s_fl, "%d", '#');
    (void)num.displayed(&s_fl, "%0o", '~');
    (void)num.displayed(&s_fl, "%x", '#');
    if (!num.isAnyXZ()) (void)num.emitC();
    return 0;
}
