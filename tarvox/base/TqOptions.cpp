// The option queries the base layer makes: debug and dump levels, the protection key.

#include "TqOptions.h"

#include "TqError.h"
#include "TqGlobal.h"
#include "TqOs.h"
#include "TqString.h"

namespace {

// The shared lookup used by all four queries below: it returns the stored level, or dflt when the
// key has none.
int lookupOr(const std::map<std::string, int>& levels, const std::string& key, int dflt) {
    const auto it = levels.find(key);
    return it == levels.end() ? dflt : it->second;
}

}  // namespace

int TqOptions::debugLevel(std::string_view tag) const {
    const int dflt = TqError::s().debugDefault;
    // An empty tag skips the map lookup and returns the global debug default.
    if (tag.empty()) return dflt;
    return lookupOr(debugLevels, std::string{tag}, dflt);
}

int TqOptions::debugSrcLevel(std::string_view srcFile) const {
    // The key is the source path passed through TqOs::filenameNonDirExt.
    return lookupOr(debugSrcLevels, TqOs::filenameNonDirExt(std::string{srcFile}),
                    TqError::s().debugDefault);
}

int TqOptions::dumpLevel(std::string_view tag) const {
    // Dump levels default to 0, not to the debug default.
    return lookupOr(dumpLevels, std::string{tag}, 0);
}

int TqOptions::dumpSrcLevel(std::string_view srcFile) const {
    return lookupOr(dumpSrcLevels, TqOs::filenameNonDirExt(std::string{srcFile}), 0);
}

std::string TqOptions::protectKeyOrGenerated() {
    // The mutex is taken only when TqMutexSwitch reports that threading is on.
    const bool threads = TqMutexSwitch::enabled();
    std::unique_lock<std::mutex> lock{protectKeyMutex, std::defer_lock};
    if (threads) lock.lock();
    // The key is made once, from 32 random bytes, and then kept, so every name protected in one
    // run uses the same key.
    if (protectKey.empty()) {
        protectKey = "TQPKEY_" + THashSha256{TqOs::systemRandomBytes(32)}.digestSymbol();
    }
    return protectKey;
}

// Splits on single spaces, so runs of spaces come back as empty words and the spacing is kept. The
// word after "-protect-key" or "--protect-key", or the text after "=", is replaced with a
// fixed-length tag derived from the hashed key, and the same key always gives the same tag.
std::string TqOptions::maskSecrets(const std::string& commandLine) {
    const auto mask = [](const std::string& key) {
        return "<masked-" + THashSha256{"tarvox-protect-key:" + key}.digestSymbol().substr(0, 12) + ">";
    };
    std::string out;
    size_t pos = 0;
    bool maskNext = false;
    while (true) {
        size_t sp = commandLine.find(' ', pos);
        if (sp == std::string::npos) sp = commandLine.size();
        std::string word = commandLine.substr(pos, sp - pos);
        // This word followed a bare key option on the previous iteration, so it is the key value
        // to mask.
        if (maskNext) {
            word = mask(word);
            maskNext = false;
        } else {
            for (const std::string_view opt : {"-protect-key", "--protect-key"}) {
                const std::string_view w{word};
                if (w == opt) {
                    maskNext = true;
                    break;
                }
                if (w.starts_with(opt) && w.size() > opt.size() && w[opt.size()] == '=') {
                    word = std::string{opt} + "=" + mask(word.substr(opt.size() + 1));
                    break;
                }
            }
        }
        if (pos) out += ' ';
        out += word;
        // Stops after the last word; a trailing space still yields a final empty word.
        if (sp >= commandLine.size()) break;
        pos = sp + 1;
    }
    return out;
}

int TqDebugLevel::level() {
    // A negative cached value means no level is stored yet.
    const int known = cached.load(std::memory_order_relaxed);
    if (known >= 0) return known;
    const TqOptions& opt = tqGlobal.opt;
    const int level = std::max(opt.debugLevel(""), opt.debugSrcLevel(srcRef));
    // The level is cached only once option parsing is complete; before that, later options could
    // still change it.
    if (opt.parsingComplete) cached.store(level, std::memory_order_relaxed);
    return level;
}

// Dump levels are never cached and are looked up on every call.
int TqDebugLevel::dumpLevel(const char* tag) {
    const TqOptions& opt = tqGlobal.opt;
    return std::max(opt.dumpLevel(tag), opt.dumpSrcLevel(srcRef));
}
