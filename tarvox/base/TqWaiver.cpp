// Suggested waivers: collected for each message that is shown, written as a control file.

#include "TqWaiver.h"

#include <fstream>

#include "TqFile.h"
#include "TqGlobal.h"
#include "TqString.h"

namespace {

// Guards the list for addEntry and write, which may be called from different threads.
TqMutex s_waiverMutex;
std::vector<std::string>& waiverList() {
    // Constructed on the first call rather than at static initialization.
    static std::vector<std::string> s_list;
    return s_list;
}

// Removes the line numbers, bars and carets of source excerpts, keeping the source text.
std::string stripExcerpts(const std::string& t) {
    std::string out;
    size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && (t[i] == ' ' || (t[i] >= '0' && t[i] <= '9'))) ++i;
        bool blankAfterBar = false;
        if (i < t.size() && t[i] == '|') {
            ++i;
            // A bar followed by a blank marks an excerpt line. The blank is skipped, along with
            // any further spaces and carets.
            blankAfterBar = i < t.size() && t[i] == ' ';
        }
        if (i < t.size() && (t[i] == '^' || blankAfterBar)) {
            ++i;
            while (i < t.size() && (t[i] == ' ' || t[i] == '^')) ++i;
        }
        while (i < t.size() && t[i] == '~') ++i;
        while (i < t.size() && t[i] != '\n') out += t[i++];
        while (i < t.size() && t[i] == '\n') out += t[i++];
    }
    return out;
}

}  // namespace

std::string TqWaiver::matchPattern(const std::string& text, bool multiline) {
    std::string t = text;
    if (!multiline) {
        const size_t nl = text.find('\n');
        // A single-line pattern keeps only the first line and lets '*' stand for the rest.
        t = (nl == std::string::npos ? text : text.substr(0, nl)) + "*";
    }
    t = stripExcerpts(t) + "*";
    std::string pattern;
    std::string run;
    for (const char ch : t) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // '*', control characters (including newline) and non-ASCII bytes each collapse into one
        // pending '*'.
        if (c == '*' || c < 32 || c > 126) {
            run = "*";
        } else if (c == ' ') {
            // Spaces wait in run and are emitted only if a printable character follows; spaces
            // after a pending '*' are absorbed.
            if (run != "*") run += ch;
        } else {
            pattern += run;
            pattern += ch;
            run.clear();
        }
    }
    // t always ends in '*', so the pattern does too. For example, "Signal 'a' unused\nmore" gives
    // "Signal 'a' unused*".
    return pattern + run;
}

void TqWaiver::addEntry(TqErrorCode code, const std::string& filename, const std::string& text) {
    const TqOptions& opt = tqGlobal.opt;
    // Messages raised in the standard package or the standard waiver file get no waiver.
    if ((!opt.stdPackagePath.empty() && filename == opt.stdPackagePath)
        || (!opt.stdWaiverPath.empty() && filename == opt.stdWaiverPath)) {
        return;
    }
    TqScopedLock lock{s_waiverMutex};
    // Quotes and backslashes are escaped so that the rule reads back as written.
    const std::string pattern = matchPattern(text, opt.waiverMultiline);
    // Backslashes are doubled first and quotes escaped second, so the backslash added before a
    // quote is not doubled again. For example, a"b\c becomes a\"b\\c. The leading "*" lets the
    // rule match whatever directory prefix comes before the filename.
    const std::string entry = std::string{"lint_off -rule "} + code.name() + " -file \"*"
                              + VString::quoteAny(VString::quoteAny(filename, '\\', '\\'), '"', '\\')
                              + "\" -match \""
                              + VString::quoteAny(VString::quoteAny(pattern, '\\', '\\'), '"', '\\')
                              + "\"";
    // Each call appends, so repeated messages give repeated entries.
    waiverList().push_back(entry);
}

void TqWaiver::write(const std::string& filename) {
    TqDependRegistry::addTarget(filename);
    TqFile::makeDirPath(filename);
    std::ofstream os{filename, std::ios::out | std::ios::trunc};
    if (!os) TqFile::cantWrite(filename);
    os << "// DESCRIPTION: Tarvox output: Waivers generated with --waiver-output\n\n";
    os << "`tarvox_config\n\n";
    os << "// Below are suggested waivers. You have three options:\n";
    os << "//   1. Fix the reason for the linter warning in the Verilog sources\n";
    os << "//   2. Keep the waiver permanently if you are sure it is okay\n";
    os << "//   3. Keep the waiver temporarily to suppress the output\n\n";
    {
        TqScopedLock lock{s_waiverMutex};
        // The lock is held while entries are written, so additions made during the write cannot
        // race with the loop.
        if (waiverList().empty()) {
            os << "// No waivers needed - great!\n";
        } else {
            // Every entry is written behind "// ", so the file waives nothing until a user
            // uncomments a line.
            for (const std::string& entry : waiverList()) os << "// " << entry << "\n\n";
        }
    }
    os.close();
    // Checking after close also catches failures while buffered data is flushed.
    if (!os) TqFile::writeFailed(filename);
}
