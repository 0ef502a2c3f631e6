// Tables of initial values and the constant pool, which shares equal tables and constants
// between the functions of the generated model.

#include "AstJson.h"
#include "AstNodes.h"
#include "TqGlobal.h"
#include "TqHasher.h"

//######################################################################
// Initial-value tables

void AstInitArray::addIndexValuep(uint64_t index, AstNodeExpr* valuep) {
    // Replacing a value at an index that is already present keeps its AstInitItem in place and
    // swaps only the value. The item's position in the inits list and its m_map entry therefore
    // stay valid, and the old value tree is deleted only after replaceWith has unlinked it.
    const auto found = m_map.find(index);
    if (found != m_map.end()) {
        AstNode* const oldp = found->second->valuep();
        oldp->replaceWith(valuep);
        oldp->deleteTree();
        return;
    }
    // A new index gets a fresh item appended to the inits list and recorded in m_map. A later call
    // with the same index then takes the replacing branch above instead of adding a second item.
    AstInitItem* const itemp = new AstInitItem{valuep->fileline()};
    itemp->valuep(valuep);
    addInitsp(itemp);
    m_map.emplace(index, itemp);
}

// An index without an entry falls back to defaultp(), which may itself be null when the table has
// no default.
AstNodeExpr* AstInitArray::getIndexValuep(uint64_t index) const {
    const auto found = m_map.find(index);
    return found != m_map.end() ? found->second->valuep() : defaultp();
}

void AstInitArray::relinkAfterClone() {
    AstNodeExpr::relinkAfterClone();
    // The copy's map still names the source's items: point it at the copied ones.
    for (auto& entry : m_map) {
        if (AstNode* const copyp = entry.second->clonep()) entry.second = static_cast<AstInitItem*>(copyp);
    }
}

// Only the entry count and the index keys are compared, position by position, walking both maps in
// step. The item values are not looked at here.
bool AstInitArray::same(const AstNode* samep) const {
    const AstInitArray* const otherp = static_cast<const AstInitArray*>(samep);
    if (m_map.size() != otherp->m_map.size()) return false;
    for (auto a = m_map.begin(), b = otherp->m_map.begin(); a != m_map.end(); ++a, ++b) {
        if (a->first != b->first) return false;
    }
    return true;
}

// Each map slot must hold a non-null item that still exists in the tree. The first failure returns
// a message naming the broken condition, and nullptr means every entry passed.
const char* AstInitArray::brokenCheckExtra() const {
    for (const auto& entry : m_map) {
        if (!entry.second) return "'!it->second' @ " __FILE__;
        if (!entry.second->brokeExists()) return "'!it->second->brokeExists()' @ " __FILE__;
    }
    return nullptr;
}

//######################################################################
// Constant pool

AstConstPool::AstConstPool(FileLine* fl) : AstNode{TNType::AstConstPool, fl} {
    // The pool owns one module and one scope, both named @CONST-POOL@, with the scope added as a
    // statement of the module. Every entry made by addEntry later lands as a variable in this
    // module and a varscope in this scope.
    AstModule* const modp = new AstModule{fl, "@CONST-POOL@", "work"};
    AstScope* const scopep = new AstScope{fl};
    scopep->name("@CONST-POOL@");
    scopep->modp(modp);
    this->modp(modp);
    this->scopep(scopep);
    modulep(modp);
    modp->addStmtsp(scopep);
}

AstVarScope* AstConstPool::addEntry(const std::string& name, AstNodeExpr* nodep) {
    // The entry variable takes the expression's dtype, so an expression without one is rejected
    // before any variable is made.
    AstNodeDType* const dtypep = nodep->dtypep();
    TQ_NODE_ASSERT(nodep, dtypep, "AstVar created with no dtype");
    AstVar* const varp = new AstVar{nodep->fileline(), TVarType::MODULETEMP, name, dtypep};
    varp->constPoolEntry(true);
    varp->isConst(true);
    varp->isStatic(true);
    // The variable stores a clone, so the caller keeps nodep and may still delete or reuse it.
    varp->valuep(nodep->cloneTree(false));
    // The variable goes into the pool module and its varscope into the pool scope. These are the
    // two lists that rebuildIndex walks.
    modp()->addStmtsp(varp);
    AstVarScope* const vscp = new AstVarScope{nodep->fileline(), scopep(), varp};
    vscp->isTrace(true);
    scopep()->addVarsp(vscp);
    return vscp;
}

namespace {

// Two nulls count as equal and a single null as unequal. This lets optional subtrees, such as a
// missing range, be compared without a null check at each call.
bool sameTrees(const AstNode* ap, const AstNode* bp) {
    if (!ap || !bp) return ap == bp;
    return ap->sameTree(bp);
}

// Two tables of the same kind with equal types and equal values at every index.
bool sameTable(const AstInitArray* ap, const AstInitArray* bp) {
    // An associative table matches only another associative table with equal element and key
    // types, an equal default, and the same keys holding equal values.
    if (const AstAssocArrayDType* const aTypep = TN_CAST<AstAssocArrayDType>(ap->dtypep())) {
        const AstAssocArrayDType* const bTypep = TN_CAST<AstAssocArrayDType>(bp->dtypep());
        if (!bTypep) return false;
        if (!sameTrees(aTypep->subDTypep(), bTypep->subDTypep())) return false;
        if (!sameTrees(aTypep->keySubDTypep(), bTypep->keySubDTypep())) return false;
        // Associative tables must carry a default, because the comparison below dereferences it.
        TQ_NODE_ASSERT(ap, ap->defaultp(), "Assoc InitArray should have a default");
        TQ_NODE_ASSERT(bp, bp->defaultp(), "Assoc InitArray should have a default");
        if (!ap->defaultp()->sameTree(bp->defaultp())) return false;
        if (ap->map().size() != bp->map().size()) return false;
        // After the size check, the keys and values of both maps are compared pairwise, position
        // by position.
        for (auto a = ap->map().begin(), b = bp->map().begin(); a != ap->map().end(); ++a, ++b) {
            if (a->first != b->first || !a->second->valuep()->sameTree(b->second->valuep())) return false;
        }
        return true;
    }
    // Otherwise both tables must be unpacked arrays with equal element types and equal ranges. A
    // mix of associative and unpacked, or any other dtype, compares unequal.
    const AstUnpackArrayDType* const aTypep = TN_CAST<AstUnpackArrayDType>(ap->dtypep());
    const AstUnpackArrayDType* const bTypep = TN_CAST<AstUnpackArrayDType>(bp->dtypep());
    if (!aTypep || !bTypep) return false;
    if (!sameTrees(aTypep->subDTypep(), bTypep->subDTypep())) return false;
    if (!sameTrees(aTypep->rangep(), bTypep->rangep())) return false;
    const AstRange* const rangep = aTypep->rangep();
    // Every index of the range is compared through getIndexValuep, so a missing index reads as the
    // table's default. For example, range [3:0] gives a count of 4, so indices 0 to 3 are checked.
    // A missing index in one table can match an explicit entry in the other when that entry equals
    // the default.
    const int64_t count = rangep ? rangeElements(rangep) : 0;
    for (int64_t i = 0; i < count; ++i) {
        if (!sameTrees(ap->getIndexValuep(static_cast<uint64_t>(i)), bp->getIndexValuep(static_cast<uint64_t>(i)))) {
            return false;
        }
    }
    return true;
}

// The name joins the prefix, the hash text, an underscore and the number of entries already stored
// under that hash. Tables whose hashes collide therefore get distinct suffixes, _0 then _1.
std::string entryName(const char* prefix, uint32_t hash, size_t count) {
    return prefix + TqHash{hash}.toString() + "_" + std::to_string(count);
}

}  // namespace

// A bound that is not an AstConst counts as 0. The element count is the distance between the
// bounds plus one, in either order: [7:0] and [0:7] both give 8, and [3:5] gives 3.
int64_t rangeElements(const AstRange* rangep) {
    auto bound = [](const AstNode* nodep) -> int64_t {
        const AstConst* const constp = TN_CAST<AstConst>(nodep);
        return constp ? constp->num().toSInt() : 0;
    };
    const int64_t a = bound(rangep->leftp());
    const int64_t b = bound(rangep->rightp());
    return (a > b ? a - b : b - a) + 1;
}

AstVarScope* AstConstPool::findTable(AstInitArray* tablep) {
    AstNode* const dtypep = reinterpret_cast<AstNode*>(tablep->dtypep());
    TQ_NODE_ASSERT(tablep, TN_IS(dtypep, AssocArrayDType) || TN_IS(dtypep, UnpackArrayDType),
                   "Const pool table must have array dtype");
    TQ_NODE_ASSERT(tablep, !tablep->defaultp() || TN_IS(tablep->defaultp(), Const),
                   "Const pool table default must be Const");
    for (AstNode* itemp = tablep->initsp(); itemp; itemp = itemp->nextp()) {
        TQ_NODE_ASSERT(itemp, TN_IS(static_cast<AstInitItem*>(itemp)->valuep(), Const),
                       "Const pool table entry must be Const");
    }
    // The hash only narrows the candidates, and sameTable decides equality. Two unequal tables
    // with colliding hashes therefore stay separate entries.
    const uint32_t hash = TqHasher::uncachedHash(tablep).value();
    const auto range = m_tables.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        // Pooled entries whose value is not an AstInitArray are skipped as candidates.
        const AstInitArray* const pooledp = TN_CAST<AstInitArray>(it->second->varp()->valuep());
        if (pooledp && sameTable(tablep, pooledp)) return it->second;
    }
    // The count is read before the emplace, so the first table under a hash is named with suffix
    // _0.
    AstVarScope* const vscp = addEntry(entryName("TABLE_", hash, m_tables.count(hash)), tablep);
    m_tables.emplace(hash, vscp);
    return vscp;
}

// A constant with the same value is reused through isCaseEq. With mergeDType false, the stored
// dtype must also match as a tree, so the same value with a different dtype gets its own entry.
// With mergeDType true, the first entry with an equal value is returned whatever its dtype.
AstVarScope* AstConstPool::findConst(AstConst* constp, bool mergeDType) {
    const uint32_t hash = constp->num().toHash();
    const auto range = m_consts.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it) {
        const AstConst* const pooledp = TN_CAST<AstConst>(it->second->varp()->valuep());
        // Every entry in m_consts must hold an AstConst value.
        TQ_NODE_ASSERT(it->second, pooledp, "Const pool entry must hold a constant");
        if (!pooledp->num().isCaseEq(constp->num())) continue;
        if (mergeDType || sameTrees(reinterpret_cast<AstNode*>(it->second->varp()->dtypep()),
                                    reinterpret_cast<AstNode*>(constp->dtypep()))) {
            return it->second;
        }
    }
    AstVarScope* const vscp = addEntry(entryName("CONST_", hash, m_consts.count(hash)), constp);
    m_consts.emplace(hash, vscp);
    return vscp;
}

void AstConstPool::rebuildIndex() {
    m_tables.clear();
    m_consts.clear();
    // The existing variable-to-varscope map is built first, so each variable found below reuses
    // its varscope instead of gaining a second one. The scope's variable list is cast as holding
    // only varscopes.
    std::unordered_map<const AstVar*, AstVarScope*> scopes;
    for (AstNode* nodep = scopep()->varsp(); nodep; nodep = nodep->nextp()) {
        AstVarScope* const vscp = static_cast<AstVarScope*>(nodep);
        scopes.emplace(vscp->varp(), vscp);
    }
    for (AstNode* nodep = modp()->stmtsp(); nodep; nodep = nodep->nextp()) {
        AstVar* const varp = TN_CAST<AstVar>(nodep);
        if (!varp) continue;
        AstNode* const valuep = varp->valuep();
        // Only variables whose value is an AstInitArray or an AstConst are indexed; other
        // statements of the module are ignored.
        if (!TN_IS(valuep, InitArray) && !TN_IS(valuep, Const)) continue;
        AstVarScope* vscp = scopes.count(varp) ? scopes[varp] : nullptr;
        if (!vscp) {
            vscp = new AstVarScope{varp->fileline(), scopep(), varp};
            vscp->isTrace(true);
            scopep()->addVarsp(vscp);
        }
        if (AstInitArray* const tablep = TN_CAST<AstInitArray>(valuep)) {
            // The keys use the same hash functions as findTable and findConst, so later lookups
            // reach these rebuilt entries.
            m_tables.emplace(TqHasher::uncachedHash(tablep).value(), vscp);
        } else {
            m_consts.emplace(static_cast<AstConst*>(valuep)->num().toHash(), vscp);
        }
    }
}

//######################################################################
// Originating parameter names of constants

std::string AstNetlist::origParamNameOf(const AstConst* constp) const {
    // An unflagged constant returns an empty name without touching the map. A flagged one must
    // have an entry.
    if (!constp->hasOrigParamName()) return "";
    const auto found = m_origParamNames.find(constp);
    TQ_NODE_ASSERT(constp, found != m_origParamNames.end(), "Missing originating parameter name");
    return found->second;
}

void AstNetlist::setOrigParamName(const AstConst* constp, const std::string& name) {
    // Names are kept in the netlist, keyed by the constant's address. An empty name is refused
    // because an empty return means "no name". Setting the name again overwrites the earlier one.
    TQ_NODE_ASSERT(constp, !name.empty(), "Empty originating parameter name");
    m_origParamNames[constp] = name;
}

// Only the flag lives on the constant; the text itself is fetched from the netlist's map.
std::string AstConst::origParamName() const {
    if (!m_hasOrigParamName) return "";
    AstNetlist* const rootp = tqGlobal.netlist();
    TQ_NODE_ASSERT(this, rootp, "No netlist to hold originating parameter names");
    return rootp->origParamNameOf(this);
}

void AstConst::origParamName(const std::string& name) {
    TQ_NODE_ASSERT(this, !name.empty(), "Empty originating parameter name");
    AstNetlist* const rootp = tqGlobal.netlist();
    TQ_NODE_ASSERT(this, rootp, "No netlist to hold originating parameter names");
    // The netlist entry is written before the flag is set, so a flagged constant always has an
    // entry to look up.
    rootp->setOrigParamName(this, name);
    m_hasOrigParamName = true;
}

void AstConst::relinkAfterClone() {
    AstNodeExpr::relinkAfterClone();
    // A fresh copy carries the source's mark but has no entry of its own yet.
    if (const AstNode* const srcp = clonep()) {
        const std::string name = static_cast<const AstConst*>(srcp)->origParamName();
        // The flag is cleared first so that a copy of an unnamed source ends up unflagged. When
        // the source has a name, the setter below sets the flag again and adds the copy's own
        // netlist entry under its new address.
        m_hasOrigParamName = false;
        if (!name.empty()) origParamName(name);
    }
}

void AstConst::dump(std::ostream& os) const {
    AstNodeExpr::dump(os);
    const std::string name = origParamName();
    // The name is printed only for flagged constants, since unflagged ones give an empty string.
    if (!name.empty()) os << " origParamName=" << name;
}

void AstConst::dumpJsonFields(std::ostream& os) const {
    AstNodeExpr::dumpJsonFields(os);
    const std::string name = origParamName();
    // The JSON dump adds the field under the same condition as the text dump above.
    if (!name.empty()) dumpJsonStr(os, "origParamName", name);
}
