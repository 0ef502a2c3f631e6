// Name encodings and messages about nodes.

#include "TCMethod.h"
#include "TqOptions.h"
#include "ast_fixture.h"

// Checks name handling on nodes: encoding design names into identifiers and back, turning internal
// names into readable ones, quoting, Verilog escaping, and self-pointer rewriting. It also checks
// the instance note added to messages from nested scopes, the node dump added to internal errors
// when debugging is on, the method table's lookup by name and its death on unknown names, and
// pattern strings that summarise an expression's shape, constants and widths down to a chosen
// depth.
TEST(AstNames, Encodings) {
    struct Case {
        const char* design;
        const char* encoded;
    };
    const Case cases[] = {
        {"a.b", "a__02eb"}, {"1x", "__031x"}, {"a__b", "a___05Fb"}, {"a____b", "a___05F___05Fb"},
        {"x$y", "x__024y"}, {"m[3]", "m__05b3__05d"}, {"plain_9", "plain_9"},
    };
    // Each encoding must round-trip: prettyName of the encoded form gives back the design name.
    for (const Case& c : cases) {
        EXPECT_EQ(AstNode::encodeName(c.design), c.encoded) << c.design;
        EXPECT_EQ(AstNode::prettyName(c.encoded), c.design) << c.encoded;
    }
    // A negative number gets an encoded minus sign, while a non-negative one stays as plain
    // digits.
    EXPECT_EQ(AstNode::encodeNumber(-5), "__02D5");
    EXPECT_EQ(AstNode::encodeNumber(7), "7");
    EXPECT_EQ(AstNode::prettyName(AstNode::encodeNumber(-5)), "-5");
}

TEST(AstNames, PrettyName) {
    struct Case {
        const char* internal;
        const char* pretty;
    };
    const Case cases[] = {
        {"TOP.t__DOT__u__BRA__3__KET__", "t.u[3]"},
        {"foo__LIB__bar", "bar"},
        {"a__xb", "a__xb"},
        {"a__0zz", "a__0zz"},
        {"a__PVT__b__Tiftopc", "abc"},
        {"p->q", "p.q"},
        {"TOP__02D__03Ex", "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(AstNode::prettyName(c.internal), c.pretty) << c.internal;
    EXPECT_EQ(AstNode::prettyNameQ("a__DOT__b"), "'a.b'");
    EXPECT_EQ(AstNode::dedotTopName("TOP.a__DOT__b"), "a.b");
    EXPECT_EQ(AstNode::verilogName("top__DOT__a__024b"), "top.\\a$b ");
    EXPECT_EQ(AstNode::verilogName("__SYM__top__DOT__x__BRA__1__KET__"), "top.x[1]");
    // Only the exact text this-> is rewritten, and only when the flag is true; thisVar stays as it
    // is.
    EXPECT_EQ(AstNode::selfPointerText("this->x + thisVar", true), "tzSelf->x + thisVar");
    EXPECT_EQ(AstNode::selfPointerText("this->x", false), "this->x");
    EXPECT_EQ(AstNode::prettyNameWords("top__DOT__sub.x"), "top sub x");
}

TEST(AstNames, NodeNames) {
    AstVar* const varp = new AstVar{testFileLine(), "top__DOT__sig__PVT__x__PVT__"};
    // The private markers are dropped from both names, giving top.sigx in readable form, while
    // nameNoPrivate keeps the __DOT__ separators.
    EXPECT_EQ(varp->prettyTypeName(), "VAR 'top.sigx'");
    EXPECT_EQ(varp->nameNoPrivate(), "top__DOT__sigx");
    AstAssign* const assignp = new AstAssign{testFileLine()};
    EXPECT_EQ(assignp->prettyTypeName(), "ASSIGN");
    varp->deleteTree();
    assignp->deleteTree();
}

class AstMessages : public AstTest {};

TEST_F(AstMessages, InstanceNote) {
    AstModule* const modp = new AstModule{testFileLine(), "m", "work"};
    AstScope* const topp = new AstScope{testFileLine(), "TOP", modp};
    AstScope* const subp = new AstScope{testFileLine(), "TOP.u__DOT__v", modp};
    subp->aboveScopep(topp);
    AstText* const inTopp = new AstText{testFileLine(), "a"};
    AstText* const inSubp = new AstText{testFileLine(), "b"};
    topp->addBlocksp(inTopp);
    subp->addBlocksp(inSubp);
    modp->addStmtsp(topp);
    modp->addStmtsp(subp);
    // The scope name loses its TOP. prefix and is shown in readable form, so TOP.u__DOT__v becomes
    // u.v.
    EXPECT_EQ(inSubp->instanceStr(), "... note: In instance 'u.v'");
    // Neither a node in the top scope nor a node outside any module gets an instance note.
    EXPECT_EQ(inTopp->instanceStr(), "");  // the top scope has no note
    AstText* const loosep = new AstText{testFileLine(), "c"};
    EXPECT_EQ(loosep->instanceStr(), "");
    modp->hierName("top.m1");
    AstText* const inModp = new AstText{testFileLine(), "d"};
    modp->addInlinesp(inModp);
    // A node in the module's inlines is named by the module's hierarchical name.
    EXPECT_EQ(inModp->instanceStr(), "... note: In instance 'top.m1'");
    loosep->deleteTree();
    // Deleting the module also deletes both scopes and the texts under them; loosep has no owner,
    // so it is deleted separately.
    modp->deleteTree();
}

TEST_F(AstMessages, InternalErrorShowsNodeUnderDebug) {
    AstConst* const nodep = constant(4);
    EXPECT_DEATH(TQ_NODE_FATAL(nodep, "broken on purpose"), "broken on purpose");
    EXPECT_DEATH(
        {
            TqError::s().debugDefault = 1;
            TQ_NODE_FATAL(nodep, "broken on purpose");
        },
        "-node: CONST 0x[0-9a-f]+ \\{b0aa\\} @dt=0@  32'h4");
    struct Walk : TNVisitor {
        void visit(AstNode* nodep) override { nodep->checkIter(); }
    } walk;
    // Calling checkIter while the node is being iterated dies because the iteration link is set;
    // the same call after iteration returns passes.
    EXPECT_DEATH(nodep->iterateAndNext(walk), "Iteration link m_iterpp should be nullptr");
    nodep->checkIter();
    nodep->deleteTree();
}

TEST(AstMethods, TableAndLookup) {
    TCMethod::selfTest();
    EXPECT_EQ(TCMethod::fromName("size"), TCMethod::ASSOC_SIZE);
    // Looking up a name returns the enum value the table gives it; an unknown or empty name dies
    // with the table named in the message.
    EXPECT_EQ(static_cast<int>(TCMethod::fromName("size")), 43);
    EXPECT_EQ(static_cast<int>(TCMethod::fromName("_none")), 0);
    EXPECT_EQ(static_cast<int>(TCMethod::fromName("neq")), 114);
    EXPECT_TRUE(TCMethod{TCMethod::fromName("find")}.isPure());
    EXPECT_FALSE(TCMethod{TCMethod::fromName("push_back")}.isPure());
    // The value one past neq, the last method, names the enum's end marker.
    EXPECT_STREQ(TCMethod{static_cast<TCMethod::en>(115)}.name(), "_ENUM_MAX");
    EXPECT_DEATH(TCMethod::fromName("nosuch"), "Not a method name known to TCMethod::s_itemData: 'nosuch'");
    EXPECT_DEATH(TCMethod::fromName(""), "Not a method name known");
}

class AstPatternText : public AstTest {};

TEST_F(AstPatternText, Texts) {
    AstNetlist* const rootp = new AstNetlist{testFileLine()};
    // Returns an 8-bit and a 1-bit logic type from the netlist's type table.
    AstBasicDType* const bytep = rootp->typeTablep()->findSizedBasicDType(testFileLine(), TBasicKeyword::LOGIC, 8, 8, 0);
    AstBasicDType* const bitp = rootp->typeTablep()->findSizedBasicDType(testFileLine(), TBasicKeyword::LOGIC, 1, 1, 0);
    auto typed = [](AstNode* nodep, AstNodeDType* dtypep) {
        nodep->dtypep(dtypep);
        return nodep;
    };
    AstAdd* const sump = add(static_cast<AstNodeExpr*>(typed(varRef("x"), bytep)),
                             static_cast<AstNodeExpr*>(typed(varRef("y"), bytep)));
    sump->dtypep(bytep);
    EXPECT_EQ(AstNode::patternString(sump, 2), "(ADD (VARREF):a/a (VARREF):a/a):a/a");
    EXPECT_EQ(AstNode::patternString(sump, 1), "(ADD (VARREF):a/a (VARREF):a/a):a/a");  // no operands
    // At depth 0 the whole expression is shown as one placeholder followed by its width.
    EXPECT_EQ(AstNode::patternString(sump, 0), "_:a/a");
    // With widths committed as equal to their minimum, the second width part is left out; the
    // setting is put back afterwards.
    tqAstGlobal.widthMinUsage = TWidthMinUsage::WIDTH_EQUALS_MIN;
    EXPECT_EQ(AstNode::patternString(sump, 2), "(ADD (VARREF):a (VARREF):a):a");
    tqAstGlobal.widthMinUsage = TWidthMinUsage::WIDTH_UNCOMMITTED;
    // Constants take letters in order of appearance; a 1-bit value takes none.
    AstConcat* const catp = new AstConcat{testFileLine()};
    catp->lhsp(static_cast<AstNodeExpr*>(typed(new AstConst{testFileLine(), TqNumber{testFileLine(), 8, static_cast<uint32_t>(5)}}, bytep)));
    AstConcat* const innerp = new AstConcat{testFileLine()};
    innerp->lhsp(static_cast<AstNodeExpr*>(typed(new AstConst{testFileLine(), TqNumber{testFileLine(), 8, static_cast<uint32_t>(6)}}, bytep)));
    innerp->rhsp(static_cast<AstNodeExpr*>(typed(new AstConst{testFileLine(), TqNumber{testFileLine(), 8, static_cast<uint32_t>(5)}}, bytep)));
    catp->rhsp(innerp);
    // The two constants with value 5 share letter A, and 6 gets B; the concatenations have no data
    // type, so their width shows as a question mark.
    EXPECT_EQ(AstNode::patternString(catp, 3),
              "(CONCAT (CONST #A):a/a (CONCAT (CONST #B):a/a (CONST #A):a/a):?):?");
    AstConst* const onesp = static_cast<AstConst*>(typed(new AstConst{testFileLine(), TqNumber{testFileLine(), 1, static_cast<uint32_t>(1)}}, bitp));
    // A 1-bit constant with value 1 prints as ONES instead of a letter.
    EXPECT_EQ(AstNode::patternString(onesp, 1), "(CONST ONES):1");
    // A list operand prints every member.
    AstSenTree* const treep = new AstSenTree{testFileLine()};
    for (int i = 0; i < 3; ++i) treep->addSensesp(new AstSenItem{testFileLine()});
    EXPECT_EQ(AstNode::patternString(treep, 2),
              "(SENTREE [(SENITEM nil nil):?, (SENITEM nil nil):?, (SENITEM nil nil):?]):?");
    for (AstNode* p : std::vector<AstNode*>{sump, catp, onesp, treep}) p->deleteTree();
    rootp->deleteTree();
}
