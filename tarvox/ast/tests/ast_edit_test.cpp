// Editing, relinking, deletion, walks, cloning, comparison and user slots.

#include <vector>

#include "AstBroken.h"
#include "ast_fixture.h"

namespace {

// A statement list under a block: names s0..s(n-1).
AstBegin* blockOf(int n) {
    AstBegin* const blockp = new AstBegin{testFileLine()};
    for (int i = 0; i < n; ++i) {
        AstText* const textp = new AstText{testFileLine(), "s" + std::to_string(i)};
        blockp->addStmtsp(reinterpret_cast<AstNode*>(textp));
    }
    return blockp;
}

// Each name is followed by a space, so an empty list gives "" and two statements give "s0 s1 ".
// That is why every expected string in these tests ends with a space.
std::string names(const AstNode* firstp) {
    std::string out;
    for (const AstNode* p = firstp; p; p = p->nextp()) out += p->name() + " ";
    return out;
}

// Link invariants of one list, as the tree check states them.
void expectListSound(const AstNode* firstp) {
    // Each node's successor must point back to it. Only the head and the tail carry headtailp,
    // each pointing at the other, and middle nodes hold nullptr. A single node points at itself,
    // as FreshNode shows.
    const AstNode* lastp = firstp;
    while (lastp->nextp()) {
        EXPECT_EQ(lastp->nextp()->backp(), lastp);
        if (lastp != firstp) {
            EXPECT_EQ(lastp->headtailp(), nullptr);
        }
        lastp = lastp->nextp();
    }
    EXPECT_EQ(firstp->headtailp(), lastp);
    EXPECT_EQ(lastp->headtailp(), firstp);
}

// There is no bounds check, so n must be less than the list length.
AstNode* nth(AstNode* firstp, int n) {
    while (n--) firstp = firstp->nextp();
    return firstp;
}

}  // namespace

class AstEdit : public AstTest {};

// Building one node adds exactly one edit. A lone node is its own head and tail, has no links, and
// has protect on.
TEST_F(AstEdit, FreshNode) {
    const uint64_t before = TNCounters::editCountGbl;
    AstConst* const nodep = constant(1);
    EXPECT_EQ(TNCounters::editCountGbl, before + 1);
    EXPECT_EQ(nodep->headtailp(), nodep);
    EXPECT_EQ(nodep->backp(), nullptr);
    EXPECT_EQ(nodep->nextp(), nullptr);
    EXPECT_TRUE(nodep->protect());
    nodep->deleteTree();
}

TEST_F(AstEdit, UnlinkCases) {
    struct Case {
        int size, index;
        bool withNext;
        const char* remaining;
        const char* cut;
    };
    const Case cases[] = {
        {3, 1, false, "s0 s2 ", "s1 "}, {3, 2, false, "s0 s1 ", "s2 "}, {3, 0, false, "s1 s2 ", "s0 "},
        {1, 0, false, "", "s0 "},       {3, 1, true, "s0 ", "s1 s2 "},  {4, 0, true, "", "s0 s1 s2 s3 "},
        {4, 2, true, "s0 s1 ", "s2 s3 "},
    };
    // Taking s1 with its successors from s0 s1 s2 leaves s0 and cuts s1 s2. If the cut started at
    // the head, stmtsp is left null.
    for (const Case& c : cases) {
        AstBegin* const blockp = blockOf(c.size);
        AstNode* const victimp = nth(blockp->stmtsp(), c.index);
        AstNode* const cutp = c.withNext ? victimp->unlinkFromBackWithNext() : victimp->unlinkFromBack();
        EXPECT_EQ(names(blockp->stmtsp()), c.remaining) << c.size << "/" << c.index;
        EXPECT_EQ(names(cutp), c.cut);
        if (blockp->stmtsp()) {
            expectListSound(blockp->stmtsp());
            // After a cut at the head, the new head must still point back to the block.
            EXPECT_EQ(blockp->stmtsp()->backp(), blockp);
        }
        expectListSound(cutp);
        // The cut piece comes out as a separate list with no back link, so it can be deleted on
        // its own.
        EXPECT_EQ(cutp->backp(), nullptr);
        cutp->deleteTree();
        blockp->deleteTree();
    }
}

TEST_F(AstEdit, InsertCases) {
    struct Case {
        int size, index;
        bool here;  // addNextHere, else addNext
        const char* expect;
    };
    const Case cases[] = {
        {3, 0, false, "s0 n s1 s2 "}, {3, 2, false, "s0 s1 s2 n "}, {1, 0, false, "s0 n "},
        {3, 1, false, "s0 s1 n s2 "}, {3, 0, true, "n s0 s1 s2 "},  {3, 2, true, "s0 s1 n s2 "},
        {1, 0, true, "n s0 "},
    };
    for (const Case& c : cases) {
        AstBegin* const blockp = blockOf(c.size);
        AstNode* const atp = nth(blockp->stmtsp(), c.index);
        AstText* const newp = new AstText{testFileLine(), "n"};
        // addNext puts the new node directly after the given node, even in mid-list: on s0 it
        // gives s0 n s1 s2. addNextHere puts it in front: on s2 it gives s0 s1 n s2.
        if (c.here) {
            atp->addNextHere(newp);
        } else {
            atp->addNext(newp);
        }
        EXPECT_EQ(names(blockp->stmtsp()), c.expect) << c.size << "/" << c.index << (c.here ? " here" : "");
        expectListSound(blockp->stmtsp());
        EXPECT_EQ(blockp->stmtsp()->backp(), blockp);
        blockp->deleteTree();
    }
}

TEST_F(AstEdit, RelinkIntoFilledSlotGoesInFront) {
    AstBegin* const blockp = blockOf(2);
    TNRelinker relinker;
    // The relinker records the slot that s0 left empty.
    AstNode* const oldp = blockp->stmtsp()->unlinkFromBack(&relinker);
    blockp->addStmtsp(new AstText{testFileLine(), "x"});
    // The slot is now headed by s1 followed by x, so the relinked node goes in front of them and
    // gives r s1 x.
    relinker.relink(new AstText{testFileLine(), "r"});
    EXPECT_EQ(names(blockp->stmtsp()), "r s1 x ");
    expectListSound(blockp->stmtsp());
    oldp->deleteTree();
    blockp->deleteTree();
}

TEST_F(AstEdit, AbovepFindsHolder) {
    AstBegin* const blockp = blockOf(3);
    // Asking from either the head or the tail returns the holder of the list.
    EXPECT_EQ(blockp->stmtsp()->abovep(), blockp);
    EXPECT_EQ(nth(blockp->stmtsp(), 2)->abovep(), blockp);
    AstAdd* const addp = add(varRef("a"), varRef("b"));
    EXPECT_EQ(addp->lhsp()->abovep(), addp);
    // A middle node has no direct link to the holder, so the call aborts.
    EXPECT_DEATH(nth(blockp->stmtsp(), 1)->abovep(), "abovep\\(\\) not allowed when in midlist");
    addp->deleteTree();
    blockp->deleteTree();
}

TEST_F(AstEdit, EditErrors) {
    AstBegin* const blockp = blockOf(2);
    // A node must be unlinked before deleteTree.
    EXPECT_DEATH(blockp->stmtsp()->deleteTree(), "Delete called on node with backlink still set");
    // addNext rejects a node that is already linked into a list.
    EXPECT_DEATH(blockp->stmtsp()->addNext(blockp->stmtsp()->nextp()), "New node \\(back\\) already assigned");
    // The block itself was never linked anywhere, so there is nothing to unlink.
    EXPECT_DEATH(blockp->unlinkFromBack(), "Node has no back, already unlinked");
    TNRelinker empty;
    EXPECT_DEATH(empty.relink(constant(1)), "Need non-empty linker");
    TNDeleter deleter;
    EXPECT_DEATH(deleter.pushDeletep(nullptr), "Cannot delete nullptr node");
    blockp->deleteTree();
}

namespace {
// Replaces every "s1" with "r", deletes every "s2", inserts "i" before "s3".
struct Editor : TNVisitor {
    std::vector<std::string> seen;
    bool inserted = false;
    void visit(AstNode* nodep) override { nodep->iterateChildren(*this); }
    void visit(AstText* nodep) override {
        seen.push_back(nodep->name());
        if (nodep->name() == "s1") {
            // The old node is given to pushDeletep instead of being deleted while the walk is
            // still on it.
            nodep->replaceWith(new AstText{testFileLine(), "r"});
            pushDeletep(nodep);
        } else if (nodep->name() == "s2") {
            pushDeletep(nodep->unlinkFromBack());
        } else if (nodep->name() == "s3" && !inserted) {
            inserted = true;
            nodep->addNextHere(new AstText{testFileLine(), "i"});
        }
    }
};
}  // namespace

TEST_F(AstEdit, EditSafeWalk) {
    AstBegin* const blockp = blockOf(5);
    Editor editor;
    blockp->stmtsp()->iterateAndNext(editor);
    // The walk visits r right after replacing s1, still visits s2 before it is removed, and after
    // the insertion visits i and then s3 a second time.
    const std::vector<std::string> expect = {"s0", "s1", "r", "s2", "s3", "i", "s3", "s4"};
    EXPECT_EQ(editor.seen, expect);
    EXPECT_EQ(names(blockp->stmtsp()), "s0 r i s3 s4 ");
    expectListSound(blockp->stmtsp());
    blockp->deleteTree();
}

TEST_F(AstEdit, IterateSubtreeReturnEditsOnUnlinkedNode) {
    struct Replacer : TNVisitor {
        void visit(AstNode* nodep) override {
            nodep->replaceWith(constant(9));
            pushDeletep(nodep);
        }
    } replacer;
    AstNode* const oldp = varRef("v");
    const uint64_t before = TNCounters::editCountGbl;
    // The node is not linked under any parent, so the replacement made by the visitor comes back
    // as the return value and is itself unlinked.
    AstNode* const newp = oldp->iterateSubtreeReturnEdits(replacer);
    EXPECT_GT(TNCounters::editCountGbl, before);
    ASSERT_NE(newp, nullptr);
    EXPECT_EQ(newp->type(), TNType::AstConst);
    EXPECT_EQ(newp->backp(), nullptr);
    newp->deleteTree();
}

TEST_F(AstEdit, CloneRedirectsTypesAndPointers) {
    // A variable with a reference to it inside the same copied block.
    AstBegin* const blockp = new AstBegin{testFileLine()};
    AstVar* const varp = new AstVar{testFileLine(), "v"};
    AstVarRef* const refp = new AstVarRef{testFileLine(), varp};
    AstAssign* const assignp = new AstAssign{testFileLine()};
    assignp->rhsp(constant(1));
    assignp->lhsp(refp);
    blockp->addStmtsp(varp);
    blockp->addStmtsp(assignp);
    // The references in the copy point at the copied variable, not the original. The original's
    // clonep gives its copy until the next clone.
    AstBegin* const copyp = static_cast<AstBegin*>(blockp->cloneTree(false));
    AstVar* const copyVarp = static_cast<AstVar*>(copyp->stmtsp());
    AstVarRef* const copyRefp = static_cast<AstVarRef*>(static_cast<AstAssign*>(copyVarp->nextp())->lhsp());
    EXPECT_NE(copyVarp, varp);
    EXPECT_EQ(copyRefp->varp(), copyVarp);
    EXPECT_EQ(varp->clonep(), copyVarp);
    EXPECT_TRUE(copyp->sameTree(blockp));
    expectListSound(copyp->stmtsp());
    // A second, unrelated clone makes the earlier pairing stale.
    AstConst* const fivep = constant(5);
    AstNode* const otherp = fivep->cloneTree(false);
    EXPECT_EQ(varp->clonep(), nullptr);
    otherp->deleteTree();
    fivep->deleteTree();
    copyp->deleteTree();
    blockp->deleteTree();
}

TEST_F(AstEdit, SameTree) {
    AstAdd* const ab = add(varRef("a"), varRef("b"));
    AstAdd* const ab2 = add(varRef("a"), varRef("b"));
    AstAdd* const ba = add(varRef("b"), varRef("a"));
    AstBegin* const holderp = new AstBegin{testFileLine()};
    holderp->addStmtsp(ab2);
    holderp->addStmtsp(constant(0));  // a following sibling is ignored
    EXPECT_TRUE(ab->sameTree(ab2));
    EXPECT_FALSE(ab->sameTree(ba));
    AstSystemF* const sysp = new AstSystemF{testFileLine()};
    AstSystemF* const sys2p = new AstSystemF{testFileLine()};
    EXPECT_TRUE(sysp->sameTree(sys2p));
    // Two system function calls match as trees but not under sameGateTree.
    EXPECT_FALSE(sysp->sameGateTree(sys2p));
    for (AstNode* p : std::vector<AstNode*>{ab, ba, holderp, sysp, sys2p}) p->deleteTree();
}

TEST_F(AstEdit, CloneWithNeedPureWarnsOncePerImpureNode) {
    AstAdd* const addp = add(new AstSystemF{testFileLine()}, varRef("a"));
    testing::internal::CaptureStderr();
    // The second argument asks for a warning about side effects. The second find checks that the
    // phrase occurs only once for the single impure node.
    AstNode* const copyp = addp->cloneTree(false, true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Expression side effect may be mishandled"), std::string::npos) << err;
    EXPECT_EQ(err.find("side effect", err.find("side effect") + 1), std::string::npos) << err;
    copyp->deleteTree();
    addp->deleteTree();
}

// Walks of a 100,000-deep operand chain run on explicit stacks.
TEST_F(AstEdit, DeepChainWalks) {
    constexpr int depth = 100000;
    AstNodeExpr* const chainp = deepChain(depth);
    AstNode* const copyp = chainp->cloneTree(false);
    EXPECT_TRUE(chainp->sameTree(copyp));
    // The chain is checked, copied and compared at a depth of 100,000, which is far deeper than
    // recursive calls would normally allow.
    AstNode::checkTreeIter(chainp, nullptr);
    AstNetlist* const rootp = new AstNetlist{testFileLine()};
    AstModule* const modp = new AstModule{testFileLine()};
    rootp->addModulesp(modp);
    AstAssign* const assignp = new AstAssign{testFileLine()};
    assignp->rhsp(chainp);
    assignp->lhsp(varRef("y"));
    AstInitial* const initp = new AstInitial{testFileLine()};
    initp->addStmtsp(assignp);
    modp->addStmtsp(initp);
    TqBroken::brokenAll(modp);
    EXPECT_TRUE(assignp->exists<AstVarRef>([](const AstVarRef* refp) { return refp->name() == "x"; }));
    std::ostringstream dot;
    rootp->dumpTreeDot(dot);
    // A minimum of 10 bytes per level means 1,000,000 bytes, so the dot output must cover the
    // whole chain.
    EXPECT_GT(dot.str().size(), static_cast<size_t>(depth) * 10);
    copyp->deleteTree();
    rootp->deleteTree();
}

TEST_F(AstEdit, UserSlots) {
    AstConst* const nodep = constant(1);
    {
        TNUser1InUse inUse1;
        TNUser3InUse inUse3;
        // A newly reserved slot reads as zero.
        EXPECT_EQ(nodep->user1(), 0u);
        nodep->user1(7);
        nodep->user3(9);
        EXPECT_EQ(nodep->user1(), 7u);
    }
    // Once the reservation's scope ends, the value written under it reads as zero again.
    EXPECT_EQ(nodep->user1(), 0u);
    {
        TNUser1InUse inUse1;
        EXPECT_EQ(nodep->user1(), 0u);  // still zero under a new reservation
        AstConst* const laterp = constant(2);
        EXPECT_EQ(laterp->user1(), 0u);
        laterp->deleteTree();
    }
    {
        // Reserving different slots in a nested way is allowed. Only two reservations of the same
        // slot at once abort.
        TNUser3InUse inUse3;
        nodep->user3(4);
        TNUser1InUse inUse1;
        nodep->user1(5);
    }
    nodep->deleteTree();
    EXPECT_DEATH(
        {
            TNUser2InUse first;
            TNUser2InUse second;
        },
        "Conflicting user use; AstUser2InUse request when under another AstUserInUse");
    // Freeing slot 4 with no active reservation aborts.
    EXPECT_DEATH(AstUserInUse::free(4), "Free of User4\\(\\) not under AstUserInUse");
}

TEST_F(AstEdit, TreeCheckFindsBrokenShapes) {
    // Shape checks run only while debugCheck is on. The last call in this test runs with it off
    // and reports nothing.
    tqGlobal.opt.debugCheck = true;
    AstAdd* const addp = add(varRef("a"), varRef("b"));
    // AstAdd has no third operand, so filling op3p is flagged.
    addp->setOp3p(varRef("c"));
    EXPECT_DEATH(addp->checkTree(), "ADD|AstAdd must not use op3p\\(\\)");
    AstNegate* const negp = new AstNegate{testFileLine()};
    negp->lhsp(varRef("a"));
    // An operand slot of AstNegate holds a single node, so giving lhsp a sibling is flagged.
    negp->lhsp()->addNext(varRef("b"));
    EXPECT_DEATH(negp->checkTree(), "AstNegate::lhsp\\(\\) cannot have a non-nullptr nextp\\(\\)");
    AstNegate* const emptyp = new AstNegate{testFileLine()};
    EXPECT_DEATH(emptyp->checkTree(), "AstNegate must have non-nullptr lhsp\\(\\)");
    tqGlobal.opt.debugCheck = false;
    emptyp->checkTree();  // off: nothing
    for (AstNode* p : std::vector<AstNode*>{addp, negp, emptyp}) p->deleteTree();
}

TEST_F(AstEdit, BrokenFindsSharedNodeAndBadPointers) {
    AstNetlist* const rootp = new AstNetlist{testFileLine()};
    AstModule* const modp = new AstModule{testFileLine()};
    rootp->addModulesp(modp);
    AstScope* const scopep = new AstScope{testFileLine()};
    modp->addStmtsp(scopep);
    // A scope whose module pointer is unset fails the check.
    EXPECT_DEATH(TqBroken::brokenAll(modp), "'!m_modp' @ ");
    scopep->modp(modp);
    TqBroken::brokenAll(modp);
    AstVar* const outsidep = new AstVar{testFileLine(), "o"};
    AstVarRef* const refp = new AstVarRef{testFileLine(), outsidep};
    AstInitial* const initp = new AstInitial{testFileLine()};
    AstStmtExpr* const stmtp = new AstStmtExpr{testFileLine()};
    stmtp->exprp(refp);
    initp->addStmtsp(stmtp);
    modp->addStmtsp(initp);
    // The reference points at a variable outside the checked tree, so the pointer check fails
    // until the reference is cleared on the next line.
    EXPECT_DEATH(TqBroken::brokenAll(modp), "'m_varp && !m_varp->brokeExists\\(\\)' @ ");
    refp->varp(nullptr);
    // Generations cycle 1..127 and never reach 0.
    for (int i = 0; i < 130; ++i) {
        TqBroken::brokenAll(modp);
        EXPECT_GE(TqBroken::generation(), 1);
    }
    // The outside variable was never linked into the tree, so it has to be deleted on its own.
    outsidep->deleteTree();
    rootp->deleteTree();
}
