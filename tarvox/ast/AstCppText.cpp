// C++ and DPI type texts of data types and variables, as the emitted model declares them.

#include <sstream>

#include "AstNodes.h"
#include "TqFile.h"
#include "TqGlobal.h"

namespace {

// Every packed-context rejection in this file goes through here, so they share one fatal message.
[[noreturn]] void unsupportedPacked(const AstNode* nodep) {
    TQ_NODE_FATAL(nodep, "Unsupported type for packed struct or union");
}

// Name under which the emitters declare a struct, union, class or interface.
std::string cppClassName(const AstNode* nodep) { return nodep->name(); }

bool isRangeCommentFree(TBasicKeyword keyword) {
    using K = TBasicKeyword;
    switch (keyword) {
    case K::EVENT:
    case K::DOUBLE:
    case K::STRING:
    case K::UNTYPED:
    case K::SCOPEPTR:
    case K::CHARPTR:
    case K::MTASKSTATE:
    case K::DELAY_SCHEDULER:
    case K::TRIGGER_SCHEDULER:
    case K::DYNAMIC_TRIGGER_SCHEDULER:
    case K::FORK_SYNC:
    case K::PROCESS_REFERENCE:
    case K::RANDOM_GENERATOR:
    case K::RANDOM_STDGENERATOR: return true;
    default: return false;
    }
}

// Returns the width of the dtype this type links to when there is one, and otherwise the type's
// own width. It is used only to choose between QData and TzWide.
int linkWidth(const AstNodeDType* typep) {
    const AstNodeDType* const linkp = typep->dtypep();
    return linkp ? linkp->width() : typep->width();
}

// Maps a type's basic keyword to its C++ storage text, adding a bit-range comment. In a packed
// context, only integral storage types are accepted.
std::string basicCppType(const AstNodeDType* typep, bool packed) {
    const AstBasicDType* const bp = typep->basicDTypep();
    // A type that reaches no basic dtype aborts here.
    if (!bp) TQ_NODE_FATAL(typep, "Unknown data type in var type emitter: " << typep->name());
    using K = TBasicKeyword;
    const K keyword = bp->keyword();
    const std::string comment = isRangeCommentFree(keyword) || tqGlobal.opt.protectIds
                                    ? std::string{}
                                    : "/*" + std::to_string(typep->width() - 1) + ":0*/";
    std::string text;
    switch (keyword) {
    case K::EVENT: {
        const AstNetlist* const rootp = tqGlobal.netlist();
        // The assignable event class is chosen only when a netlist exists and reports
        // eventAssigned.
        text = rootp && rootp->eventAssigned() ? "TzAssignableEvent" : "TzEvent";
        break;
    }
    case K::DOUBLE: text = "double"; break;
    case K::STRING: text = "std::string"; break;
    case K::SCOPEPTR: text = "const TarvoxedScope*"; break;
    case K::CHARPTR: text = "const char*"; break;
    case K::MTASKSTATE: text = "TzMTaskVertex"; break;
    case K::DELAY_SCHEDULER: text = "TzDelayScheduler"; break;
    case K::TRIGGER_SCHEDULER: text = "TzTriggerScheduler"; break;
    case K::DYNAMIC_TRIGGER_SCHEDULER: text = "TzDynamicTriggerScheduler"; break;
    case K::FORK_SYNC: text = "TzForkSync"; break;
    case K::PROCESS_REFERENCE: text = "TzProcessRef"; break;
    case K::RANDOM_GENERATOR: text = "TzRandomizer"; break;
    case K::RANDOM_STDGENERATOR: text = "TzStdRandomizer"; break;
    default: {
        // Integral types are sized by widthMin: 5 gives CData, 12 gives SData and 20 gives IData.
        // Past 32 bits, the linked width chooses QData up to 64 and otherwise TzWide with 32-bit
        // words. For example, 100 bits gives (100+31)/32 = 4, so TzWide<4>.
        const int widthMin = typep->widthMin();
        if (widthMin <= 8) {
            text = "CData";
        } else if (widthMin <= 16) {
            text = "SData";
        } else if (widthMin <= 32) {
            text = "IData";
        } else if (linkWidth(typep) <= 64) {
            text = "QData";
        } else {
            text = "TzWide<" + std::to_string((linkWidth(typep) + 31) / 32) + ">";
        }
    }
    }
    text += comment;
    // rfind(word, 0) == 0 is a prefix test, so the text passes only when it starts with one of the
    // integral storage names. Named types such as double abort in a packed context.
    if (packed) {
        static const char* const s_words[] = {"CData", "SData", "IData", "QData", "TzWide"};
        bool ok = false;
        for (const char* word : s_words) ok |= text.rfind(word, 0) == 0;
        if (!ok) unsupportedPacked(typep);
    }
    return text;
}

}  // namespace

// Follows RefDType and ConstDType links until neither applies. A ConstDType prefers its refDTypep
// over its child. A link that is not yet resolved ends the walk, returning that reference node
// itself.
const AstNodeDType* AstNodeDType::skipAllRefp() const {
    const AstNodeDType* typep = this;
    while (true) {
        if (const AstRefDType* const refp = TN_CAST<AstRefDType>(typep)) {
            if (!refp->refDTypep()) return typep;
            typep = refp->refDTypep();
        } else if (const AstConstDType* const constp = TN_CAST<AstConstDType>(typep)) {
            AstNodeDType* const subp = constp->refDTypep() ? constp->refDTypep() : constp->childDTypep();
            if (!subp) return typep;
            typep = subp;
        } else {
            return typep;
        }
    }
}

// Descends through array and enum levels to the element's basic type, skipping references at each
// step. For example, an unpacked array of an enum over a basic type yields that basic type. A
// missing subtype or any other dtype kind returns nullptr.
const AstBasicDType* AstNodeDType::basicDTypep() const {
    const AstNodeDType* typep = skipAllRefp();
    while (true) {
        if (const AstBasicDType* const basicp = TN_CAST<AstBasicDType>(typep)) return basicp;
        if (TN_IS(typep, NodeArrayDType) || TN_IS(typep, EnumDType)) {
            const AstNodeDType* const subp = TN_IS(typep, EnumDType)
                                                 ? static_cast<const AstEnumDType*>(typep)->childDTypep()
                                                 : typep->subDTypep();
            if (!subp) return nullptr;
            typep = subp->skipAllRefp();
            continue;
        }
        return nullptr;
    }
}

// Splits the C++ type into the type text and trailing C array dimensions. Only the packed-array
// branch produces dimensions. Container elements are built in compound mode, where dimensions are
// refused.
AstNodeDType::CppTypeParts AstNodeDType::cppTypeParts(bool compound, bool packed) const {
    const AstNodeDType* const typep = skipAllRefp();
    CppTypeParts parts;
    // Builds the element text of a container in compound, non-packed mode, so a nested C array
    // aborts instead of appearing inside a template argument.
    auto element = [&](const AstNodeDType* containerp) {
        const AstNodeDType* const subp = containerp->subDTypep();
        if (!subp) TQ_NODE_FATAL(containerp, "Container without element type");
        return subp->cppTypeParts(true, false).type;
    };
    bool checkCompound = compound;
    if (const AstAssocArrayDType* const assocp = TN_CAST<AstAssocArrayDType>(typep)) {
        if (packed) unsupportedPacked(typep);
        const AstNodeDType* const keyp = assocp->keySubDTypep();
        if (!keyp) TQ_NODE_FATAL(typep, "Associative array without key type");
        // Gives TzAssocArray<key, element>, with both the key and the element also built in
        // compound mode.
        parts.type = "TzAssocArray<" + keyp->cppTypeParts(true, false).type + ", " + element(typep) + ">";
    } else if (TN_IS(typep, CDType)) {
        if (packed) unsupportedPacked(typep);
        parts.type = typep->name();
    } else if (TN_IS(typep, WildcardArrayDType)) {
        if (packed) unsupportedPacked(typep);
        // Wildcard arrays are emitted as associative arrays keyed by std::string.
        parts.type = "TzAssocArray<std::string, " + element(typep) + ">";
    } else if (TN_IS(typep, DynArrayDType)) {
        if (packed) unsupportedPacked(typep);
        parts.type = "TzQueue<" + element(typep) + ">";
    } else if (const AstQueueDType* const queuep = TN_CAST<AstQueueDType>(typep)) {
        if (packed) unsupportedPacked(typep);
        parts.type = "TzQueue<" + element(typep);
        if (const AstNode* const boundp = queuep->boundp()) {
            const AstConst* const constp = TN_CAST<AstConst>(boundp);
            // A bounded queue passes bound + 1 to the template, so a constant bound of 3 gives
            // TzQueue<T, 4>. A bound node that is not a constant gives 1.
            const int64_t bound = constp ? static_cast<int64_t>(constp->num().toSInt()) + 1 : 1;
            parts.type += ", " + std::to_string(bound);
        }
        parts.type += ">";
    } else if (TN_IS(typep, SampleQueueDType)) {
        if (packed) unsupportedPacked(typep);
        parts.type = "TzSampleQueue<" + element(typep) + ">";
    } else if (const AstClassRefDType* const classp = TN_CAST<AstClassRefDType>(typep)) {
        if (packed) unsupportedPacked(typep);
        // Uses the resolved class's name when the reference has one, and otherwise the reference
        // node's own name.
        parts.type = "TzClassRef<" + cppClassName(classp->classp() ? static_cast<const AstNode*>(classp->classp()) : classp) + ">";
    } else if (const AstIfaceRefDType* const ifacep = TN_CAST<AstIfaceRefDType>(typep)) {
        if (packed) unsupportedPacked(typep);
        parts.type = cppClassName(ifacep) + "*";
    } else if (const AstUnpackArrayDType* const arrayp = TN_CAST<AstUnpackArrayDType>(typep)) {
        if (packed) unsupportedPacked(typep);
        const AstNodeDType* const subp = arrayp->subDTypep();
        if (!subp) TQ_NODE_FATAL(typep, "Container without element type");
        // The template takes the element count of the range, so [0:3] gives TzUnpacked<T, 4>. An
        // array without a range gives 0.
        const int64_t count = arrayp->rangep() ? rangeElements(arrayp->rangep()) : 0;
        parts.type = "TzUnpacked<" + subp->cppTypeParts(true, false).type + ", " + std::to_string(count) + ">";
    } else if (TN_IS(typep, StructDType) || TN_IS(typep, UnionDType)) {
        // Packed structures outside a packed context are stored as their bits.
        const bool isPacked = typep->basicDTypep() != nullptr;
        // There are three cases: packed bits used outside a packed context become a basic storage
        // type, an unpacked structure in a packed context aborts, and otherwise the structure's
        // declared name is used.
        if (isPacked && !packed) {
            parts.type = basicCppType(typep, packed);
        } else if (!isPacked && packed) {
            unsupportedPacked(typep);
        } else {
            parts.type = cppClassName(typep);
        }
    } else if (packed && TN_IS(typep, PackArrayDType)) {
        const AstPackArrayDType* const arrayp = static_cast<const AstPackArrayDType*>(typep);
        const AstNodeDType* const subp = arrayp->subDTypep();
        if (!subp) TQ_NODE_FATAL(typep, "Container without element type");
        const CppTypeParts inner = subp->cppTypeParts(false, true);
        const int64_t count = arrayp->rangep() ? rangeElements(arrayp->rangep()) : 0;
        parts.type = inner.type;
        parts.dims = "[" + std::to_string(count) + "]" + inner.dims;
    } else {
        // Everything else goes to basicCppType, including packed arrays outside a packed context.
        parts.type = basicCppType(typep, packed);
    }
    // A type with C dimensions cannot be a template argument, so compound mode refuses it.
    if (checkCompound && !parts.dims.empty()) TQ_NODE_FATAL(typep, "Declaring C array inside compound type");
    return parts;
}

// Builds "type name dims", for example "CData x[2][4]". With isRef and dimensions, the
// reference-to-array form is used, as in "CData (&x)[2][4]". Without dimensions it is "CData &x",
// and an empty name gives "CData&".
std::string AstNodeDType::cppDeclText(const std::string& name, bool /*forFunc*/, bool isRef, bool packed) const {
    const CppTypeParts parts = cppTypeParts(false, packed);
    std::string text = parts.type;
    if (!name.empty()) text += " ";
    if (isRef) {
        if (!parts.dims.empty()) text += "(";
        text += "&" + name;
        if (!parts.dims.empty()) text += ")";
    } else {
        text += name;
    }
    return text + parts.dims;
}

//######################################################################
// Variables

std::string AstVar::cppParamText(bool named, bool forReturn, bool forFunc, const std::string& nameSpace, bool asRef,
                                 bool constRef) const {
    TQ_NODE_ASSERT(this, !forReturn, "Internal data is never passed as return, but as first argument");
    // "static " is written only when no qualifying name is given.
    std::string prefix = isStatic() && nameSpace.empty() ? "static " : "";
    bool isRef = false;
    // Forced references and DPI open arrays are always references, made const in function context
    // when the variable is read-only or constRef is asked. Otherwise, in function context,
    // isRefArg decides the reference, which is const for the CONSTREF direction or when constRef
    // is asked.
    if (asRef || isDpiOpenArray()) {
        isRef = true;
        if (forFunc && (isReadOnly() || constRef)) prefix += "const ";
    } else if (forFunc) {
        isRef = isRefArg();
        if (isRef && (direction() == CONSTREF || constRef)) prefix += "const ";
    }
    std::string name;
    if (named) {
        if (!nameSpace.empty()) name = nameSpace + "::";
        // The name is qualified by nameSpace when one is given, and passed through
        // IdProtector::protectIf using the variable's protect() flag.
        name += IdProtector::protectIf(this->name(), protect());
    }
    const AstNodeDType* const typep = declDTypep();
    TQ_NODE_ASSERT(this, typep, "Variable without data type");
    // The declaration always takes the non-packed form of the type.
    return prefix + typep->cppDeclText(name, forFunc, isRef, false);
}

// Public arguments map integral basic types to plain C integers: widthMin 1 gives bool, up to 32
// gives uint32_t and up to 64 gives uint64_t. Wider values become a reference to a uint32_t array
// of (width+31)/32 words, so 100 bits gives "uint32_t (& name)[4]". Doubles, strings and non-basic
// types fall back to cppDeclText.
std::string AstVar::cppPublicArgText(bool named, bool forReturn) const {
    bool isRef = false;
    if (forReturn) {
        // A return value is written without a name and never as a reference.
        named = false;
    } else {
        isRef = isRefArg();
    }
    const AstNodeDType* const typep = declDTypep();
    const int width = typep ? typep->width() : 0;
    // "const " is added only for read-only values wider than 64 bits.
    std::string text = width > 64 && isReadOnly() ? "const " : "";
    const AstBasicDType* const basicp = typep ? TN_CAST<AstBasicDType>(typep->skipAllRefp()) : nullptr;
    if (!typep || (basicp && basicp->keyword() != TBasicKeyword::DOUBLE && basicp->keyword() != TBasicKeyword::STRING)) {
        const int widthMin = typep ? typep->widthMin() : 0;
        if (!typep || widthMin > 64) {
            text += "uint32_t";
        } else if (widthMin == 1) {
            text += "bool";
        } else if (widthMin <= 32) {
            text += "uint32_t";
        } else {
            text += "uint64_t";
        }
        if (width > 64) {
            if (forReturn) {
                // The warning is issued, but the array text below is still produced.
                tqwarn(TqErrorCode::UNSUPPORTED, "Unsupported: Public functions with >64 bit outputs; make an output "
                                                 "of a public task instead");
            }
            // The wide form always names the variable, whatever the named and forReturn flags.
            text += " (& " + name() + ")[" + std::to_string((width + 31) / 32) + "]";
        } else {
            if (isRef) text += "&";
            if (named) text += " " + name();
        }
        return text;
    }
    return text + typep->cppDeclText(named ? name() : "", true, isRef, false);
}

// DPI texts: the three text forms of a DPI argument, refined by the two users below.
class dpiTypesToStringConverter {
public:
    virtual ~dpiTypesToStringConverter() = default;
    virtual std::string openArrayText(const AstVar*) const { return "const svOpenArrayHandle"; }
    virtual std::string bitLogicVectorText(const AstVar*, bool isBit) const {
        return isBit ? "svBitVecVal" : "svLogicVecVal";
    }
    // Signed-sensitive integer keywords get the prefix "unsigned " when the basic type is
    // unsigned, before the keyword's DPI type text.
    virtual std::string primitiveText(const AstVar* varp) const {
        const AstBasicDType* const basicp = varp->declDTypep()->basicDTypep();
        using K = TBasicKeyword;
        const K keyword = basicp->keyword();
        std::string text;
        if ((keyword == K::BYTE || keyword == K::INT || keyword == K::INTEGER || keyword == K::LONGINT
             || keyword == K::SHORTINT)
            && !basicp->isSigned()) {
            text = "unsigned ";
        }
        return text + basicKeywordDpiType(keyword);
    }
    // Open arrays are checked first, and a variable with no basic type gives "UNKNOWN". Ranged bit
    // and logic use the vector form, unranged ones the primitive form. Integer, time and implicit
    // logic always use the logic vector form, and all other keywords use the primitive form.
    std::string convert(const AstVar* varp) const {
        if (varp->isDpiOpenArray()) return openArrayText(varp);
        const AstNodeDType* const typep = varp->declDTypep();
        const AstBasicDType* const basicp = typep ? typep->basicDTypep() : nullptr;
        if (!basicp) return "UNKNOWN";
        using K = TBasicKeyword;
        // A type counts as ranged when it has a range node or a declared range.
        const bool ranged = basicp->rangep() || basicp->declRange().ranged;
        switch (basicp->keyword()) {
        case K::BIT: return ranged ? bitLogicVectorText(varp, true) : primitiveText(varp);
        case K::LOGIC: return ranged ? bitLogicVectorText(varp, false) : primitiveText(varp);
        case K::INTEGER:
        case K::TIME:
        case K::LOGIC_IMPLICIT: return bitLogicVectorText(varp, false);
        default: return primitiveText(varp);
        }
    }
};

namespace {
bool isUnpackedArray(const AstVar* varp) {
    const AstNodeDType* const typep = varp->declDTypep();
    return typep && TN_IS(typep->skipAllRefp(), UnpackArrayDType);
}
}  // namespace

std::string AstVar::dpiArgType(bool named, bool forReturn) const {
    // Return types use the base texts unchanged. Arguments use a converter that changes the vector
    // and primitive forms.
    if (forReturn) return dpiTypesToStringConverter{}.convert(this);
    class converter final : public dpiTypesToStringConverter {
        // Vector arguments are passed by pointer, const when the variable is read-only.
        std::string bitLogicVectorText(const AstVar* varp, bool isBit) const override {
            return (varp->isReadOnly() ? "const " : "") + dpiTypesToStringConverter::bitLogicVectorText(varp, isBit)
                   + "*";
        }
        // Writable primitives become pointers. Read-only unpacked arrays also become pointers,
        // const unless the element keyword is STRING.
        std::string primitiveText(const AstVar* varp) const override {
            std::string text = dpiTypesToStringConverter::primitiveText(varp);
            if (varp->isWritable()) {
                text += "*";
            } else if (isUnpackedArray(varp)) {
                const bool isString = varp->declDTypep()->basicDTypep()->keyword() == TBasicKeyword::STRING;
                text = (isString ? "" : "const ") + text + "*";
            }
            return text;
        }
    };
    std::string text = converter{}.convert(this);
    // The name, when requested, follows the type text after a space.
    if (named) text += " " + name();
    return text;
}

// Declares a temporary named tmpName. Each text form is followed by the name and an array suffix
// sized by suffix().
std::string AstVar::dpiTmpVarType(const std::string& tmpName) const {
    class converter final : public dpiTypesToStringConverter {
    public:
        explicit converter(const std::string& name) : m_name{name} {}

    private:
        // For unpacked arrays, multiplies the element counts of every nested unpacked level,
        // counting a level without a range as 1, then scales by n when n is non-zero. For example,
        // [3:0][1:0] with n = 2 gives 4*2*2 = 16, so "[16]". For non-arrays, a non-zero n gives
        // "[n]" and n = 0 gives no suffix.
        std::string suffix(const AstVar* varp, int64_t n) const {
            const AstNodeDType* const typep = varp->declDTypep();
            if (typep && TN_IS(typep->skipAllRefp(), UnpackArrayDType)) {
                int64_t elements = 1;
                for (const AstNodeDType* p = typep->skipAllRefp(); TN_IS(p, UnpackArrayDType);) {
                    const AstUnpackArrayDType* const arrayp = static_cast<const AstUnpackArrayDType*>(p);
                    elements *= arrayp->rangep() ? rangeElements(arrayp->rangep()) : 1;
                    p = arrayp->subDTypep() ? arrayp->subDTypep()->skipAllRefp() : nullptr;
                }
                return "[" + std::to_string(n ? elements * n : elements) + "]";
            }
            return n ? "[" + std::to_string(n) + "]" : std::string{};
        }
        std::string openArrayText(const AstVar* varp) const override {
            return dpiTypesToStringConverter::openArrayText(varp) + " " + m_name + suffix(varp, 0);
        }
        std::string bitLogicVectorText(const AstVar* varp, bool isBit) const override {
            const AstNodeDType* const typep = varp->declDTypep();
            const AstNodeDType* const elemp = typep ? typep->skipAllRefp() : nullptr;
            const AstNodeDType* innerp = elemp;
            while (TN_IS(innerp, UnpackArrayDType) && innerp->subDTypep()) innerp = innerp->subDTypep()->skipAllRefp();
            const int64_t words = innerp ? (innerp->width() + 31) / 32 : 0;
            return dpiTypesToStringConverter::bitLogicVectorText(varp, isBit) + " " + m_name + suffix(varp, words);
        }
        std::string primitiveText(const AstVar* varp) const override {
            std::string text = dpiTypesToStringConverter::primitiveText(varp);
            // Only read-only unpacked arrays of CHANDLE get the "const " prefix in the temporary's
            // declaration.
            if (!varp->isWritable() && isUnpackedArray(varp)
                && varp->declDTypep()->basicDTypep()->keyword() == TBasicKeyword::CHANDLE) {
                text = "const " + text;
            }
            return text + " " + m_name + suffix(varp, 0);
        }
        std::string m_name;
    };
    return converter{tmpName}.convert(this);
}
