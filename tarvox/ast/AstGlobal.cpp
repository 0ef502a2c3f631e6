// The tree's global state: debug file names, the per-pass dump and check, and pointer
// identifiers of the JSON dumps.

#include "AstGlobal.h"

#include <fstream>
#include <iostream>

#include "AstBroken.h"
#include "AstNodes.h"
#include "TqFileLine.h"
#include "TqGlobal.h"
#include "TqOs.h"

TqAstGlobal tqAstGlobal;

// Pads to at least three digits: 7 gives "007", while 1234 stays "1234".
std::string TqAstGlobal::zeroPad3(int number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return digits;
}

// A newNumber of 0 takes the next number (counter at 4 gives 5); any other value resets the
// counter to it, so later numbers follow on. Names look like
// <hierDataDir>/<modelPrefix>_005_<nameComment>.
std::string TqAstGlobal::debugFilename(const std::string& nameComment, int newNumber) {
    int32_t number;
    if (newNumber == 0) {
        number = m_debugFileNumber.fetch_add(1) + 1;
    } else {
        m_debugFileNumber.store(newNumber);
        number = newNumber;
    }
    const TqOptions& opt = tqGlobal.opt;
    return opt.hierDataDir() + "/" + opt.modelPrefix + "_" + zeroPad3(number) + "_" + nameComment;
}

// A negative cache means not yet read; the level is cached only once parsing is complete and is
// read again on each call before that.
static int cachedLevel(int& cache, const char* tag) {
    if (cache >= 0) return cache;
    const int level = std::max(tqGlobal.opt.dumpLevel(tag), tqGlobal.opt.dumpSrcLevel("TqGlobal"));
    if (tqGlobal.opt.parsingComplete) cache = level;
    return level;
}

int TqAstGlobal::treeDumpLevel() { return cachedLevel(m_treeDumpLevel, "tree"); }
int TqAstGlobal::treeJsonDumpLevel() { return cachedLevel(m_treeJsonDumpLevel, "tree-json"); }

void TqAstGlobal::checkTree() {
    if (AstNetlist* const rootp = tqGlobal.netlist()) rootp->checkTree();
}

// The file name is built, advancing the counter, even when there is no netlist.
void TqAstGlobal::dumpCheckGlobalTree(const std::string& stage, int newNumber, bool doDump, bool doCheck) {
    const std::string filename = debugFilename(stage + ".tree", newNumber);
    AstNetlist* const rootp = tqGlobal.netlist();
    if (!rootp) return;
    if (treeDumpLevel()) rootp->dumpTreeFile(filename, doDump);
    if (treeJsonDumpLevel()) rootp->dumpTreeJsonFile(filename + ".json", doDump);
    const auto dot = tqGlobal.opt.dumpLevels.find("tree-dot");
    if (dot != tqGlobal.opt.dumpLevels.end() && dot->second) rootp->dumpTreeDotFile(filename + ".dot", doDump);
    // Full checks run under debugCheck; otherwise brokenAll runs only when some tree dump level is
    // on.
    if (doCheck) {
        if (tqGlobal.opt.debugCheck) {
            AstNode::checkTreeIter(rootp, rootp->backp());
            TqBroken::brokenAll(rootp);
        } else if (std::max(treeJsonDumpLevel(), treeDumpLevel())) {
            TqBroken::brokenAll(rootp);
        }
    }
}

// Ids come from the map size after insertion, letters lowest digit first: the first pointer gets
// "(B)" and size 26 gives "(AB)"; null gets "0" yet still takes an entry.
const std::string& TqAstGlobal::pointerId(const void* p) {
    const auto found = m_ptrToId.find(p);
    if (found != m_ptrToId.end()) return found->second;
    std::string& text = m_ptrToId[p];
    size_t n = m_ptrToId.size();
    if (!p) {
        text = "0";
    } else {
        std::string letters;
        while (true) {
            letters += static_cast<char>('A' + n % 26);
            if (n <= 25) break;
            n /= 26;
        }
        text = "(" + letters + ")";
    }
    return text;
}

void TqAstGlobal::writePointerIdsJson(std::ostream& os) const {
    os << "\"pointers\": {";
    // The separator starts without a comma, so no trailing comma is written.
    const char* sep = "\n  ";
    for (const auto& [p, id] : m_ptrToId) {
        os << sep << '"' << id << "\": \"" << p << '"';
        sep = ",\n  ";
    }
    os << "\n }";
}

void TqAstGlobal::writePointerFieldNamesJson(std::ostream& os) const {
    os << "\"ptrFieldNames\": [";
    const char* sep = "\n  ";
    for (const std::string& name : m_ptrFieldNames) {
        os << sep << '"' << name << '"';
        sep = ",\n  ";
    }
    os << "\n ]";
}

// One JSON object holding the source files, the pointer ids and the field names.
void TqAstGlobal::dumpJsonMetaFile(const std::string& filename) const {
    TqDumpFile file{filename};
    std::ostream& os = file.os();
    os << "{";
    FileLine::singleton().writeFilesJson(os);
    os << ",";
    writePointerIdsJson(os);
    os << ",";
    writePointerFieldNamesJson(os);
    os << "}\n";
}

// Level caches go back to -1 so they are read again, and identifier numbering restarts.
void TqAstGlobal::reset() {
    widthMinUsage = TWidthMinUsage::WIDTH_UNCOMMITTED;
    dtypesResolved = scoped = jsonIds = debugWidth = false;
    m_debugFileNumber = 0;
    m_ptrToId.clear();
    m_ptrFieldNames.clear();
    m_treeDumpLevel = m_treeJsonDumpLevel = -1;
}

struct TqDumpFile::Impl {
    std::ofstream ofs;
};

// Creates the parent directory unless it is empty or ".", truncates the file, and stops with a
// fatal error if it cannot be opened.
TqDumpFile::TqDumpFile(const std::string& filename) : m_implp{new Impl} {
    if (astDebugLevel() > 1) TqError::debugLine(__FILE__, __LINE__, "Dumping " + filename);
    const std::string dir = TqOs::filenameDir(filename);
    if (!dir.empty() && dir != ".") TqOs::makeDir(dir);
    m_implp->ofs.open(filename, std::ios::out | std::ios::trunc);
    if (!m_implp->ofs) {
        std::ostringstream& err = TqError::tqerrorPrep(TqErrorCode::FATAL);
        err << "Can't write file: " << filename;
        TqError::tqerrorEndFatal(err);
    }
}

std::ostream& TqDumpFile::os() { return m_implp->ofs; }

// Deleting Impl destroys the ofstream, which closes the file.
TqDumpFile::~TqDumpFile() { delete m_implp; }
