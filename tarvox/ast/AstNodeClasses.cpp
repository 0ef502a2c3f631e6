// Out-of-line members of single node classes.

#include "AstNodes.h"

// The name comes from the linked variable; an entry with no variable gives an empty name.
std::string AstVarScope::name() const { return varp() ? varp()->name() : std::string{}; }

// Returns null when consistent, otherwise text naming the failed condition and this source file.
const char* AstVarRef::brokenCheckExtra() const {
    // A reference without its variable must at least have a name.
    if (!varp() && name().empty()) return "'!varp() && name().empty()' @ " __FILE__;
    return nullptr;
}

AstVarScope::AstVarScope(FileLine* fl, AstScope* scopep, AstVar* varp) : AstNode{TNType::AstVarScope, fl} {
    // The variable is needed as well as the scope: varp is dereferenced below to take its data
    // type as this entry's type.
    TQ_NODE_ASSERT(this, scopep, "Scope must be non-null");
    this->scopep(scopep);
    this->varp(varp);
    dtypep(varp->dtypep());
}

const char* varTypeName(TVarType type) {
    static const char* const s_names[] = {"?",        "GPARAM",    "LPARAM",     "SPECPARAM", "GENVAR",  "VAR",
                                          "SUPPLY0",  "SUPPLY1",   "WIRE",       "WREAL",     "TRIAND",  "TRIOR",
                                          "TRIWIRE",  "TRI0",      "TRI1",       "PORT",      "BLOCKTEMP", "MODULETEMP",
                                          "STMTTEMP", "XTEMP",     "IFACEREF",   "MEMBER"};
    // The enumerator value indexes the table, so it must keep TVarType's order; WIRE (8) gives
    // "WIRE".
    return s_names[static_cast<int>(type)];
}

const char* AstAssocArrayDType::brokenCheckExtra() const {
    // The value type and the key type must each be held exactly one way, as a reference or as a
    // child; both or neither fails.
    if (!((refDTypep() && !childDTypep()) || (!refDTypep() && childDTypep()))) {
        return "'!((m_refDTypep && !childDTypep()) || (!m_refDTypep && childDTypep()))' @ " __FILE__;
    }
    if (!((keyDTypep() && !keyChildDTypep()) || (!keyDTypep() && keyChildDTypep()))) {
        return "'!((m_keyDTypep && !keyChildDTypep()) || (!m_keyDTypep && keyChildDTypep()))' @ " __FILE__;
    }
    return nullptr;
}
