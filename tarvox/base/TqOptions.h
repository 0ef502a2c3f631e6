#pragma once
// The option state of the compiler as the base layer reads it. The option reader of the
// driver fills these members; the base layer only reads them (and the few setters that
// diagnostics and hashing need).

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// A switch that remembers whether it was given: not given (0 or 1), explicitly on (2) or
// explicitly off (3).
class TOptionBool final {
public:
    enum en : uint8_t { OPT_DEFAULT_FALSE = 0, OPT_DEFAULT_TRUE, OPT_TRUE, OPT_FALSE };
    en m_e = OPT_DEFAULT_FALSE;
    constexpr TOptionBool() = default;
    constexpr TOptionBool(en e) : m_e{e} {}  // NOLINT: states convert implicitly
    bool isDefault() const { return m_e == OPT_DEFAULT_FALSE || m_e == OPT_DEFAULT_TRUE; }
    bool isTrue() const { return m_e == OPT_TRUE || m_e == OPT_DEFAULT_TRUE; }
    bool isSetTrue() const { return m_e == OPT_TRUE; }
    bool isSetFalse() const { return m_e == OPT_FALSE; }
    void setTrueOrFalse(bool on) { m_e = on ? OPT_TRUE : OPT_FALSE; }
};

class FileLine;

class TqOptions final {
public:
    // The options that store straight into a member.
#define TQ_OPT_DECL_DECLARE(type, member, dflt) type member = dflt;
#define TQ_OPT_DECL_EXISTS(type, member, dflt)
#define TQ_OPTION(tag, type, name, member, dflt, hidden, decl) TQ_OPT_DECL_##decl(type, member, dflt)
#include "TqOptionMembers.def"
#undef TQ_OPTION
#undef TQ_OPT_DECL_DECLARE
#undef TQ_OPT_DECL_EXISTS

    // Output forms and modes chosen by callback options.
    bool cppOutputSelected = false;  // "-cc", "-sc", "-binary"
    bool systemCOutput = false;
    bool binaryMode = false;
    bool makeSystemGmake = false;
    bool makeSystemJson = false;
    std::string libCreate;
    bool traceFst = false;  // "-trace-fst", "-trace-saif", "-trace-vcd"
    bool traceSaif = false;
    bool traceVcd = false;
    std::string defaultLanguage = "1800-2023";
    std::map<std::string, std::string> languageExtensions;  // extension without the dot -> standard
    int threads = 1;
    int outputGroups = -1;
    bool fdfg = true;                        // the data-flow-graph optimisation ("-fdfg", the "-O" levels)
    TOptionBool ficoChangeDetect;            // "-fico-change-detect"
    std::set<std::string> disabledDfgPeepholes;
    std::string xAssign = "fast";            // "-x-assign"
    std::string xInitial = "unique";         // "-x-initial"
    // Limits read by callbacks that check their bounds; -1 means not set.
    int outputSplitCfuncs = -1;
    int outputSplitCtrace = -1;
    int pinsBv = 65;
    int preprocTokenLimit = 40000;
    int reloopLimit = 40;
    int replicationLimit = 8192;
    int expandLimit = 256;
    int fsliceElementLimit = 256;
    int instrCountDpi = 200;
    int threadsMaxMtasks = 0;
    int hierThreads = 0;
    bool pinsScUint = false;
    bool pinsScUintBool = false;
    bool pinsScBiguint = false;
    bool structsPacked = false;
    bool profCfuncs = false;
    bool publicFlatRw = false;
    bool publicParams = false;
    bool publicIgnore = false;
    bool pedantic = false;                   // "-Wpedantic"
    std::set<std::string> compilerIncludes;  // "-compiler-include"
    std::string jsonOnlyOutput;
    std::string jsonOnlyMetaOutput;
    bool bboxUnsup = false;
    bool dpiPureOnThreads = true;            // "-threads-dpi"
    bool dpiImpureOnThreads = false;

    // What the command line and its option files named, in order.
    struct ArgGroup final {
        std::vector<std::string> words;
        bool keptForRereading = false;
    };
    std::vector<std::string> commandLineWords;
    std::vector<ArgGroup> argGroups;
    std::vector<std::pair<std::string, std::string>> vFiles;  // (file, library)
    std::set<std::pair<std::string, std::string>> duzFiles;
    std::set<std::string> cppFiles;
    std::vector<std::string> linkInputs;
    std::set<std::pair<std::string, std::string>> libraryFiles;
    std::vector<std::string> userIncludeDirs;
    std::vector<std::string> fallbackIncludeDirs{"."};
    std::vector<std::string> libraryExtensions{"", ".v", ".sv"};
    std::vector<std::pair<std::string, std::string>> defines;  // (name, value), in order
    std::set<std::string> futureOptions0;
    std::set<std::string> futureOptions1;
    std::set<std::string> libmapFiles;
    std::vector<std::string> cFlags;
    std::vector<std::string> makeFlags;
    bool optionsFinal = false;
    static constexpr size_t MAX_OPTION_FILE_DEPTH = 64;

    // Reading the command line (the option reader of the driver provides these).
    void parseCommandLine(FileLine* fl, int argc, const char* const* argv);
    void parseOptsList(FileLine* fl, const std::string& optDir, int argc, const char* const* argv);
    void readOptionFile(FileLine* fl, const std::string& filename, bool relative);
    std::string resolveFileArg(const std::string& optDir, const std::string& filename) const;
    void addUserIncludeDir(const std::string& dir);
    void addFallbackIncludeDir(const std::string& dir);
    void addLibraryExtension(const std::string& ext);
    void addDefineArg(const std::string& text, bool plusSeparated);
    void recordArgs(const char* const* first, int count, bool keptForRereading);
    void resolveOptions();
    // Option files being read, outermost first: a file met again is refused.
    std::vector<std::string> optionFileStack;
    // Debug and dump levels: per tag and per source unit ("TqError", "TqOs", ...).
    std::map<std::string, int> debugLevels;
    std::map<std::string, int> debugSrcLevels;
    std::map<std::string, int> dumpLevels;
    std::map<std::string, int> dumpSrcLevels;
    std::set<std::string> futureNames;  // warning names accepted for future versions

    bool parsingComplete = false;
    bool contextEnabled = true;  // "-Wno-context" turns source excerpts off
    bool debugCheck = false;
    bool quietExit = false;
    bool debugSelfTest = false;
    int hierChild = 0;
    std::string buildDepBin;
    bool makePhony = false;
    std::string pipeFilter;

    std::string makeDirectory = "obj_dir";
    std::string modelPrefix = "Tmodel";
    bool modelPrefixGiven = false;  // "-prefix"; otherwise derived from the top or first input
    std::string modPrefix;
    std::vector<std::string> hierBlocks;
    std::string stdPackagePath;
    std::string stdWaiverPath;
    std::vector<std::string> forcedIncludes;
    bool decoration = true;
    bool decorationNodes = false;

    std::string versionNumber = "0.1.0";
    std::string versionText = "Tarvox 0.1.0 2026-12-17 rev base";
    std::string commandLineText;

    int tarvoxateJobs = -1;  // -1: not given; settled once the options are read
    int buildJobs = -1;
    bool stats = false;
    bool statsVars = false;
    bool quietStats = false;
    bool preprocOnly = false;

    std::string waiverOutput;
    bool waiverMultiline = false;
    bool sarifEnabled = false;
    std::string sarifOutputName;

    bool protectIds = false;
    bool debugProtect = false;
    std::string protectKey;  // "-protect-key"; generated once per run when empty

    // Level for a tag; the global default debug level for the empty tag or an unknown tag.
    int debugLevel(std::string_view tag) const;
    // Level for a source unit, given as a file name or a bare unit name.
    int debugSrcLevel(std::string_view srcFile) const;
    int dumpLevel(std::string_view tag) const;
    int dumpSrcLevel(std::string_view srcFile) const;
    bool isFuture(std::string_view name) const { return futureNames.count(std::string{name}) != 0; }

    bool hierTop() const { return hierChild == 0 && !hierBlocks.empty(); }
    std::string hierDataDir() const {
        return hierTop() ? makeDirectory + "/" + modelPrefix + "__hier.dir" : makeDirectory;
    }

    // The key used for identifier protection: "-protect-key", or a random key made once.
    std::string protectKeyOrGenerated();
    // The command line as logs, reports and stamp files show it: the protection key is
    // replaced by a one-way tag, so a changed key still shows as a changed command line.
    std::string commandLineMasked() const { return maskSecrets(commandLineText); }
    static std::string maskSecrets(const std::string& commandLine);

private:
    std::mutex protectKeyMutex;
};

// The cached debug level of one source unit: worked out on each use until the options are
// final, then kept.
class TqDebugLevel final {
public:
    explicit TqDebugLevel(const char* srcRef) : srcRef{srcRef} {}
    int level();
    int dumpLevel(const char* tag);  // the larger of the tag's dump level and the unit's

private:
    const char* srcRef;
    std::atomic<int> cached{-1};  // every thread computes the same value
};
