#pragma once
// Finder of duplicate subtrees: nodes kept under their structural hash, compared in full
// only within one hash bucket.

#include <map>
#include <memory>
#include <string>

#include "TqHasher.h"

class TqDupFinderUserSame {
public:
    virtual bool isSame(AstNode* node1p, AstNode* node2p) const = 0;
    virtual ~TqDupFinderUserSame() = default;
};

struct TqHashLess {
    bool operator()(const TqHash& a, const TqHash& b) const { return a.value() < b.value(); }
};

class TqDupFinder final : public std::multimap<TqHash, AstNode*, TqHashLess> {
public:
    // Owns a hasher of its own (so user slot 4 stays reserved while the finder lives).
    TqDupFinder() : m_hasherOwnp{std::make_unique<TqHasher>()}, m_hasher{*m_hasherOwnp} {}
    // Uses the caller's hasher, which must outlive the finder.
    explicit TqDupFinder(const TqHasher& hasher) : m_hasher{hasher} {}

    iterator insert(AstNode* nodep);
    iterator findDuplicate(AstNode* nodep, const TqDupFinderUserSame* checkp = nullptr);
    // Removes the node's first entry; 1 when removed, 0 when the node is not in the finder.
    // A node still held under the hash it had when inserted, but whose hash has changed
    // since, is an internal error: its entry could never be found again.
    size_t erase(AstNode* nodep);
    void dumpFile(const std::string& filename, bool tree);
    // Writes the debug file under the numbered name for nameComment (".hash" appended)
    // when dumps are on for the finder; otherwise does nothing.
    void dumpFilePrefixed(const std::string& nameComment, bool tree = false);

private:
    std::unique_ptr<TqHasher> m_hasherOwnp;
    const TqHasher& m_hasher;
};
