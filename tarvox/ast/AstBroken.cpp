// The consistency check and the tree link check. Both walk on explicit stacks, so any
// depth of tree is checked without exhausting the call stack.

#include "AstBroken.h"

#include <iostream>
#include <mutex>
#include <unordered_set>

#include "AstGlobal.h"
#include "AstNodes.h"
#include "TqFileLine.h"
#include "TqGlobal.h"

namespace {

// Shared by every TqBroken member. allocMutex guards allocTable in addNewed and deleted, and
// brokenAll holds it for its whole run. allocTable holds each node registered by addNewed and not
// yet passed to deleted. linkableTable is filled by brokenAll's marking walk and cleared before it
// returns, so isLinkable answers true only during a pass. generation stays in 1..127 and is
// stamped into each node reached. inProgress stops nested passes.
struct BrokenState {
    TqMutex allocMutex;
    std::unordered_set<const AstNode*> allocTable;
    std::unordered_set<const AstNode*> linkableTable;
    int8_t generation = 1;
    bool inProgress = false;
    bool midPassCheck = false;
};

// Function-local static, created on first call, so every caller sees the same state.
BrokenState& state() {
    static BrokenState s_state;
    return s_state;
}

// Top bit of a node's brokenState byte. Generations never exceed 127, so the low seven bits hold
// the generation and this bit is free: generation 5 with the bit set reads 133.
constexpr uint8_t ABOVE_BIT = 128;

// The level is looked up once and kept in a static.
int brokenDebug() {
    static TqDebugLevel s_level{"TqBroken"};
    return s_level.level();
}

// Any stored generation below 1 is fatal, since 1..127 is the only range brokenAll produces.
int8_t checkedGeneration() {
    const int8_t g = state().generation;
    if (g < 1) TQ_FATAL_SRC("TqBroken", "Invalid generation number");
    return g;
}

// Per node: the generated class conditions, then the rules every node obeys.
void checkNode(const AstNode* nodep) {
    // brokenCheckGen returns a reason string when a class condition fails, or null when all hold.
    if (const char* const reasonp = nodep->brokenCheckGen()) {
        TQ_NODE_FATAL(nodep, "Broken link in node (or something without maybePointedTo): " << reasonp);
    }
    // brokeExists reads linkableTable, which the marking walk filled before this check walk
    // started, so a dtype outside the tree or already freed is caught here.
    if (nodep->dtypep() && !reinterpret_cast<const AstNode*>(nodep->dtypep())->brokeExists()) {
        TQ_NODE_FATAL(nodep, "Broken link in node: dtypep() names a node not in the tree");
    }
    // Once data types are resolved, every expression node must carry one.
    if (tqAstGlobal.dtypesResolved && privateTypeTest<AstNodeExpr>(nodep) && !nodep->dtypep()) {
        TQ_NODE_FATAL(nodep, "No dtype on node with hasDType(): " << nodep->typeName());
    }
}

}  // namespace

bool TqBroken::isLinkable(const AstNode* nodep) { return state().linkableTable.count(nodep) != 0; }
bool AstNode::brokeExists() const { return TqBroken::isLinkable(this); }
// True only while the node's subtree is being checked, that is, for the node in hand and its
// operand ancestors.
bool AstNode::brokeExistsAbove() const { return brokeExists() && (m_brokenState & ABOVE_BIT); }
int TqBroken::generation() { return state().generation; }
void TqBroken::allowMidPassCheck(bool flag) { state().midPassCheck = flag; }

// A second registration of the same address is fatal. Holding allocMutex means allocTable cannot
// change while brokenAll sweeps it.
void TqBroken::addNewed(const AstNode* nodep) {
    const std::lock_guard<TqMutex> lock{state().allocMutex};
    if (!state().allocTable.insert(nodep).second) {
        TQ_NODE_FATAL(nodep, "Newing AstNode object that is already allocated");
    }
}

// erase returns 0 for a pointer never registered or already erased, so a double delete is fatal.
void TqBroken::deleted(const AstNode* nodep) {
    const std::lock_guard<TqMutex> lock{state().allocMutex};
    if (!state().allocTable.erase(nodep)) {
        TQ_NODE_FATAL(nodep, "Deleting AstNode object that was not allocated or already freed");
    }
}

void TqBroken::brokenAll(AstNode* rootp) {
    BrokenState& s = state();
    // A nested call returns before taking allocMutex or touching the marks and tables that belong
    // to the outer pass.
    if (s.inProgress) {
        if (brokenDebug() >= 1) {
            TqError::debugLine("TqBroken", __LINE__, "Broken called under broken, skipping recursion.");
        }
        return;
    }
    s.inProgress = true;
    const std::lock_guard<TqMutex> lock{s.allocMutex};
    const int8_t g = checkedGeneration();
    // Marking walk: every node once, and every node a pointer may name into the table.
    {
        // Pushes operands 4 down to 1, so op1 is popped and marked first. A node already stamped
        // with this pass's generation was reached twice, so it sits in two places in the tree.
        TNWalkStack<AstNode*> stack;
        auto mark = [&](AstNode* nodep) {
            if (nodep->brokenState() == static_cast<uint8_t>(g)) {
                TQ_NODE_FATAL(nodep, "AstNode is already in tree at another location");
            }
            s.linkableTable.insert(nodep);
            nodep->brokenState(static_cast<uint8_t>(g));
            for (int n = 4; n >= 1; --n) {
                if (AstNode* const opp = nodep->opNp(n)) stack.push(opp);
            }
        };
        mark(rootp);
        while (!stack.empty()) {
            AstNode* const nodep = stack.pop();
            // The next sibling is pushed before mark pushes the operands, so the operands'
            // subtrees are finished before the sibling is marked.
            if (AstNode* const nextp = nodep->nextp()) stack.push(nextp);
            mark(nodep);
        }
    }
    // Check walk: a node carries the top bit while its subtree is checked, so a pointer to
    // an ancestor can be told from any other.
    {
        // Same value as g, because the generation only advances at the end of the pass.
        const int8_t g2 = checkedGeneration();
        struct Item {
            AstNode* nodep;
            bool leave;
        };
        TNWalkStack<Item> stack;
        stack.push(Item{rootp, false});
        while (!stack.empty()) {
            const Item item = stack.pop();
            // A leave item restores the plain generation, which clears ABOVE_BIT once the node's
            // whole subtree is done.
            if (item.leave) {
                item.nodep->brokenState(static_cast<uint8_t>(g2));
                continue;
            }
            AstNode* const nodep = item.nodep;
            // As in the marking walk, the root's siblings are skipped. Any other node's sibling is
            // pushed below its leave item, so the node has left before the sibling enters.
            if (nodep != rootp && nodep->nextp()) stack.push(Item{nodep->nextp(), false});
            // The bit is set before checkNode, so checks made in the node's own brokenCheckGen can
            // use brokeExistsAbove on their pointers.
            nodep->brokenState(static_cast<uint8_t>(g2) | ABOVE_BIT);
            checkNode(nodep);
            stack.push(Item{nodep, true});
            for (int n = 4; n >= 1; --n) {
                if (AstNode* const opp = nodep->opNp(n)) stack.push(Item{opp, false});
            }
        }
    }
    // Leak sweep: any allocated node whose state is not exactly this generation was not reached
    // from rootp. With generation 5, reached nodes hold 5. The first sweep reports nodes without a
    // back pointer and the second those with one; each adds to the error count.
    if (tqGlobal.opt.debugCheck) {
        const int8_t g3 = checkedGeneration();
        for (int sweep = 0; sweep < 2; ++sweep) {
            for (const AstNode* const nodep : s.allocTable) {
                if (nodep->brokenState() == static_cast<uint8_t>(g3)) continue;
                if ((nodep->backp() != nullptr) != (sweep == 1)) continue;
                std::cerr << "%Error: LeakedNode" << (sweep ? " with back pointer: " : ": ");
                nodep->AstNode::dump(std::cerr);
                std::cerr << std::endl;
                ++TqError::s().errorCount;
            }
        }
    }
    // Cleared so that isLinkable is false between passes.
    s.linkableTable.clear();
    s.inProgress = false;
    // Advances 126 to 127 and 127 to 1. It never reaches 0 or a negative value, so it never
    // touches ABOVE_BIT, and a node left from the previous pass never matches the new value.
    s.generation = static_cast<int8_t>(s.generation >= 127 ? 1 : s.generation + 1);
}

// Registers and then unregisters one fresh node. If the table rejects a new pointer or fails to
// erase it, the run stops here with a fatal error. The node is then freed.
void TqBroken::selfTest() {
    FileLine* const flp = astNewFileLine("<command-line>");
    AstBegin* const nodep = new AstBegin{flp};
    nodep->name("[EditWrapper]");
    addNewed(nodep);
    deleted(nodep);
    nodep->deleteTree();
}

//######################################################################
// Tree link and operand-shape check

void AstNode::checkTree() {
    // The root is checked against its own back pointer, so only the nodes below it are held to
    // their parents.
    if (!tqGlobal.opt.debugCheck) return;
    checkTreeIter(this, m_backp);
}

// Each item carries the back pointer its node must have: the parent for a single operand or the
// first member of a list, and the previous member for the rest of a list. For a list A, B, C under
// P, A expects P, B expects A and C expects B. The shape codes are 0 for an unused operand, 1 for
// a required single node, 3 for an optional single node and 2 for a list.
void AstNode::checkTreeIter(const AstNode* rootp, const AstNode* expectedBackp) {
    struct Item {
        const AstNode* nodep;
        const AstNode* backp;
    };
    TNWalkStack<Item> stack;
    stack.push(Item{rootp, expectedBackp});
    while (!stack.empty()) {
        const Item item = stack.pop();
        const AstNode* const nodep = item.nodep;
        TQ_NODE_ASSERT(nodep, nodep->backp() == item.backp, "Back node inconsistent");
        const TNOperandInfo& info = tnOperandTable[static_cast<int>(nodep->type())];
        // Children are pushed last-first so that they are checked in operand order.
        for (int n = 4; n >= 1; --n) {
            const AstNode* const opp = nodep->opNp(n);
            const char* const opName = info.names[n - 1];
            switch (info.shapes[n - 1]) {
            case 0:
                if (opp) TQ_NODE_FATAL(nodep, info.className << " must not use " << opName << "()");
                break;
            case 1:
                if (!opp) TQ_NODE_FATAL(nodep, info.className << " must have non-nullptr " << opName << "()");
                // A required operand, once present, gets the same single-node checks as an
                // optional one.
                [[fallthrough]];
            case 3:
                if (opp) {
                    if (opp->nextp()) {
                        TQ_NODE_FATAL(nodep, info.className << "::" << opName
                                                            << "() cannot have a non-nullptr nextp()");
                    }
                    stack.push(Item{opp, nodep});
                }
                break;
            case 2: {
                if (!opp) break;
                // The list's end links, then every member against its predecessor.
                const AstNode* lastp = opp;
                while (lastp->nextp()) {
                    if (lastp != opp && lastp->headtailp()) {
                        TQ_NODE_FATAL(lastp, "Headtailp should be null in middle of lists");
                    }
                    lastp = lastp->nextp();
                }
                TQ_NODE_ASSERT(opp, opp->headtailp() == lastp, "Tail in headtailp is inconsistent");
                TQ_NODE_ASSERT(lastp, lastp->headtailp() == opp, "Head in headtailp is inconsistent");
                const AstNode* backp = nodep;
                TNWalkStack<Item> members;
                for (const AstNode* memberp = opp; memberp; memberp = memberp->nextp()) {
                    members.push(Item{memberp, backp});
                    backp = memberp;
                }
                while (!members.empty()) stack.push(members.pop());
                break;
            }
            default: TQ_NODE_FATAL(nodep, "Bad case");
            }
        }
    }
}
