// Reading option lists: the command line and option files are walked word by word; file
// names go to the input lists, options to a freshly registered parser.

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>

#include "TqDriver.h"
#include "TqError.h"
#include "TqFileLine.h"
#include "TqGlobal.h"
#include "TqOptionParser.h"
#include "TqOs.h"

namespace {

bool endsWith(const std::string& text, const char* suffix) {
    const size_t n = std::char_traits<char>::length(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Splits option-file text into words: blanks separate, quotes group, a backslash escapes.
std::vector<std::string> splitOptionWords(const std::string& text) {
    // Escaped copies exactly one character literally, then returns to the state saved in after.
    enum class St { InOption, InSingleQuoted, InDoubleQuoted, Escaped };
    std::vector<std::string> words;
    std::string word;
    St st = St::InOption;
    St after = St::InOption;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (st) {
        case St::InOption:
            // A blank ends a word only when the word has content, so runs of blanks yield no empty
            // words; inside either kind of quote a blank is kept.
            if (std::isspace(static_cast<unsigned char>(c))) {
                if (!word.empty()) words.push_back(word);
                word.clear();
            } else if (c == '\\') {
                st = St::Escaped;
                after = St::InOption;
            } else if (c == '"') {
                st = St::InDoubleQuoted;
            } else if (c == '\'') {
                // For '"abc"' the single quote and the double quote are consumed and one double
                // quote is added, then abc" is copied up to the closing single quote, so the word
                // is "abc" with both double quotes.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    // '"text"' keeps the double quotes: a define's string value.
                    word += '"';
                    st = St::InSingleQuoted;
                } else {
                    // A single quote not followed by a double quote is copied along with the next
                    // character, which ++i then skips, so that character is never read as a blank,
                    // quote or backslash.
                    word += c;
                    if (i + 1 < text.size()) word += text[i + 1];
                }
                ++i;
            } else {
                word += c;
            }
            break;
        case St::InSingleQuoted:
            if (c == '\'') {
                st = St::InOption;
            } else {
                word += c;
            }
            break;
        case St::InDoubleQuoted:
            if (c == '"') {
                st = St::InOption;
            } else if (c == '\\') {
                st = St::Escaped;
                after = St::InDoubleQuoted;
            } else {
                word += c;
            }
            break;
        case St::Escaped:
            word += c;
            st = after;
            break;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

}  // namespace

std::vector<std::string> tqSplitOptionWords(const std::string& text) { return splitOptionWords(text); }

// Environment references are substituted first; the name is kept as is when optDir is ".", or when
// it is empty or starts with '/', and otherwise it is joined under optDir.
std::string TqOptions::resolveFileArg(const std::string& optDir, const std::string& filename) const {
    const std::string name = TqOs::substituteEnv(filename);
    if (optDir == "." || name.empty() || name[0] == '/') return name;
    return TqOs::filenameJoin({optDir, name});
}

// Directories are compared after filenameClean; a repeat is ignored, and a new user directory is
// removed from the fallback list, so these two methods never list a directory twice or in both
// lists.
void TqOptions::addUserIncludeDir(const std::string& dir) {
    const std::string clean = TqOs::filenameClean(dir);
    if (std::find(userIncludeDirs.begin(), userIncludeDirs.end(), clean) != userIncludeDirs.end()) return;
    userIncludeDirs.push_back(clean);
    fallbackIncludeDirs.erase(std::remove(fallbackIncludeDirs.begin(), fallbackIncludeDirs.end(), clean),
                              fallbackIncludeDirs.end());
}

void TqOptions::addFallbackIncludeDir(const std::string& dir) {
    const std::string clean = TqOs::filenameClean(dir);
    if (std::find(userIncludeDirs.begin(), userIncludeDirs.end(), clean) != userIncludeDirs.end()) return;
    if (std::find(fallbackIncludeDirs.begin(), fallbackIncludeDirs.end(), clean) != fallbackIncludeDirs.end()) {
        return;
    }
    fallbackIncludeDirs.push_back(clean);
}

void TqOptions::addLibraryExtension(const std::string& ext) {
    if (std::find(libraryExtensions.begin(), libraryExtensions.end(), ext) == libraryExtensions.end()) {
        libraryExtensions.push_back(ext);
    }
}

// Each definition splits at its first '=', with an empty value when there is none: with
// plusSeparated, "A=1+B=x=y" adds (A, 1) and (B, x=y).
void TqOptions::addDefineArg(const std::string& text, bool plusSeparated) {
    const auto define = [this](const std::string& def) {
        const size_t eq = def.find('=');
        if (eq == std::string::npos) {
            defines.emplace_back(def, "");
        } else {
            defines.emplace_back(def.substr(0, eq), def.substr(eq + 1));
        }
    };
    if (!plusSeparated) {
        define(text);
        return;
    }
    size_t start = 0;
    // Every '+' closes a piece; a leading '+' or two adjacent ones give an empty piece, which is
    // added as a define with an empty name, while a trailing '+' adds nothing.
    for (size_t pos; (pos = text.find('+', start)) != std::string::npos; start = pos + 1) {
        define(text.substr(start, pos - start));
    }
    if (start < text.size()) define(text.substr(start));
}

void TqOptions::recordArgs(const char* const* first, int count, bool keptForRereading) {
    ArgGroup group;
    group.keptForRereading = keptForRereading;
    for (int i = 0; i < count; ++i) group.words.emplace_back(first[i]);
    argGroups.push_back(std::move(group));
}

//######################################################################
// Option files

void TqOptions::readOptionFile(FileLine* fl, const std::string& filename, bool relative) {
    if (TqDriver::debugOptions() >= 1) TqError::debugLine("TqOptions", __LINE__, "Reading Options File " + filename);
    // A chain of option files that names one of its own files again would never end.
    const std::string real = TqOs::filenameRealPath(filename);
    // Files are compared by filenameRealPath against those still being read, so only a file that
    // reads itself, directly or through nested files, is refused.
    if (std::find(optionFileStack.begin(), optionFileStack.end(), real) != optionFileStack.end()) {
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::ERROR);
        os << "Option file includes itself: " << filename;
        fl->tqerrorEnd(os);
        return;
    }
    if (optionFileStack.size() >= MAX_OPTION_FILE_DEPTH) {
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::ERROR);
        os << "Option files nested deeper than " << MAX_OPTION_FILE_DEPTH << ": " << filename;
        fl->tqerrorEnd(os);
        return;
    }
    std::ifstream is{filename};
    if (!is) {
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::ERROR);
        os << "Cannot open -f command file: " << filename;
        fl->tqerrorEnd(os);
        return;
    }
    std::string whole;
    bool inComment = false;
    bool fargsSeen = false;
    // A comment carrying "tarvox fargs" holds the file's real arguments.
    const auto fargsRule = [&](const std::string& rest, bool block) {
        // The comment must hold blanks, "tarvox", a blank, "fargs", a blank, then the arguments:
        // "// tarvox fargs -Wall x.v" gives "-Wall x.v", and "fargs" with nothing after it is
        // ignored.
        size_t p = rest.find_first_not_of(" \t\r");
        if (p == std::string::npos || rest.compare(p, 6, "tarvox") != 0) return;
        p += 6;
        const size_t q = rest.find_first_not_of(" \t\r", p);
        if (q == p || q == std::string::npos || rest.compare(q, 5, "fargs") != 0) return;
        p = q + 5;
        if (p >= rest.size() || !std::isspace(static_cast<unsigned char>(rest[p]))) return;
        const size_t argStart = rest.find_first_not_of(" \t\r", p);
        std::string args = argStart == std::string::npos ? "" : rest.substr(argStart);
        if (block) {
            const size_t end = args.find("*/");
            if (end == std::string::npos) {
                std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::FATAL);
                os << "/* tarvox fargs */ must be on single line";
                fl->tqerrorEndFatal(os);
            }
            args.resize(end);
        }
        // The first fargs comment discards all text gathered before it; from then on only fargs
        // arguments are gathered, each followed by a blank.
        if (!fargsSeen) whole.clear();
        fargsSeen = true;
        whole += args + " ";
    };
    std::string line;
    while (std::getline(is, line)) {
        // prevChar starts as a blank, so "//" at the start of a line opens a comment, while "//"
        // right after other text, as in a path, stays in the word.
        char prevChar = ' ';
        bool spaceOnly = true;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (inComment) {
                if (c == '*' && i + 1 < line.size() && line[i + 1] == '/') {
                    inComment = false;
                    prevChar = '/';
                    ++i;
                }
                continue;
            }
            if (c == '/' && i + 1 < line.size() && line[i + 1] == '/' && std::isspace(static_cast<unsigned char>(prevChar))) {
                fargsRule(line.substr(i + 2), false);
                break;
            }
            // '#' starts a line comment only when nothing but blanks came before it on that line.
            if (c == '#' && spaceOnly) break;
            if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
                fargsRule(line.substr(i + 2), true);
                spaceOnly = false;
                inComment = true;
                ++i;
                continue;
            }
            if (!fargsSeen) whole += c;
            if (!std::isspace(static_cast<unsigned char>(c))) spaceOnly = false;
            prevChar = c;
        }
        // Line ends become blanks, so words on separate lines stay apart unless a quote is still
        // open.
        if (!fargsSeen) whole += ' ';
    }
    whole += '\n';
    if (inComment) {
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::ERROR);
        os << "Unterminated /* comment inside -f file.";
        fl->tqerrorEnd(os);
    }
    const std::vector<std::string> words = splitOptionWords(whole);
    std::vector<const char*> argv;
    argv.reserve(words.size());
    for (const std::string& w : words) argv.push_back(w.c_str());
    FileLine filePos{filename};
    optionFileStack.push_back(real);
    // With relative set, names inside the file resolve against its directory; the real path stays
    // on the stack only during this nested walk.
    parseOptsList(&filePos, relative ? TqOs::filenameDir(filename) : ".", static_cast<int>(argv.size()),
                  argv.data());
    optionFileStack.pop_back();
}

//######################################################################
// The walk

void TqOptions::parseOptsList(FileLine* fl, const std::string& optDir, int argc, const char* const* argv) {
    TqOptionParser parser;
    TqDriver::registerOptions(*this, parser, fl, optDir);
    // These -Wno- and -Wwarn- spellings only feed suggestions and the listing; no action is
    // registered for them here.
    for (int code = TqErrorCode::EC_FIRST_WARN; code < TqErrorCode::MAX; ++code) {
        const std::string name = TqErrorCode{static_cast<TqErrorCode::en>(code)}.name();
        parser.addCandidate("-Wno-" + name);
        parser.addCandidate("-Wwarn-" + name);
    }
    parser.finalize();
    for (int i = 0; i < argc;) {
        const std::string word = argv[i];
        if (TqDriver::debugOptions() >= 9) TqError::debugLine("TqOptions", __LINE__, "Option: " + word);
        // A word that is empty or starts with neither '+' nor '-' is an input file, resolved
        // against optDir and sorted by its ending.
        if (word.empty() || (word[0] != '+' && word[0] != '-')) {
            const std::string name = resolveFileArg(optDir, word);
            bool kept = false;
            // Sources go into the cppFiles set, so repeats collapse; these and the .a, .o and .so
            // link inputs are the only file words kept for rereading.
            if (endsWith(name, ".cpp") || endsWith(name, ".cxx") || endsWith(name, ".cc") || endsWith(name, ".c")
                || endsWith(name, ".sp")) {
                cppFiles.insert(name);
                kept = true;
            } else if (endsWith(name, ".a") || endsWith(name, ".o") || endsWith(name, ".so")) {
                linkInputs.push_back(name);
                kept = true;
            } else if (endsWith(name, ".duz")) {
                duzFiles.emplace(name, workLib);
            } else {
                // Any other ending, none included, is taken as a Verilog file tagged with the
                // current workLib, as .duz files are in their own set.
                vFiles.emplace_back(name, workLib);
            }
            const char* namep = name.c_str();
            recordArgs(&namep, 1, kept);
            ++i;
            continue;
        }
        // One leading sign is dropped, and a second one when it repeats the first: "--j" and "-j"
        // both give "j", while "+-x" gives "-x".
        std::string bare = word.substr(1);
        if (!bare.empty() && bare[0] == word[0]) bare.erase(0, 1);
        int consumed = 0;
        bool kept = false;
        // -j is handled before the parser: a next word starting with a digit is its count and is
        // consumed, otherwise jobCount gets "0".
        if (word[0] == '-' && bare == "j") {
            int jobs = 0;
            consumed = 1;
            if (i + 1 < argc && std::isdigit(static_cast<unsigned char>(argv[i + 1][0]))) {
                jobs = TqDriver::jobCount(fl, "-j", argv[i + 1]);
                consumed = 2;
            } else {
                jobs = TqDriver::jobCount(fl, "-j", "0");
            }
            // The count fills only the counters still at -1, so a value one of them already holds
            // is kept.
            if (buildJobs == -1) buildJobs = jobs;
            if (tarvoxateJobs == -1) tarvoxateJobs = jobs;
            if (outputGroups == -1) outputGroups = jobs;
            kept = true;
        } else {
            // The parser returns the words used and whether they are kept; 0 means no action
            // matched or its value word was missing at the end.
            std::tie(consumed, kept) = parser.parse(i, argc, argv);
            if (consumed == 0) {
                // Names in futureOptions0 are skipped alone, names in futureOptions1 together with
                // the next word if there is one; any other unknown word is fatal.
                if (futureOptions0.count(bare)) {
                    consumed = 1;
                } else if (futureOptions1.count(bare)) {
                    consumed = std::min(2, argc - i);
                } else {
                    std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::FATAL);
                    os << "Invalid option: " << word << parser.suggestionFor(word);
                    fl->tqerrorEndFatal(os);
                }
            }
        }
        // Words of an option whose bare name is f or F are not recorded; any other option is
        // recorded as one group together with its value.
        if (bare != "f" && bare != "F") recordArgs(argv + i, consumed, kept);
        i += consumed;
    }
    if (debugOptions) {
        parser.dumpCandidates();
        TqDriver::exitSuccess();
    }
}

void TqOptions::parseCommandLine(FileLine* fl, int argc, const char* const* argv) {
    for (int i = 0; i < argc; ++i) commandLineWords.emplace_back(argv[i]);
    parseOptsList(fl, ".", argc, argv);
    if (vFiles.empty()) {
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::FATAL);
        os << "tarvox: No input Verilog file specified on command line, see 'tarvox --help' for more information\n";
        TqError::tqerrorEndFatal(os);
    }
    if (!modelPrefixGiven) {
        // The prefix is "T" plus topModule, or plus filenameNonDirExt of the first Verilog file
        // when topModule is empty; topModule "cpu" gives "Tcpu".
        modelPrefix = "T" + (topModule.empty() ? TqOs::filenameNonDirExt(vFiles.front().first) : topModule);
    }
    if (modPrefix.empty()) modPrefix = modelPrefix;
    // makeDirectory is added only after all options are read, so it is skipped when a user include
    // directory already names it.
    addFallbackIncludeDir(makeDirectory);
}
