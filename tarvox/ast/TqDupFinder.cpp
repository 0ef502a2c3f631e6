// Duplicate finder: lookup by hash, confirmation by full comparison, and its debug file.

#include "TqDupFinder.h"

#include <iomanip>
#include <unordered_map>

#include "AstGlobal.h"
#include "AstNodes.h"
#include "TqOptions.h"

// The node is filed under its cached hash. Inserting the same node twice gives two entries.
TqDupFinder::iterator TqDupFinder::insert(AstNode* nodep) {
    const TqHash hash = m_hasher(nodep);
    return std::multimap<TqHash, AstNode*, TqHashLess>::emplace(hash, nodep);
}

// Only the node's own hash bucket is searched, and the node itself is skipped. The cheaper user
// check runs before the full tree comparison. The first match in bucket order is returned, or
// end() if there is none.
TqDupFinder::iterator TqDupFinder::findDuplicate(AstNode* nodep, const TqDupFinderUserSame* checkp) {
    const TqHash hash = m_hasher(nodep);
    const auto range = equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        AstNode* const candp = it->second;
        if (candp == nodep) continue;
        if (checkp && !checkp->isSame(nodep, candp)) continue;
        if (nodep->sameTree(candp)) return it;
    }
    return end();
}

size_t TqDupFinder::erase(AstNode* nodep) {
    // The entry is looked for under the node's current hash, so a node edited after insert may be
    // missed here.
    const TqHash hash = m_hasher(nodep);
    const auto range = equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == nodep) {
            std::multimap<TqHash, AstNode*, TqHashLess>::erase(it);
            return 1;
        }
    }
    // This full scan only tells a stale entry apart from an absent node. A stale entry is fatal,
    // and an absent node returns 0.
    for (auto it = begin(); it != end(); ++it) {
        if (it->second == nodep) {
            TQ_NODE_FATAL(nodep, "Erase of node from TqDupFinder whose hash changed since it was inserted: was "
                                     << it->first << ", now " << hash);
        }
    }
    return 0;
}

void TqDupFinder::dumpFile(const std::string& filename, bool tree) {
    TqDumpFile file{filename};
    std::ostream& os = file.os();
    std::unordered_map<size_t, size_t> runCounts;
    // Each run of equal hashes is counted once by size. For example, three single-node buckets and
    // one two-node bucket give rows "1 3" and "2 1", in no set order.
    for (auto it = begin(); it != end();) {
        const auto range = equal_range(it->first);
        ++runCounts[static_cast<size_t>(std::distance(range.first, range.second))];
        it = range.second;
    }
    os << "\n*** STATS:\n\n";
    os << "    #InBucket   Occurrences\n";
    for (const auto& [run, count] : runCounts) {
        os << "    " << std::setw(9) << run << "  " << std::setw(12) << count << "\n";
    }
    os << "\n*** Dump:\n\n";
    for (auto it = begin(); it != end(); ++it) {
        // Equal hashes are adjacent in the multimap, so each bucket's hash is printed once, above
        // its nodes.
        if (it == begin() || std::prev(it)->first.value() != it->first.value()) {
            os << "    " << it->first << "\n";
        }
        os << "\t" << it->second << "\n";
        if (tree) it->second->dumpTree(os, "    ", 0);
    }
}

void TqDupFinder::dumpFilePrefixed(const std::string& nameComment, bool tree) {
    // The debug level is created on the first call and is checked on every call.
    static TqDebugLevel s_level{"TqDupFinder"};
    if (s_level.dumpLevel("")) dumpFile(tqAstGlobal.debugFilename(nameComment) + ".hash", tree);
}
