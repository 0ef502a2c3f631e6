// Data-type helpers of nodes, castability between types, the common type of class
// handles, forward-type matching and class inheritance.

#include <iostream>

#include "AstNodes.h"
#include "TqFileLine.h"
#include "TqGlobal.h"

namespace {

// Every dtype lookup goes through the netlist's type table, and it asserts when no netlist exists.
AstTypeTable* typeTable(const AstNode* nodep) {
    AstNetlist* const rootp = tqGlobal.netlist();
    TQ_NODE_ASSERT(nodep, rootp, "No netlist to hold data types");
    return rootp->typeTablep();
}

bool isFourStateKeyword(TBasicKeyword keyword) {
    return keyword == TBasicKeyword::INTEGER || keyword == TBasicKeyword::LOGIC || keyword == TBasicKeyword::TIME
           || keyword == TBasicKeyword::LOGIC_IMPLICIT;
}

}  // namespace

//######################################################################
// Look-ups and setters

AstBasicDType* AstNode::findBasicDType(TBasicKeyword keyword) const {
    // Each finder passes this node's fileline to the type table along with the key it looks up.
    return typeTable(this)->findBasicDType(m_fileline, keyword);
}
AstBasicDType* AstNode::findBitDType(int width, int widthMin, uint8_t signedness) const {
    return typeTable(this)->findSizedBasicDType(m_fileline, TBasicKeyword::BIT, width, widthMin, signedness);
}
AstBasicDType* AstNode::findLogicDType(int width, int widthMin, uint8_t signedness) const {
    return typeTable(this)->findSizedBasicDType(m_fileline, TBasicKeyword::LOGIC, width, widthMin, signedness);
}
AstBasicDType* AstNode::findBitRangeDType(const TDeclRange& range, int widthMin, uint8_t signedness) const {
    return typeTable(this)->findRangedBasicDType(m_fileline, TBasicKeyword::BIT, range, widthMin, signedness);
}
AstBasicDType* AstNode::findLogicRangeDType(const TDeclRange& range, int widthMin, uint8_t signedness) const {
    return typeTable(this)->findRangedBasicDType(m_fileline, TBasicKeyword::LOGIC, range, widthMin, signedness);
}
AstBasicDType* AstNode::findInsertSameDType(AstBasicDType* nodep) const { return typeTable(this)->findInsertSameDType(nodep); }
AstVoidDType* AstNode::findVoidDType() const { return typeTable(this)->findVoidDType(m_fileline); }
AstQueueDType* AstNode::findQueueIndexDType() const { return typeTable(this)->findQueueIndexDType(m_fileline); }

void AstNode::dtypeSetBit() { dtypep(findBasicDType(TBasicKeyword::BIT)); }
void AstNode::dtypeSetInt() { dtypep(findBasicDType(TBasicKeyword::INT)); }
void AstNode::dtypeSetLogicSized(int width, uint8_t signedness) { dtypep(findLogicDType(width, width, signedness)); }

// Does nothing when width, widthMin and signedness already match and the type is not an enum, so
// an enum type is always replaced. Otherwise, an old basic two-state type gives a bit type and
// anything else gives logic. For example, bit [7:0] widened to 16 stays bit, while integer becomes
// logic.
void AstNode::dtypeChgWidthSigned(int width, int widthMin, uint8_t signedness) {
    const AstNodeDType* const oldp = m_dtypep;
    if (oldp && oldp->width() == width && oldp->widthMin() == widthMin && oldp->signedness() == signedness
        && !TN_IS(oldp->skipAllRefp(), EnumDType)) {
        return;
    }
    // The old type is checked without skipping references, so a reference to a two-state type also
    // becomes logic.
    const AstBasicDType* const basicp = TN_CAST<AstBasicDType>(oldp);
    if (basicp && !isFourStateKeyword(basicp->keyword())) {
        dtypep(findBitDType(width, widthMin, signedness));
    } else {
        dtypep(findLogicDType(width, widthMin, signedness));
    }
}

void AstNode::dtypeChgWidth(int width, int widthMin) {
    TQ_NODE_ASSERT(this, m_dtypep, "No dtype when changing width");
    // Needs an existing dtype, whose signedness is kept while the width changes.
    dtypeChgWidthSigned(width, widthMin, m_dtypep->signedness());
}

void AstNode::dtypeChgSigned(uint8_t signedness) {
    TQ_NODE_ASSERT(this, m_dtypep, "No dtype when changing to (un)signed");
    // Needs an existing dtype, whose width and widthMin are kept while the signedness changes.
    dtypeChgWidthSigned(m_dtypep->width(), m_dtypep->widthMin(), signedness);
}

std::string AstNode::dtypeShortText() const {
    // A node without a dtype gives an empty string.
    if (!m_dtypep) return "";
    std::ostringstream os;
    m_dtypep->dumpShortText(os);
    return os.str();
}

//######################################################################
// Class inheritance

AstClass* AstClassExtends::classIfResolvedp() const {
    // The resolved dtype is preferred over the child. A class reference that still carries
    // parameters counts as unresolved and gives nullptr.
    const AstNode* const typep = dtypep() ? reinterpret_cast<const AstNode*>(dtypep()) : childDTypep();
    const AstClassRefDType* const refp = TN_CAST<AstClassRefDType>(typep);
    return refp && !refp->paramsp() ? refp->classp() : nullptr;
}

AstClass* AstClassExtends::classp() const {
    AstClass* const classp = classIfResolvedp();
    TQ_NODE_ASSERT(this, classp, "Extended class is unresolved");
    return classp;
}

// Walks up the extends chain from refClassp and returns true on reaching baseClassp, including
// when the two are the same class. A null argument gives false. Each step goes through classp(),
// which asserts that the parent is resolved.
bool AstClass::isClassExtendedFrom(const AstClass* refClassp, const AstClass* baseClassp) {
    if (!refClassp || !baseClassp) return false;
    for (const AstClass* classp = refClassp;;) {
        if (classp == baseClassp) return true;
        if (!classp->extendsp()) return false;
        classp = classp->extendsp()->classp();
    }
}

// Follows extends links to the root class, so classp must be non-null.
AstClass* AstClass::baseMostClassp(AstClass* classp) {
    while (classp->extendsp()) classp = classp->extendsp()->classp();
    return classp;
}

namespace {
// The interface a reference denotes: through its instance when it has one.
AstNodeModule* ifaceOf(const AstIfaceRefDType* refp) {
    // An instance's module must be an interface. Without an instance, the reference's own ifacep
    // is used.
    if (refp->cellp() && refp->cellp()->modp()) {
        AstNodeModule* const modp = refp->cellp()->modp();
        TQ_NODE_ASSERT(modp, TN_IS(modp, Iface), "AstNode is not of expected type, but instead has type '"
                                                     << modp->typeName() << "'");
        return modp;
    }
    return refp->ifacep();
}
}  // namespace

//######################################################################
// Castability

const char* castableName(CastableResult result) {
    // Names are indexed by the enum's numeric value, so their order must match the order of
    // CastableResult.
    static const char* const s_names[] = {"UNSUPPORTED",   "SAMEISH",       "COMPATIBLE",  "ENUM_EXPLICIT",
                                          "ENUM_IMPLICIT", "DYNAMIC_CLASS", "INCOMPATIBLE"};
    return s_names[static_cast<int>(result)];
}

// Strips packed-array levels and reference links in turn until a step leaves the type unchanged or
// yields null. For example, a reference to a packed array of packed arrays of logic ends at the
// logic type.
const AstNodeDType* AstNode::skipPackedArrays(const AstNodeDType* typep) {
    while (typep) {
        const AstNodeDType* nextp;
        if (TN_IS(typep, PackArrayDType)) {
            nextp = typep->subDTypep();
        } else {
            nextp = typep->skipAllRefp();
        }
        if (!nextp || nextp == typep) break;
        typep = nextp;
    }
    return typep;
}

CastableResult AstNode::computeCastable(const AstNodeDType* toTypep, const AstNodeDType* fromTypep,
                                        const AstNode* fromConstp) {
    const AstNodeDType* const to = toTypep->skipAllRefp();
    const AstNodeDType* const from = fromTypep->skipAllRefp();
    CastableResult result;
    // Identical or similar types give SAMEISH before any other rule is tried.
    if (to == from || similarDType(to, from)) {
        result = CastableResult::SAMEISH;
    } else {
        const AstNodeDType* const toBase = skipPackedArrays(to);
        const AstNodeDType* const fromBase = skipPackedArrays(from);
        // Whether the stripped source is packed sets the default used for basic and struct or
        // union targets: COMPATIBLE when packed, otherwise UNSUPPORTED.
        const bool fromPacked = TN_IS(fromBase, BasicDType) || TN_IS(fromBase, EnumDType)
                                || TN_IS(fromBase, StreamDType) || TN_IS(fromBase, NodeUOrStructDType);
        const CastableResult dflt = fromPacked ? CastableResult::COMPATIBLE : CastableResult::UNSUPPORTED;
        if (TN_IS(toBase, BasicDType)) {
            // A basic target is COMPATIBLE with the same base type or with any packed source.
            result = toBase == fromBase ? CastableResult::COMPATIBLE : dflt;
        } else if (toBase == fromBase) {
            result = CastableResult::COMPATIBLE;
        } else if (TN_IS(toBase, NodeUOrStructDType)) {
            result = dflt;
        } else if (TN_IS(toBase, EnumDType)) {
            // An enum matching another enum as a tree converts implicitly. Any other packed source
            // needs an explicit conversion.
            if (TN_IS(fromBase, EnumDType) && to->sameTree(from)) {
                result = CastableResult::ENUM_IMPLICIT;
            } else {
                result = fromPacked ? CastableResult::ENUM_EXPLICIT : CastableResult::UNSUPPORTED;
            }
        } else if (TN_IS(to, QueueDType)) {
            result = TN_IS(from, BasicDType) || TN_IS(from, StreamDType) ? CastableResult::COMPATIBLE
                                                                         : CastableResult::UNSUPPORTED;
        } else if (const AstClassRefDType* const toClassp = TN_CAST<AstClassRefDType>(to)) {
            // A constant source fits a class handle only when its value is zero.
            if (const AstConst* const constp = TN_CAST<AstConst>(fromConstp)) {
                result = constp->num().isEqZero() ? CastableResult::COMPATIBLE : CastableResult::UNSUPPORTED;
            } else if (const AstClassRefDType* const fromClassp = TN_CAST<AstClassRefDType>(from)) {
                // Assigning a derived class to a base class is COMPATIBLE, the reverse needs a
                // dynamic cast, and unrelated classes are INCOMPATIBLE.
                if (AstClass::isClassExtendedFrom(fromClassp->classp(), toClassp->classp())) {
                    result = CastableResult::COMPATIBLE;
                } else if (AstClass::isClassExtendedFrom(toClassp->classp(), fromClassp->classp())) {
                    result = CastableResult::DYNAMIC_CLASS;
                } else {
                    result = CastableResult::INCOMPATIBLE;
                }
            } else {
                result = CastableResult::UNSUPPORTED;
            }
        } else if (const AstIfaceRefDType* const toIfacep = TN_CAST<AstIfaceRefDType>(to)) {
            const AstIfaceRefDType* const fromIfacep = TN_CAST<AstIfaceRefDType>(from);
            // Both sides must denote the same interface. The target's modport must then be absent
            // or the same as the source's.
            if (!fromIfacep || ifaceOf(toIfacep) != ifaceOf(fromIfacep)) {
                result = CastableResult::UNSUPPORTED;
            } else if (!toIfacep->modportp() || toIfacep->modportp() == fromIfacep->modportp()) {
                result = CastableResult::COMPATIBLE;
            } else {
                result = CastableResult::UNSUPPORTED;
            }
        } else {
            result = CastableResult::UNSUPPORTED;
        }
    }
    // Above debug level 8, the result and both types are printed, plus the constant when one was
    // given.
    if (astDebugLevel() > 8) {
        std::ostringstream os;
        os << "  castable=" << castableName(result) << "  for " << toTypep;
        TqError::debugLine(__FILE__, __LINE__, os.str());
        os.str("");
        os << "     =?= " << fromTypep;
        TqError::debugLine(__FILE__, __LINE__, os.str());
        if (fromConstp) {
            os.str("");
            os << "     const= " << fromConstp;
            TqError::debugLine(__FILE__, __LINE__, os.str());
        }
    }
    return result;
}

AstNodeDType* AstNode::getCommonClassTypep(AstNode* expr1p, AstNode* expr2p) {
    AstNode* srcp;
    AstNode* targetp;
    // A constant operand becomes the source, so the other operand's type is the target; otherwise
    // expr2p is the source.
    if (TN_IS(expr1p, Const)) {
        srcp = expr1p;
        targetp = expr2p;
    } else {
        srcp = expr2p;
        targetp = expr1p;
    }
    AstNodeDType* typep = targetp->dtypep();
    const CastableResult first = computeCastable(typep, srcp->dtypep(), srcp);
    if (first == CastableResult::SAMEISH || first == CastableResult::COMPATIBLE) return typep;
    if (first == CastableResult::DYNAMIC_CLASS) return srcp->dtypep();
    // A target that is not a class reference has no base chain to climb, so nullptr is returned.
    if (!TN_IS(typep, ClassRefDType)) return nullptr;
    // The target climbs its base classes until the source fits. For example, with target B and
    // source C, both extending A, the first check is INCOMPATIBLE, and climbing to A gives
    // COMPATIBLE, so A is returned. Reaching the end of the chain gives nullptr.
    while (computeCastable(typep, srcp->dtypep(), srcp) != CastableResult::COMPATIBLE) {
        const AstClass* const classp = static_cast<AstClassRefDType*>(typep)->classp();
        const AstClassExtends* const extendsp = classp ? classp->extendsp() : nullptr;
        if (!extendsp) return nullptr;
        // The resolved dtype of the extends node is preferred over its child type.
        AstNodeDType* const basep = extendsp->dtypep() ? extendsp->dtypep() : extendsp->childDTypep();
        if (!basep) return nullptr;
        TQ_NODE_ASSERT(basep, TN_IS(basep, ClassRefDType),
                       "AstNode is not of expected type, but instead has type '" << basep->typeName() << "'");
        typep = basep;
    }
    return typep;
}

bool AstNode::matchesFwdType(FwdTypeKind kind, const AstNode* nodep) {
    // A typedef is replaced by its type, and the resolved RefDType chain is then followed before
    // the kind is checked.
    if (const AstTypedef* const typedefp = TN_CAST<AstTypedef>(nodep)) {
        nodep = typedefp->dtypep() ? reinterpret_cast<const AstNode*>(typedefp->dtypep()) : typedefp->childDTypep();
    }
    if (const AstNodeDType* const typep = TN_CAST<AstNodeDType>(nodep)) {
        const AstNode* skippedp = typep;
        while (const AstRefDType* const refp = TN_CAST<AstRefDType>(skippedp)) {
            if (!refp->refDTypep()) break;
            skippedp = refp->refDTypep();
        }
        nodep = skippedp;
    }
    switch (kind) {
    // NONE matches any node. Both class kinds accept either a class or a class reference.
    case FwdTypeKind::NONE: return true;
    case FwdTypeKind::ENUM: return TN_IS(nodep, EnumDType);
    case FwdTypeKind::STRUCT: return TN_IS(nodep, StructDType);
    case FwdTypeKind::UNION: return TN_IS(nodep, UnionDType);
    case FwdTypeKind::CLASS:
    case FwdTypeKind::INTERFACE_CLASS: return TN_IS(nodep, Class) || TN_IS(nodep, ClassRefDType);
    case FwdTypeKind::GENERIC_INTERFACE: return TN_IS(nodep, IfaceRefDType);
    }
    // This is reached only for a kind value outside the cases listed above.
    TQ_NODE_FATAL(nodep, "Bad case");
}

//######################################################################
// Container type names and dimension helpers

namespace {

// A missing element type gives empty text.
std::string elementName(const AstNodeDType* subp, bool full) { return subp ? subp->prettyDTypeName(full) : ""; }

}  // namespace

// For element text E and a constant bound of 5, the text is "E$[$:5]". A bound of 0 or a bound
// that is not a constant gives "E$[$]".
std::string AstQueueDType::prettyDTypeName(bool full) const {
    std::string text = elementName(subDTypep(), full) + "$[$";
    if (const AstConst* const boundp = TN_CAST<AstConst>(this->boundp())) {
        const int32_t bound = boundp->num().toSInt();
        if (bound != 0) text += ":" + std::to_string(bound);
    }
    return text + "]";
}

std::string AstAssocArrayDType::prettyDTypeName(bool full) const {
    // Gives element, "$[", key text, "]", for example "E$[K]".
    return elementName(subDTypep(), full) + "$[" + elementName(keySubDTypep(), full) + "]";
}

// Lists the unpacked levels outermost first, stopping at the first subtype that is not an unpacked
// array.
std::vector<AstUnpackArrayDType*> AstNode::collectIntoVector(AstUnpackArrayDType* dtypep) {
    std::vector<AstUnpackArrayDType*> dims{dtypep};
    while (AstUnpackArrayDType* const subp = TN_CAST<AstUnpackArrayDType>(dims.back()->subDTypep())) {
        dims.push_back(subp);
    }
    return dims;
}

bool AstNode::isDTypeKindSet(const AstNode* nodep) {
    return TN_IS(nodep, AssocArrayDType) || TN_IS(nodep, DynArrayDType) || TN_IS(nodep, QueueDType)
           || TN_IS(nodep, UnpackArrayDType);
}

// Gives the smallest power of two at or above the width, scanning down from 2^30. The first n with
// 2^n < width gives 2^(n+1), so width 5 gives 8 and width 8 gives 8. Widths of 0 or 1 give 1.
int64_t AstNodeDType::widthRoundedPow2() const {
    for (int n = 30; n >= 0; --n) {
        if ((int64_t{1} << n) < width()) return int64_t{1} << (n + 1);
    }
    return 1;
}

//######################################################################
// Conditional expressions and formatted-output argument kinds

namespace {

bool isClassHandle(const AstNode* nodep) {
    // A null constant or any expression whose dtype is a class reference counts as a class handle.
    if (const AstConst* const constp = TN_CAST<AstConst>(nodep)) {
        if (constp->num().isNull()) return true;
    }
    const AstNodeDType* const dtypep = nodep->dtypep();
    return dtypep && TN_IS(dtypep->skipAllRefp(), ClassRefDType);
}

}  // namespace

AstCond::AstCond(FileLine* fl, AstNodeExpr* condp, AstNodeExpr* thenp, AstNodeExpr* elsep)
    : AstNodeTriop{TNType::AstCond, fl} {
    this->condp(condp);
    this->thenp(thenp);
    this->elsep(elsep);
    // When both branches are class handles, the result takes their common base class, which must
    // exist. Otherwise the result takes the then-branch's dtype.
    if (isClassHandle(thenp) && isClassHandle(elsep)) {
        AstNodeDType* const commonp = getCommonClassTypep(thenp, elsep);
        TQ_NODE_ASSERT(this, commonp, "No common base class exists");
        dtypep(commonp);
    } else {
        dtypep(thenp->dtypep());
    }
}

char AstSFormatArg::formatKindOf(const AstSFormatArg* argp, const AstNodeDType* dtypep) {
    // An explicit format argument's attribute wins. Otherwise a double gives 'D', a string gives
    // 'S', and anything else, including no dtype, gives '#'.
    if (argp) return argp->formatAttr();
    if (!dtypep) return '#';
    const AstBasicDType* const basicp = TN_CAST<AstBasicDType>(dtypep->skipAllRefp());
    if (basicp && basicp->keyword() == TBasicKeyword::DOUBLE) return 'D';
    if (basicp && basicp->keyword() == TBasicKeyword::STRING) return 'S';
    return '#';
}
