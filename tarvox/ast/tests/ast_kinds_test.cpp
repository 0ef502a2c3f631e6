// Kinds, ranges, the operand table, the visitor fallback and the generator's checks.

#include <fstream>
#include <sstream>

#include "TqOs.h"
#include "ast_fixture.h"
#include "testkit.h"

// Checks the generated catalogue of node kinds: fixed kind numbers and names, the inclusive kind
// ranges of abstract classes, the per-kind operand table, the fallback of const visitors to the
// nearest base overload, and the check that refuses to put a statement where an expression operand
// belongs. The last test copies nodes.def into a temporary directory, changes one entry (or one
// handwritten class head), runs astgen.py on it, and expects a non-zero exit with a matching
// message.
TEST(AstKinds, NumbersAndNames) {
    struct Case {
        TNType type;
        int kind;
        const char* name;
    };
    const Case cases[] = {
        {TNType::AstActive, 0, "ACTIVE"},   {TNType::AstNetlist, 45, "NETLIST"},
        {TNType::AstConst, 121, "CONST"},   {TNType::AstVarRef, 369, "VARREF"},
        {TNType::AstWriteMem, 483, "WRITEMEM"}, {TNType::AstCountBits, 298, "COUNTBITS"},
        {TNType::AstCFunc, 5, "CFUNC"},     {TNType::AstCUse, 7, "CUSE"},
        {TNType::AstCaseItem, 8, "CASEITEM"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(c.type), c.kind) << c.name;
        EXPECT_STREQ(tnTypeNames[c.kind], c.name);
    }
    // The count is one more than the highest kind number, 483, which belongs to WriteMem.
    EXPECT_EQ(TN_TYPE_COUNT, 484);
}

TEST(AstKinds, AbstractRanges) {
    // Ranges are inclusive at both ends; the quadop range holds a single kind, 298.
    EXPECT_EQ(TNRange<AstNodeExpr>::first, 102);
    EXPECT_EQ(TNRange<AstNodeExpr>::last, 370);
    EXPECT_EQ(TNRange<AstNodeStmt>::first, 405);
    EXPECT_EQ(TNRange<AstNodeStmt>::last, 483);
    EXPECT_EQ(TNRange<AstNodeQuadop>::first, 298);
    EXPECT_EQ(TNRange<AstNodeQuadop>::last, 298);
    // A kind just outside a range is rejected at both ends, just inside accepted.
    struct Case {
        const char* className;
        bool inExpr, inDType, inQuadop;
    };
    const Case cases[] = {
        {"AstUnsizedRange", false, false, false},  // 101? no: a range node
        {"AstUnionDType", false, true, false},     // 101, last data type
        {"AstAbortOn", true, false, false},        // 102, first expression
        {"AstVarXRef", true, false, false},        // 370, last expression
        {"AstFunc", false, false, false},          // 371
        {"AstCountBits", true, false, true},
        {"AstNodeTermop_none", false, false, false},
    };
    for (const Case& c : cases) {
        // astNewByName returns null for abstract or unknown class names, so no membership checks
        // are made for them.
        AstNode* const nodep = astNewByName(c.className, testFileLine());
        if (!nodep) {
            EXPECT_STREQ(c.className, "AstNodeTermop_none") << "abstract or unknown names make nothing";
            continue;
        }
        // privateTypeTest accepts a node only when its kind falls inside the class's first..last
        // range, so the cases just outside each bound must fail.
        EXPECT_EQ(privateTypeTest<AstNodeExpr>(nodep), c.inExpr) << c.className;
        EXPECT_EQ(privateTypeTest<AstNodeDType>(nodep), c.inDType) << c.className;
        EXPECT_EQ(privateTypeTest<AstNodeQuadop>(nodep), c.inQuadop) << c.className;
        EXPECT_TRUE(privateTypeTest<AstNode>(nodep));
        nodep->deleteTree();
    }
    // Fixes the kind numbers the boundary cases rely on.
    EXPECT_EQ(static_cast<int>(TNType::AstUnionDType), 101);
    EXPECT_EQ(static_cast<int>(TNType::AstVarXRef), 370);
    EXPECT_EQ(static_cast<int>(TNType::AstFunc), 371);
}

TEST(AstKinds, OperandTable) {
    const TNOperandInfo& active = tnOperandTable[0];
    EXPECT_STREQ(active.className, "AstActive");
    // A shape of 0 marks an unused slot, and its name falls back to the generic opNp form, as with
    // slot 3 of Active here and every slot of CUse.
    EXPECT_EQ(active.shapes[0], 3);
    EXPECT_EQ(active.shapes[1], 2);
    EXPECT_EQ(active.shapes[2], 0);
    EXPECT_STREQ(active.names[0], "senTreeStorep");
    EXPECT_STREQ(active.names[2], "op3p");
    const TNOperandInfo& writeMem = tnOperandTable[483];
    EXPECT_STREQ(writeMem.className, "AstWriteMem");
    const uint8_t shapes[] = {1, 1, 3, 3};
    const char* const names[] = {"filenamep", "memp", "lsbp", "msbp"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(writeMem.shapes[i], shapes[i]);
        EXPECT_STREQ(writeMem.names[i], names[i]);
    }
    const TNOperandInfo& cuse = tnOperandTable[7];
    for (int i = 0; i < 4; ++i) EXPECT_EQ(cuse.shapes[i], 0);
    EXPECT_STREQ(cuse.names[3], "op4p");
    // Slots defined again under another name keep the narrowest type.
    EXPECT_STREQ(tnOperandTable[static_cast<int>(TNType::AstSelExtract)].names[1], "leftp");
}

namespace {
struct Counting : TNVisitorConst {
    int exprs = 0, others = 0, biops = 0;
    // Dispatch calls the most specific overload defined here: the addition goes to the Biop
    // overload, references and constants to the Expr overload, and the assignment to the AstNode
    // fallback.
    void visit(AstNode* nodep) override {
        ++others;
        // Each overload has to walk the children itself, or nodes below it would never be counted.
        nodep->iterateChildrenConst(*this);
    }
    void visit(AstNodeExpr* nodep) override {
        ++exprs;
        nodep->iterateChildrenConst(*this);
    }
    void visit(AstNodeBiop* nodep) override {
        ++biops;
        nodep->iterateChildrenConst(*this);
    }
};
}  // namespace

TEST(AstKinds, VisitorFallsBackToBase) {
    AstAssign* const assignp = new AstAssign{testFileLine()};
    assignp->rhsp(add(varRef("a"), constant(1)));
    assignp->lhsp(varRef("b"));
    Counting counting;
    assignp->accept(counting);
    EXPECT_EQ(counting.others, 1);  // the assignment
    EXPECT_EQ(counting.biops, 1);   // the addition
    EXPECT_EQ(counting.exprs, 3);   // a, 1, b
    assignp->deleteTree();
}

TEST(AstKinds, RejectsReplacement) {
    AstAdd* const addp = add(varRef("a"), varRef("b"));
    AstAssign* const stmtp = new AstAssign{testFileLine()};
    AstConst* const constp = constant(3);
    // A statement may not replace an expression operand, but a constant may.
    EXPECT_TRUE(addp->rejectsReplacement(addp->lhsp(), stmtp));
    EXPECT_FALSE(addp->rejectsReplacement(addp->lhsp(), constp));
    // Returns false for a node that is not the head of one of addp's operands.
    EXPECT_FALSE(addp->rejectsReplacement(stmtp, stmtp));  // not an operand head
    addp->deleteTree();
    stmtp->deleteTree();
    constp->deleteTree();
}

// The generator refuses a catalogue whose numbering or class bodies disagree.
TEST(AstKinds, GeneratorRefusesDisagreement) {
    testkit::TempDir dir;
    const std::string src = std::string{KORVEX_SOURCE_DIR} + "/tarvox/ast/";
    std::ifstream in{src + "nodes.def"};
    std::stringstream text;
    text << in.rdbuf();
    struct Case {
        std::string from, to, expect;
    };
    const Case cases[] = {
        {"class AstConst : AstNodeExpr kind=121", "class AstConst : AstNodeExpr kind=122", "disagrees with the numbering 121"},
        {"abstract AstNodeQuadop : AstNodeExpr kinds=298..298", "abstract AstNodeQuadop : AstNodeExpr kinds=298..299",
         "disagrees with the numbering"},
        {"class AstVar : AstNode kind=68", "class AstVar : AstNode kind=68", "AstVar derives from AstNodeStmt"},
    };
    for (const Case& c : cases) {
        std::string def = text.str();
        const size_t at = def.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        // Changes only the first occurrence of the line in the catalogue copy.
        def.replace(at, c.from.size(), c.to);
        const std::string defName = dir.file("nodes.def");
        // The last case keeps the catalogue and changes a hand-written class head instead.
        std::string classes = testkit::read_file(src + "AstNodeClasses.h");
        // Here from and to are the same, so the catalogue is unchanged, and the handwritten AstVar
        // head is switched to derive from AstNodeStmt to create a conflict.
        if (c.from == c.to) {
            const std::string head = "class AstVar final : public AstNode {";
            classes.replace(classes.find(head), head.size(), "class AstVar final : public AstNodeStmt {");
        }
        const std::string classesName = dir.write("AstNodeClasses.h", classes);
        std::ofstream{defName} << def;
        const plat_run_result result = plat_run(
            {"python3", src + "astgen.py", "--def", defName, "--out", dir.file("gen"), "--handwritten",
                        src + "AstNodeBases.h", classesName});
        // The generator must fail, and its error output must name the conflict.
        EXPECT_NE(result.status, 0) << c.to;
        const std::string errText = result.err;
        EXPECT_NE(errText.find(c.expect), std::string::npos) << errText;
    }
}
