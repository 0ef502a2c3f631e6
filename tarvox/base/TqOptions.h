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

class TqOptions final {
public:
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

    std::string makeDirectory = "obj_dir";
    std::string modelPrefix = "Tmodel";
    int hierChild = 0;
    std::vector<std::string> hierBlocks;
    std::string stdPackagePath;
    std::string stdWaiverPath;
    std::string buildDepBin;
    bool makePhony = false;
    std::string pipeFilter;
    std::vector<std::string> forcedIncludes;
    bool decoration = true;
    bool decorationNodes = false;

    std::string versionNumber = "0.1.0";
    std::string versionText = "Tarvox 0.1.0 2026-12-17 rev base";
    std::string commandLineText;

    int tarvoxateJobs = 1;
    int buildJobs = 1;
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
