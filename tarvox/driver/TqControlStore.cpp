// The control-file rule store and its wildcard resolution by file name.

#include "TqControlStore.h"

#include <array>
#include <deque>
#include <limits>

#include "TqFileLine.h"
#include "TqString.h"

namespace {

using CodeBits = TqControlRules::CodeBits;

// Each code with the codes it stands for, worked out once.
const std::array<CodeBits, TqErrorCode::MAX + 1>& memberMasks() {
    // For each code, its own bit plus the bits of every member it stands for, so one rule can
    // switch a group code and all its members at once. The entry at MAX is left empty. As a
    // function-local static it is built only once, even if first called from several threads.
    static const std::array<CodeBits, TqErrorCode::MAX + 1> masks = [] {
        std::array<CodeBits, TqErrorCode::MAX + 1> m{};
        for (int i = 0; i < TqErrorCode::MAX; ++i) {
            const TqErrorCode code{static_cast<TqErrorCode::en>(i)};
            m[i].set(i);
            code.forEachMember([&](TqErrorCode member) { m[i].set(member); });
        }
        return m;
    }();
    return masks;
}

// Pattern entries and the merged entries of concrete names.
class Resolver final {
public:
    // Any edit drops every merged entry, so the next resolve rebuilds them with the new rule. The
    // reference points into a std::map, which does not move its elements when others are inserted.
    TqControlRules& at(const std::string& pattern) {
        const std::lock_guard<std::mutex> lock{mutex};
        cache.clear();
        return patterns[pattern];
    }
    // Results are cached by exact file name, including a null result when no pattern matches, so
    // later lookups of that name skip the pattern scan. Matching patterns are merged in the map's
    // key order. The tree over the merged rule indices is built once, when the merged entry is
    // created. The returned pointer stays valid until the next edit or clear drops the cache.
    TqControlRules* resolve(const std::string& name) {
        const std::lock_guard<std::mutex> lock{mutex};
        const auto it = cache.find(name);
        if (it != cache.end()) return it->second.get();
        std::unique_ptr<TqControlRules> merged;
        for (const auto& [pattern, rules] : patterns) {
            if (!VString::matchWildcard(name, pattern)) continue;
            if (!merged) merged = std::make_unique<TqControlRules>();
            merged->merge(rules);
        }
        if (merged) merged->buildIndex();
        return cache.emplace(name, std::move(merged)).first->second.get();
    }
    void clear() {
        const std::lock_guard<std::mutex> lock{mutex};
        cache.clear();
        patterns.clear();
    }

private:
    std::mutex mutex;
    std::map<std::string, TqControlRules> patterns;
    std::map<std::string, std::unique_ptr<TqControlRules>> cache;
};

Resolver& files() {
    static Resolver resolver;
    return resolver;
}

// Source text read so far, line by line, for "-contents" patterns.
struct Contents final {
    // Begins with one empty line so that pushed text can always be appended to the last, still
    // open line.
    std::deque<std::string> lines{std::string{}};
    std::map<std::string, bool> matchCache;
    // Each answer is remembered per pattern until more text is pushed. Complete lines keep their
    // trailing newline when matched.
    bool matches(const std::string& pattern) {
        const auto it = matchCache.find(pattern);
        if (it != matchCache.end()) return it->second;
        bool found = false;
        for (const std::string& line : lines) {
            if (VString::matchWildcard(line, pattern)) {
                found = true;
                break;
            }
        }
        return matchCache[pattern] = found;
    }
};

Contents& contents() {
    static Contents c;
    return c;
}

// Only INFO and codes at or after the first warning code can be waived; errors and fatal codes
// never are.
bool waivable(TqErrorCode code) { return code == TqErrorCode::INFO || code >= TqErrorCode::EC_FIRST_WARN; }

// Whether a waiver's code covers a message's code.
bool covers(TqErrorCode waiverCode, TqErrorCode code) {
    // I_LINT covers every code. The group codes below cover only the members listed here, and any
    // other waiver code covers only itself.
    if (waiverCode == code) return true;
    using C = TqErrorCode;
    switch (waiverCode) {
    case C::I_LINT: return true;
    case C::I_STYLE:
        for (const C::en member : {C::ASSIGNDLY, C::BLKSEQ, C::DECLFILENAME, C::DEFPARAM, C::EOFNEWLINE, C::GENUNNAMED,
                                   C::IMPORTSTAR, C::INCABSPATH, C::PINCONNECTEMPTY, C::PINNOCONNECT, C::PROCASSINIT,
                                   C::SYNCASYNCNET, C::UNDRIVEN, C::UNUSEDGENVAR, C::UNUSEDLOOP, C::UNUSEDPARAM,
                                   C::UNUSEDSIGNAL, C::VARHIDDEN}) {
            if (code == member) return true;
        }
        return false;
    case C::UNSUPPORTED: return code == C::COVERIGN || code == C::SPECIFYIGN;
    case C::UNUSED:
        return code == C::UNUSEDGENVAR || code == C::UNUSEDLOOP || code == C::UNUSEDPARAM || code == C::UNUSEDSIGNAL;
    case C::WIDTH: return code == C::WIDTHEXPAND || code == C::WIDTHTRUNC || code == C::WIDTHXZEXPAND;
    default: return false;
    }
}

// Bits are ORed into the line's slot, so several attributes can share a line. Going through at()
// drops the merged cache.
void setAttr(const std::string& filePattern, int32_t line, TqControlRules::Attr attr) {
    files().at(filePattern).lineAttrs[line] |= attr;
}

}  // namespace

// Attribute bits are ORed line by line, while waivers and rule indices are appended in the order
// of calls. The tree is not merged, so buildIndex must run after the last merge.
void TqControlRules::merge(const TqControlRules& other) {
    for (const auto& [line, bits] : other.lineAttrs) lineAttrs[line] |= bits;
    waivers.insert(waivers.end(), other.waivers.begin(), other.waivers.end());
    ruleIndices.insert(ruleIndices.end(), other.ruleIndices.begin(), other.ruleIndices.end());
}

// Slot 0 holds attributes for every line and is checked before the line's own slot.
bool TqControlRules::lineMatch(int32_t line, Attr attr) const {
    for (const int32_t key : {0, line}) {
        const auto it = lineAttrs.find(key);
        if (it != lineAttrs.end() && (it->second & attr)) return true;
    }
    return false;
}

// The previous answer is reused for the same line, or for a later line still below the predicted
// next change. The initial lastLine of -1 forces the first call to query the tree, and moving back
// to an earlier line always queries again. Otherwise every code starts enabled and each hit is
// applied in the order added, so a later rule wins where rules overlap. For example, with code X
// off on 1-100 and then on at 50-60, X is enabled at 55 and disabled at 70.
const CodeBits& TqControlRules::enabledAt(int32_t line) {
    if (line == lastLine || (lastLine >= 0 && line > lastLine && line < nextChange)) {
        lastLine = line;
        return lastMask;
    }
    int32_t next = 0;
    tree.query(line, hits, next);
    lastMask.set();
    const std::vector<TqControlLineRange>& ranges = tqControlLineRanges();
    const auto& masks = memberMasks();
    for (const uint32_t idx : hits) {
        const TqControlLineRange& r = ranges[idx];
        // A hit that does not cover the line would mean the tree is corrupt, so it is fatal.
        if (!r.wholeFile() && (line < r.firstLine || line > r.lastLine)) {
            TQ_FATAL_SRC("TqControl", "Interval tree returned lines outside range");
        }
        if (r.on) {
            lastMask |= masks[r.code];
        } else {
            lastMask &= ~masks[r.code];
        }
    }
    lastLine = line;
    // The window always moves forward by at least one line. At the largest int32, line + 1 would
    // overflow, so the value stays at line and only an exact repeat is answered from the previous
    // result.
    nextChange = line == std::numeric_limits<int32_t>::max() ? line : std::max(next, line + 1);
    return lastMask;
}

bool TqControlStore::addIgnore(TqErrorCode code, bool on, const std::string& filePattern, int32_t lineMin,
                               int32_t lineMax) {
    // A valid range is either 0-0 for the whole file, or two positive lines with the first not
    // after the last. For example, 0-5 is refused because only one end is zero, and 7-3 is refused
    // because it is reversed.
    if (lineMin < 0 || lineMax < 0 || lineMin > lineMax || (lineMin == 0) != (lineMax == 0)) {
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::ERROR);
        os << "Line range " << lineMin << "-" << lineMax << " is not a valid range of lines";
        TqError::tqerrorEnd(os);
        return false;
    }
    if (filePattern == "*") {
        // Under "*" the line range plays no part; only the code's default on/off state changes.
        FileLine::defaultPosition().setCodeEnabled(code, on);
        return true;
    }
    TqControlRules& rules = files().at(filePattern);
    std::vector<TqControlLineRange>& ranges = tqControlLineRanges();
    // The index is taken as the size before push_back, which is exactly the new element's index.
    // The at() call has already dropped the cache, so the next resolve builds a tree that includes
    // this rule.
    rules.ruleIndices.push_back(static_cast<uint32_t>(ranges.size()));
    ranges.push_back({lineMin, lineMax, code, on});
    return true;
}

void TqControlStore::addWaiver(TqErrorCode code, const std::string& filePattern, const std::string& contents,
                               std::string match) {
    // An empty match becomes "*", and any other match without a trailing '*' gets one added; for
    // example, "Signal is not used" becomes "Signal is not used*".
    if (match.empty() || match.back() != '*') match += '*';
    files().at(filePattern).waivers.push_back({code, contents, match});
}

void TqControlStore::addCaseFull(const std::string& filePattern, int32_t line) {
    setAttr(filePattern, line, TqControlRules::FULL_CASE);
}
void TqControlStore::addCaseParallel(const std::string& filePattern, int32_t line) {
    setAttr(filePattern, line, TqControlRules::PARALLEL_CASE);
}
void TqControlStore::addCoverageBlockOff(const std::string& filePattern, int32_t line) {
    setAttr(filePattern, line, TqControlRules::COVERAGE_BLOCK_OFF);
}

TqControlRules* TqControlStore::resolve(const std::string& filename) { return files().resolve(filename); }

// A file name matched by no pattern has every code enabled on every line.
bool TqControlStore::codeEnabled(const std::string& filename, int32_t line, TqErrorCode code) {
    TqControlRules* const rulesp = resolve(filename);
    return !rulesp || rulesp->enabledAt(line).test(code);
}

// Waivers are tried in merged order and the first that fits wins. A fitting waiver must cover the
// message's code and match the message text. When it also names contents, some line of the source
// read so far must match them. A waiver that fails only on contents does not stop later waivers
// from being tried.
bool TqControlStore::waive(const std::string& filename, TqErrorCode code, const std::string& message) {
    TqControlRules* const rulesp = resolve(filename);
    if (!rulesp || !waivable(code)) return false;
    for (const TqControlWaiver& w : rulesp->waivers) {
        if (!covers(w.code, code) || !VString::matchWildcard(message, w.match)) continue;
        if (w.contents.empty() || contents().matches(w.contents)) return true;
    }
    return false;
}

bool TqControlStore::lineMatch(const std::string& filename, int32_t line, TqControlRules::Attr attr) {
    const TqControlRules* const rulesp = resolve(filename);
    return rulesp && rulesp->lineMatch(line, attr);
}

// The open last line is joined with the new text and split at each newline. Complete lines keep
// their newline, and the remainder, possibly empty, becomes the new open line. For example, an
// open "ab" plus "c\nde" stores "abc\n" and leaves "de" open. Earlier "no match" answers may no
// longer hold, so the cache is cleared.
void TqControlStore::contentsPushText(const std::string& text) {
    Contents& c = contents();
    std::string all = c.lines.back() + text;
    c.lines.pop_back();
    size_t start = 0;
    for (size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1) {
        c.lines.push_back(all.substr(start, nl + 1 - start));
    }
    c.lines.push_back(all.substr(start));
    c.matchCache.clear();
}

// Patterns, merged entries and source text are reset, with the text going back to a single empty
// open line. Ranges already in the process-wide list stay there.
void TqControlStore::clear() {
    files().clear();
    contents() = Contents{};
}
