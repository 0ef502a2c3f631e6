// The node record: construction, counters, navigation, user-slot reservation and the
// messages raised on nodes.

#include "AstNodes.h"

#include <iostream>
#include <memory>
#include <vector>
#include <string>
#include <sstream>

#include "TqFileLine.h"
#include "TqOptions.h"

uint64_t TNCounters::editCountGbl = 0;
uint64_t TNCounters::editCountLast = 0;
uint32_t TNCounters::cloneCntGbl = 0;
uint32_t TNCounters::userCntGbl[4] = {0, 0, 0, 0};
bool TNCounters::userInUse[4] = {false, false, false, false};
// purityGeneration starts at 1, so a TNPurity word still at its initial 0 does not read as cached.
uint64_t TNCounters::purityGeneration = 1;

FileLine* astNewFileLine(const std::string& filename) {
    // Each position is held in a function-static vector for the whole run. The unique_ptr keeps a
    // FileLine's address fixed when the vector grows, so returned pointers stay valid.
    static std::vector<std::unique_ptr<FileLine>> s_positions;
    s_positions.push_back(std::make_unique<FileLine>(filename));
    return s_positions.back().get();
}

int astDebugLevel() {
    static TqDebugLevel s_level{"TqAst"};
    return s_level.level();
}

// A new node is a one-node list, so its head/tail link points to itself.
AstNode::AstNode(TNType t, FileLine* fl) : m_type{t}, m_headtailp{this}, m_fileline{fl} {
    ++TNCounters::editCountGbl;
}

void AstNode::dtypep(AstNodeDType* nodep) {
    // An edit is counted only when the pointer actually changes.
    if (m_dtypep != nodep) {
        m_dtypep = nodep;
        ++TNCounters::editCountGbl;
    }
}

AstNode* AstNode::abovep() const {
    if (m_nextp) {
        // A list's head with followers reaches its holder through back. A middle node has no
        // direct way up, so asking for it is fatal.
        TQ_NODE_ASSERT(this, isFirstInList() && m_backp, "abovep() not allowed when in midlist");
        return m_backp;
    }
    if (m_backp && m_backp->m_nextp != this) return m_backp;
    // For the last node of a list, m_headtailp is taken as the list's first node, and that node's
    // back is the holder.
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
    // A live node ends the message with its position and instance; a poisoned node is passed over
    // and the generic fatal end is used.
    if (nodep && !isPoison(nodep)) nodep->tqerrorEndFatal(os);
    TqError::tqerrorEndFatal(os);
}

void AstNode::tqerrorEnd(std::ostringstream& str) const {
    // The instance note is left out when the position has the pending message's code turned off.
    const std::string instance = m_fileline && m_fileline->warnIsOff(TqError::s().message.code)
                                     ? std::string{}
                                     : instanceStr();
    if (m_fileline) {
        if (astDebugLevel() > 0) {
            str << "\n-node: ";
            dump(str);
            str << "\n";
        }
        m_fileline->tqerrorEnd(str, instance);
    } else {
        TqError::tqerrorEnd(str, instance, nullptr);
    }
}

void AstNode::tqerrorEndFatal(std::ostringstream& str) const {
    tqerrorEnd(str);
    // A fatal message ends the process inside tqerrorEnd; this only guards that promise.
    TqError::tqerrorEndFatal(str);
}

std::string AstNode::instanceStr() const {
    const AstNode* nodep = this;
    // The walk follows back links for at most 10000 steps. A scope without an above scope (the
    // top) is passed over. The first module reached ends the walk, with an empty note if its
    // hierName is empty.
    for (int steps = 0; nodep && steps < 10000; ++steps, nodep = nodep->m_backp) {
        if (const AstScope* const scopep = TN_CAST<AstScope>(nodep)) {
            if (scopep->aboveScopep()) return "... note: In instance " + scopep->prettyNameQ();
        } else if (const AstModule* const modp = TN_CAST<AstModule>(nodep)) {
            return modp->hierName().empty() ? std::string{} : "... note: In instance '" + modp->hierName() + "'";
        }
    }
    return "";
}

void AstNode::checkIter() const {
    // m_iterpp is set only while iterateAndNext is visiting this node.
    if (m_iterpp) {
        dumpPtrs(std::cout);
        TQ_NODE_FATAL(this, "Iteration link m_iterpp should be nullptr");
    }
}

void AstNode::tqwarn(TqErrorCode code, const std::string& text) const {
    std::ostringstream& os = TqError::tqerrorPrep(code);
    os << text;
    tqerrorEnd(os);
}

//######################################################################
// User slots

void AstUserInUse::allocate(int slot) {
    const int i = slot - 1;
    // Slot is 1..4 and maps to index 0..3; a second reservation before a free is an internal
    // error.
    if (TNCounters::userInUse[i]) {
        TqError::internalError(__FILE__, __LINE__, "Conflicting user use; AstUser" + std::to_string(slot)
                                                       + "InUse request when under another AstUserInUse");
    }
    TNCounters::userInUse[i] = true;
    // Bumping the generation makes every value stamped earlier read as zero, so a pass starts with
    // clear slots without touching any node. A wrap back to zero is reported because values
    // stamped with the old zero would read as current again.
    if (++TNCounters::userCntGbl[i] == 0) TqError::internalError(__FILE__, __LINE__, "User*() overflowed!");
}

void AstUserInUse::free(int slot) {
    const int i = slot - 1;
    if (!TNCounters::userInUse[i]) {
        TqError::internalError(__FILE__, __LINE__, "Free of User" + std::to_string(slot) + "() not under AstUserInUse");
    }
    // Freeing also bumps the generation, so values written under this reservation read as zero for
    // the next user.
    if (++TNCounters::userCntGbl[i] == 0) TqError::internalError(__FILE__, __LINE__, "User*() overflowed!");
    TNCounters::userInUse[i] = false;
}
