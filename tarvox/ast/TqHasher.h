#pragma once
// Structural hash of syntax subtrees. Equal trees hash equal; the order of operands counts.
// Cached hashes live in user slot 4 while a TqHasher exists; uncached hashes are a type of
// their own, so the two can never be mixed in one table.

#include <map>
#include <memory>

#include "AstNode.h"
#include "TqHash.h"

// A hash computed from scratch, without the cache: kept apart from cached hashes.
class TqUncachedHash final {
public:
    explicit TqUncachedHash(TqHash hash) : m_hash{hash} {}
    uint32_t value() const { return m_hash.value(); }
    bool operator==(const TqUncachedHash& other) const = default;

private:
    TqHash m_hash;
};

class TqHasher final {
public:
    TqHasher() = default;
    // The cached structural hash of a node and its subtree.
    TqHash operator()(const AstNode* nodep) const;
    // Forgets the node's own cached hash and computes it again (descendants keep theirs).
    TqHash rehash(const AstNode* nodep) const;
    static TqUncachedHash uncachedHash(const AstNode* nodep);

private:
    TNUser4InUse m_inUse;
};
