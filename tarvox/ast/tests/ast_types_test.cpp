// Basic types, the type table, the netlist root and the constant pool.

#include "AstBroken.h"
#include "ast_fixture.h"

class AstTypes : public AstTest {};

// Each case builds an AstBasicDType from the first four fields and checks what the constructor
// settles on. For example, LOGIC_IMPLICIT with width 4 turns into LOGIC with range 3..0. With
// width 0 it stays LOGIC_IMPLICIT, with width 0 and signedness 2.
TEST_F(AstTypes, BasicTypeInit) {
    // The first four fields are constructor inputs. The last five are the expected keyword, width,
    // widthMin, signedness and declared range.
    struct Case {
        TBasicKeyword keyword;
        uint8_t signedness;
        // A wantWidth of 0 leaves the width to the keyword, as with INT giving 32 and STRING
        // giving 64. A wantWidthMin of -1 gives a widthMin equal to the width, while 3 with width
        // 8 keeps 3.
        int wantWidth, wantWidthMin;
        TBasicKeyword gotKeyword;
        int width, widthMin;
        uint8_t gotSignedness;
        TDeclRange range;
    };
    using K = TBasicKeyword;
    // Signedness input 2 comes out as 1 for INT and DOUBLE, 0 for the other keywords, and stays 2
    // only for an implicit type of width 0. A one-bit LOGIC gets no range, but an 8-bit one gets
    // 7..0. CHANDLE gets 63..0 while DOUBLE and STRING, also 64 wide, get none.
    const Case cases[] = {
        {K::INT, 2, 0, -1, K::INT, 32, 32, 1, {31, 0, true}},
        {K::DOUBLE, 2, 0, -1, K::DOUBLE, 64, 64, 1, {}},
        {K::STRING, 2, 0, -1, K::STRING, 64, 64, 0, {}},
        {K::LOGIC, 2, 1, -1, K::LOGIC, 1, 1, 0, {}},
        {K::LOGIC, 2, 8, -1, K::LOGIC, 8, 8, 0, {7, 0, true}},
        {K::LOGIC, 0, 8, 3, K::LOGIC, 8, 3, 0, {7, 0, true}},
        {K::LOGIC_IMPLICIT, 2, 0, -1, K::LOGIC_IMPLICIT, 0, 0, 2, {}},
        {K::LOGIC_IMPLICIT, 2, 4, -1, K::LOGIC, 4, 4, 0, {3, 0, true}},
        {K::CHANDLE, 2, 0, -1, K::CHANDLE, 64, 64, 0, {63, 0, true}},
        {K::SCOPEPTR, 2, 0, -1, K::SCOPEPTR, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        AstBasicDType* const typep = new AstBasicDType{testFileLine(), c.keyword, c.signedness, c.wantWidth, c.wantWidthMin};
        // The width goes into the message because the three LOGIC cases share a keyword.
        EXPECT_EQ(typep->keyword(), c.gotKeyword) << basicKeywordName(c.keyword) << " " << c.wantWidth;
        EXPECT_EQ(typep->width(), c.width) << basicKeywordName(c.keyword);
        EXPECT_EQ(typep->widthMin(), c.widthMin) << basicKeywordName(c.keyword);
        EXPECT_EQ(typep->signedness(), c.gotSignedness) << basicKeywordName(c.keyword);
        EXPECT_EQ(typep->declRange(), c.range) << basicKeywordName(c.keyword);
        // A basic type is its own data type, so dtypep points back at the node itself.
        EXPECT_EQ(reinterpret_cast<AstNode*>(typep->dtypep()), typep);
        // Each case's node is freed before the next one is built.
        typep->deleteTree();
    }
}

// The width can come from a range node, and foldConstRange moves constant bounds into the declared
// range.
TEST_F(AstTypes, RangeOperandAndFold) {
    AstRange* const rangep = new AstRange{testFileLine()};
    rangep->leftp(constant(3));
    rangep->rightp(constant(0));
    // The range 3..0 gives a width of 3 - 0 + 1 = 4 before any folding.
    AstBasicDType* const typep = new AstBasicDType{testFileLine(), TBasicKeyword::BIT, 2, 0, -1, rangep};
    EXPECT_EQ(typep->width(), 4);
    EXPECT_EQ(typep->rangep(), rangep);
    // Both bounds are constants, so folding drops the range node and stores 3..0 as the declared
    // range.
    typep->foldConstRange();
    EXPECT_EQ(typep->rangep(), nullptr);
    EXPECT_EQ(typep->declRange(), (TDeclRange{3, 0, true}));
    typep->deleteTree();
    AstRange* const oddp = new AstRange{testFileLine()};
    // The left bound is a variable reference, not a constant.
    oddp->leftp(varRef("x"));
    oddp->rightp(constant(2));
    AstBasicDType* const oddTypep = new AstBasicDType{testFileLine(), TBasicKeyword::BIT, 2, 0, -1, oddp};
    EXPECT_EQ(oddTypep->width(), 3);  // x counts as 0
    // A bound that is not constant leaves the range node in place.
    oddTypep->foldConstRange();
    EXPECT_EQ(oddTypep->rangep(), oddp);
    oddTypep->deleteTree();
}

// The type table hands out one shared node per distinct type description, and it can drop and
// rebuild its lookup caches.
TEST_F(AstTypes, TypeTableShares) {
    AstNetlist* const rootp = new AstNetlist{testFileLine()};
    AstTypeTable* const tablep = rootp->typeTablep();
    FileLine* const fl = testFileLine();
    // Counts the entries on the table's type list by following nextp links.
    auto count = [&] {
        int n = 0;
        for (AstNode* p = tablep->typesp(); p; p = p->nextp()) ++n;
        return n;
    };
    AstBasicDType* const l8 = tablep->findSizedBasicDType(fl, TBasicKeyword::LOGIC, 8, 8, 0);
    EXPECT_EQ(tablep->findSizedBasicDType(fl, TBasicKeyword::LOGIC, 8, 8, 0), l8);
    // A widthMin of 0 finds the same entry as widthMin 8, so the list still holds one type.
    EXPECT_EQ(tablep->findSizedBasicDType(fl, TBasicKeyword::LOGIC, 8, 0, 0), l8);
    EXPECT_EQ(count(), 1);
    // Types the table creates itself are marked generic.
    EXPECT_TRUE(l8->generic());
    // Signedness is part of the key, so a signed 8-bit logic is a separate entry.
    EXPECT_NE(tablep->findSizedBasicDType(fl, TBasicKeyword::LOGIC, 8, 8, 1), l8);
    // findBasicDType for INT lands on the same entry as an explicit 32/32 signed INT.
    EXPECT_EQ(tablep->findBasicDType(fl, TBasicKeyword::INT),
              tablep->findSizedBasicDType(fl, TBasicKeyword::INT, 32, 32, 1));
    // The ranges 8..1 and 7..0 have the same width of 8 but still make distinct entries. At the
    // next step 0..7 and 7..0, which differ only in direction, do too.
    EXPECT_NE(tablep->findRangedBasicDType(fl, TBasicKeyword::LOGIC, {8, 1, true}, 8, 0),
              tablep->findRangedBasicDType(fl, TBasicKeyword::LOGIC, {7, 0, true}, 8, 0));
    EXPECT_NE(tablep->findRangedBasicDType(fl, TBasicKeyword::LOGIC, {0, 7, true}, 8, 0),
              tablep->findRangedBasicDType(fl, TBasicKeyword::LOGIC, {7, 0, true}, 8, 0));
    // The queue index type is created once and refers to the shared UINT32 basic type.
    AstQueueDType* const queuep = tablep->findQueueIndexDType(fl);
    EXPECT_EQ(tablep->findQueueIndexDType(fl), queuep);
    EXPECT_EQ(queuep->refDTypep(), tablep->findBasicDType(fl, TBasicKeyword::UINT32));
    EXPECT_EQ(tablep->findVoidDType(fl), tablep->findVoidDType(fl));
    // After clearing, nothing is generic; after rebuilding, the first of equal types wins.
    AstBasicDType* const dupp = new AstBasicDType{fl, TBasicKeyword::LOGIC, 0, 8, 8};
    tablep->addTypesp(dupp);
    // clearCaches also clears the generic mark on every basic type in the list, including l8.
    tablep->clearCaches();
    for (AstNode* p = tablep->typesp(); p; p = p->nextp()) {
        if (AstBasicDType* const bp = TN_CAST<AstBasicDType>(p)) {
            EXPECT_FALSE(bp->generic());
        }
    }
    // Rebuilding scans the list in order, so l8, which comes before dupp, becomes the cached entry
    // again and dupp stays non-generic.
    tablep->rebuildCaches();
    EXPECT_EQ(tablep->findSizedBasicDType(fl, TBasicKeyword::LOGIC, 8, 8, 0), l8);
    EXPECT_FALSE(dupp->generic());
    TqBroken::brokenAll(rootp);
    rootp->deleteTree();
}

TEST_F(AstTypes, NetlistRoot) {
    // With no file position given, the root takes a built-in one.
    AstNetlist* const rootp = new AstNetlist;
    EXPECT_EQ(rootp->fileline()->filename(), "<built-in>");
    ASSERT_NE(rootp->miscsp(), nullptr);
    // The misc list holds exactly the type table followed by the constant pool, and a fresh
    // netlist has no modules.
    EXPECT_EQ(rootp->miscsp(), rootp->typeTablep());
    EXPECT_EQ(rootp->miscsp()->nextp(), rootp->constPoolp());
    EXPECT_EQ(rootp->constPoolp()->nextp(), nullptr);
    EXPECT_EQ(rootp->modulesp(), nullptr);
    // The pool owns a module named "@CONST-POOL@" in library "work", whose first statement is the
    // pool's scope of the same name.
    AstModule* const poolModp = rootp->constPoolp()->modp();
    EXPECT_EQ(poolModp->name(), "@CONST-POOL@");
    EXPECT_EQ(poolModp->libname(), "work");
    ASSERT_NE(poolModp->stmtsp(), nullptr);
    EXPECT_EQ(poolModp->stmtsp(), rootp->constPoolp()->scopep());
    EXPECT_EQ(poolModp->stmtsp()->name(), "@CONST-POOL@");
    std::ostringstream line;
    rootp->dump(line);
    // The dump of a fresh root must contain the " [NONE/NONE]" marker; the full dump is printed on
    // failure.
    EXPECT_NE(line.str().find(" [NONE/NONE]"), std::string::npos) << line.str();
    // debugCheck is a global option, so it stays set for the tests that run after this one.
    tqGlobal.opt.debugCheck = true;
    rootp->checkTree();
    TqBroken::brokenAll(rootp);
    rootp->deleteTree();
}

namespace {

// An unpacked table of `size` bytes with the given values at indices 0...
AstInitArray* table(AstNetlist* rootp, const std::vector<uint32_t>& values) {
    // The elements share the 8-bit unsigned logic type from the table, and the array is declared
    // 0..size-1. For example, three values give the range 0..2.
    FileLine* const fl = testFileLine();
    AstBasicDType* const bytep = rootp->typeTablep()->findSizedBasicDType(fl, TBasicKeyword::LOGIC, 8, 8, 0);
    AstUnpackArrayDType* const arrayp = new AstUnpackArrayDType{fl};
    arrayp->refDTypep(bytep);
    AstRange* const rangep = new AstRange{fl};
    rangep->leftp(constant(0));
    rangep->rightp(constant(static_cast<uint32_t>(values.size() - 1)));
    arrayp->rangep(rangep);
    // Like a basic type, the array type is its own data type.
    arrayp->dtypep(arrayp);
    // Adding the array to the type table puts it under the netlist, which deletes it with the
    // root.
    rootp->typeTablep()->addTypesp(arrayp);
    // The init array is not linked into any tree, so the caller must delete it.
    AstInitArray* const initp = new AstInitArray{fl, arrayp, nullptr};
    for (size_t i = 0; i < values.size(); ++i) {
        AstConst* const valuep = new AstConst{fl, TqNumber{testFileLine(), 8, static_cast<uint32_t>(values[i])}};
        valuep->dtypep(bytep);
        // Values are stored under their index, with index i holding values[i].
        initp->addIndexValuep(i, valuep);
    }
    return initp;
}

}  // namespace

// The pool keeps one variable per distinct table contents and per constant, and hands back the
// same var scope for equal inputs.
TEST_F(AstTypes, ConstPoolSharesEqualTables) {
    AstNetlist* const rootp = new AstNetlist{testFileLine()};
    AstConstPool* const poolp = rootp->constPoolp();
    AstInitArray* const t1 = table(rootp, {1, 2, 3});
    AstInitArray* const t2 = table(rootp, {1, 2, 3});
    AstInitArray* const t3 = table(rootp, {1, 2, 4});
    // t2 has the same contents as t1, so it gets t1's entry. t3 differs only in its last byte (4
    // rather than 3), so it gets a new one.
    AstVarScope* const e1 = poolp->findTable(t1);
    EXPECT_EQ(poolp->findTable(t2), e1);
    AstVarScope* const e3 = poolp->findTable(t3);
    EXPECT_NE(e3, e1);
    // rfind with position 0 only matches at the start, so this checks that the name begins with
    // "TABLE_h". The next check requires it to end in "_0".
    EXPECT_EQ(e1->varp()->name().rfind("TABLE_h", 0), 0u) << e1->varp()->name();
    EXPECT_EQ(e1->varp()->name().substr(e1->varp()->name().size() - 2), "_0");
    EXPECT_EQ(e1->varp()->varType(), TVarType::MODULETEMP);
    EXPECT_TRUE(e1->varp()->constPoolEntry());
    EXPECT_TRUE(e1->isTrace());
    int entries = 0;
    // TN_IS counts only Var statements; three lookups of two distinct tables leave two variables
    // in the pool module.
    for (AstNode* p = poolp->modp()->stmtsp(); p; p = p->nextp()) entries += TN_IS(p, Var);
    EXPECT_EQ(entries, 2);
    // The copied table's map names the copied items.
    const AstInitArray* const pooledp = static_cast<AstInitArray*>(e1->varp()->valuep());
    // In the pooled copy, the item at index 1 is linked to the one at index 2, and the item at
    // index 0 hangs under the pooled array.
    EXPECT_EQ(pooledp->map().at(1)->nextp(), pooledp->map().at(2));
    EXPECT_EQ(pooledp->map().at(0)->abovep(), pooledp);
    // The index is found again after a rebuild.
    poolp->rebuildIndex();
    EXPECT_EQ(poolp->findTable(t2), e1);
    // Constants: equal numbers share one entry; another type makes another unless merged.
    AstConst* const c1 = new AstConst{testFileLine(), TqNumber{testFileLine(), 8, static_cast<uint32_t>(5)}};
    c1->dtypep(rootp->typeTablep()->findSizedBasicDType(testFileLine(), TBasicKeyword::LOGIC, 8, 8, 0));
    AstConst* const c2 = new AstConst{testFileLine(), TqNumber{testFileLine(), 8, static_cast<uint32_t>(5)}};
    c2->dtypep(rootp->typeTablep()->findSizedBasicDType(testFileLine(), TBasicKeyword::BIT, 8, 8, 0));
    // With false, the type must match too, so c2 gets its own entry. With true, c2 reuses c1's
    // entry k1.
    AstVarScope* const k1 = poolp->findConst(c1, false);
    EXPECT_EQ(poolp->findConst(c1, false), k1);
    EXPECT_NE(poolp->findConst(c2, false), k1);
    EXPECT_EQ(poolp->findConst(c2, true), k1);
    tqGlobal.opt.debugCheck = true;
    rootp->checkTree();
    TqBroken::brokenAll(rootp);
    // The tables and constants given to the pool were never put into the tree, so they are deleted
    // on their own before the root.
    for (AstNode* p : std::vector<AstNode*>{t1, t2, t3, c1, c2}) p->deleteTree();
    rootp->deleteTree();
}

// Each case builds a sensitivity tree from a list of edge kinds and checks every has* query
// against the expected flags.
TEST_F(AstTypes, SensitivityQuestions) {
    using K = TEdgeKind;
    struct Case {
        std::vector<K> kinds;
        bool clocked, edge, combo, hybrid, isStatic, initial, isFinal;
    };
    // NEVER alone answers false to everything, but NEVER followed by POS counts as clocked and
    // edge. CHANGED is clocked without being an edge. EVENT with FINAL is clocked and final.
    // HYBRID, STATIC and COMBO_STAR together answer true to combo, hybrid and static.
    const Case cases[] = {
        {{K::COMBO}, false, false, true, false, false, false, false},
        {{K::CHANGED}, true, false, false, false, false, false, false},
        {{K::EVENT, K::FINAL}, true, false, false, false, false, false, true},
        {{K::INITIAL}, false, false, false, false, false, true, false},
        {{K::NEVER}, false, false, false, false, false, false, false},
        {{K::NEVER, K::POS}, true, true, false, false, false, false, false},
        {{K::HYBRID, K::STATIC, K::COMBO_STAR}, false, false, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        AstSenTree* const treep = new AstSenTree{testFileLine()};
        for (const K kind : c.kinds) treep->addSensesp(new AstSenItem{testFileLine(), kind});
        // Messages name only the first kind of each case.
        EXPECT_EQ(treep->hasClocked(), c.clocked) << edgeKindName(c.kinds[0]);
        EXPECT_EQ(treep->hasEdge(), c.edge) << edgeKindName(c.kinds[0]);
        EXPECT_EQ(treep->hasCombo(), c.combo) << edgeKindName(c.kinds[0]);
        EXPECT_EQ(treep->hasHybrid(), c.hybrid) << edgeKindName(c.kinds[0]);
        EXPECT_EQ(treep->hasStatic(), c.isStatic) << edgeKindName(c.kinds[0]);
        EXPECT_EQ(treep->hasInitial(), c.initial) << edgeKindName(c.kinds[0]);
        EXPECT_EQ(treep->hasFinal(), c.isFinal) << edgeKindName(c.kinds[0]);
        treep->deleteTree();
    }
    EXPECT_STREQ(edgeKindVerilog(K::POS), "posedge");
    AstSenTree* const emptyp = new AstSenTree{testFileLine()};
    // A tree with no sense items stops with this message rather than answering false.
    EXPECT_DEATH(emptyp->hasClocked(), "SENTREE without any SENITEMs under it");
    emptyp->addSensesp(new AstSenItem{testFileLine(), K::NEVER});
    // A constant is appended after the sense item, so walking the items meets a node of the wrong
    // type.
    emptyp->sensesp()->addNext(constant(1));
    // EXPECT_DEATH runs the call in a child process, so emptyp still exists here and is freed with
    // its constant afterward.
    EXPECT_DEATH(emptyp->hasFinal(), "not of expected type");
    emptyp->deleteTree();
}
