// Purity of expressions, tasks, references and method calls, and the purity cache.

#include "AstBroken.h"
#include "ast_fixture.h"

namespace {

// Nodes built through var and funcAssigning go into m_owned, which TearDown deletes before the
// base reset runs.
class AstPurity : public AstTest {
protected:
    void SetUp() override {
        AstTest::SetUp();
    }
    // A function whose body assigns to `targetp` (a variable reference that writes).
    AstFunc* funcAssigning(AstVar* targetp) {
        AstFunc* const funcp = new AstFunc{testFileLine()};
        funcp->name("f");
        AstAssign* const assignp = new AstAssign{testFileLine()};
        assignp->rhsp(constant(1));
        AstVarRef* const refp = new AstVarRef{testFileLine(), targetp};
        // Write access makes the assignment a write to targetp, so the function's purity depends
        // on what kind of variable targetp is.
        refp->access(AstNodeVarRef::WR);
        assignp->lhsp(refp);
        funcp->addStmtsp(assignp);
        m_owned.push_back(funcp);
        return funcp;
    }
    AstVar* var(const std::string& name) {
        AstVar* const varp = new AstVar{testFileLine(), name};
        m_owned.push_back(varp);
        return varp;
    }
    void TearDown() override {
        for (AstNode* p : m_owned) p->deleteTree();
        AstTest::TearDown();
    }
    std::vector<AstNode*> m_owned;
};

}  // namespace

TEST_F(AstPurity, OperatorCacheAndGeneration) {
    AstSystemF* const sysp = new AstSystemF{testFileLine()};
    AstAdd* const addp = add(varRef("a"), varRef("b"));
    EXPECT_TRUE(addp->isPure());
    // Put an impure operand in place: the current cache keeps answering pure ...
    AstNode* const oldp = addp->rhsp();
    // The replaced operand is unlinked, not deleted, so it is deleted right after.
    oldp->replaceWith(sysp);
    oldp->deleteTree();
    // The answer cached for the old operands is still returned after the impure operand is put in.
    EXPECT_TRUE(addp->isPure());
    // ... and the consistency check reports the stale answer.
    AstModule* const modp = new AstModule{testFileLine()};
    AstInitial* const initp = new AstInitial{testFileLine()};
    AstStmtExpr* const stmtp = new AstStmtExpr{testFileLine()};
    stmtp->exprp(addp);
    initp->addStmtsp(stmtp);
    modp->addStmtsp(initp);
    // The consistency walk compares the cached purity with a fresh computation and dies on the
    // mismatch.
    EXPECT_DEATH(TqBroken::brokenAll(modp), "'m_purity.isCached\\(\\) && m_purity.get\\(\\) != getPurityRecurse\\(\\)'");
    // After a new generation the answer is worked out again.
    ++TNCounters::purityGeneration;
    EXPECT_FALSE(addp->isPure());
    TqBroken::brokenAll(modp);
    // addp is now under the module, so deleting the module also deletes it.
    modp->deleteTree();
}

TEST_F(AstPurity, SelBitWithoutThirdOperand) {
    AstSelBit* const selp = new AstSelBit{testFileLine()};
    selp->fromp(varRef("v"));
    selp->bitp(constant(2));
    // Without a third operand the bit select is still pure.
    EXPECT_TRUE(selp->isPure());
    selp->deleteTree();
}

TEST_F(AstPurity, Functions) {
    AstVar* const localp = var("l");
    localp->isFuncLocal(true);
    localp->lifetime(AstVar::VAUTOM);
    // Writing an automatic function-local variable keeps the function pure, while writing a static
    // local or a module variable makes it impure.
    EXPECT_TRUE(funcAssigning(localp)->isPure());
    AstVar* const staticLocalp = var("s");
    staticLocalp->isFuncLocal(true);
    staticLocalp->lifetime(AstVar::VSTATIC);
    EXPECT_FALSE(funcAssigning(staticLocalp)->isPure());
    EXPECT_FALSE(funcAssigning(var("m"))->isPure());
    struct Case {
        AstVar::Direction dir;
        bool pure;
    };
    // Inout and ref arguments make a function impure, but input and output arguments do not.
    for (const Case c : {Case{AstVar::INOUT, false}, Case{AstVar::REF, false}, Case{AstVar::INPUT, true},
                         Case{AstVar::OUTPUT, true}}) {
        AstFunc* const funcp = new AstFunc{testFileLine()};
        AstVar* const argp = new AstVar{testFileLine(), "arg"};
        argp->direction(c.dir);
        funcp->addStmtsp(argp);
        EXPECT_EQ(funcp->isPure(), c.pure) << static_cast<int>(c.dir);
        funcp->deleteTree();
    }
    AstFunc* const dpip = funcAssigning(var("d"));
    dpip->dpiImport(true);
    dpip->dpiPure(true);
    // A DPI import marked pure counts as pure even though its body writes a module variable.
    EXPECT_TRUE(dpip->isPure());
}

TEST_F(AstPurity, TaskReferences) {
    AstFuncRef* const refp = new AstFuncRef{testFileLine()};
    m_owned.push_back(refp);
    // A reference with no linked function is impure, and that answer is not cached.
    EXPECT_FALSE(refp->isPure());  // not linked: impure, nothing cached
    AstVar* const localp = var("l");
    localp->isFuncLocal(true);
    AstFunc* const funcp = funcAssigning(localp);
    // The function calls itself: still pure.
    AstFuncRef* const selfCallp = new AstFuncRef{testFileLine()};
    selfCallp->taskp(funcp);
    AstStmtExpr* const callp = new AstStmtExpr{testFileLine()};
    callp->exprp(selfCallp);
    funcp->addStmtsp(callp);
    refp->taskp(funcp);
    // The self-call does not stop the purity computation from finishing, and the result is pure.
    EXPECT_TRUE(refp->isPure());
    // The function becomes impure: only a new generation changes the reference's answer.
    funcp->addStmtsp(new AstSystemF{testFileLine()});
    // The reference keeps its cached answer after the function changes, until the generation is
    // bumped.
    EXPECT_TRUE(refp->isPure());
    ++TNCounters::purityGeneration;
    EXPECT_FALSE(refp->isPure());
}

TEST_F(AstPurity, MethodCalls) {
    AstCMethodHard* const sizep = new AstCMethodHard{testFileLine(), varRef("q"), TCMethod::fromName("size")};
    // A pure method such as size gives a pure call, while push_back does not.
    EXPECT_TRUE(sizep->isPure());
    AstCMethodHard* const pushp =
        new AstCMethodHard{testFileLine(), varRef("q"), TCMethod::fromName("push_back"), constant(1)};
    EXPECT_FALSE(pushp->isPure());
    AstVar* const idxp = var("i");
    idxp->isUsedLoopIdx(true);
    AstCMethodHard* const loopp =
        new AstCMethodHard{testFileLine(), varRef("q"), TCMethod::DYN_AT_WRITE_APPEND, new AstVarRef{testFileLine(), idxp}};
    // A write-append call is pure when its index is a variable used as a loop index, and impure
    // when the index is a constant.
    EXPECT_TRUE(loopp->isPure());
    AstCMethodHard* const constArgp =
        new AstCMethodHard{testFileLine(), varRef("q"), TCMethod::DYN_AT_WRITE_APPEND, constant(0)};
    EXPECT_FALSE(constArgp->isPure());
    AstCMethodHard* const impureObjp =
        new AstCMethodHard{testFileLine(), new AstSystemF{testFileLine()}, TCMethod::fromName("size")};
    // An impure object expression makes even a pure method call impure.
    EXPECT_FALSE(impureObjp->isPure());
    for (AstNode* p : std::vector<AstNode*>{sizep, pushp, loopp, constArgp, impureObjp}) p->deleteTree();
}
