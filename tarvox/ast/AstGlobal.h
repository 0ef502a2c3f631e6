#pragma once
// The syntax tree's part of the global compilation state: phase flags read by the checks,
// the numbered debug files with the per-pass dump and check, and the pointer identifiers
// and member names of the JSON dumps. The base layer's TqGlobal keeps the options and the
// design root; this record keeps what only the tree needs.

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>

class AstNetlist;

enum class TWidthMinUsage : uint8_t { WIDTH_UNCOMMITTED, WIDTH_EQUALS_MIN, VERILOG_WIDTH };

class TqAstGlobal final {
public:
    // Phase flags
    TWidthMinUsage widthMinUsage = TWidthMinUsage::WIDTH_UNCOMMITTED;
    bool dtypesResolved = false;
    bool scoped = false;
    // Tree options until the option reader carries them: "-json-ids", "-debug-width".
    bool jsonIds = false;
    bool debugWidth = false;

    // Numbered debug file: <dir>/<prefix>_<NNN>_<comment>; number 0 continues the sequence.
    std::string debugFilename(const std::string& nameComment, int newNumber = 0);
    static std::string zeroPad3(int number);
    // Dumps the design as the dump levels ask and runs the checks that are due.
    void dumpCheckGlobalTree(const std::string& stage, int newNumber, bool doDump, bool doCheck = true);
    // The tree link check of the whole design, under "-debug-check".
    void checkTree();
    int treeDumpLevel();
    int treeJsonDumpLevel();

    // Pointer identifiers "(B)", "(C)", ... and the names of pointer members written.
    const std::string& pointerId(const void* p);
    void addPointerFieldName(const std::string& name) { m_ptrFieldNames.insert(name); }
    void writePointerIdsJson(std::ostream& os) const;
    void writePointerFieldNamesJson(std::ostream& os) const;
    void dumpJsonMetaFile(const std::string& filename) const;

    // Back to the start-up state (tests).
    void reset();

private:
    std::atomic<int32_t> m_debugFileNumber{0};
    std::unordered_map<const void*, std::string> m_ptrToId;
    std::unordered_set<std::string> m_ptrFieldNames;
    int m_treeDumpLevel = -1;
    int m_treeJsonDumpLevel = -1;
};

extern TqAstGlobal tqAstGlobal;

// Opens a dump file for writing, making its directory; an unwritable file is fatal.
class TqDumpFile final {
public:
    explicit TqDumpFile(const std::string& filename);
    std::ostream& os();
    ~TqDumpFile();

private:
    struct Impl;
    Impl* m_implp;
};
