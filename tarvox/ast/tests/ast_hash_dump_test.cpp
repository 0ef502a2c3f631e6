// Structural hashes, the duplicate finder, and the text, JSON and Graphviz dumps.

#include <fstream>
#include <sstream>

#include "AstJson.h"
#include "TqDupFinder.h"
#include "TqFile.h"
#include "ast_fixture.h"
#include "testkit.h"

// Checks that structural hashes of syntax trees agree exactly when shapes and referenced variables
// agree, that the duplicate finder groups nodes by that hash and honours a caller's extra test,
// and that tree dumps come out in fixed text, JSON and Graphviz forms. Hash tests build additions
// over variables held by HashVars; each test deletes its trees first, and HashVars deletes the
// variables when it goes out of scope. Dump tests compare output against golden files under
// TEST_DATA_DIR and have python3's json.tool check that JSON output parses. Tests that change the
// output directory or model prefix set them back themselves, because AstTest's reset does not
// touch those two options.
class AstHash : public AstTest {};

namespace {
// Variables that the references of the hash tests point to.
struct HashVars {
    AstVar* ap = new AstVar{testFileLine(), TVarType::VAR, "a", nullptr};
    AstVar* bp = new AstVar{testFileLine(), TVarType::VAR, "b", nullptr};
    // Same name as ap but a different variable kind, so the hash must also depend on the
    // referenced variable's kind, not just its name.
    AstVar* otherAp = new AstVar{testFileLine(), TVarType::WIRE, "a", nullptr};
    ~HashVars() {
        // Runs when HashVars leaves scope, which is after the test deletes the trees whose
        // references point at these variables.
        for (AstVar* p : {ap, bp, otherAp}) p->deleteTree();
    }
    // Each call makes fresh references, so two sums over the same variables are distinct trees
    // with equal shape.
    AstAdd* sum(AstVar* lp, AstVar* rp) { return add(new AstVarRef{testFileLine(), lp}, new AstVarRef{testFileLine(), rp}); }
};
}  // namespace

TEST_F(AstHash, EqualTreesShareAHashAndOrderCounts) {
    HashVars vars;
    AstAdd* const ab = vars.sum(vars.ap, vars.bp);
    AstAdd* const ab2 = vars.sum(vars.ap, vars.bp);
    AstAdd* const ba = vars.sum(vars.bp, vars.ap);
    AstAdd* const otherKind = vars.sum(vars.otherAp, vars.bp);
    {
        TqHasher hasher;
        // Two separately built a+b trees hash alike, while swapping the operands changes the hash.
        EXPECT_EQ(hasher(ab), hasher(ab2));
        EXPECT_NE(hasher(ab), hasher(ba));
        EXPECT_NE(hasher(ab), hasher(otherKind));  // same name, another variable kind
        // A cached hash is r, an uncached one r combined into 0: never the same numbers.
        TqHash expect;
        // Feeds the cached value into a fresh TqHash; the uncached hash of the same tree must
        // equal that combination, not the cached value itself.
        expect += hasher(ab).value();
        EXPECT_EQ(TqHasher::uncachedHash(ab).value(), expect.value());
        EXPECT_EQ(TqHasher::uncachedHash(ab), TqHasher::uncachedHash(ab2));
        // rehash recomputes ab's hash, and the result must match the value still cached for ab2.
        EXPECT_EQ(hasher.rehash(ab), hasher(ab2));
    }
    {
        // After the hasher is gone and slot 4 is reserved again, nothing cached shows.
        TNUser4InUse inUse;
        EXPECT_EQ(ab->user4(), 0u);
    }
    // Trees are deleted here, before HashVars deletes the variables they reference.
    for (AstNode* p : std::vector<AstNode*>{ab, ab2, ba, otherKind}) p->deleteTree();
}

TEST_F(AstHash, FunctionsAndReferences) {
    // A function that calls itself hashes to a finite value, cached or not.
    AstFunc* const funcp = new AstFunc{testFileLine()};
    funcp->name("f");
    AstFuncRef* const selfCallp = new AstFuncRef{testFileLine()};
    selfCallp->taskp(funcp);
    AstStmtExpr* const stmtp = new AstStmtExpr{testFileLine()};
    stmtp->exprp(selfCallp);
    // Adding the call to the function's own body makes the function reach itself through the
    // reference.
    funcp->addStmtsp(stmtp);
    {
        TqHasher hasher;
        // Hashing the self-calling function must finish and give a non-zero value.
        EXPECT_NE(hasher(funcp).value(), 0u);
    }
    // The result is discarded; the call only has to return, showing that the uncached path also
    // stops on the cycle.
    TqHasher::uncachedHash(funcp);
    // Two blocks calling the same function twice hash alike; the display kind counts.
    AstBegin* const twicep = new AstBegin{testFileLine()};
    AstBegin* const twice2p = new AstBegin{testFileLine()};
    for (AstBegin* blockp : {twicep, twice2p}) {
        for (int i = 0; i < 2; ++i) {
            AstFuncRef* const callp = new AstFuncRef{testFileLine()};
            callp->taskp(funcp);
            AstStmtExpr* const callStmtp = new AstStmtExpr{testFileLine()};
            callStmtp->exprp(callp);
            blockp->addStmtsp(callStmtp);
        }
    }
    EXPECT_EQ(TqHasher::uncachedHash(twicep), TqHasher::uncachedHash(twice2p));
    AstSenItem* const posp = new AstSenItem{testFileLine(), TEdgeKind::POS};
    AstSenItem* const negp = new AstSenItem{testFileLine(), TEdgeKind::NEG};
    // Two sensitivity items that differ only in edge kind must hash differently.
    EXPECT_NE(TqHasher::uncachedHash(posp), TqHasher::uncachedHash(negp));
    for (AstNode* p : std::vector<AstNode*>{twicep, twice2p, funcp, posp, negp}) p->deleteTree();
}

TEST_F(AstHash, DeepChainHashes) {
    // A chain of 100000 nested negations checks that both the cached and the uncached hash finish
    // on very deep trees and agree for equal chains.
    AstNodeExpr* const ap = deepChain(100000);
    AstNodeExpr* const bp = deepChain(100000);
    {
        TqHasher hasher;
        EXPECT_EQ(hasher(ap), hasher(bp));
    }
    EXPECT_EQ(TqHasher::uncachedHash(ap), TqHasher::uncachedHash(bp));
    ap->deleteTree();
    bp->deleteTree();
}

TEST_F(AstHash, DupFinder) {
    HashVars vars;
    // Entries 0, 1 and 3 are all a+b and entry 2 is b+a, so only entry 2 has a different hash.
    std::vector<AstNode*> nodes = {vars.sum(vars.ap, vars.bp), vars.sum(vars.ap, vars.bp),
                                   vars.sum(vars.bp, vars.ap), vars.sum(vars.ap, vars.bp)};
    {
        TqDupFinder finder;
        // An empty finder reports no duplicate.
        EXPECT_EQ(finder.findDuplicate(nodes[0]), finder.end());
        finder.insert(nodes[0]);
        // A node never counts as its own duplicate, even though it is now in the finder.
        EXPECT_EQ(finder.findDuplicate(nodes[0]), finder.end());  // only itself
        finder.insert(nodes[2]);
        finder.insert(nodes[3]);
        // Entry 1 was never inserted, but it equals entries 0 and 3, and the earlier of the two is
        // returned.
        const auto dup = finder.findDuplicate(nodes[1]);
        ASSERT_NE(dup, finder.end());
        EXPECT_EQ(dup->second, nodes[0]);  // the earliest inserted equal one
        struct Refuse : TqDupFinderUserSame {
            bool isSame(AstNode*, AstNode*) const override { return false; }
        } refuse;
        // The extra test rejects every candidate, so a hash match alone is not enough to report a
        // duplicate.
        EXPECT_EQ(finder.findDuplicate(nodes[1], &refuse), finder.end());
        // erase returns how many entries it removed: 1 the first time, 0 once the node is gone,
        // and 0 for a node never inserted.
        EXPECT_EQ(finder.erase(nodes[3]), 1u);
        EXPECT_EQ(finder.erase(nodes[3]), 0u);
        EXPECT_EQ(finder.erase(nodes[1]), 0u);
        // A node whose hash changed after it was inserted: its entry can never be found.
        EXPECT_DEATH(
            {
                nodes[2]->user4(12345);
                finder.erase(nodes[2]);
            },
            "hash changed since it was inserted");
        // EXPECT_DEATH ran its block in a child process, so nodes[2] still has its original hash
        // here. The finder now holds a+b (entry 0) and b+a (entry 2), which gives the statistics
        // line of two buckets with one node each.
        testkit::TempDir dir;
        finder.dumpFile(dir.file("dups.hash"), false);
        const std::string text = dir.read("dups.hash");
        EXPECT_NE(text.find("\n*** STATS:\n\n    #InBucket   Occurrences\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\n*** Dump:\n\n"), std::string::npos);
        // Statistics: two buckets of one node each (a+b and b+a).
        EXPECT_NE(text.find("    #InBucket   Occurrences\n            1             2\n"), std::string::npos) << text;
        // The prefixed dump is written only when dumps are on, under the numbered name.
        tqGlobal.opt.makeDirectory = dir.path();
        // The fixture's reset does not cover these options, so they are set back to obj_dir and
        // Tmodel at the end of this block.
        tqGlobal.opt.modelPrefix = "p";
        finder.dumpFilePrefixed("dups");
        // With no dump level set for TqDupFinder, the call writes nothing, so reading the file
        // throws.
        EXPECT_THROW(testkit::read_file(dir.file("p_001_dups.hash")), std::runtime_error);
        tqGlobal.opt.dumpSrcLevels["TqDupFinder"] = 1;
        finder.dumpFilePrefixed("dups");
        // The skipped call used no number, so the first dump actually written still gets number
        // 001 under the prefix p.
        EXPECT_NE(dir.read("p_001_dups.hash").find("*** STATS:"), std::string::npos);
        tqGlobal.opt.dumpSrcLevels.clear();
        tqGlobal.opt.makeDirectory = "obj_dir";
        tqGlobal.opt.modelPrefix = "Tmodel";
    }
    for (AstNode* p : nodes) p->deleteTree();
}

class AstDump : public AstTest {};

namespace {

// A small design: module m with an initial block assigning a + 1 to b.
AstNetlist* smallDesign() {
    FileLine* const flp = testFileLine();
    AstNetlist* const rootp = new AstNetlist{flp};
    AstModule* const modp = new AstModule{flp};
    modp->name("m");
    rootp->addModulesp(modp);
    // The variable name holds a quote, a newline and non-printable bytes, so every dump format has
    // to escape it.
    AstVar* const varp = new AstVar{flp, "a\"b\n\x01\xff"};
    modp->addStmtsp(varp);
    AstInitial* const initp = new AstInitial{flp};
    AstAssign* const assignp = new AstAssign{flp};
    assignp->rhsp(add(new AstVarRef{flp, varp}, new AstConst{flp, 1}));
    assignp->lhsp(new AstVarRef{flp, varp});
    initp->addStmtsp(assignp);
    modp->addStmtsp(initp);
    return rootp;
}

}  // namespace

TEST_F(AstDump, TextDumpGolden) {
    tqGlobal.opt.dumpLevels["tree-addrids"] = 1;
    AstNetlist* const rootp = smallDesign();
    testkit::TempDir dir;
    rootp->dumpTreeFile(dir.file("a.tree"));
    rootp->dumpTreeFile(dir.file("b.tree"));
    const std::string golden = std::string{TEST_DATA_DIR} + "/golden/small.tree";
    // mask_volatile removes text that changes from run to run before the comparison; an empty
    // result means a match.
    EXPECT_EQ(testkit::compare_golden(testkit::mask_volatile(dir.read("a.tree")), golden), "");
    // No edits were made between the two dumps, so the second file only reports that nothing has
    // changed since the first.
    EXPECT_NE(dir.read("b.tree").find("\nNo changes since last dump!\n"), std::string::npos);
    std::ostringstream limited;
    // With a maximum depth of 2, nodes below that depth are shown as a single maxDepth marker
    // line.
    rootp->dumpTree(limited, "    ", 2);
    EXPECT_NE(limited.str().find("    1:1: ...(maxDepth)\n"), std::string::npos) << limited.str();
    rootp->deleteTree();
}

TEST_F(AstDump, JsonIsValidForAnyName) {
    tqAstGlobal.jsonIds = true;
    AstNetlist* const rootp = smallDesign();
    testkit::TempDir dir;
    rootp->dumpTreeJsonFile(dir.file("t.tree.json"));
    // json.tool exits with status 0 only when the file parses, so this checks the escaping of the
    // odd variable name.
    const plat_run_result check = plat_run({"python3", "-m", "json.tool", dir.file("t.tree.json")});
    EXPECT_EQ(check.status, 0) << check.err << dir.read("t.tree.json");
    const std::string golden = std::string{TEST_DATA_DIR} + "/golden/small.tree.json";
    EXPECT_EQ(testkit::compare_golden(dir.read("t.tree.json"), golden), "");
    tqAstGlobal.dumpJsonMetaFile(dir.file("t.meta.json"));
    const plat_run_result meta = plat_run({"python3", "-m", "json.tool", dir.file("t.meta.json")});
    EXPECT_EQ(meta.status, 0) << meta.err;
    rootp->deleteTree();
    // With a null node the result is a one-field JSON object; the returned buffer belongs to the
    // caller and is released with std::free.
    char* const nullText = dumpTreeJsonGdb(nullptr);
    EXPECT_STREQ(nullText, "{\"addr\":\"NULL\"}\n");
    std::free(nullText);
}

TEST_F(AstDump, JsonEscapeTable) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain", "plain"},           {"q\"b\\", "q\\\"b\\\\"},      {"\t\n\r", "\\t\\n\\r"},
        {std::string{"\x01\x7f"}, "\\u0001\\u007f"}, {"\xc3\xa9", "\xc3\xa9"},  // valid UTF-8 kept
        {"\xff", "\\u00ff"},          {"\xc3", "\\u00c3"},           {"\xed\xa0\x80", "\\u00ed\\u00a0\\u0080"},
        {"\xc0\xaf", "\\u00c0\\u00af"},
    };
    for (const Case& c : cases) EXPECT_EQ(TqOutJsonFile::escape(c.in), c.out) << c.in;
    // The Graphviz escaper puts a backslash before quotes and backslashes and writes a newline as
    // \n.
    EXPECT_EQ(dotEscape("a\"b\\c\nd"), "a\\\"b\\\\c\\nd");
}

TEST_F(AstDump, DotOfThreeSiblings) {
    AstBegin* const blockp = new AstBegin{testFileLine()};
    for (const char* name : {"x\"1", "x2", "x3"}) blockp->addStmtsp(new AstText{testFileLine(), name});
    std::ostringstream os;
    blockp->dumpTreeDot(os);
    const std::string text = os.str();
    auto count = [&](const std::string& what) {
        size_t n = 0;
        // Each search starts one character past the previous match, so every occurrence is
        // counted.
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    // One op2 edge links the block to its first statement, and two next edges chain the three
    // siblings; the two rank=same groups keep the siblings side by side.
    EXPECT_EQ(count("[label=\"op2\" color=red]"), 1u);
    EXPECT_EQ(count("[label=\"next\" color=red]"), 2u);
    EXPECT_EQ(count("{rank=same; "), 2u);
    EXPECT_NE(text.find("TEXT\\nx\\\"1"), std::string::npos) << text;
    blockp->deleteTree();
}

TEST_F(AstDump, DebugFileNumbering) {
    tqGlobal.opt.makeDirectory = "out";
    tqGlobal.opt.modelPrefix = "model";
    // The counter starts at 1 in each test because the fixture resets tqAstGlobal; an explicit
    // number such as 990 moves it, so the next automatic name gets 991.
    EXPECT_EQ(tqAstGlobal.debugFilename("a.tree"), "out/model_001_a.tree");
    EXPECT_EQ(tqAstGlobal.debugFilename("final.tree", 990), "out/model_990_final.tree");
    EXPECT_EQ(tqAstGlobal.debugFilename("b.tree"), "out/model_991_b.tree");
    // zeroPad3 pads to three digits but keeps longer numbers whole.
    EXPECT_EQ(TqAstGlobal::zeroPad3(1000), "1000");
    tqGlobal.opt.makeDirectory = "obj_dir";
    tqGlobal.opt.modelPrefix = "Tmodel";
}

TEST_F(AstDump, PointerIds) {
    int a, b;
    char c[128];
    EXPECT_EQ(tqAstGlobal.pointerId(nullptr), "0");
    // Ids are handed out in order of first sight, and a pointer seen again gets its earlier id
    // back.
    EXPECT_EQ(tqAstGlobal.pointerId(&a), "(C)");
    EXPECT_EQ(tqAstGlobal.pointerId(&b), "(D)");
    EXPECT_EQ(tqAstGlobal.pointerId(&a), "(C)");
    // After (C) and (D), these 22 pointers take the remaining single letters, so the next new
    // pointer gets the two-letter id (AB).
    for (int i = 4; i < 26; ++i) tqAstGlobal.pointerId(c + i);
    EXPECT_EQ(tqAstGlobal.pointerId(c + 100), "(AB)");
}

TEST_F(AstDump, OriginatingParameterNames) {
    AstNetlist* const rootp = new AstNetlist{testFileLine()};
    // The netlist is installed globally before the constants get names, and it also provides
    // setOrigParamName.
    tqGlobal.netlist(rootp);
    AstConst* const plainp = new AstConst{testFileLine(), 7};
    std::ostringstream plainDump, plainJson;
    plainp->dump(plainDump);
    plainp->dumpTreeJson(plainJson);
    EXPECT_EQ(plainp->origParamName(), "");
    // A constant without a name leaves the field out of both the text dump and the JSON dump.
    EXPECT_EQ(plainDump.str().find("origParamName"), std::string::npos) << plainDump.str();
    EXPECT_EQ(plainJson.str().find("origParamName"), std::string::npos) << plainJson.str();

    AstConst* const namedp = new AstConst{testFileLine(), 5};
    namedp->origParamName("FIRST");
    namedp->origParamName("WIDTH");
    EXPECT_TRUE(namedp->hasOrigParamName());
    EXPECT_EQ(namedp->origParamName(), "WIDTH") << "the second name replaces the first";
    std::ostringstream dump, json;
    namedp->dump(dump);
    namedp->dumpTreeJson(json);
    EXPECT_NE(dump.str().find(" origParamName=WIDTH"), std::string::npos) << dump.str();
    EXPECT_NE(json.str().find("\"origParamName\":\"WIDTH\""), std::string::npos) << json.str();

    // A clone copies the name, but the two names stay separate: renaming the copy does not change
    // the source.
    AstConst* const copyp = static_cast<AstConst*>(namedp->cloneTree(false));
    EXPECT_EQ(copyp->origParamName(), "WIDTH");
    copyp->origParamName("DEPTH");
    EXPECT_EQ(copyp->origParamName(), "DEPTH");
    EXPECT_EQ(namedp->origParamName(), "WIDTH") << "renaming the copy leaves the source alone";
    AstConst* const plainCopyp = static_cast<AstConst*>(plainp->cloneTree(false));
    EXPECT_FALSE(plainCopyp->hasOrigParamName());

    // An empty name is refused both by the node's own setter and by the netlist's setter.
    EXPECT_DEATH(namedp->origParamName(""), "Empty originating parameter name");
    EXPECT_DEATH(rootp->setOrigParamName(plainp, ""), "Empty originating parameter name");
    for (AstNode* p : {static_cast<AstNode*>(plainp), static_cast<AstNode*>(namedp), static_cast<AstNode*>(copyp),
                       static_cast<AstNode*>(plainCopyp), static_cast<AstNode*>(rootp)}) {
        p->deleteTree();
    }
    // Clears the global pointer after the netlist has been deleted.
    tqGlobal.netlist(nullptr);
}
