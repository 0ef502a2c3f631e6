// C++ declaration texts and DPI argument texts of data types and variables.

#include "ast_fixture.h"

namespace {

// Each test gets a fresh netlist that is registered globally, so type lookups go through that
// netlist's type table. Type nodes are handed to the table and freed with the root. Variables,
// which are not table types, are kept in m_owned and freed in TearDown.
class AstCppText : public AstTest {
protected:
    void SetUp() override {
        AstTest::SetUp();
        m_rootp = new AstNetlist{testFileLine()};
        m_tablep = m_rootp->typeTablep();
        tqGlobal.netlist(m_rootp);
    }
    void TearDown() override {
        // Variables in m_owned point at dtypes held in the root's type table, so they are deleted
        // before the root.
        for (AstNode* p : m_owned) p->deleteTree();
        m_rootp->deleteTree();
        // BasicTypes switches protectIds on, and the flag is global. Resetting it keeps that
        // setting from reaching later tests in the same process.
        tqGlobal.opt.protectIds = false;
        AstTest::TearDown();
    }
    // The one width is passed as both width arguments. The default signedness of 2 is forwarded
    // unchanged; tests that need a different value pass 0 explicitly.
    AstBasicDType* sized(TBasicKeyword keyword, int width, uint8_t signedness = 2) {
        return m_tablep->findSizedBasicDType(testFileLine(), keyword, width, width, signedness);
    }
    AstBasicDType* basic(TBasicKeyword keyword) { return m_tablep->findBasicDType(testFileLine(), keyword); }
    // Unlike the helper of the same name in the dtype-ops fixture, this own() adds the node to the
    // type table, so the node is freed when the root is deleted rather than through m_owned.
    template <typename T>
    T* own(T* nodep) {
        m_tablep->addTypesp(nodep);
        return nodep;
    }
    // unpacked() calls this as range(0, count - 1), so a count of 4 gives [0:3]. A count of 0
    // would wrap to 0xFFFFFFFF as uint32_t, so callers must pass at least 1.
    AstRange* range(uint32_t left, uint32_t right) {
        AstRange* const rangep = new AstRange{testFileLine()};
        rangep->leftp(constant(left));
        rangep->rightp(constant(right));
        return rangep;
    }
    AstUnpackArrayDType* unpacked(AstNodeDType* elementp, uint32_t count) {
        AstUnpackArrayDType* const arrayp = new AstUnpackArrayDType{testFileLine()};
        arrayp->refDTypep(elementp);
        arrayp->rangep(range(0, count - 1));
        // The array is its own dtypep and copies the element's width. The element count lives only
        // in the range and shows up as the second template argument in the C++ text.
        arrayp->dtypep(arrayp);
        arrayp->widthSet(elementp->width(), elementp->width());
        return own(arrayp);
    }
    // New nodes have protect on by default (see FreshNode in the edit tests). It is switched off
    // here so the texts carry the name as given, such as "o" or "i".
    AstVar* var(const std::string& name, AstNodeDType* dtypep, AstVar::Direction dir) {
        AstVar* const varp = new AstVar{testFileLine(), TVarType::VAR, name, dtypep};
        varp->direction(dir);
        varp->protect(false);
        m_owned.push_back(varp);
        return varp;
    }

    AstNetlist* m_rootp = nullptr;
    AstTypeTable* m_tablep = nullptr;
    std::vector<AstNode*> m_owned;
};

}  // namespace

// Widths of 7, 16, 32 and 64 choose CData, SData, IData and QData, with the bit range in a
// trailing comment. Width 100 needs ceil(100/32) = 4 words, which gives TzWide<4>.
TEST_F(AstCppText, BasicTypes) {
    using K = TBasicKeyword;
    struct Case {
        K keyword;
        int width;
        const char* expect;
    };
    const Case cases[] = {
        {K::LOGIC, 7, "CData/*6:0*/"},    {K::BIT, 16, "SData/*15:0*/"},          {K::INT, 32, "IData/*31:0*/"},
        {K::LOGIC, 64, "QData/*63:0*/"},  {K::LOGIC, 100, "TzWide<4>/*99:0*/"},   {K::DOUBLE, 64, "double"},
        {K::STRING, 64, "std::string"},   {K::CHARPTR, 0, "const char*"},         {K::EVENT, 1, "TzEvent"},
    };
    for (const Case& c : cases) {
        AstBasicDType* const typep = sized(c.keyword, c.width);
        EXPECT_EQ(typep->cppTypeParts(false, false).type, c.expect) << basicKeywordName(c.keyword) << c.width;
    }
    // With protectIds on, the range comment is dropped and only the bare type name "CData" is
    // left.
    tqGlobal.opt.protectIds = true;
    EXPECT_EQ(sized(K::LOGIC, 7)->cppTypeParts(false, false).type, "CData");
    // The earlier EVENT case ran with this netlist flag off. Once it is set, the same event type
    // prints as TzAssignableEvent instead of TzEvent.
    m_rootp->eventAssigned(true);
    EXPECT_EQ(sized(K::EVENT, 1)->cppTypeParts(false, false).type, "TzAssignableEvent");
}

TEST_F(AstCppText, Containers) {
    AstBasicDType* const intp = basic(TBasicKeyword::INT);
    AstBasicDType* const bytep = basic(TBasicKeyword::BYTE);
    // A bound of 7 prints as 8 in the template argument, one more than the bound. A queue with no
    // bound has no second argument.
    AstQueueDType* const bounded = own(new AstQueueDType{testFileLine(), intp});
    bounded->boundp(constant(7));
    EXPECT_EQ(bounded->cppTypeParts(false, false).type, "TzQueue<IData/*31:0*/, 8>");
    EXPECT_EQ(own(new AstQueueDType{testFileLine(), intp})->cppTypeParts(false, false).type, "TzQueue<IData/*31:0*/>");
    // The constructor takes the element type first and the key type second, but the text puts the
    // key first: byte element with int key gives TzAssocArray<IData, CData>.
    EXPECT_EQ(own(new AstAssocArrayDType{testFileLine(), bytep, intp})->cppTypeParts(false, false).type,
              "TzAssocArray<IData/*31:0*/, CData/*7:0*/>");
    // Wildcard arrays use std::string keys. Dynamic arrays produce the same text as an unbounded
    // queue.
    EXPECT_EQ(own(new AstWildcardArrayDType{testFileLine(), bytep})->cppTypeParts(false, false).type,
              "TzAssocArray<std::string, CData/*7:0*/>");
    EXPECT_EQ(own(new AstDynArrayDType{testFileLine(), intp})->cppTypeParts(false, false).type,
              "TzQueue<IData/*31:0*/>");
    AstUnpackArrayDType* const inner = unpacked(intp, 2);
    // Nesting puts the inner array's count, 2, innermost and the outer count, 4, outermost.
    EXPECT_EQ(unpacked(inner, 4)->cppTypeParts(false, false).type,
              "TzUnpacked<TzUnpacked<IData/*31:0*/, 2>, 4>");
}

TEST_F(AstCppText, PackedArrayInPackedContext) {
    AstPackArrayDType* const arrayp = own(new AstPackArrayDType{testFileLine()});
    arrayp->refDTypep(sized(TBasicKeyword::LOGIC, 8));
    arrayp->rangep(range(3, 0));
    // With the second flag set, the element type and the dimensions come back separately. Range
    // 3..0 has four elements, so dims is "[4]".
    const AstNodeDType::CppTypeParts parts = arrayp->cppTypeParts(false, true);
    EXPECT_EQ(parts.type, "CData/*7:0*/");
    EXPECT_EQ(parts.dims, "[4]");
    EXPECT_EQ(arrayp->cppDeclText("f", false, false, true), "CData/*7:0*/ f[4]");
    // The third argument selects the reference form, which needs parentheses: (&f)[4].
    EXPECT_EQ(arrayp->cppDeclText("f", false, true, true), "CData/*7:0*/ (&f)[4]");
    // A string has no packed representation, so asking for packed-context text aborts.
    EXPECT_DEATH(basic(TBasicKeyword::STRING)->cppTypeParts(false, true), "Unsupported type for packed struct or union");
}

TEST_F(AstCppText, VariableParamText) {
    AstBasicDType* const bytep = sized(TBasicKeyword::LOGIC, 8);
    // OUTPUT is passed by reference, INPUT by value, and CONSTREF by const reference.
    EXPECT_EQ(var("o", bytep, AstVar::OUTPUT)->cppParamText(true, false, true), "CData/*7:0*/ &o");
    EXPECT_EQ(var("i", bytep, AstVar::INPUT)->cppParamText(true, false, true), "CData/*7:0*/ i");
    EXPECT_EQ(var("c", bytep, AstVar::CONSTREF)->cppParamText(true, false, true), "const CData/*7:0*/ &c");
    AstVar* const staticp = var("s", bytep, AstVar::NONE);
    staticp->isStatic(true);
    EXPECT_EQ(staticp->cppParamText(true, false, false), "static CData/*7:0*/ s");
    // Giving a class name qualifies the variable as Top::s and drops the static keyword, which the
    // unqualified form on the line above keeps.
    EXPECT_EQ(staticp->cppParamText(true, false, false, "Top"), "CData/*7:0*/ Top::s");
    EXPECT_DEATH(staticp->cppParamText(true, true, false), "Internal data is never passed as return");
}

TEST_F(AstCppText, PublicArgText) {
    // A 100-bit input becomes a const reference to a 4-word uint32_t array. A 1-bit output maps to
    // bool&, and an int input is passed as uint32_t by value.
    EXPECT_EQ(var("w", sized(TBasicKeyword::LOGIC, 100), AstVar::INPUT)->cppPublicArgText(true, false),
              "const uint32_t (& w)[4]");
    EXPECT_EQ(var("b", sized(TBasicKeyword::LOGIC, 1), AstVar::OUTPUT)->cppPublicArgText(true, false), "bool& b");
    EXPECT_EQ(var("n", basic(TBasicKeyword::INT), AstVar::INPUT)->cppPublicArgText(true, false), "uint32_t n");
    EXPECT_EQ(var("r", basic(TBasicKeyword::DOUBLE), AstVar::OUTPUT)->cppPublicArgText(true, false), "double &r");
    AstVar* const widep = var("x", sized(TBasicKeyword::LOGIC, 65), AstVar::OUTPUT);
    // An output wider than 64 bits is reported on stderr and the call returns, so stderr is
    // captured and searched for the message instead of using a death test.
    testing::internal::CaptureStderr();
    widep->cppPublicArgText(false, true);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Unsupported: Public functions with >64 bit outputs"), std::string::npos) << err;
}

TEST_F(AstCppText, DpiArgType) {
    struct Case {
        AstVar* varp;
        std::string prototype;
        std::string forReturn;
    };
    // Passing 0 as signedness makes this 32-bit INT print as "unsigned int", while the table's
    // default INT prints as "int".
    AstVar* const uintp = var("u", sized(TBasicKeyword::INT, 32, 0), AstVar::INPUT);
    const Case cases[] = {
        {var("a", sized(TBasicKeyword::BIT, 8), AstVar::INPUT), "const svBitVecVal* a", "svBitVecVal"},
        {var("l", sized(TBasicKeyword::LOGIC, 4), AstVar::OUTPUT), "svLogicVecVal* l", "svLogicVecVal"},
        {var("s", sized(TBasicKeyword::LOGIC, 1), AstVar::INPUT), "svLogic s", "svLogic"},
        {var("n", basic(TBasicKeyword::INT), AstVar::OUTPUT), "int* n", "int"},
        {uintp, "unsigned int u", "unsigned int"},
        {var("m", unpacked(basic(TBasicKeyword::INT), 4), AstVar::INPUT), "const int* m", "int"},
        {var("t", unpacked(basic(TBasicKeyword::STRING), 2), AstVar::INPUT), "const char** t", "const char*"},
    };
    for (const Case& c : cases) {
        // The second flag drops the name and the const or pointer decoration, leaving the return
        // type: "const svBitVecVal* a" becomes "svBitVecVal". Unpacked arrays are passed as a
        // pointer to their element type.
        EXPECT_EQ(c.varp->dpiArgType(true, false), c.prototype);
        EXPECT_EQ(c.varp->dpiArgType(true, true), c.forReturn);
    }
    AstVar* const tmpp = var("v", unpacked(unpacked(sized(TBasicKeyword::BIT, 64), 3), 2), AstVar::INPUT);
    // Nested unpacked dimensions are flattened, 3 x 2 = 6 elements. Each 64-bit element takes two
    // 32-bit svBitVecVal words, so the array has 6 x 2 = 12 entries.
    EXPECT_EQ(tmpp->dpiTmpVarType("tmp"), "svBitVecVal tmp[12]");
    AstVar* const openp = var("o", unpacked(unpacked(basic(TBasicKeyword::INT), 3), 2), AstVar::INPUT);
    openp->isDpiOpenArray(true);
    // An open array gets one handle per element, so the count stays at 6 with no word
    // multiplication.
    EXPECT_EQ(openp->dpiTmpVarType("tmp"), "const svOpenArrayHandle tmp[6]");
    AstStructDType* const structp = own(new AstStructDType{testFileLine()});
    structp->dtypep(structp);
    // A struct has no DPI mapping here, so its type text comes out as UNKNOWN.
    EXPECT_EQ(var("x", structp, AstVar::INPUT)->dpiArgType(true, false), "UNKNOWN x");
}
