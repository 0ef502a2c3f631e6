// The structural hasher. The walk is post-order on an explicit stack: a node's hash is its
// kind, its own members, then the hashes of its data type and of its operand lists in order.

#include "TqHasher.h"

#include <unordered_set>
#include <vector>

#include "AstNodes.h"

namespace {

TqHash combined(TqHash hash, uint32_t value) {
    hash += value;
    return hash;
}

// Computes the hash of one node; with the cache, stores it in slot 4 of every node reached.
TqHash hashTree(const AstNode* rootp, bool cache) {
    struct Frame {
        const AstNode* nodep;
        uint32_t parts;  // on exit: the number of part hashes waiting on the value stack
        bool exit;
    };
    TNWalkStack<Frame> stack;
    std::vector<uint32_t> values;
    std::unordered_set<const AstNode*> inProgress;  // uncached: data types being hashed
    stack.push(Frame{rootp, 0, false});
    while (!stack.empty()) {
        const Frame frame = stack.pop();
        AstNode* const nodep = const_cast<AstNode*>(frame.nodep);
        if (frame.exit) {
            TqHash hash{static_cast<uint32_t>(nodep->type())};
            nodep->hashOwn(hash);
            const size_t base = values.size() - frame.parts;
            for (size_t i = base; i < values.size(); ++i) hash += values[i];
            values.resize(base);
            if (cache) nodep->user4(hash.value());
            if (!cache) inProgress.erase(nodep);
            values.push_back(hash.value());
            continue;
        }
        if (cache) {
            if (const uint32_t cached = static_cast<uint32_t>(nodep->user4())) {
                values.push_back(cached);
                continue;
            }
            nodep->user4(1);  // a reference back into a node being hashed contributes 1
        } else if (!inProgress.insert(nodep).second) {
            values.push_back(TqHash{nodep->name()}.value());
            continue;
        }
        // Parts in order: data type, then every node of operand lists 1 to 4.
        const AstNode* const dtp = reinterpret_cast<const AstNode*>(nodep->dtypep());
        uint32_t parts = 0;
        const bool withDType = dtp && dtp != nodep;
        if (withDType) ++parts;
        for (int n = 1; n <= 4; ++n) {
            for (const AstNode* p = nodep->opNp(n); p; p = p->nextp()) ++parts;
        }
        stack.push(Frame{nodep, parts, true});
        for (int n = 4; n >= 1; --n) {
            const AstNode* const headp = nodep->opNp(n);
            if (!headp) continue;
            // Members last-first, so that they are hashed first-first.
            const AstNode* lastp = headp;
            while (lastp->nextp()) lastp = lastp->nextp();
            for (const AstNode* p = lastp;; p = p->backp()) {
                stack.push(Frame{p, 0, false});
                if (p == headp) break;
            }
        }
        if (withDType) stack.push(Frame{dtp, 0, false});
    }
    return TqHash{values.back()};
}

}  // namespace

void AstNode::hashOwn(TqHash& hash) const {
    const std::string text = name();
    if (!text.empty()) hash += TqHash{text};
}

TqHash TqHasher::operator()(const AstNode* nodep) const {
    if (const uint32_t cached = static_cast<uint32_t>(nodep->user4())) return TqHash{cached};
    return hashTree(nodep, true);
}

TqHash TqHasher::rehash(const AstNode* nodep) const {
    const_cast<AstNode*>(nodep)->user4(0);
    return hashTree(nodep, true);
}

TqUncachedHash TqHasher::uncachedHash(const AstNode* nodep) {
    return TqUncachedHash{combined(TqHash{}, hashTree(nodep, false).value())};
}
