#pragma once
// The node record of the syntax tree: links, operand lists, kind, flags, clone bookkeeping
// and the four user slots, with editing, iteration, cloning and comparison of trees.
// The node classes themselves are in AstNodes.h.

#include <cstdint>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "AstTypes__gen.h"
#include "TqError.h"
#include "TqHash.h"

class FileLine;
class TNVisitor;
struct TDeclRange;
enum class TBasicKeyword : uint8_t;

// Result of a conversion between two types.
enum class CastableResult : uint8_t {
    UNSUPPORTED, SAMEISH, COMPATIBLE, ENUM_EXPLICIT, ENUM_IMPLICIT, DYNAMIC_CLASS, INCOMPATIBLE
};
const char* castableName(CastableResult result);
// Kind named by a forward typedef.
enum class FwdTypeKind : uint8_t { NONE, ENUM, STRUCT, UNION, CLASS, INTERFACE_CLASS, GENERIC_INTERFACE };
// Two data types are the same node, or equal trees with similar element types.
bool similarDType(const AstNodeDType* ap, const AstNodeDType* bp);
class TNVisitorConst;
class TNRelinker;

// Node class test: one subtraction and one unsigned comparison on the kind.
template <typename T>
inline bool privateTypeTest(const AstNode* nodep);

// Global counters of the core, one each for the process.
struct TNCounters final {
    static uint64_t editCountGbl;   // +1 per node made and per tree edit
    static uint64_t editCountLast;  // editCountGbl at the last text dump file
    static uint32_t cloneCntGbl;    // +1 per cloneTree
    static uint32_t userCntGbl[4];  // user slot generations
    static bool userInUse[4];
    static uint64_t purityGeneration;  // +1 by a pass whose edits may change purity answers
};

// A cached purity answer: the value in the top bit, the generation it was computed in below.
class TNPurity final {
public:
    bool isCached() const { return (m_word & STAMP) == (TNCounters::purityGeneration & STAMP); }
    bool get() const { return m_word >> 63; }
    void set(bool pure) { m_word = (static_cast<uint64_t>(pure) << 63) | (TNCounters::purityGeneration & STAMP); }

private:
    static constexpr uint64_t STAMP = ~(uint64_t{1} << 63);
    uint64_t m_word = 0;
};

// A new source position that lives until the process ends. Nodes never own positions;
// positions the tree core makes itself are kept here.
FileLine* astNewFileLine(const std::string& filename);

// Debug level of the tree core (the larger of the global level and its own).
int astDebugLevel();

// Internal error on a node: position, the message, and under debug the node's line.
#define TQ_NODE_FATAL(nodep, text) \
    do { \
        std::ostringstream tq_os_; \
        tq_os_ << text; \
        AstNode::internalErrorOn((nodep), __FILE__, __LINE__, tq_os_.str()); \
    } while (false)
#define TQ_NODE_ASSERT(nodep, cond, text) \
    do { \
        if (!(cond)) [[unlikely]] TQ_NODE_FATAL(nodep, text); \
    } while (false)

// The hashing rule of one node: whether its data type and its operand lists count, and
// the additions between them, in order: values of its own members and referenced nodes,
// whose structural hashes are combined in turn.
struct TNHashRule {
    bool withDType = true;
    bool withChildren = true;
    struct Part {
        const AstNode* nodep;  // a referenced node to hash, or null for a value
        uint32_t value;
    };
    // No rule has more than a few additions: they live inline, so hashing allocates nothing
    // per node.
    static constexpr size_t MAX_PARTS = 6;
    Part parts[MAX_PARTS];
    size_t count = 0;
    const Part* begin() const { return parts; }
    const Part* end() const { return parts + count; }
    void add(uint32_t value) { push(Part{nullptr, value}); }
    void add(const TqHash& hash) { add(hash.value()); }
    void add(const std::string& text) { add(TqHash{text}); }
    void visit(const AstNode* nodep) {
        if (nodep) push(Part{nodep, 0});
    }

private:
    void push(const Part& part) {
        if (count == MAX_PARTS) TqError::internalError(__FILE__, __LINE__, "Too many parts in a hashing rule");
        parts[count++] = part;
    }
};

class AstNode {
public:
    // The poison value written into every link of a deleted node.
    static AstNode* poison() { return reinterpret_cast<AstNode*>(uintptr_t{1}); }
    static bool isPoison(const void* p) { return reinterpret_cast<uintptr_t>(p) == 1; }

protected:
    AstNode(TNType t, FileLine* fl);
    // Copies every member; cloneTree fixes the links afterwards.
    AstNode(const AstNode&) = default;
    AstNode& operator=(const AstNode&) = delete;

public:
    virtual ~AstNode() = default;

    // Links
    AstNode* nextp() const { return m_nextp; }
    AstNode* backp() const { return m_backp; }
    AstNode* op1p() const { return m_op1p; }
    AstNode* op2p() const { return m_op2p; }
    AstNode* op3p() const { return m_op3p; }
    AstNode* op4p() const { return m_op4p; }
    AstNode* opNp(int n) const { return (&m_op1p)[n - 1]; }
    AstNode* headtailp() const { return m_headtailp; }
    AstNode** iterpp() const { return m_iterpp; }
    AstNodeDType* dtypep() const { return m_dtypep; }
    void dtypep(AstNodeDType* nodep);
    FileLine* fileline() const { return m_fileline; }
    void fileline(FileLine* fl) { m_fileline = fl; }
    TNType type() const { return m_type; }
    const char* typeName() const { return tnTypeNames[static_cast<int>(m_type)]; }
    AstNode* clonep() const {
        return m_cloneCnt == TNCounters::cloneCntGbl ? m_clonep : nullptr;
    }
    AstNode* abovep() const;
    AstNode* firstAbovep() const;  // the holder when this node is first of its list, else null
    bool isFirstInList() const { return !m_backp || m_backp->m_nextp != this; }

    // Flags
    bool widthDone() const { return m_flags & 1; }
    void widthDone(bool flag) { setFlag(1, flag); }
    bool widthInProgress() const { return m_flags & 2; }
    void widthInProgress(bool flag) { setFlag(2, flag); }
    bool protect() const { return m_flags & 4; }
    void protect(bool flag) { setFlag(4, flag); }
    uint8_t brokenState() const { return m_brokenState; }
    void brokenState(uint8_t value) { m_brokenState = value; }

    // User slots: a value reads as zero unless written under the slot's current generation.
    AstNode* user1p() const { return userp(0); }
    AstNode* user2p() const { return userp(1); }
    AstNode* user3p() const { return userp(2); }
    AstNode* user4p() const { return userp(3); }
    void user1p(void* p) { userp(0, p); }
    void user2p(void* p) { userp(1, p); }
    void user3p(void* p) { userp(2, p); }
    void user4p(void* p) { userp(3, p); }
    uint64_t user1() const { return user(0); }
    uint64_t user2() const { return user(1); }
    uint64_t user3() const { return user(2); }
    uint64_t user4() const { return user(3); }
    void user1(uint64_t v) { user(0, v); }
    void user2(uint64_t v) { user(1, v); }
    void user3(uint64_t v) { user(2, v); }
    void user4(uint64_t v) { user(3, v); }
    uint64_t user(int slot) const {
        return m_user[slot].cnt == TNCounters::userCntGbl[slot] ? m_user[slot].value : 0;
    }
    void user(int slot, uint64_t v) {
        m_user[slot].value = v;
        m_user[slot].cnt = TNCounters::userCntGbl[slot];
    }
    AstNode* userp(int slot) const { return reinterpret_cast<AstNode*>(user(slot)); }
    void userp(int slot, void* p) { user(slot, reinterpret_cast<uint64_t>(p)); }

    // Editing
    static AstNode* addNextNull(AstNode* nodep, AstNode* newp);
    void addNext(AstNode* newp);
    void addNextHere(AstNode* newp);
    void setOp1p(AstNode* newp) { setOpNp(1, newp); }
    void setOp2p(AstNode* newp) { setOpNp(2, newp); }
    void setOp3p(AstNode* newp) { setOpNp(3, newp); }
    void setOp4p(AstNode* newp) { setOpNp(4, newp); }
    void addOp1p(AstNode* newp) { addOpNp(1, newp); }
    void addOp2p(AstNode* newp) { addOpNp(2, newp); }
    void addOp3p(AstNode* newp) { addOpNp(3, newp); }
    void addOp4p(AstNode* newp) { addOpNp(4, newp); }
    void setOpNp(int n, AstNode* newp);
    void addOpNp(int n, AstNode* newp);
    AstNode* unlinkFromBack(TNRelinker* relinkerp = nullptr);
    AstNode* unlinkFromBackWithNext(TNRelinker* relinkerp = nullptr);
    void replaceWith(AstNode* newp);
    void deleteTree();
    void deleteNode();

    // Iteration
    void iterateAndNext(TNVisitor& v);
    void iterateChildren(TNVisitor& v);
    void iterateAndNextConst(TNVisitorConst& v);
    void iterateChildrenConst(TNVisitorConst& v);
    void iterateChildrenBackwardsConst(TNVisitorConst& v);
    void iterateListBackwardsConst(TNVisitorConst& v);
    AstNode* iterateSubtreeReturnEdits(TNVisitor& v);
    // Depth-first search of the subtree (and with visitNext the nodes after it) for a node
    // of class T accepted by the predicate; explicit stack, no recursion.
    template <typename T, typename P>
    bool exists(P&& pred, bool visitNext = false) const;

    // Cloning and comparison
    AstNode* cloneTree(bool cloneNext, bool needPure = false);
    static bool sameTreeIter(const AstNode* node1p, const AstNode* node2p, bool ignNext, bool gateOnly);
    bool sameTree(const AstNode* otherp) const { return sameTreeIter(this, otherp, true, false); }
    bool sameGateTree(const AstNode* otherp) const { return sameTreeIter(this, otherp, true, true); }
    bool isTreeGateEligible() const;
    // The node or anything below it writes a variable that outlives it, or is impure.
    static bool subtreeHasSideEffect(const AstNode* nodep);

    // Data types from the netlist's type table, at this node's position
    AstBasicDType* findBasicDType(TBasicKeyword keyword) const;
    AstBasicDType* findBitDType(int width, int widthMin, uint8_t signedness) const;
    AstBasicDType* findLogicDType(int width, int widthMin, uint8_t signedness) const;
    AstBasicDType* findBitRangeDType(const TDeclRange& range, int widthMin, uint8_t signedness) const;
    AstBasicDType* findLogicRangeDType(const TDeclRange& range, int widthMin, uint8_t signedness) const;
    AstBasicDType* findInsertSameDType(AstBasicDType* nodep) const;
    AstVoidDType* findVoidDType() const;
    AstQueueDType* findQueueIndexDType() const;
    void dtypeSetBit();
    void dtypeSetInt();
    void dtypeSetLogicSized(int width, uint8_t signedness);
    void dtypeChgWidthSigned(int width, int widthMin, uint8_t signedness);
    void dtypeChgWidth(int width, int widthMin);
    void dtypeChgSigned(uint8_t signedness);
    std::string dtypeShortText() const;
    // Conversions between types
    static CastableResult computeCastable(const AstNodeDType* toTypep, const AstNodeDType* fromTypep,
                                          const AstNode* fromConstp);
    static AstNodeDType* getCommonClassTypep(AstNode* expr1p, AstNode* expr2p);
    static bool matchesFwdType(FwdTypeKind kind, const AstNode* nodep);
    static const AstNodeDType* skipPackedArrays(const AstNodeDType* typep);

    // Checks
    void checkTree();
    static void checkTreeIter(const AstNode* nodep, const AstNode* expectedBackp);
    bool brokeExists() const;
    bool brokeExistsAbove() const;

    // Dumps
    void dumpTree(std::ostream& os, const std::string& indent = "    ", int maxDepth = 0) const;
    void dumpTreeAndNext(std::ostream& os, const std::string& indent = "    ", int maxDepth = 0) const;
    void dumpTreeFile(const std::string& filename, bool doDump = true) const;
    void dumpPtrs(std::ostream& os) const;
    void dumpTreeJson(std::ostream& os, const std::string& indent = "") const;
    void dumpTreeJsonFile(const std::string& filename, bool doDump = true) const;
    void dumpTreeDot(std::ostream& os) const;
    void dumpTreeDotFile(const std::string& filename, bool doDump = true) const;

    // Names
    static std::string encodeName(const std::string& name);
    static std::string encodeNumber(int64_t number);
    static std::string prettyName(const std::string& name);
    static std::string prettyNameQ(const std::string& name);
    static std::string prettyNameWords(const std::string& name);
    static std::string verilogName(const std::string& name);
    static std::string dedotTopName(const std::string& name);
    static std::string selfPointerText(const std::string& text, bool replace);
    static std::string selfPointerTextProtect(const std::string& text, bool replace, bool protect);
    std::string prettyName() const { return prettyName(name()); }
    std::string prettyNameQ() const { return prettyNameQ(name()); }
    std::string prettyTypeName() const;
    // The unpacked array types from an unpacked array type inwards, outer first; typedef
    // references are not looked through.
    static std::vector<AstUnpackArrayDType*> collectIntoVector(AstUnpackArrayDType* dtypep);
    // Associative, dynamic and unpacked arrays and queues.
    static bool isDTypeKindSet(const AstNode* nodep);
    // Canonical text of an expression's shape, to a depth of operator levels.
    static std::string patternString(const AstNode* nodep, int depth);
    std::string nameProtect() const;
    std::string origNameProtect() const;
    std::string nameNoPrivate() const;

    // Messages: finish the pending diagnostic on this node, with its position, the
    // instance it is in and, under debug, the node's own line.
    void tqerrorEnd(std::ostringstream& str) const;
    [[noreturn]] void tqerrorEndFatal(std::ostringstream& str) const;
    std::string instanceStr() const;
    void checkIter() const;
    [[noreturn]] static void internalErrorOn(const AstNode* nodep, const char* file, int line,
                                             const std::string& text);
    void tqwarn(TqErrorCode code, const std::string& text) const;

    //----- Virtual operations
    virtual AstNode* clone() const = 0;
    virtual void relinkAfterClone() { relinkPointerMembers(); }
    virtual void relinkPointerMembers() {}
    virtual bool same(const AstNode*) const { return true; }
    virtual bool rejectsReplacement(const AstNode* oldp, const AstNode* newp) const = 0;
    virtual void forEachPointerMember(const std::function<void(AstNode**, const char*)>&) {}
    virtual std::string name() const { return ""; }
    virtual std::string origName() const { return name(); }
    virtual void name(const std::string&);
    virtual void dump(std::ostream& os) const;
    virtual void dumpShortText(std::ostream& os) const;
    // The node's JSON members before its child lists; the class's own members.
    void dumpJson(std::ostream& os) const;
    virtual void dumpJsonFields(std::ostream&) const {}
    virtual bool hasDType() const { return false; }
    virtual bool isGateEligible() const { return !isTimingControl(); }
    virtual bool isPure() const { return true; }
    virtual bool isTimingControl() const { return false; }
    // What the structural hash combines for this class: see TNHashRule.
    virtual void hashRule(TNHashRule& rule) const;
    virtual const char* brokenCheckGen() const { return nullptr; }
    const char* brokenCheckExtra() const { return nullptr; }
    virtual void accept(TNVisitorConst& v) = 0;


private:
    friend class TNRelinker;
    friend class TNDeleter;
    friend struct TNEditAccess;
    friend struct TNCloneAccess;
    AstNode*& opRef(int n) { return (&m_op1p)[n - 1]; }
    // Which operand slot holds nodep as its first node; 0 when none does.
    int opSlotOf(const AstNode* nodep) const {
        for (int n = 1; n <= 4; ++n) {
            if (opNp(n) == nodep) return n;
        }
        return 0;
    }
    void setFlag(uint8_t bit, bool flag) { m_flags = flag ? (m_flags | bit) : (m_flags & ~bit); }
    void poisonLinks();
    void relinkOpList(int n, AstNode* newp);

    AstNode* m_nextp = nullptr;
    AstNode* m_backp = nullptr;
    AstNode* m_op1p = nullptr;
    AstNode* m_op2p = nullptr;
    AstNode* m_op3p = nullptr;
    AstNode* m_op4p = nullptr;
    AstNode** m_iterpp = nullptr;
    TNType m_type;
    uint8_t m_flags = 4;
    uint8_t m_brokenState = 0;
    uint32_t m_cloneCnt = 0;
    AstNodeDType* m_dtypep = nullptr;
    AstNode* m_headtailp;
    FileLine* m_fileline;
    AstNode* m_clonep = nullptr;
    struct UserSlot {
        uint64_t value = 0;
        uint32_t cnt = 0;
    };
    UserSlot m_user[4];
};

template <typename T>
inline bool privateTypeTest(const AstNode* nodep) {
    if constexpr (TNRange<T>::first == 0 && TNRange<T>::last == TN_TYPE_COUNT - 1) {
        return true;
    } else {
        return static_cast<uint16_t>(static_cast<uint16_t>(nodep->type()) - TNRange<T>::first)
               <= static_cast<uint16_t>(TNRange<T>::last - TNRange<T>::first);
    }
}

#define TN_IS(nodep, ClassName) ((nodep) && privateTypeTest<Ast##ClassName>(nodep))

template <typename T>
inline T* TN_CAST(AstNode* nodep) {
    return (nodep && privateTypeTest<T>(nodep)) ? static_cast<T*>(nodep) : nullptr;
}
template <typename T>
inline const T* TN_CAST(const AstNode* nodep) {
    return (nodep && privateTypeTest<T>(nodep)) ? static_cast<const T*>(nodep) : nullptr;
}

// Where an unlinked node sat, so that a replacement can be put there.
class TNRelinker final {
public:
    enum RelinkWhatEn : uint8_t { RELINK_BAD, RELINK_NEXT, RELINK_OP1, RELINK_OP2, RELINK_OP3, RELINK_OP4 };
    AstNode* m_oldp = nullptr;
    AstNode* m_backp = nullptr;
    AstNode** m_iterpp = nullptr;
    RelinkWhatEn m_chg = RELINK_BAD;
    void relink(AstNode* newp);
};

// Deferred deletion: nodes queued during a walk are freed afterwards.
class TNDeleter {
public:
    TNDeleter() = default;
    TNDeleter(const TNDeleter&) = delete;
    TNDeleter& operator=(const TNDeleter&) = delete;
    ~TNDeleter() { doDeletes(); }
    void pushDeletep(AstNode* nodep);
    void doDeletes();
    // Poisons the links of one node and frees it.
    static void destroy(AstNode* nodep);

private:
    std::vector<AstNode*> m_deleteps;
};

// Reservation of a user slot for one pass.
class AstUserInUse final {
public:
    static void allocate(int slot);  // slot 1..4
    static void free(int slot);
};
template <int N>
class TNUserInUse final {
public:
    TNUserInUse() { AstUserInUse::allocate(N); }
    ~TNUserInUse() { AstUserInUse::free(N); }
    TNUserInUse(const TNUserInUse&) = delete;
    TNUserInUse& operator=(const TNUserInUse&) = delete;
};
using TNUser1InUse = TNUserInUse<1>;
using TNUser2InUse = TNUserInUse<2>;
using TNUser3InUse = TNUserInUse<3>;
using TNUser4InUse = TNUserInUse<4>;

// Node pointer text: "nullptr", the poison marker, or the node's one-line dump.
std::ostream& operator<<(std::ostream& os, const AstNode* nodep);

// Growable explicit stack for tree walks: inline room for the common case, heap beyond.
template <typename T, size_t N = 64>
class TNWalkStack final {
public:
    TNWalkStack() = default;
    TNWalkStack(const TNWalkStack&) = delete;
    TNWalkStack& operator=(const TNWalkStack&) = delete;
    bool empty() const { return m_size == 0; }
    void push(const T& v) {
        if (m_size == m_cap) grow();
        m_datap[m_size++] = v;
    }
    T pop() { return m_datap[--m_size]; }
    T& top() { return m_datap[m_size - 1]; }

private:
    void grow() {
        std::vector<T> bigger(m_cap * 2);
        for (size_t i = 0; i < m_size; ++i) bigger[i] = m_datap[i];
        m_heap.swap(bigger);
        m_datap = m_heap.data();
        m_cap *= 2;
    }
    T m_inline[N];
    std::vector<T> m_heap;
    T* m_datap = m_inline;
    size_t m_size = 0;
    size_t m_cap = N;
};

template <typename T, typename P>
bool AstNode::exists(P&& pred, bool visitNext) const {
    TNWalkStack<const AstNode*, 32> stack;
    if (visitNext && m_nextp) stack.push(m_nextp);
    const AstNode* nodep = this;
    while (true) {
        if (privateTypeTest<T>(nodep) && pred(static_cast<const T*>(nodep))) return true;
        for (int n = 4; n >= 1; --n) {
            if (const AstNode* const opp = nodep->opNp(n)) stack.push(opp);
        }
        if (stack.empty()) return false;
        nodep = stack.pop();
        if (nodep->m_nextp) stack.push(nodep->m_nextp);
    }
}
