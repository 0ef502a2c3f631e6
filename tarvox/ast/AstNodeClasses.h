#pragma once
// Concrete node classes that hold data of their own beyond links and pointer members:
// names, constant values, type keywords. Every other concrete class is generated.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "AstNodeBases.h"
#include "TqNumber.h"
#include "TCMethod.h"

// The root of the design. It makes the type table and the constant pool and hangs them
// under its miscellaneous list.
class AstNetlist final : public AstNode {
public:
    AstNetlist();
    explicit AstNetlist(FileLine* fl);
    TQ_ASTGEN_MEMBERS_AstNetlist;
    std::string name() const override { return "$root"; }
    // Time unit and precision: 0 "100s" .. 17 "1fs", 18 "NONE".
    uint8_t timeunit() const { return m_timeunit; }
    uint8_t timeprecision() const { return m_timeprecision; }
    void dump(std::ostream& os) const override;
    // Some event variable of the design is assigned (set by the width pass).
    bool eventAssigned() const { return m_eventAssigned; }
    void eventAssigned(bool flag) { m_eventAssigned = flag; }
    // The parameter a folded constant came from: empty for a constant without one.
    std::string origParamNameOf(const AstConst* constp) const;
    void setOrigParamName(const AstConst* constp, const std::string& name);

private:
    // Kept here rather than in the constants, as few of them have a name.
    std::unordered_map<const AstConst*, std::string> m_origParamNames;
    bool m_eventAssigned = false;
    uint8_t m_timeunit = 18;
    uint8_t m_timeprecision = 18;
};

// A constant: a four-state number of any width, a real or a string.
class AstConst final : public AstNodeExpr {
public:
    explicit AstConst(FileLine* fl) : AstNodeExpr{TNType::AstConst, fl}, m_num{fl} {}
    AstConst(FileLine* fl, uint32_t value) : AstNodeExpr{TNType::AstConst, fl}, m_num{fl, 32, value} {}
    AstConst(FileLine* fl, const TqNumber& num) : AstNodeExpr{TNType::AstConst, fl}, m_num{num} {}
    TQ_ASTGEN_MEMBERS_AstConst;
    const TqNumber& num() const { return m_num; }
    TqNumber& num() { return m_num; }
    std::string name() const override { return m_num.ascii(); }
    void hashRule(TNHashRule& rule) const override { rule.add(m_num.toHash()); }
    bool same(const AstNode* samep) const override {
        return m_num.isCaseEq(static_cast<const AstConst*>(samep)->m_num);
    }
    // The name of the parameter this constant was folded from, held by the netlist.
    bool hasOrigParamName() const { return m_hasOrigParamName; }
    std::string origParamName() const;
    void origParamName(const std::string& name);
    void relinkAfterClone() override;
    void dump(std::ostream& os) const override;
    void dumpJsonFields(std::ostream& os) const override;

private:
    TqNumber m_num;
    bool m_hasOrigParamName = false;
};

// The conditional operator; between two class handles (or a handle and null) its type is
// their common class type.
class AstCond final : public AstNodeTriop {
public:
    explicit AstCond(FileLine* fl) : AstNodeTriop{TNType::AstCond, fl} {}
    AstCond(FileLine* fl, AstNodeExpr* condp, AstNodeExpr* thenp, AstNodeExpr* elsep);
    TQ_ASTGEN_MEMBERS_AstCond;
};

// One argument of a formatted output, with its kind letter.
class AstSFormatArg final : public AstNodeExpr {
public:
    explicit AstSFormatArg(FileLine* fl) : AstNodeExpr{TNType::AstSFormatArg, fl} {}
    TQ_ASTGEN_MEMBERS_AstSFormatArg;
    char formatAttr() const { return m_formatAttr; }
    void formatAttr(char letter) { m_formatAttr = letter; }
    // 'D' real, 'S' string, '#' any other value; an argument node gives its own letter.
    static char formatKindOf(const AstSFormatArg* argp, const AstNodeDType* dtypep);

private:
    char m_formatAttr = '#';
};

// Variable kinds: "?", "GPARAM", ... "MEMBER" (values 0 to 21).
enum class TVarType : uint8_t {
    UNKNOWN, GPARAM, LPARAM, SPECPARAM, GENVAR, VAR, SUPPLY0, SUPPLY1, WIRE, WREAL, TRIAND, TRIOR,
    TRIWIRE, TRI0, TRI1, PORT, BLOCKTEMP, MODULETEMP, STMTTEMP, XTEMP, IFACEREF, MEMBER
};
const char* varTypeName(TVarType type);

class AstVar final : public AstNode {
public:
    explicit AstVar(FileLine* fl) : AstNode{TNType::AstVar, fl} {}
    AstVar(FileLine* fl, const std::string& name) : AstNode{TNType::AstVar, fl} { this->name(name); }
    AstVar(FileLine* fl, TVarType type, const std::string& name, AstNodeDType* dtypep)
        : AstNode{TNType::AstVar, fl}, m_varType{type} {
        this->name(name);
        m_origName = name;
        this->dtypep(dtypep);
    }
    TQ_ASTGEN_MEMBERS_AstVar;
    void hashRule(TNHashRule& rule) const override;
    bool hasDType() const override { return true; }
    TQ_AST_NAMED_MEMBERS(AstVar);
    std::string origName() const override { return m_origName; }
    TVarType varType() const { return m_varType; }
    void varType(TVarType type) { m_varType = type; }
    bool isConst() const { return m_isConst; }
    void isConst(bool flag) { m_isConst = flag; }
    bool isStatic() const { return m_isStatic; }
    void isStatic(bool flag) { m_isStatic = flag; }
    bool constPoolEntry() const { return m_constPoolEntry; }
    void constPoolEntry(bool flag) { m_constPoolEntry = flag; }
    // Lifetime: 0 NONE, 1 VAUTOM, 2 VAUTOMI, 3 VSTATIC, 4 VSTATICI.
    enum Lifetime : uint8_t { LIFE_NONE, VAUTOM, VAUTOMI, VSTATIC, VSTATICI };
    Lifetime lifetime() const { return m_lifetime; }
    void lifetime(Lifetime life) { m_lifetime = life; }
    bool isStaticLifetime() const { return m_lifetime == VSTATIC || m_lifetime == VSTATICI; }
    bool isFuncLocal() const { return m_isFuncLocal; }
    void isFuncLocal(bool flag) { m_isFuncLocal = flag; }
    bool isUsedLoopIdx() const { return m_isUsedLoopIdx; }
    void isUsedLoopIdx(bool flag) { m_isUsedLoopIdx = flag; }
    // Port direction: 0 NONE, 1 INPUT, 2 OUTPUT, 3 INOUT, 4 REF, 5 CONSTREF.
    enum Direction : uint8_t { NONE, INPUT, OUTPUT, INOUT, REF, CONSTREF };
    Direction direction() const { return m_direction; }
    void direction(Direction dir) { m_direction = dir; }
    bool isDpiOpenArray() const { return m_isDpiOpenArray; }
    void isDpiOpenArray(bool flag) { m_isDpiOpenArray = flag; }
    bool isReadOnly() const { return m_direction == INPUT || m_direction == CONSTREF; }
    bool isWritable() const { return m_direction == OUTPUT || m_direction == INOUT || m_direction == REF; }
    bool isRefArg() const { return isWritable() || m_direction == CONSTREF; }
    // The variable's type: its type link, else its type child.
    AstNodeDType* declDTypep() const { return dtypep() ? dtypep() : childDTypep(); }
    // C++ texts of the variable in the generated model and its DPI interface.
    std::string cppParamText(bool named, bool forReturn, bool forFunc, const std::string& nameSpace = "",
                             bool asRef = false, bool constRef = false) const;
    std::string cppPublicArgText(bool named, bool forReturn) const;
    std::string dpiArgType(bool named, bool forReturn) const;
    std::string dpiTmpVarType(const std::string& tmpName) const;

private:
    std::string m_origName;
    Direction m_direction = NONE;
    Lifetime m_lifetime = LIFE_NONE;
    bool m_isFuncLocal = false;
    bool m_isUsedLoopIdx = false;
    bool m_isDpiOpenArray = false;
    TVarType m_varType = TVarType::UNKNOWN;
    bool m_isConst = false;
    bool m_isStatic = false;
    bool m_constPoolEntry = false;
};

class AstVarScope final : public AstNode {
public:
    explicit AstVarScope(FileLine* fl) : AstNode{TNType::AstVarScope, fl} {}
    AstVarScope(FileLine* fl, AstScope* scopep, AstVar* varp);
    TQ_ASTGEN_MEMBERS_AstVarScope;
    void hashRule(TNHashRule& rule) const override;
    std::string name() const override;
    bool hasDType() const override { return true; }
    bool isTrace() const { return m_isTrace; }
    void isTrace(bool flag) { m_isTrace = flag; }

private:
    bool m_isTrace = false;
};

class AstVarRef final : public AstNodeVarRef {
public:
    explicit AstVarRef(FileLine* fl) : AstNodeVarRef{TNType::AstVarRef, fl} {}
    AstVarRef(FileLine* fl, AstVar* varp) : AstNodeVarRef{TNType::AstVarRef, fl} {
        this->varp(varp);
        name(varp->name());
    }
    TQ_ASTGEN_MEMBERS_AstVarRef;
    void hashRule(TNHashRule& rule) const override;
    const char* brokenCheckExtra() const;
};

class AstCell final : public AstNode {
public:
    explicit AstCell(FileLine* fl) : AstNode{TNType::AstCell, fl} {}
    TQ_ASTGEN_MEMBERS_AstCell;
    void hashRule(TNHashRule& rule) const override;
    TQ_AST_NAMED_MEMBERS(AstCell);
};

class AstScope final : public AstNode {
public:
    AstScope(FileLine* fl, const std::string& name, AstNodeModule* modp) : AstNode{TNType::AstScope, fl} {
        this->name(name);
        this->modp(modp);
    }
    explicit AstScope(FileLine* fl) : AstNode{TNType::AstScope, fl} {}
    TQ_ASTGEN_MEMBERS_AstScope;
    void hashRule(TNHashRule& rule) const override;
    TQ_AST_NAMED_MEMBERS(AstScope);
};

class AstCFunc final : public AstNode {
public:
    explicit AstCFunc(FileLine* fl) : AstNode{TNType::AstCFunc, fl} {}
    TQ_ASTGEN_MEMBERS_AstCFunc;
    TQ_AST_NAMED_MEMBERS(AstCFunc);
    bool dpiPure() const { return m_dpiPure; }
    void dpiPure(bool flag) { m_dpiPure = flag; }

private:
    bool m_dpiPure = false;
};

// A block that jumps may leave; pure when all its statements are.
class AstJumpBlock final : public AstNodeStmt {
public:
    explicit AstJumpBlock(FileLine* fl) : AstNodeStmt{TNType::AstJumpBlock, fl} {}
    TQ_ASTGEN_MEMBERS_AstJumpBlock;
    bool isPure() const override;
    bool getPurityRecurse() const;

private:
    mutable TNPurity m_purity;
};

// A call of a built-in method of a run-time container or object.
class AstCMethodHard final : public AstNodeExpr {
public:
    explicit AstCMethodHard(FileLine* fl) : AstNodeExpr{TNType::AstCMethodHard, fl} {}
    AstCMethodHard(FileLine* fl, AstNodeExpr* fromp, TCMethod method, AstNodeExpr* pinsp = nullptr)
        : AstNodeExpr{TNType::AstCMethodHard, fl}, m_method{method} {
        this->fromp(fromp);
        if (pinsp) addPinsp(pinsp);
        setPurity();
    }
    TQ_ASTGEN_MEMBERS_AstCMethodHard;
    void hashRule(TNHashRule& rule) const override;
    TCMethod method() const { return m_method; }
    void method(TCMethod method) { m_method = method; }
    std::string name() const override { return m_method.name(); }
    bool same(const AstNode* samep) const override {
        return m_method == static_cast<const AstCMethodHard*>(samep)->m_method;
    }
    bool isPure() const override { return m_pure; }
    // Works out whether the call is free of side effects; after changes of method or arguments.
    void setPurity();

private:
    TCMethod m_method;
    bool m_pure = false;
};

class AstText final : public AstNode {
public:
    explicit AstText(FileLine* fl) : AstNode{TNType::AstText, fl} {}
    AstText(FileLine* fl, const std::string& text) : AstNode{TNType::AstText, fl} { name(text); }
    TQ_ASTGEN_MEMBERS_AstText;
    void hashRule(TNHashRule& rule) const override;
    TQ_AST_NAMED_MEMBERS(AstText);
};

class AstPin final : public AstNode {
public:
    explicit AstPin(FileLine* fl) : AstNode{TNType::AstPin, fl} {}
    TQ_ASTGEN_MEMBERS_AstPin;
    void hashRule(TNHashRule& rule) const override;
    TQ_AST_NAMED_MEMBERS(AstPin);
};

// A system function call with side effects ($random, $fgetc, ...): never pure.
class AstSystemF final : public AstNodeExpr {
public:
    explicit AstSystemF(FileLine* fl) : AstNodeExpr{TNType::AstSystemF, fl} {}
    TQ_ASTGEN_MEMBERS_AstSystemF;
    TQ_AST_NAMED_MEMBERS(AstSystemF);
    bool isPure() const override { return false; }
    bool isGateEligible() const override { return false; }
};

class AstModule final : public AstNodeModule {
public:
    explicit AstModule(FileLine* fl) : AstNodeModule{TNType::AstModule, fl} {}
    AstModule(FileLine* fl, const std::string& name, const std::string& libname)
        : AstNodeModule{TNType::AstModule, fl}, m_origName{name}, m_libname{libname} {
        this->name(name);
    }
    TQ_ASTGEN_MEMBERS_AstModule;
    std::string origName() const override { return m_origName; }
    const std::string& libname() const { return m_libname; }
    // The instance path recorded for messages, when the module has a single instance.
    const std::string& hierName() const { return m_hierName; }
    void hierName(const std::string& text) { m_hierName = text; }

private:
    std::string m_origName;
    std::string m_libname = "work";
    std::string m_hierName;
};

//######################################################################
// Basic data types

// Keyword of a basic type, 0 "%E-unk" to 27 "LOGIC_IMPLICIT".
enum class TBasicKeyword : uint8_t {
    UNKNOWN, BIT, BYTE, CHANDLE, VOID, EVENT, INT, INTEGER, LOGIC, LONGINT, DOUBLE, SHORTINT, TIME,
    STRING, UNTYPED, SCOPEPTR, CHARPTR, MTASKSTATE, DELAY_SCHEDULER, TRIGGER_SCHEDULER,
    DYNAMIC_TRIGGER_SCHEDULER, FORK_SYNC, PROCESS_REFERENCE, RANDOM_GENERATOR, RANDOM_STDGENERATOR,
    UINT32, UINT64, LOGIC_IMPLICIT
};
inline constexpr int TBASIC_KEYWORD_COUNT = 28;
const char* basicKeywordName(TBasicKeyword keyword);
const char* basicKeywordDpiType(TBasicKeyword keyword);

// A declared range as numbers; not ranged means no declared range (bounds 0).
struct TDeclRange {
    int32_t left = 0;
    int32_t right = 0;
    bool ranged = false;
    int32_t hi() const { return left > right ? left : right; }
    int32_t lo() const { return left > right ? right : left; }
    int32_t elements() const { return hi() - lo() + 1; }
    bool operator==(const TDeclRange&) const = default;
};

class AstBasicDType final : public AstNodeDType {
public:
    explicit AstBasicDType(FileLine* fl) : AstNodeDType{TNType::AstBasicDType, fl} {
        init(TBasicKeyword::LOGIC_IMPLICIT, 2, 0, -1, nullptr);
    }
    AstBasicDType(FileLine* fl, TBasicKeyword keyword, uint8_t signedness = 2, int wantWidth = 0,
                  int wantWidthMin = -1, AstRange* rangep = nullptr)
        : AstNodeDType{TNType::AstBasicDType, fl} {
        init(keyword, signedness, wantWidth, wantWidthMin, rangep);
    }
    TQ_ASTGEN_MEMBERS_AstBasicDType;
    void init(TBasicKeyword keyword, uint8_t signedness, int wantWidth, int wantWidthMin, AstRange* rangep);
    void foldConstRange();
    TBasicKeyword keyword() const { return m_keyword; }
    const TDeclRange& declRange() const { return m_range; }
    void declRange(const TDeclRange& range) { m_range = range; }
    bool isFourstate() const override;
    std::string name() const override { return basicKeywordName(m_keyword); }
    bool same(const AstNode* samep) const override;
    void hashRule(TNHashRule& rule) const override;
    void dumpShortText(std::ostream& os) const override;
    std::string prettyDTypeName(bool full) const override;
    const char* brokenCheckExtra() const;

    // The key under which the type table shares equal basic types.
    using Key = std::tuple<int, int, uint8_t, uint8_t, int32_t, int32_t, bool>;
    Key key() const {
        return Key{width(), widthMin(), signedness(), static_cast<uint8_t>(m_keyword), m_range.left,
                   m_range.right, m_range.ranged};
    }

private:
    TBasicKeyword m_keyword = TBasicKeyword::UNKNOWN;
    TDeclRange m_range;
};

// Associative array: value type and key type, each as a reference or as a child.
class AstAssocArrayDType final : public AstNodeDType {
public:
    explicit AstAssocArrayDType(FileLine* fl) : AstNodeDType{TNType::AstAssocArrayDType, fl} {}
    AstAssocArrayDType(FileLine* fl, AstNodeDType* valuep, AstNodeDType* keyp)
        : AstNodeDType{TNType::AstAssocArrayDType, fl} {
        refDTypep(valuep);
        keyDTypep(keyp);
        dtypep(this);
    }
    TQ_ASTGEN_MEMBERS_AstAssocArrayDType;
    void hashRule(TNHashRule& rule) const override;
    AstNodeDType* subDTypep() const override { return refDTypep() ? refDTypep() : childDTypep(); }
    AstNodeDType* keySubDTypep() const { return keyDTypep() ? keyDTypep() : keyChildDTypep(); }
    std::string prettyDTypeName(bool full) const override;
    const char* brokenCheckExtra() const;
};

// Containers whose element type is a reference or a child.
// A queue, optionally bounded.
class AstQueueDType final : public AstNodeDType {
public:
    explicit AstQueueDType(FileLine* fl) : AstNodeDType{TNType::AstQueueDType, fl} {}
    AstQueueDType(FileLine* fl, AstNodeDType* elementp) : AstNodeDType{TNType::AstQueueDType, fl} {
        refDTypep(elementp);
        dtypep(this);
    }
    TQ_ASTGEN_MEMBERS_AstQueueDType;
    void hashRule(TNHashRule& rule) const override;
    AstNodeDType* subDTypep() const override { return refDTypep() ? refDTypep() : childDTypep(); }
    std::string prettyDTypeName(bool full) const override;
};

// A dynamic array.
class AstDynArrayDType final : public AstNodeDType {
public:
    explicit AstDynArrayDType(FileLine* fl) : AstNodeDType{TNType::AstDynArrayDType, fl} {}
    AstDynArrayDType(FileLine* fl, AstNodeDType* elementp) : AstNodeDType{TNType::AstDynArrayDType, fl} {
        refDTypep(elementp);
        dtypep(this);
    }
    TQ_ASTGEN_MEMBERS_AstDynArrayDType;
    void hashRule(TNHashRule& rule) const override;
    AstNodeDType* subDTypep() const override { return refDTypep() ? refDTypep() : childDTypep(); }
};

// The queue of sampled values.
class AstSampleQueueDType final : public AstNodeDType {
public:
    explicit AstSampleQueueDType(FileLine* fl) : AstNodeDType{TNType::AstSampleQueueDType, fl} {}
    AstSampleQueueDType(FileLine* fl, AstNodeDType* elementp) : AstNodeDType{TNType::AstSampleQueueDType, fl} {
        refDTypep(elementp);
        dtypep(this);
    }
    TQ_ASTGEN_MEMBERS_AstSampleQueueDType;
    void hashRule(TNHashRule& rule) const override;
    AstNodeDType* subDTypep() const override { return refDTypep() ? refDTypep() : childDTypep(); }
};

// An unsized array.
class AstUnsizedArrayDType final : public AstNodeDType {
public:
    explicit AstUnsizedArrayDType(FileLine* fl) : AstNodeDType{TNType::AstUnsizedArrayDType, fl} {}
    AstUnsizedArrayDType(FileLine* fl, AstNodeDType* elementp) : AstNodeDType{TNType::AstUnsizedArrayDType, fl} {
        refDTypep(elementp);
        dtypep(this);
    }
    TQ_ASTGEN_MEMBERS_AstUnsizedArrayDType;
    void hashRule(TNHashRule& rule) const override;
    AstNodeDType* subDTypep() const override { return refDTypep() ? refDTypep() : childDTypep(); }
};

// An associative array with a wildcard index.
class AstWildcardArrayDType final : public AstNodeDType {
public:
    explicit AstWildcardArrayDType(FileLine* fl) : AstNodeDType{TNType::AstWildcardArrayDType, fl} {}
    AstWildcardArrayDType(FileLine* fl, AstNodeDType* elementp) : AstNodeDType{TNType::AstWildcardArrayDType, fl} {
        refDTypep(elementp);
        dtypep(this);
    }
    TQ_ASTGEN_MEMBERS_AstWildcardArrayDType;
    void hashRule(TNHashRule& rule) const override;
    AstNodeDType* subDTypep() const override { return refDTypep() ? refDTypep() : childDTypep(); }
};


// The canonical data types of the design, owned by the netlist.
class AstTypeTable final : public AstNode {
public:
    explicit AstTypeTable(FileLine* fl) : AstNode{TNType::AstTypeTable, fl} {}
    TQ_ASTGEN_MEMBERS_AstTypeTable;
    AstBasicDType* findBasicDType(FileLine* fl, TBasicKeyword keyword);
    AstBasicDType* findSizedBasicDType(FileLine* fl, TBasicKeyword keyword, int width, int widthMin,
                                       uint8_t signedness);
    AstBasicDType* findRangedBasicDType(FileLine* fl, TBasicKeyword keyword, const TDeclRange& range,
                                        int widthMin, uint8_t signedness);
    // The canonical type of a basic type's key: for a probe outside the tree a copy is added
    // when the key is new; a type already in the table becomes canonical itself.
    AstBasicDType* findInsertSameDType(AstBasicDType* nodep);
    AstConstraintRefDType* findConstraintRefDType(FileLine* fl);
    AstEmptyQueueDType* findEmptyQueueDType(FileLine* fl);
    AstQueueDType* findQueueIndexDType(FileLine* fl);
    AstStreamDType* findStreamDType(FileLine* fl);
    AstVoidDType* findVoidDType(FileLine* fl);
    void clearCaches();
    void rebuildCaches();

private:
    std::array<AstBasicDType*, TBASIC_KEYWORD_COUNT> m_basicps{};
    std::map<AstBasicDType::Key, AstBasicDType*> m_detailedMap;
};

//######################################################################
// Tables of initial values and the constant pool

class AstInitArray final : public AstNodeExpr {
public:
    explicit AstInitArray(FileLine* fl) : AstNodeExpr{TNType::AstInitArray, fl} {}
    AstInitArray(FileLine* fl, AstNodeDType* dtypep, AstNodeExpr* defaultp) : AstNodeExpr{TNType::AstInitArray, fl} {
        this->dtypep(dtypep);
        if (defaultp) this->defaultp(defaultp);
    }
    TQ_ASTGEN_MEMBERS_AstInitArray;
    using Map = std::map<uint64_t, AstInitItem*>;
    const Map& map() const { return m_map; }
    // Sets the value at an index, replacing an earlier one.
    void addIndexValuep(uint64_t index, AstNodeExpr* valuep);
    // The value at an index, else the default (null when there is none).
    AstNodeExpr* getIndexValuep(uint64_t index) const;
    void relinkAfterClone() override;
    bool same(const AstNode* samep) const override;
    const char* brokenCheckExtra() const;

private:
    Map m_map;
};

// Element count of a range whose bounds are constants (a bound that is not counts as 0).
int64_t rangeElements(const AstRange* rangep);

class AstConstPool final : public AstNode {
public:
    explicit AstConstPool(FileLine* fl);
    TQ_ASTGEN_MEMBERS_AstConstPool;
    AstVarScope* findTable(AstInitArray* tablep);
    AstVarScope* findConst(AstConst* constp, bool mergeDType);
    AstVarScope* addEntry(const std::string& name, AstNodeExpr* nodep);
    void rebuildIndex();

private:
    // Ordered by hash; equal hashes keep their insertion order.
    std::multimap<uint32_t, AstVarScope*> m_tables;
    std::multimap<uint32_t, AstVarScope*> m_consts;
};

//######################################################################
// Classes and their inheritance

class AstClass final : public AstNodeModule {
public:
    explicit AstClass(FileLine* fl) : AstNodeModule{TNType::AstClass, fl} {}
    TQ_ASTGEN_MEMBERS_AstClass;
    // Whether refClassp is baseClassp or inherits from it (first extends clause only).
    static bool isClassExtendedFrom(const AstClass* refClassp, const AstClass* baseClassp);
    // The class at the top of the inheritance chain.
    static AstClass* baseMostClassp(AstClass* classp);
};

// A class handle type: equal only for the same class.
class AstClassRefDType final : public AstNodeDType {
public:
    explicit AstClassRefDType(FileLine* fl) : AstNodeDType{TNType::AstClassRefDType, fl} {}
    TQ_ASTGEN_MEMBERS_AstClassRefDType;
    void hashRule(TNHashRule& rule) const override;
    bool same(const AstNode* samep) const override {
        const AstClassRefDType* const otherp = static_cast<const AstClassRefDType*>(samep);
        return classp() == otherp->classp() && classOrPackagep() == otherp->classOrPackagep();
    }
};

class AstClassExtends final : public AstNode {
public:
    explicit AstClassExtends(FileLine* fl) : AstNode{TNType::AstClassExtends, fl} {}
    TQ_ASTGEN_MEMBERS_AstClassExtends;
    // The class named once the clause's type is a class reference without open parameters.
    AstClass* classIfResolvedp() const;
    AstClass* classp() const;
};

//######################################################################
// Sensitivity lists

// Edge kind of a sensitivity item, 0 CHANGED to 13 NEVER.
enum class TEdgeKind : uint8_t {
    CHANGED, BOTH, POS, NEG, EVENT, TRUE, ET_INITIAL_NBA, COMBO, COMBO_STAR, HYBRID, STATIC, INITIAL, FINAL, NEVER
};
const char* edgeKindName(TEdgeKind kind);
const char* edgeKindVerilog(TEdgeKind kind);

class AstSenItem final : public AstNode {
public:
    explicit AstSenItem(FileLine* fl) : AstNode{TNType::AstSenItem, fl} {}
    AstSenItem(FileLine* fl, TEdgeKind kind, AstNodeExpr* sensp = nullptr) : AstNode{TNType::AstSenItem, fl}, m_edgeType{kind} {
        if (sensp) this->sensp(sensp);
    }
    TQ_ASTGEN_MEMBERS_AstSenItem;
    TEdgeKind edgeType() const { return m_edgeType; }
    void edgeType(TEdgeKind kind) { m_edgeType = kind; }
    bool same(const AstNode* samep) const override {
        return m_edgeType == static_cast<const AstSenItem*>(samep)->m_edgeType;
    }
    void hashRule(TNHashRule& rule) const override { rule.add(static_cast<uint32_t>(m_edgeType)); }
    void dump(std::ostream& os) const override;

private:
    TEdgeKind m_edgeType = TEdgeKind::CHANGED;
};

class AstSenTree final : public AstNode {
public:
    explicit AstSenTree(FileLine* fl) : AstNode{TNType::AstSenTree, fl} {}
    TQ_ASTGEN_MEMBERS_AstSenTree;
    // What kinds of entries the list holds.
    bool hasClocked() const;
    bool hasEdge() const;
    bool hasCombo() const;
    bool hasHybrid() const;
    bool hasStatic() const;
    bool hasInitial() const;
    bool hasFinal() const;

private:
    template <typename P>
    bool anyItem(P&& pred) const;
};
