// Data-type helpers, castability, class inheritance and forward-type matching.

#include "ast_fixture.h"

namespace {

// There are two ways to own a node. own() records it in m_owned for TearDown to delete, and type()
// adds it to the root's type table, which frees it with the root. A node must go through only one
// of these routes.
class AstDTypeOps : public AstTest {
protected:
    void SetUp() override {
        AstTest::SetUp();
        m_rootp = new AstNetlist{testFileLine()};
        tqGlobal.netlist(m_rootp);
        m_tablep = m_rootp->typeTablep();
    }
    void TearDown() override {
        for (AstNode* p : m_owned) p->deleteTree();
        m_rootp->deleteTree();
        AstTest::TearDown();
    }
    template <typename T>
    T* own(T* nodep) {
        m_owned.push_back(nodep);
        return nodep;
    }
    template <typename T>
    T* type(T* nodep) {
        m_tablep->addTypesp(nodep);
        return nodep;
    }
    // The base link is an AstClassExtends that holds a class reference as a child. That reference
    // is built with inTable false, because a node already placed in the table cannot also be
    // linked under the extends clause.
    AstClass* klass(const std::string& name, AstClass* basep) {
        AstClass* const classp = own(new AstClass{testFileLine()});
        classp->name(name);
        if (basep) {
            AstClassExtends* const extendsp = new AstClassExtends{testFileLine()};
            extendsp->childDTypep(classRef(basep, false));
            classp->addExtendsp(extendsp);
        }
        return classp;
    }
    // The reference is its own dtypep. When inTable is false, the caller must link the node
    // somewhere or it is never freed.
    AstClassRefDType* classRef(AstClass* classp, bool inTable = true) {
        AstClassRefDType* const refp = new AstClassRefDType{testFileLine()};
        refp->classp(classp);
        refp->dtypep(refp);
        return inTable ? type(refp) : refp;
    }
    AstEnumDType* enumOf(AstNodeDType* basep) {
        AstEnumDType* const enump = type(new AstEnumDType{testFileLine()});
        enump->refDTypep(basep);
        enump->dtypep(enump);
        return enump;
    }

    AstNetlist* m_rootp = nullptr;
    AstTypeTable* m_tablep = nullptr;
    std::vector<AstNode*> m_owned;
};

}  // namespace

TEST_F(AstDTypeOps, WidthChanges) {
    AstVarRef* const intRefp = own(varRef("i"));
    intRefp->dtypeSetInt();
    // Changing the width of the two-state INT gives a 16-bit BIT. The four-state INTEGER below
    // becomes LOGIC instead.
    intRefp->dtypeChgWidth(16, 16);
    ASSERT_TRUE(TN_IS(intRefp->dtypep(), BasicDType));
    EXPECT_EQ(static_cast<AstBasicDType*>(intRefp->dtypep())->keyword(), TBasicKeyword::BIT);
    EXPECT_EQ(intRefp->dtypep()->width(), 16);
    AstVarRef* const integerRefp = own(varRef("j"));
    integerRefp->dtypep(integerRefp->findBasicDType(TBasicKeyword::INTEGER));
    integerRefp->dtypeChgWidth(16, 16);
    EXPECT_EQ(static_cast<AstBasicDType*>(integerRefp->dtypep())->keyword(), TBasicKeyword::LOGIC);
    // An enumeration becomes a plain packed type even at the same width.
    AstVarRef* const enumRefp = own(varRef("e"));
    AstEnumDType* const enump = enumOf(m_tablep->findSizedBasicDType(testFileLine(), TBasicKeyword::LOGIC, 4, 4, 0));
    enump->widthSet(4, 4);
    enumRefp->dtypep(enump);
    enumRefp->dtypeChgWidth(4, 4);
    EXPECT_TRUE(TN_IS(enumRefp->dtypep(), BasicDType));
    // Setting the same type again counts no edit.
    AstVarRef* const bitRefp = own(varRef("b"));
    bitRefp->dtypeSetBit();
    // The edit counter is global, so the check compares against a snapshot taken just before the
    // repeated call, not against an absolute value.
    const uint64_t edits = TNCounters::editCountGbl;
    bitRefp->dtypeSetBit();
    EXPECT_EQ(TNCounters::editCountGbl, edits);
    // An argument of 1 makes the type signed, as the next check shows.
    bitRefp->dtypeChgSigned(1);
    EXPECT_TRUE(bitRefp->dtypep()->isSigned());
    AstVarRef* const untypedp = own(varRef("u"));
    // A reference that was never given a dtype cannot have its width or signedness changed; both
    // calls abort.
    EXPECT_DEATH(untypedp->dtypeChgWidth(3, 3), "No dtype when changing width");
    EXPECT_DEATH(untypedp->dtypeChgSigned(1), "No dtype when changing to \\(un\\)signed");
}

TEST_F(AstDTypeOps, Castable) {
    AstBasicDType* const intp = m_tablep->findBasicDType(testFileLine(), TBasicKeyword::INT);
    AstBasicDType* const logic8p = m_tablep->findSizedBasicDType(testFileLine(), TBasicKeyword::LOGIC, 8, 8, 0);
    AstEnumDType* const enump = enumOf(logic8p);
    AstQueueDType* const queuep = type(new AstQueueDType{testFileLine(), intp});
    // The first argument is the target and the second the source. An int fits into logic[8], but
    // an int going to an enum needs an explicit cast, and no conversion exists between an enum and
    // a queue.
    EXPECT_EQ(AstNode::computeCastable(logic8p, intp, nullptr), CastableResult::COMPATIBLE);
    EXPECT_EQ(AstNode::computeCastable(intp, intp, nullptr), CastableResult::SAMEISH);
    EXPECT_EQ(AstNode::computeCastable(enump, intp, nullptr), CastableResult::ENUM_EXPLICIT);
    EXPECT_EQ(AstNode::computeCastable(enump, queuep, nullptr), CastableResult::UNSUPPORTED);
    EXPECT_EQ(AstNode::computeCastable(queuep, intp, nullptr), CastableResult::COMPATIBLE);
    AstClass* const ap = klass("A", nullptr);
    AstClass* const bp = klass("B", ap);
    AstClass* const cp = klass("C", ap);
    AstClass* const otherp = klass("X", nullptr);
    AstClassRefDType* const aRefp = classRef(ap);
    AstClassRefDType* const bRefp = classRef(bp);
    AstClassRefDType* const cRefp = classRef(cp);
    // Assigning a B handle to an A is an upcast and is COMPATIBLE. Going from A to B needs a
    // run-time check, and unrelated classes are INCOMPATIBLE.
    EXPECT_EQ(AstNode::computeCastable(aRefp, bRefp, nullptr), CastableResult::COMPATIBLE);
    EXPECT_EQ(AstNode::computeCastable(bRefp, aRefp, nullptr), CastableResult::DYNAMIC_CLASS);
    EXPECT_EQ(AstNode::computeCastable(bRefp, classRef(otherp), nullptr), CastableResult::INCOMPATIBLE);
    AstConst* const nullp = own(new AstConst{testFileLine(), TqNumber{testFileLine(), 64, static_cast<uint32_t>(0)}});
    // When the source expression is this 64-bit zero constant, the downcast from A to B becomes
    // COMPATIBLE.
    EXPECT_EQ(AstNode::computeCastable(bRefp, aRefp, nullp), CastableResult::COMPATIBLE);
    // The common type of B and C branches is A's.
    AstVarRef* const bExprp = own(varRef("b"));
    bExprp->dtypep(bRefp);
    AstVarRef* const cExprp = own(varRef("c"));
    cExprp->dtypep(cRefp);
    // B and C both extend A directly, so the search for a common type ends at A.
    AstNodeDType* const commonp = AstNode::getCommonClassTypep(bExprp, cExprp);
    ASSERT_TRUE(TN_IS(commonp, ClassRefDType));
    EXPECT_EQ(static_cast<AstClassRefDType*>(commonp)->classp(), ap);
    EXPECT_STREQ(castableName(CastableResult::DYNAMIC_CLASS), "DYNAMIC_CLASS");
}

TEST_F(AstDTypeOps, Inheritance) {
    AstClass* const ap = klass("A", nullptr);
    AstClass* const bp = klass("B", ap);
    AstClass* const cp = klass("C", bp);
    // The derived class comes first. A class counts as extended from itself, and a null derived
    // class gives false.
    EXPECT_TRUE(AstClass::isClassExtendedFrom(cp, cp));
    EXPECT_TRUE(AstClass::isClassExtendedFrom(cp, ap));
    EXPECT_FALSE(AstClass::isClassExtendedFrom(ap, cp));
    EXPECT_FALSE(AstClass::isClassExtendedFrom(nullptr, ap));
    // For a class with no base, the base-most class is the class itself.
    EXPECT_EQ(AstClass::baseMostClassp(cp), ap);
    EXPECT_EQ(AstClass::baseMostClassp(ap), ap);
    // A clause whose class reference still has open parameters is unresolved.
    AstClass* const openp = klass("P", ap);
    // Adding a parameter pin to the extends clause's class reference leaves it unresolved.
    // classIfResolvedp then returns nullptr, while classp() aborts.
    static_cast<AstClassRefDType*>(openp->extendsp()->childDTypep())->addParamsp(new AstPin{testFileLine()});
    EXPECT_EQ(openp->extendsp()->classIfResolvedp(), nullptr);
    EXPECT_DEATH(openp->extendsp()->classp(), "Extended class is unresolved");
}

TEST_F(AstDTypeOps, ForwardTypes) {
    AstStructDType* const structp = type(new AstStructDType{testFileLine()});
    AstUnionDType* const unionp = type(new AstUnionDType{testFileLine()});
    AstClassRefDType* const classRefp = classRef(klass("A", nullptr));
    EXPECT_TRUE(AstNode::matchesFwdType(FwdTypeKind::STRUCT, structp));
    EXPECT_FALSE(AstNode::matchesFwdType(FwdTypeKind::STRUCT, unionp));
    // A class reference satisfies the INTERFACE_CLASS kind. NONE matches a null type, while any
    // other kind requires one.
    EXPECT_TRUE(AstNode::matchesFwdType(FwdTypeKind::INTERFACE_CLASS, classRefp));
    EXPECT_TRUE(AstNode::matchesFwdType(FwdTypeKind::NONE, nullptr));
    EXPECT_FALSE(AstNode::matchesFwdType(FwdTypeKind::ENUM, nullptr));
    AstTypedef* const typedefp = own(new AstTypedef{testFileLine()});
    typedefp->dtypep(unionp);
    // A typedef is matched by the dtype it names, here a union.
    EXPECT_TRUE(AstNode::matchesFwdType(FwdTypeKind::UNION, typedefp));
    // A kind value outside the handled cases aborts.
    EXPECT_DEATH(AstNode::matchesFwdType(static_cast<FwdTypeKind>(7), structp), "Bad case");
}

TEST_F(AstDTypeOps, ContainerNames) {
    AstBasicDType* const intp = m_tablep->findBasicDType(testFileLine(), TBasicKeyword::INT);
    AstBasicDType* const stringp = m_tablep->findBasicDType(testFileLine(), TBasicKeyword::STRING);
    EXPECT_EQ(intp->prettyDTypeName(false), "int");
    AstQueueDType* const queuep = type(new AstQueueDType{testFileLine(), intp});
    EXPECT_EQ(queuep->prettyDTypeName(false), "int$[$]");
    struct Case {
        uint32_t bound;
        const char* text;
    };
    // A bound of 15 prints as $:15. A bound of 0 prints the same as an unbounded queue.
    for (const Case& c : {Case{15, "int$[$:15]"}, Case{0, "int$[$]"}}) {
        AstQueueDType* const boundedp = own(new AstQueueDType{testFileLine(), intp});
        // The bound is linked as a child of the queue, which sits in m_owned, so the bound is
        // freed with the queue.
        boundedp->boundp(new AstConst{testFileLine(), c.bound});
        EXPECT_EQ(boundedp->prettyDTypeName(true), c.text);
    }
    AstQueueDType* const exprBoundp = own(new AstQueueDType{testFileLine(), intp});
    // The variable gets its own m_owned entry because the reference only points at it and does not
    // hold it as a child.
    exprBoundp->boundp(new AstVarRef{testFileLine(), own(new AstVar{testFileLine()})});
    EXPECT_EQ(exprBoundp->prettyDTypeName(false), "int$[$]") << "a bound that is not a constant is not shown";
    AstAssocArrayDType* const assocp = type(new AstAssocArrayDType{testFileLine(), intp, stringp});
    // The constructor takes the element type first; the key type string is printed inside the
    // brackets after the element.
    EXPECT_EQ(assocp->prettyDTypeName(false), "int$[string]");
    // Element types held as children are used when there is no reference.
    AstQueueDType* const nestedp = own(new AstQueueDType{testFileLine()});
    nestedp->childDTypep(new AstAssocArrayDType{testFileLine(), intp, stringp});
    // Inner dimensions print first, so the queue's $[$] follows the associative array's [string].
    EXPECT_EQ(nestedp->prettyDTypeName(false), "int$[string]$[$]");
    AstBasicDType* const bitsp = own(new AstBasicDType{testFileLine(), TBasicKeyword::BIT});
    bitsp->declRange(TDeclRange{0, 3, true});
    // The declared range prints in the order given, here [0:3] rather than [3:0].
    EXPECT_EQ(bitsp->prettyDTypeName(false), "bit[0:3]");
}

TEST_F(AstDTypeOps, DimensionsAndKinds) {
    AstBasicDType* const logic8p = m_tablep->findSizedBasicDType(testFileLine(), TBasicKeyword::LOGIC, 8, 8, 0);
    AstUnpackArrayDType* const innerp = type(new AstUnpackArrayDType{testFileLine()});
    innerp->refDTypep(logic8p);
    AstUnpackArrayDType* const outerp = type(new AstUnpackArrayDType{testFileLine()});
    outerp->refDTypep(innerp);
    // The walk follows unpacked arrays directly nested through refDTypep, outermost first.
    EXPECT_EQ(AstNode::collectIntoVector(outerp), (std::vector<AstUnpackArrayDType*>{outerp, innerp}));
    AstRefDType* const refp = type(new AstRefDType{testFileLine()});
    refp->refDTypep(innerp);
    AstUnpackArrayDType* const viaRefp = type(new AstUnpackArrayDType{testFileLine()});
    viaRefp->refDTypep(refp);
    // The walk stops at an AstRefDType, so an array whose element is a ref gives only itself.
    EXPECT_EQ(AstNode::collectIntoVector(viaRefp), (std::vector<AstUnpackArrayDType*>{viaRefp}));

    // Unpacked, queue, dynamic and associative arrays give true. Basic types, refs, packed arrays
    // and null give false.
    EXPECT_TRUE(AstNode::isDTypeKindSet(outerp));
    EXPECT_TRUE(AstNode::isDTypeKindSet(type(new AstQueueDType{testFileLine(), logic8p})));
    EXPECT_TRUE(AstNode::isDTypeKindSet(type(new AstDynArrayDType{testFileLine(), logic8p})));
    EXPECT_TRUE(AstNode::isDTypeKindSet(type(new AstAssocArrayDType{testFileLine(), logic8p, logic8p})));
    EXPECT_FALSE(AstNode::isDTypeKindSet(logic8p));
    EXPECT_FALSE(AstNode::isDTypeKindSet(refp));
    EXPECT_FALSE(AstNode::isDTypeKindSet(type(new AstPackArrayDType{testFileLine()})));
    EXPECT_FALSE(AstNode::isDTypeKindSet(nullptr));

    struct Case {
        int width;
        int64_t pow2;
    };
    // The result is the smallest power of two at or above the width, with widths 0 and 1 both
    // giving 1: 33 gives 64 and 65 gives 128. (1 << 30) + 1 gives 1 << 31, which is beyond int, so
    // pow2 is int64_t.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 4}, Case{33, 64}, Case{64, 64}, Case{65, 128},
                          Case{(1 << 30) + 1, int64_t{1} << 31}}) {
        AstBasicDType* const sizedp = own(new AstBasicDType{testFileLine(), TBasicKeyword::LOGIC});
        sizedp->widthSet(c.width, c.width);
        EXPECT_EQ(sizedp->widthRoundedPow2(), c.pow2) << c.width;
    }
}

TEST_F(AstDTypeOps, ConditionalTypeAndFormatKind) {
    AstClass* const ap = klass("A", nullptr);
    AstClassRefDType* const bRefp = classRef(klass("B", ap));
    AstClassRefDType* const cRefp = classRef(klass("C", ap));
    AstClassRefDType* const xRefp = classRef(klass("X", nullptr));
    AstBasicDType* const logic8p = m_tablep->findSizedBasicDType(testFileLine(), TBasicKeyword::LOGIC, 8, 8, 0);
    // The references made by typed() are not owned, because each becomes a child of an AstCond
    // that is.
    auto typed = [&](const char* name, AstNodeDType* dtypep) {
        AstVarRef* const refp = varRef(name);
        refp->dtypep(dtypep);
        return refp;
    };
    auto cond = [&](AstNodeExpr* thenp, AstNodeExpr* elsep) {
        return own(new AstCond{testFileLine(), typed("s", logic8p), thenp, elsep});
    };
    // The conditional's dtype is already set when the node is built. Equal branch types give that
    // type.
    EXPECT_EQ(cond(typed("x", logic8p), typed("y", logic8p))->dtypep(), logic8p);
    AstNodeDType* const commonp = cond(typed("b", bRefp), typed("c", cRefp))->dtypep();
    ASSERT_TRUE(TN_IS(commonp, ClassRefDType));
    EXPECT_EQ(static_cast<AstClassRefDType*>(commonp)->classp(), ap);
    TqNumber null{testFileLine(), 64, static_cast<uint32_t>(0)};
    // Unlike the plain zero used in Castable, this constant is flagged with isNull and typed as a
    // chandle. It then takes the class type of the other branch.
    null.isNull(true);
    AstConst* const nullp = new AstConst{testFileLine(), null};
    nullp->dtypep(m_tablep->findBasicDType(testFileLine(), TBasicKeyword::CHANDLE));
    EXPECT_EQ(cond(nullp, typed("b", bRefp))->dtypep(), bRefp);
    AstConst* const eightp = new AstConst{testFileLine(), TqNumber{testFileLine(), 8, static_cast<uint32_t>(5)}};
    eightp->dtypep(logic8p);
    EXPECT_EQ(cond(typed("b", bRefp), eightp)->dtypep(), bRefp) << "only one branch is a class handle";
    // Branches B and X share no base class, so building the conditional aborts.
    EXPECT_DEATH(cond(typed("b", bRefp), typed("x", xRefp)), "No common base class exists");

    AstBasicDType* const stringp = m_tablep->findBasicDType(testFileLine(), TBasicKeyword::STRING);
    AstBasicDType* const realp = m_tablep->findBasicDType(testFileLine(), TBasicKeyword::DOUBLE);
    // With no argument node, the kind comes from the dtype: 'S' for string, 'D' for double, and
    // '#' for other types or a null dtype.
    EXPECT_EQ(AstSFormatArg::formatKindOf(nullptr, stringp), 'S');
    EXPECT_EQ(AstSFormatArg::formatKindOf(nullptr, realp), 'D');
    EXPECT_EQ(AstSFormatArg::formatKindOf(nullptr, logic8p), '#');
    EXPECT_EQ(AstSFormatArg::formatKindOf(nullptr, nullptr), '#');
    AstSFormatArg* const argp = own(new AstSFormatArg{testFileLine()});
    argp->formatAttr('D');
    // An argument whose format attribute is set overrides the dtype-based kind, so a string gives
    // 'D' here.
    EXPECT_EQ(AstSFormatArg::formatKindOf(argp, stringp), 'D');
}
