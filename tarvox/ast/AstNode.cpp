// The node record: construction, counters, navigation, user-slot reservation and the
// messages raised on nodes.

#include "AstNodes.h"

#include <iostream>
#include <sstream>

#include "TqFileLine.h"
#include "TqOptions.h"

uint64_t TNCounters::editCountGbl = 0;
uint64_t TNCounters::editCountLast = 0;
uint32_t TNCounters::cloneCntGbl = 0;
uint32_t TNCounters::userCntGbl[4] = {0, 0, 0, 0};
bool TNCounters::userInUse[4] = {false, false, false, false};

int astDebugLevel() {
    static TqDebugLevel s_level{"TqAst"};
    return s_level.level();
}

AstNode::AstNode(TNType t, FileLine* fl) : m_type{t}, m_headtailp{this}, m_fileline{fl} {
    ++TNCounters::editCountGbl;
}

void AstNode::dtypep(AstNodeDType* nodep) {
    if (m_dtypep != nodep) {
        m_dtypep = nodep;
        ++TNCounters::editCountGbl;
    }
}

AstNode* AstNode::abovep() const {
    if (m_nextp) {
        TQ_NODE_ASSERT(this, isFirstInList() && m_backp, "abovep() not allowed when in midlist");
        return m_backp;
    }
    if (m_backp && m_backp->m_nextp != this) return m_backp;
    const AstNode* const firstp = m_headtailp;
    return firstp ? firstp->m_backp : nullptr;
}

AstNode* AstNode::firstAbovep() const {
    return (m_backp && m_backp->m_nextp != this) ? m_backp : nullptr;
}

void AstNode::name(const std::string&) {
    TQ_NODE_FATAL(this, "name() called on object without name() method");
}

void AstNode::internalErrorOn(const AstNode* nodep, const char* file, int line, const std::string& text) {
    std::ostringstream& os = TqError::tqerrorPrepFileLine(TqErrorCode::FATALSRC, file, line);
    os << text;
    if (nodep && !isPoison(nodep) && nodep->fileline()) {
        if (astDebugLevel() > 0) {
            os << "\n" << nodep->fileline()->warnMore() << "-node: ";
            nodep->dump(os);
        }
        nodep->fileline()->tqerrorEnd(os);
    } else {
        TqError::tqerrorEndFatal(os);
    }
    std::abort();  // a fatal message does not return
}

void AstNode::tqwarn(TqErrorCode code, const std::string& text) const {
    std::ostringstream& os = TqError::tqerrorPrep(code);
    os << text;
    if (m_fileline) {
        m_fileline->tqerrorEnd(os);
    } else {
        TqError::tqerrorEnd(os);
    }
}

//######################################################################
// User slots

void AstUserInUse::allocate(int slot) {
    const int i = slot - 1;
    if (TNCounters::userInUse[i]) {
        TQ_FATAL_SRC("AstNode", "Conflicting user use; AstUser" << slot
                                << "InUse request when under another AstUserInUse");
    }
    TNCounters::userInUse[i] = true;
    if (++TNCounters::userCntGbl[i] == 0) TQ_FATAL_SRC("AstNode", "User*() overflowed!");
}

void AstUserInUse::free(int slot) {
    const int i = slot - 1;
    if (!TNCounters::userInUse[i]) {
        TQ_FATAL_SRC("AstNode", "Free of User" << slot << "() not under AstUserInUse");
    }
    if (++TNCounters::userCntGbl[i] == 0) TQ_FATAL_SRC("AstNode", "User*() overflowed!");
    TNCounters::userInUse[i] = false;
}
