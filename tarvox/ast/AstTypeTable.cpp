// Basic data types and the canonical type table of the netlist.

#include <sstream>

#include "AstGlobal.h"
#include "AstNodes.h"
#include "TqFileLine.h"

namespace {

// One row per basic keyword: its natural width, and the signedness it takes when the caller leaves
// it open. declRange says whether a natural width above 1 gets a declared [width-1:0] range. The
// row also holds the type text used for DPI and whether the type is four-state.
struct KeywordInfo {
    const char* name;
    int width;
    uint8_t openSignedness;  // 0 unsigned, 1 signed, 2 stays open
    bool declRange;
    const char* dpiType;
    bool fourstate;
};

// info() indexes this table by the keyword's integer value, so the rows must follow TBasicKeyword
// order.
constexpr KeywordInfo s_keywords[TBASIC_KEYWORD_COUNT] = {
    {"%E-unk", 0, 2, false, "%E-unk", false},
    {"bit", 1, 0, false, "svBit", false},
    {"byte", 8, 1, true, "char", false},
    {"chandle", 64, 0, true, "void*", false},
    {"void", 0, 2, false, "void", false},
    {"event", 1, 0, false, "char", false},
    {"int", 32, 1, true, "int", false},
    {"integer", 32, 1, true, "%E-integer", true},
    {"logic", 1, 0, false, "svLogic", true},
    {"longint", 64, 1, true, "long long", false},
    {"real", 64, 1, false, "double", false},
    {"shortint", 16, 1, true, "short", false},
    {"time", 64, 0, true, "%E-time", true},
    {"string", 64, 0, false, "const char*", false},
    {"untyped", 0, 2, false, "%E-untyped", false},
    {"TarvoxedScope*", 0, 0, false, "dpiScope", false},
    {"char*", 0, 0, false, "const char*", false},
    {"TzMTaskState", 0, 2, false, "%E-mtaskstate", false},
    {"TzDelayScheduler", 0, 2, false, "%E-dly-sched", false},
    {"TzTriggerScheduler", 0, 2, false, "%E-trig-sched", false},
    {"TzDynamicTriggerScheduler", 0, 2, false, "%E-dyn-sched", false},
    {"TzFork", 0, 2, false, "%E-fork", false},
    {"TzProcessRef", 0, 2, false, "%E-proc-ref", false},
    {"TzRandomizer", 0, 2, false, "%E-rand-gen", false},
    {"TzStdRandomizer", 0, 2, false, "%E-stdrand-gen", false},
    {"IData", 32, 0, true, "IData", false},
    {"QData", 64, 0, true, "QData", false},
    {"LOGIC_IMPLICIT", 0, 2, false, "%E-logic-implct", true},
};

const KeywordInfo& info(TBasicKeyword keyword) { return s_keywords[static_cast<int>(keyword)]; }

// A bound that is not a constant node reads as 0. With a non-constant left bound, [N:0] therefore
// gets width 1.
int32_t constBound(const AstNode* nodep) {
    const AstConst* const constp = TN_CAST<AstConst>(nodep);
    return constp ? constp->num().toSInt() : 0;
}

}  // namespace

const char* basicKeywordName(TBasicKeyword keyword) { return info(keyword).name; }
const char* basicKeywordDpiType(TBasicKeyword keyword) { return info(keyword).dpiType; }

// The type's keyword, signedness, width and declared range are set from the arguments. A
// signedness of 2 means "left open", and a negative wantWidthMin means "not given".
void AstBasicDType::init(TBasicKeyword keyword, uint8_t signedness, int wantWidth, int wantWidthMin,
                         AstRange* rangep) {
    m_keyword = keyword;
    bool implicitDone = false;
    // An implicit logic with a range or a width becomes plain LOGIC. Without either it stays
    // implicit, keeps the signedness as given, and takes width wantWidth/wantWidthMin, or 0/0 when
    // no minimum is given.
    if (keyword == TBasicKeyword::LOGIC_IMPLICIT) {
        if (rangep || wantWidth) {
            m_keyword = TBasicKeyword::LOGIC;
        } else {
            this->signedness(signedness);
            if (wantWidthMin >= 0) {
                widthSet(wantWidth, wantWidthMin);
            } else {
                widthSet(0, 0);
            }
            implicitDone = true;
        }
    }
    if (!implicitDone) {
        // The keyword default fills in an open signedness: int becomes signed, logic unsigned.
        // Keywords whose default is itself 2 stay open.
        if (signedness == 2) signedness = info(m_keyword).openSignedness;
        this->signedness(signedness);
        if (rangep) {
            const int32_t a = constBound(rangep->leftp());
            const int32_t b = constBound(rangep->rightp());
            // The width counts both ends, whatever the direction: [7:0] and [0:7] both give 8.
            const int32_t count = (a > b ? a - b : b - a) + 1;
            widthSet(count, count);
            // The range node stays as operand 1 until foldConstRange turns it into m_range.
            setOp1p(rangep);
        } else if (wantWidth != 0 || wantWidthMin >= 0) {
            // An explicit width of 8 declares [7:0], while width 1 declares no range. widthMin
            // falls back to the width when not given.
            if (wantWidth > 1) m_range = TDeclRange{wantWidth - 1, 0, true};
            widthSet(wantWidth, wantWidthMin >= 0 ? wantWidthMin : wantWidth);
        } else {
            // With no range and no width the keyword decides. int gives 32 bits with [31:0]. real
            // gives 64 bits but no range, because its declRange is false.
            const int natural = info(m_keyword).width;
            widthSet(natural, natural);
            if (natural > 1 && info(m_keyword).declRange) m_range = TDeclRange{natural - 1, 0, true};
        }
    }
    // A basic type is its own data type, which brokenCheckExtra requires.
    if (reinterpret_cast<AstNode*>(dtypep()) != this) dtypep(this);
}

// The range is folded only when both bounds are constants. Otherwise the node and m_range are left
// as they are.
void AstBasicDType::foldConstRange() {
    AstRange* const rangep = TN_CAST<AstRange>(op1p());
    if (!rangep || !TN_IS(rangep->leftp(), Const) || !TN_IS(rangep->rightp(), Const)) return;
    m_range = TDeclRange{constBound(rangep->leftp()), constBound(rangep->rightp()), true};
    // The range is unlinked together with any siblings after it, and all of them are deleted.
    rangep->unlinkFromBackWithNext()->deleteTree();
}

bool AstBasicDType::isFourstate() const { return info(m_keyword).fourstate; }

// The cast assumes the caller passes another AstBasicDType. Two types are the same exactly when
// their keys are equal.
bool AstBasicDType::same(const AstNode* samep) const {
    return key() == static_cast<const AstBasicDType*>(samep)->key();
}

void AstBasicDType::dumpShortText(std::ostream& os) const {
    // A signed int with [31:0] prints "sint[31:0]", and a one-bit logic prints "logic/1".
    os << (isSigned() ? "s" : "") << basicKeywordName(m_keyword);
    if (m_range.ranged && !op1p()) {
        os << "[" << m_range.left << ":" << m_range.right << "]";
    } else if (width() > 1 || m_keyword == TBasicKeyword::LOGIC || m_keyword == TBasicKeyword::BIT) {
        os << "/" << width();
    }
}

// The declared range is shown only for the single-bit keywords, whose width it gives.
std::string AstBasicDType::prettyDTypeName(bool) const {
    std::string text = basicKeywordName(m_keyword);
    // For example, logic [7:0] gives "logic[7:0]", while int gives just "int" even with its
    // [31:0].
    if (!op1p() && m_range.ranged && info(m_keyword).width <= 1) {
        text += "[" + std::to_string(m_range.left) + ":" + std::to_string(m_range.right) + "]";
    }
    return text;
}

// Each check returns a message when its rule is broken, and nullptr when all rules hold: the type
// must be its own data type, and under VERILOG_WIDTH widthMin must not exceed width.
const char* AstBasicDType::brokenCheckExtra() const {
    if (reinterpret_cast<const AstNode*>(dtypep()) != this) return "'dtypep() != this' @ " __FILE__;
    if (tqAstGlobal.widthMinUsage == TWidthMinUsage::VERILOG_WIDTH && widthMinStored() > width()) {
        return "'tqGlobal.widthMinUsage() == TWidthMinUsage::VERILOG_WIDTH && widthMin() > width()' @ " __FILE__;
    }
    return nullptr;
}

//######################################################################
// Type table

AstBasicDType* AstTypeTable::findInsertSameDType(AstBasicDType* nodep) {
    // The first node registered under a key becomes its canonical type. Later nodes with the same
    // key get that one back.
    const AstBasicDType::Key key = nodep->key();
    const auto found = m_detailedMap.find(key);
    if (found != m_detailedMap.end()) return found->second;
    AstBasicDType* typep = nodep;
    // A node already linked into a tree is taken into the table as it is.
    if (nodep->backp() == nullptr) {
        // A probe outside the tree: the table keeps a copy, never the probe itself.
        typep = static_cast<AstBasicDType*>(nodep->cloneTree(false));
        addTypesp(typep);
    }
    // The generic flag marks the canonical entries. clearCaches resets it.
    typep->generic(true);
    m_detailedMap.emplace(key, typep);
    return typep;
}

AstBasicDType* AstTypeTable::findBasicDType(FileLine* fl, TBasicKeyword keyword) {
    // This is a per-keyword cache in front of the key map. The reference lets the lookup result be
    // stored straight into the slot.
    AstBasicDType*& cachedp = m_basicps[static_cast<int>(keyword)];
    if (cachedp) return cachedp;
    // The probe leaves signedness open and gives neither width nor minimum, so init chooses the
    // keyword's natural type. The probe lives on the stack and is cloned.
    AstBasicDType probe{fl, keyword, 2, 0, -1, nullptr};
    cachedp = findInsertSameDType(&probe);
    return cachedp;
}

AstBasicDType* AstTypeTable::findSizedBasicDType(FileLine* fl, TBasicKeyword keyword, int width, int widthMin,
                                                 uint8_t signedness) {
    // For example, (LOGIC, 8, 8, 0) asks for an unsigned 8-bit logic with range [7:0].
    AstBasicDType probe{fl, keyword, signedness, width, widthMin, nullptr};
    return findInsertSameDType(&probe);
}

AstBasicDType* AstTypeTable::findRangedBasicDType(FileLine* fl, TBasicKeyword keyword, const TDeclRange& range,
                                                  int widthMin, uint8_t signedness) {
    AstBasicDType probe{fl, keyword, signedness, range.elements(), widthMin, nullptr};
    // The given range replaces the one init derived from the width, so its bounds and direction
    // are what the key sees.
    probe.declRange(range);
    return findInsertSameDType(&probe);
}

namespace {
// Singletons: made at the first request, then the same node every time.
template <typename T>
T* findSingleton(AstTypeTable* tablep, T* (AstTypeTable::*getter)() const, void (AstTypeTable::*setter)(T*),
                 FileLine* fl) {
    // The getter and setter are a pair of members with the same name, overloaded. A non-null
    // getter result is returned as is.
    if (T* const existingp = (tablep->*getter)()) return existingp;
    T* const newp = new T{fl};
    // These singletons are their own data type, like basic types.
    newp->dtypep(newp);
    tablep->addTypesp(newp);
    (tablep->*setter)(newp);
    return newp;
}
}  // namespace

AstConstraintRefDType* AstTypeTable::findConstraintRefDType(FileLine* fl) {
    return findSingleton<AstConstraintRefDType>(this, &AstTypeTable::constraintRefp, &AstTypeTable::constraintRefp, fl);
}
AstEmptyQueueDType* AstTypeTable::findEmptyQueueDType(FileLine* fl) {
    return findSingleton<AstEmptyQueueDType>(this, &AstTypeTable::emptyQueuep, &AstTypeTable::emptyQueuep, fl);
}
AstStreamDType* AstTypeTable::findStreamDType(FileLine* fl) {
    return findSingleton<AstStreamDType>(this, &AstTypeTable::streamp, &AstTypeTable::streamp, fl);
}
AstVoidDType* AstTypeTable::findVoidDType(FileLine* fl) {
    return findSingleton<AstVoidDType>(this, &AstTypeTable::voidp, &AstTypeTable::voidp, fl);
}

// The queue's own data type is the UINT32 index type, not the queue itself.
AstQueueDType* AstTypeTable::findQueueIndexDType(FileLine* fl) {
    if (AstQueueDType* const existingp = queueIndexp()) return existingp;
    AstBasicDType* const indexp = findBasicDType(fl, TBasicKeyword::UINT32);
    AstQueueDType* const newp = new AstQueueDType{fl};
    newp->refDTypep(indexp);
    newp->dtypep(indexp);
    addTypesp(newp);
    queueIndexp(newp);
    return newp;
}

// Every type stays in the list; only the two caches and the generic flags are reset.
void AstTypeTable::clearCaches() {
    m_basicps.fill(nullptr);
    m_detailedMap.clear();
    for (AstNode* nodep = typesp(); nodep; nodep = nodep->nextp()) {
        if (AstBasicDType* const basicp = TN_CAST<AstBasicDType>(nodep)) basicp->generic(false);
    }
}

// Types are registered again in list order, so the first of several equal types becomes canonical.
// Later equal types keep generic false.
void AstTypeTable::rebuildCaches() {
    clearCaches();
    for (AstNode* nodep = typesp(); nodep; nodep = nodep->nextp()) {
        if (AstBasicDType* const basicp = TN_CAST<AstBasicDType>(nodep)) findInsertSameDType(basicp);
    }
}

//######################################################################
// Netlist root

AstNetlist::AstNetlist() : AstNetlist{astNewFileLine("<built-in>")} {}

AstNetlist::AstNetlist(FileLine* fl) : AstNode{TNType::AstNetlist, fl} {
    // The table and the pool are recorded in their slots and also hung in the misc list, so they
    // live under the netlist.
    AstTypeTable* const tablep = new AstTypeTable{fl};
    AstConstPool* const poolp = new AstConstPool{fl};
    typeTablep(tablep);
    constPoolp(poolp);
    addMiscsp(tablep);
    addMiscsp(poolp);
}

void AstNetlist::dump(std::ostream& os) const {
    // The time fields index this table: 0 is "100s", 17 is "1fs" and 18 is "NONE". Both must lie
    // within 0 to 18.
    static const char* const s_units[] = {"100s",  "10s",  "1s",   "100ms", "10ms", "1ms", "100us",
                                          "10us",  "1us",  "100ns", "10ns", "1ns",  "100ps", "10ps",
                                          "1ps",   "100fs", "10fs", "1fs",  "NONE"};
    AstNode::dump(os);
    os << " [" << s_units[m_timeunit] << "/" << s_units[m_timeprecision] << "]";
}
