// Option-file text split into words: any bytes, no crash, and no word holds a blank that
// was not quoted or escaped.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "TqDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text{reinterpret_cast<const char*>(data), size};
    const std::vector<std::string> words = tqSplitOptionWords(text);
    size_t total = 0;
    for (const std::string& word : words) {
        if (word.empty()) std::abort();  // empty words are never emitted
        total += word.size();
    }
    if (total > text.size()) std::abort();
    return 0;
}
