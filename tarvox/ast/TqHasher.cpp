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
// Post-order on an explicit stack: a node's hash is its kind, the additions of its rule (own
// values and the hashes of the nodes it refers to), its data type, then its operand lists.
TqHash hashTree(const AstNode* rootp, bool cache) {
    struct Frame {
        const AstNode* nodep;
        uint32_t parts;  // on exit: the number of part hashes waiting on the value stack
        bool exit;
    };
    TNWalkStack<Frame> stack;
    std::vector<uint32_t> values;
    std::vector<TNHashRule> rules;  // the rules of the nodes being hashed, innermost last
    values.reserve(64);
    rules.reserve(64);
    std::unordered_set<const AstNode*> inProgress;  // uncached: nodes being hashed
    std::unordered_set<const AstNode*> enteredFuncs;  // uncached: functions met once already
    stack.push(Frame{rootp, 0, false});
    while (!stack.empty()) {
        const Frame frame = stack.pop();
        AstNode* const nodep = const_cast<AstNode*>(frame.nodep);
        if (frame.exit) {
            const TNHashRule& rule = rules.back();
            TqHash hash{static_cast<uint32_t>(nodep->type())};
            size_t at = values.size() - frame.parts;
            const size_t base = at;
            for (const TNHashRule::Part& part : rule) hash += part.nodep ? values[at++] : part.value;
            for (; at < values.size(); ++at) hash += values[at];
            values.resize(base);
            rules.pop_back();
            if (cache) nodep->user4(hash.value());
            if (!cache) inProgress.erase(nodep);
            values.push_back(hash.value());
            continue;
        }
        const bool isFunc = TN_IS(nodep, CFunc) || TN_IS(nodep, NodeFTask);
        if (cache) {
            if (const uint32_t cached = static_cast<uint32_t>(nodep->user4())) {
                values.push_back(cached);
                continue;
            }
            nodep->user4(1);  // a reference back into a node being hashed contributes 1
        } else if ((isFunc && !enteredFuncs.insert(nodep).second) || !inProgress.insert(nodep).second) {
            // A function met before, or a node reached again through its own references.
            values.push_back(TqHash{nodep->name()}.value());
            continue;
        }
        rules.emplace_back();
        TNHashRule& rule = rules.back();
        nodep->hashRule(rule);
        // Parts in order: referenced nodes, data type, then every node of operand lists 1 to 4.
        const AstNode* const dtp = reinterpret_cast<const AstNode*>(nodep->dtypep());
        const bool withDType = rule.withDType && dtp && dtp != nodep;
        uint32_t parts = withDType ? 1 : 0;
        for (const TNHashRule::Part& part : rule) parts += part.nodep != nullptr;
        if (rule.withChildren) {
            for (int n = 1; n <= 4; ++n) {
                for (const AstNode* p = nodep->opNp(n); p; p = p->nextp()) ++parts;
            }
        }
        stack.push(Frame{nodep, parts, true});
        if (rule.withChildren) {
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
        }
        if (withDType) stack.push(Frame{dtp, 0, false});
        for (size_t i = rule.count; i-- > 0;) {
            if (rule.parts[i].nodep) stack.push(Frame{rule.parts[i].nodep, 0, false});
        }
    }
    return TqHash{values.back()};
}

}  // namespace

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
