// Diagnostic codes and the diagnostics state: starting, formatting, counting and ending
// every message of the compiler.

#include "TqError.h"

#include <cstdlib>
#include <iostream>

#include "TqDiagSarif.h"
#include "TqFileLine.h"
#include "TqGlobal.h"
#include "TqOs.h"
#include "TqStats.h"
#include "TqStatsReport.h"

namespace {

// The kind is stored for each code, but the lookups in this file read only the flags byte.
enum CodeKind : uint8_t { MARKER, INFO, FATAL, ERROR, SWITCH, NAMEDERR, WARN };
enum CodeFlag : uint8_t {
    // The flags are bits, so one code can carry several of them; for example F_LINT|F_STYLE is 3.
    // defaultsOff() tests F_OFF and F_STYLE together, so a style code is off by default even
    // without F_OFF.
    F_LINT = 1, F_STYLE = 2, F_OFF = 4, F_ERRDEF = 8, F_GROUP = 16, F_SIMCHANGE = 32
};

struct CodeInfo {
    const char* text;
    CodeKind kind;
    uint8_t flags;
};

// Both this table and the enum expand the same TqErrorCode.def rows in the same order, so the enum
// value of a code is its index here.
constexpr CodeInfo s_codeInfo[] = {
#define TQ_ERROR_CODE(id, text, kind, flags) {text, kind, static_cast<uint8_t>(flags)},
#include "TqErrorCode.def"
#undef TQ_ERROR_CODE
};
// Keeps the table one entry longer than MAX, so that indexing with any value from 0 through MAX
// stays inside the array.
static_assert(sizeof(s_codeInfo) / sizeof(s_codeInfo[0]) == TqErrorCode::MAX + 1);

// Where the per-code description pages and the manual live.
constexpr const char* s_docBase = "https://tarvox.korvex.dev/";

// Case folding covers only ASCII A to Z, so "Width" equals "WIDTH" while any other bytes must
// match exactly. Strings of different lengths are rejected before any byte is compared.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char ca = a[i], cb = b[i];
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb - 'A' + 'a');
        if (ca != cb) return false;
    }
    return true;
}

// Process-wide fatal-path flags; only touched with the diagnostics lock held.
bool s_inFatal = false;
// Set once the error limit fires, so that the FATALMANY message raised from inside tqerrorEnd does
// not run the limit check a second time.
bool s_limitReached = false;
// fatalPath resets message.code to MIN, after which msgPrefix() can no longer rebuild this prefix.
// exitAfterFatal falls back to the saved copy in that case.
std::string s_fatalPrefix;  // prefix of the message that began the fatal path

// Its level decides how many suppressed messages are shown, and together with its dump levels it
// decides which branch fatalPath takes.
TqDebugLevel s_debugLevel{"TqError"};

// pos moves past the inserted text, so a replacement that itself contains 'from' is not matched
// again.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
}

}  // namespace

//######################################################################
// TqErrorCode

TqErrorCode::TqErrorCode(std::string_view name) {
    // A name that matches no entry leaves ERROR. The scan stops before MAX, so the last entry's
    // name is never matched.
    m_e = ERROR;
    for (int i = 0; i < MAX; ++i) {
        if (equalsNoCase(name, s_codeInfo[i].text)) {
            m_e = (i == LITENDIAN) ? ASCRANGE : static_cast<en>(i);
            return;
        }
    }
}

const char* TqErrorCode::name() const { return s_codeInfo[m_e].text; }

// Named codes, from FIRST_NAMED on, get a page of their own under "warn/". Every other code points
// at the general manual page. Both forms carry the version as a "?v=" query.
std::string TqErrorCode::url() const {
    const std::string version = tqGlobal.opt.versionNumber;
    if (m_e >= FIRST_NAMED) return std::string{s_docBase} + "warn/" + name() + "?v=" + version;
    return std::string{s_docBase} + "tarvox_doc.html?v=" + version;
}

bool TqErrorCode::styleError() const { return s_codeInfo[m_e].flags & F_STYLE; }
bool TqErrorCode::lintError() const { return s_codeInfo[m_e].flags & F_LINT; }
bool TqErrorCode::defaultsOff() const { return s_codeInfo[m_e].flags & (F_OFF | F_STYLE); }
bool TqErrorCode::pretendErrorDefault() const { return s_codeInfo[m_e].flags & F_ERRDEF; }

// A group code calls fn with each of its members. I_LINT covers every lint or style code, I_STYLE
// covers style codes only, and three fixed groups are listed. Note that the UNSUPPORTED group
// includes UNSUPPORTED itself. Any other code stands only for itself.
void TqErrorCode::forEachMember(const std::function<void(TqErrorCode)>& fn) const {
    switch (m_e) {
    case I_LINT:
        for (int i = 0; i < MAX; ++i) {
            const TqErrorCode c{static_cast<en>(i)};
            if (c.lintError() || c.styleError()) fn(c);
        }
        break;
    case I_STYLE:
        for (int i = 0; i < MAX; ++i) {
            const TqErrorCode c{static_cast<en>(i)};
            if (c.styleError()) fn(c);
        }
        break;
    case UNSUPPORTED:
        fn(UNSUPPORTED);
        fn(COVERIGN);
        fn(SPECIFYIGN);
        break;
    case UNUSED:
        fn(UNUSEDGENVAR);
        fn(UNUSEDLOOP);
        fn(UNUSEDPARAM);
        fn(UNUSEDSIGNAL);
        break;
    case WIDTH:
        fn(WIDTHEXPAND);
        fn(WIDTHTRUNC);
        fn(WIDTHXZEXPAND);
        break;
    default: fn(*this); break;
    }
}

//######################################################################
// TqErrorGuarded

std::ostringstream& TqErrorGuarded::tqerrorPrep(TqErrorCode code) {
    // The text, the stream state and the formatting are all reset; copyfmt from a fresh stream
    // drops manipulators such as std::hex left by the previous message.
    errorStream.str("");
    errorStream.clear();
    errorStream.copyfmt(std::ostringstream{});
    // Between messages message.code is MIN. Any other value means a prep on this thread was never
    // ended; the recursive mutex lets that same thread get this far.
    if (message.code != TqErrorCode::MIN) {
        TqError::internalError("TqError", 118, "Attempted tqerrorPrep inside tqerrorPrep...tqerrorEnd");
    }
    message.code = code;
    message.text.clear();
    message.related.clear();
    message.fileline = nullptr;
    contextAdded = false;
    errorSuppressed = false;
    return errorStream;
}

std::string TqErrorGuarded::msgPrefix() const {
    const TqErrorCode c = message.code;
    // The order of the checks matters. Suppression comes first, then the info codes, then the
    // fatal and plain error codes. A remaining code prints as "%Error-NAME" when it is below
    // EC_FIRST_WARN or promoted in pretendErrors, and as "%Warning-NAME" otherwise.
    if (errorSuppressed) return std::string{"-arning-suppressed-"} + c.name() + ": ";
    if (c == TqErrorCode::INFO || c == TqErrorCode::USERINFO) return "-Info: ";
    if (c == TqErrorCode::FATAL || c == TqErrorCode::FATALMANY || c == TqErrorCode::ERROR) {
        return "%Error: ";
    }
    if (c == TqErrorCode::FATALSRC) return "%Error: Internal Error: ";
    if ((c != TqErrorCode::INFO && c < TqErrorCode::EC_FIRST_WARN) || pretendErrors[c]) {
        return std::string{"%Error-"} + c.name() + ": ";
    }
    return std::string{"%Warning-"} + c.name() + ": ";
}

std::string TqErrorGuarded::warnMore() {
    if (message.code == TqErrorCode::MIN) {
        TqError::internalError("TqError", 105, "warnMore() outside of tqerrorPrep...tqerrorEnd");
    }
    // The result is as wide as the prefix, so continuation lines line up under the message text.
    // For example, "%Warning-WIDTH: " is 16 characters, which gives 16 spaces.
    return std::string(msgPrefix().size(), ' ');
}

// Codes below EC_FIRST_WARN, except INFO, are always errors. Suppressed messages and the info
// codes never are. For every other code the pretend-error bit decides.
bool TqErrorGuarded::isError(TqErrorCode code, bool suppressed) const {
    if (code < TqErrorCode::EC_FIRST_WARN && code != TqErrorCode::INFO) return true;
    if (suppressed || code == TqErrorCode::INFO || code == TqErrorCode::USERINFO) return false;
    return pretendErrors[code];
}

void TqErrorGuarded::suppressMessage() {
    // Each suppressed message is counted by its code name in the summed statistics, even when it
    // is not printed.
    TqStats::addSummedStat(std::string{"Warnings, Suppressed "} + message.code.name(), 1);
    errorSuppressed = true;
}

void TqErrorGuarded::tqerrorEnd(std::ostringstream& str, const std::string& extra,
                                FileLine* filelinep) {
    tqerrorEndGuts(str, extra, filelinep);
    // The message is cleared before the limit check, so the nested tqerrorPrep for FATALMANY sees
    // MIN and does not report a nested prep.
    message.code = TqErrorCode::MIN;
    message.text.clear();
    message.fileline = nullptr;
    message.related.clear();
    // A limit of 0 turns the limit off. The check runs after counting, so with the default of 50
    // the fiftieth error triggers FATALMANY.
    if (errorLimit != 0 && errorCount >= errorLimit && !s_limitReached) {
        s_limitReached = true;
        std::ostringstream& os = tqerrorPrep(TqErrorCode::FATALMANY);
        os << "Exiting due to too many errors encountered; --error-limit=" << errorCount << "\n";
        tqerrorEnd(os, "", nullptr);
        // Reached only if the nested end returns; a FATALMANY message otherwise leaves through
        // fatalPath.
        std::cerr << "Internal Error: TqError:137: 0" << std::endl;
        std::abort();
    }
}

void TqErrorGuarded::tqerrorEndGuts(std::ostringstream& str, const std::string& extra,
                                    FileLine* filelinep) {
    const TqErrorCode c = message.code;
    if (c == TqErrorCode::MIN) {
        TqError::internalError("TqError", 151, "tqerrorEnd() outside of tqerrorPrep...tqerrorEnd");
    }
    message.fileline = filelinep;
    // A suppressed message prints only at debug level 3 or more, and never for a code that is off
    // by default. Up to level 8 only the first suppressed message of each code is shown.
    if (errorSuppressed) {
        const int level = s_debugLevel.level();
        if (c.defaultsOff() || level <= 2) return;
        if (level <= 8 && shownSuppressed[c]) return;
        shownSuppressed[c] = true;
    }
    // The prefix sits between markers so stripWarnMarkers can find it. The first line plus "..."
    // is the key for duplicates, so two messages whose first lines are equal count as the same
    // message.
    std::string msg = "__WARNBEGIN__" + msgPrefix() + "__WARNEND__" + str.str();
    std::string firstLine = msg;
    const size_t nl = msg.find('\n');
    if (nl != std::string::npos) firstLine = msg.substr(0, nl) + "...";
    if (errorSuppressed) msg = firstLine;
    // A duplicate returns here, before it is printed, recorded or counted.
    if (!messages.insert(firstLine).second) return;  // duplicate: dropped entirely

    const std::string more = warnMore();
    replaceAll(msg, "__WARNMORE__", more);
    std::string additional;
    // Text after the additional-info marker is held back and appended only after the hints below.
    const size_t addPos = msg.find("__WARNADDITIONALINFO__");
    if (addPos != std::string::npos) {
        additional = msg.substr(addPos + std::string_view{"__WARNADDITIONALINFO__"}.size());
        msg.erase(addPos);
    }
    msg += "\n";
    // extra is a context block placed right after the first line and indented by warnMore.
    // Suppressed messages never get it.
    if (!extra.empty() && !errorSuppressed) {
        std::string ctx = extra;
        replaceAll(ctx, "__WARNMORE__", more);
        ctx = more + ctx + "\n";
        msg.insert(msg.find('\n') + 1, ctx);
    }

    std::string output = msg;
    bool isErr = false;
    bool skipHints = false;
    // With quietExit, a FATALMANY message prints an empty text and gets no hints. It is still
    // recorded, counted as an error, and it still takes the fatal path.
    if (tqGlobal.opt.quietExit && c == TqErrorCode::FATALMANY) {
        output.clear();
        isErr = true;
        skipHints = true;
    }
    const auto printAndRecord = [&](const std::string& out) {
        std::cerr << stripWarnMarkers(out, false) << std::flush;
        message.text = out;
        TqDiagSarif::record(message);
    };
    // Suppressed and info messages return here, before the counters, the fatal path and the error
    // callback.
    if (errorSuppressed || c == TqErrorCode::INFO || c == TqErrorCode::USERINFO) {
        printAndRecord(output);
        return;
    }
    if (c < TqErrorCode::EC_FIRST_WARN) {
        isErr = true;
        // describedCodes makes the hints one-shot for each code. FATALMANY never gets hints.
        if (!skipHints && c != TqErrorCode::FATALMANY && !describedCodes[c]) {
            describedCodes[c] = true;
            // Within the error codes, only those from FIRST_NAMED through UNSUPPORTED, in enum
            // order, get a description link.
            if (c >= TqErrorCode::FIRST_NAMED && c <= TqErrorCode::UNSUPPORTED) {
                output += more + "... For error description see " + c.url() + "\n";
            }
            if (c == TqErrorCode::FATAL || c == TqErrorCode::FATALSRC || c == TqErrorCode::ERROR) {
                // After earlier errors, a FATAL or FATALSRC message blames them, once per run.
                // Otherwise the manual pointer is given, also once per run. ERROR never takes the
                // first branch.
                if (errorCount > 0 && c != TqErrorCode::ERROR && !toldFatalCause) {
                    toldFatalCause = true;
                    output += more
                              + "... This fatal error may be caused by the earlier error(s);"
                                " resolve those first.\n";
                } else if (!toldManual) {
                    toldManual = true;
                    output += more + "... See the manual at " + c.url() + " for more assistance.\n";
                }
            }
        }
    } else if (!skipHints) {
        // A warning code counts as an error only when it is promoted. The lint_off hint is offered
        // only for warnings that are not promoted.
        isErr = pretendErrors[c];
        if (!describedCodes[c]) {
            describedCodes[c] = true;
            output += more + "... For " + (isErr ? "error" : "warning") + " description see "
                      + c.url() + "\n";
            if (!pretendErrors[c]) {
                output += more + "... Use \"/* tarvox lint_off " + c.name()
                          + " */\" and lint_on around source to disable this message.\n";
            }
            if (c.dangerous()) {
                output += more + "*** See " + c.url() + " before disabling this,\n";
                output += more + "else you may end up with different sim results.\n";
            }
        }
    }
    if (!additional.empty()) output += additional;
    printAndRecord(output);
    if (isErr) {
        ++errorCount;
    } else {
        ++warnCount;
    }
    // fatalPath never returns, so the error callback below runs only for errors that are not
    // fatal.
    if (c.isFatal()) fatalPath();
    if (isErr && errorCallback) errorCallback();
}

// A fatal message raised while the fatal path is already running, for example from the statistics
// report or the SARIF output, exits at once instead of recursing.
void TqErrorGuarded::fatalPath() {
    if (s_inFatal) exitAfterFatal();
    s_inFatal = true;
    // The fatal message is complete: close it, so that a failure while the dumps or the
    // log are written is reported as a message of its own instead of a protocol error.
    s_fatalPrefix = msgPrefix();
    message.code = TqErrorCode::MIN;
    // A nonzero tree dump level, tree-json dump level or debug level takes this exit, which skips
    // the SARIF output.
    const int treeDump = s_debugLevel.dumpLevel("tree");
    const int jsonDump = s_debugLevel.dumpLevel("tree-json");
    const int debug = s_debugLevel.level();
    if (treeDump || jsonDump || debug) {
        // The design tree dumps and tree statistics join here once the syntax tree is
        // linked into the run; without a tree there is nothing to dump or count.
        if (debug) {
            if (errorCallback) errorCallback();
            statsReport();
        }
        exitAfterFatal();
    }
    // The SARIF log is written with success set to false before the process ends.
    TqDiagSarif::output(false);
    exitAfterFatal();
}

void TqErrorGuarded::exitAfterFatal() {
    // Under debug the process prints the prefix and aborts instead of exiting. It uses the saved
    // prefix when fatalPath has already cleared message.code.
    if (debugDefault != 0) {
        const std::string prefix = message.code != TqErrorCode::MIN ? msgPrefix() : s_fatalPrefix;
        std::cerr << prefix << "Aborting since under --debug" << std::endl;
        TqError::abortOrExit();
    }
    std::cout.flush();
    std::cerr.flush();
    // Everything is flushed first, because _Exit skips the flushing that exit would do.
    std::fflush(nullptr);
    // A worker thread ends the process with _Exit, which skips shutdown and static destructors.
    if (tqGlobal.opt.tarvoxateJobs > 1 && std::this_thread::get_id() != tqGlobal.mainThreadId()) {
        std::_Exit(1);
    }
    // Jobs still running may be waiting for the diagnostics lock this thread holds: joining
    // them would never return, so the process ends at once, as from a worker.
    if (tqGlobal.threadPool() && tqGlobal.threadPool()->busy()) std::_Exit(1);
    // Only the main thread, with no busy pool, reaches the orderly shutdown and exit(1).
    tqGlobal.shutdown();
    std::exit(1);
}

// Each __WARNRELATED( marker is dropped up to the next ')'; without a ')' the rest of the text is
// dropped. The BEGIN and END markers move a depth count, and with stripContext all text between
// them, such as the prefix, is dropped. A newline that directly follows another is skipped, so
// "a\n\nb" becomes "a\nb".
std::string TqErrorGuarded::stripWarnMarkers(std::string_view text, bool stripContext) {
    static constexpr std::string_view related = "__WARNRELATED(";
    static constexpr std::string_view begin = "__WARNBEGIN__";
    static constexpr std::string_view end = "__WARNEND__";
    std::string out;
    out.reserve(text.size());
    int depth = 0;
    size_t i = 0;
    while (i < text.size()) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with(related)) {
            const size_t close = text.find(')', i);
            i = (close == std::string_view::npos) ? text.size() : close + 1;
            continue;
        }
        if (rest.starts_with(begin)) {
            i += begin.size();
            ++depth;
            continue;
        }
        if (rest.starts_with(end)) {
            i += end.size();
            --depth;
            continue;
        }
        const char ch = text[i++];
        if (stripContext && depth != 0) continue;
        if (ch == '\n' && !out.empty() && out.back() == '\n') continue;
        out += ch;
    }
    return out;
}

//######################################################################
// TqError

TqErrorGuarded& TqError::s() {
    // Never destroyed: the process may end while a message holds the lock.
    static TqErrorGuarded* const statep = [] {
        auto* p = new TqErrorGuarded;
        // For each code in enum order, its default pretend-error flag is set on every member of
        // its group. When codes overlap, the one that comes later in the enum sets the final bit.
        for (int i = 0; i < TqErrorCode::MAX; ++i) {
            const TqErrorCode code{static_cast<TqErrorCode::en>(i)};
            p->describedCodes[i] = false;
            const bool flag = code.pretendErrorDefault();
            code.forEachMember([&](TqErrorCode member) { p->pretendError(member, flag); });
        }
        return p;
    }();
    return *statep;
}

void TqError::init() { s(); }

std::ostringstream& TqError::tqerrorPrep(TqErrorCode code) {
    TqErrorGuarded& st = s();
    // The lock taken here is released only by TqError::tqerrorEnd. Each prep must therefore be
    // paired with one end on the same thread, or the lock stays held.
    st.mutex.lock();
    return st.tqerrorPrep(code);
}

std::ostringstream& TqError::tqerrorPrepFileLine(TqErrorCode code, const char* srcRef, int line) {
    std::ostringstream& os = tqerrorPrep(code);
    // The text starts as "srcRef:line: ", for example "TqFile:723: ".
    os << srcRef << ":" << line << ": ";
    return os;
}

void TqError::tqerrorEnd(std::ostringstream& str) { tqerrorEnd(str, "", nullptr); }

void TqError::tqerrorEnd(std::ostringstream& str, const std::string& extra, FileLine* filelinep) {
    TqErrorGuarded& st = s();
    st.tqerrorEnd(str, extra, filelinep);
    st.mutex.unlock();
}

void TqError::tqerrorEndFatal(std::ostringstream& str) {
    tqerrorEnd(str);
    // Reached only if the end call returns; fatal codes otherwise leave through fatalPath.
    std::cerr << "Internal Error: TqError:390: 0" << std::endl;
    std::abort();
}

int TqError::errorCount() {
    TqScopedLock lock{s().mutex};
    return s().errorCount;
}

int TqError::warnCount() {
    TqScopedLock lock{s().mutex};
    return s().warnCount;
}

void TqError::errorLimit(int n) {
    TqScopedLock lock{s().mutex};
    s().errorLimit = n;
}

void TqError::pretendError(TqErrorCode code, bool flag) {
    TqScopedLock lock{s().mutex};
    // A group code sets the pretend-error bit on each of its members.
    code.forEachMember([&](TqErrorCode member) { s().pretendError(member, flag); });
}

bool TqError::isPretendError(TqErrorCode code) {
    TqScopedLock lock{s().mutex};
    return s().pretendErrors[code];
}

void TqError::exitIfErrors() {
    int errors, warnings;
    bool warnFatal;
    {
        TqScopedLock lock{s().mutex};
        errors = s().errorCount;
        warnings = s().warnCount;
        warnFatal = s().warnFatal;
    }
    // Warnings stop the run only when warnFatal is set, which is the default. With no errors and
    // warnFatal off, the function returns.
    if (errors == 0 && !(warnFatal && warnings != 0)) return;
    std::ostringstream& os = tqerrorPrep(TqErrorCode::FATALMANY);
    // For example, 2 errors and 3 warnings with warnFatal set give "Exiting due to 2 error(s), 3
    // warning(s)".
    if (errors && warnFatal && warnings) {
        os << "Exiting due to " << errors << " error(s), " << warnings << " warning(s)\n";
    } else if (errors) {
        os << "Exiting due to " << errors << " error(s)\n";
    } else {
        os << "Exiting due to " << warnings << " warning(s)\n";
    }
    tqerrorEndFatal(os);
}

std::string TqError::lineStr(const char* filename, int lineno) {
    std::string out = TqOs::filenameNonDir(filename) + ":" + std::to_string(lineno) + ":";
    // The result is padded to 20 columns; "a.cpp:12:" is 9 characters and gets 11 spaces.
    if (out.size() < 20) out.append(20 - out.size(), ' ');
    return out;
}

void TqError::abortOrExit() {
    // Shutdown runs before abort, so the global state is torn down even on this path.
    tqGlobal.shutdown();
    std::abort();
}

void TqError::internalError(const char* srcRef, int line, std::string_view text) {
    std::cerr << "Internal Error: " << srcRef << ":" << line << ":" << text << std::endl;
    abortOrExit();
}

void TqError::debugLine(const char* srcRef, int line, std::string_view text) {
    std::string out = "- " + lineStr(srcRef, line);
    out += text;
    if (out.empty() || out.back() != '\n') out += '\n';
    std::cout << out << std::flush;
}

// The state (with the codes treated as errors by default) exists before main runs.
static const bool s_errorInitDone = (TqError::init(), true);
