// The one-line text of a node and the text tree dump with its file.

#include <iostream>
#include <sstream>

#include "AstGlobal.h"
#include "AstNodes.h"
#include "TqFile.h"
#include "TqFileLine.h"
#include "TqGlobal.h"

namespace {

bool addrIds() {
    return tqGlobal.opt.dumpLevel("tree-addrids") > 0;
}

}  // namespace

// Address text of a node: its identifier under "tree-addrids", else the pointer in hex.
std::string nodeAddr(const void* p) {
    // With identifiers on, null also goes to pointerId, which returns "0" for it, so both branches
    // print null as "0".
    if (addrIds()) return tqAstGlobal.pointerId(p);
    if (!p) return "0";
    std::ostringstream os;
    os << p;
    return os.str();
}

// Writes one line without a newline; operator<< and dumpTree use it for every node they print.
void AstNode::dump(std::ostream& os) const {
    os << typeName() << " " << nodeAddr(this) << " {";
    // File letters, decimal last line and column letters run together; std::dec undoes any base
    // the caller left on the stream.
    if (m_fileline) {
        os << FileLine::fileLetters(m_fileline->filenameIndex()) << std::dec << m_fileline->lastLine()
           << m_fileline->columnLetters();
    }
    os << "}";
    // Only nonzero user slots print, as u1 to u4, each value shown as an address.
    for (int slot = 0; slot < 4; ++slot) {
        if (const uint64_t value = user(slot)) {
            os << " u" << (slot + 1) << "=" << nodeAddr(reinterpret_cast<const void*>(value));
        }
    }
    // A node with a data type prints @dt=this@ when it is its own type, else the type's address
    // and short text; a node without one is flagged if its pointer is set.
    if (hasDType()) {
        if (reinterpret_cast<const AstNode*>(m_dtypep) == this) {
            os << " @dt=this@";
        } else {
            os << " @dt=" << nodeAddr(m_dtypep) << "@";
        }
        if (m_dtypep) {
            os << "(";
            reinterpret_cast<const AstNode*>(m_dtypep)->dumpShortText(os);
            os << ")";
        }
    } else if (m_dtypep) {
        os << " %Error-dtype-exp=null,got=" << nodeAddr(m_dtypep);
    }
    const std::string text = name();
    if (!text.empty()) os << "  " << (m_type == TNType::AstConst ? text : TqOutFormatter::quoteControls(text));
}

void AstNode::dumpShortText(std::ostream& os) const { os << typeName(); }

// A poison pointer comes from the links of a destroyed node (see poisonLinks), so it is printed as
// a marker and never dereferenced.
std::ostream& operator<<(std::ostream& os, const AstNode* nodep) {
    if (!nodep) {
        os << "nullptr";
    } else if (AstNode::isPoison(nodep)) {
        os << "%E-0x1/deleted!";
    } else {
        nodep->dump(os);
    }
    return os;
}

// Unlike dump, shows raw pointers even under tree-addrids, and ends the line.
void AstNode::dumpPtrs(std::ostream& os) const {
    const void* const self = this;
    os << "This=" << typeName() << " " << self;
    os << " back=" << static_cast<const void*>(m_backp);
    if (m_nextp) os << " next=" << static_cast<const void*>(m_nextp);
    if (m_headtailp == this) {
        os << " headtail=this";
    } else {
        os << " headtail=" << static_cast<const void*>(m_headtailp);
    }
    for (int n = 1; n <= 4; ++n) {
        if (opNp(n)) os << " op" << n << "p=" << static_cast<const void*>(opNp(n));
    }
    for (int slot = 0; slot < 4; ++slot) {
        if (const uint64_t value = user(slot)) {
            os << " user" << (slot + 1) << "p=" << reinterpret_cast<const void*>(value);
        }
    }
    if (m_iterpp) os << " iterpp=" << static_cast<const void*>(m_iterpp);
    os << "\n";
}

// The outline walks on an explicit stack; the indent is one string that each entry cuts back
// to its parent's length before adding its own slot marker.
void AstNode::dumpTree(std::ostream& os, const std::string& indent, int maxDepth) const {
    struct Item {
        const AstNode* nodep;
        uint32_t parentLen;  // length of the parent's indent; ~0u for the start node
        int8_t slot;
        int depth;
    };
    static const int s_filelineDebug = tqGlobal.opt.debugSrcLevel("fileline");
    std::string cur = indent;
    TNWalkStack<Item> stack;
    // ~0u keeps the caller's indent for the start node; maxDepth 0 never counts down to 1, so the
    // walk is then unlimited.
    stack.push(Item{this, ~0u, 0, maxDepth});
    while (!stack.empty()) {
        const Item item = stack.pop();
        // Example: with indent "    ", an op2 child of the start prints as "    2:" and its op1
        // child as "    2:1:".
        if (item.parentLen != ~0u) {
            cur.resize(item.parentLen);
            cur += static_cast<char>('0' + item.slot);
            cur += ':';
        }
        const AstNode* const nodep = item.nodep;
        os << cur << " " << nodep << "\n";
        if (isPoison(nodep)) continue;
        if (astDebugLevel() > 8) {
            os << cur << "     ";
            nodep->dumpPtrs(os);
        }
        bool poisoned = false;
        bool anyOp = false;
        // All four slots are checked before any child is pushed, so one poisoned slot hides the
        // node's whole subtree behind one message.
        for (int n = 1; n <= 4; ++n) {
            poisoned |= isPoison(nodep->opNp(n));
            anyOp |= nodep->opNp(n) != nullptr;
        }
        if (poisoned) {
            os << cur << "1/2/3/4: %E-0x1/deleted! node " << static_cast<const void*>(nodep) << "\n";
            continue;
        }
        if (s_filelineDebug > 8 && nodep->fileline()) os << nodep->fileline()->warnContext();
        // At the last allowed level the children become one line, always marked slot 1.
        if (item.depth == 1 && anyOp) {
            os << cur << "1: ...(maxDepth)\n";
            continue;
        }
        const uint32_t len = static_cast<uint32_t>(cur.size());
        // Slots go on the stack from 4 down to 1, so op1 pops first and the outline comes out in
        // preorder.
        for (int n = 4; n >= 1; --n) {
            // The members of one list go on the stack last-first.
            size_t count = 0;
            for (const AstNode* p = nodep->opNp(n); p && !isPoison(p); p = p->nextp()) ++count;
            if (!count) continue;
            std::vector<const AstNode*> members;
            members.reserve(count);
            for (const AstNode* p = nodep->opNp(n); p && !isPoison(p); p = p->nextp()) members.push_back(p);
            for (size_t i = count; i-- > 0;) {
                stack.push(Item{members[i], len, static_cast<int8_t>(n), item.depth ? item.depth - 1 : 0});
            }
        }
    }
}

// dumpTree ignores the start node's own next link, so this loop prints each following list member
// as its own tree, stopping at null or poison.
void AstNode::dumpTreeAndNext(std::ostream& os, const std::string& indent, int maxDepth) const {
    for (const AstNode* nodep = this; nodep && !isPoison(nodep); nodep = nodep->nextp()) {
        nodep->dumpTree(os, indent, maxDepth);
    }
}

// With doDump false no file is created; the no-change case below still creates one.
void AstNode::dumpTreeFile(const std::string& filename, bool doDump) const {
    if (!doDump) return;
    TqDumpFile file{filename};
    std::ostream& os = file.os();
    os << "Tarvox Tree Dump (format 0x3900) from <e" << TNCounters::editCountLast << "> to <e"
       << TNCounters::editCountGbl << ">\n";
    // The global edit counter, raised by tree edits, equals the value saved by the last full dump
    // only when nothing changed; above level 8 the tree is written anyway.
    if (TNCounters::editCountLast == TNCounters::editCountGbl && tqAstGlobal.treeDumpLevel() <= 8) {
        os << "\nNo changes since last dump!\n";
        return;
    }
    dumpTree(os, "    ", 0);
    TNCounters::editCountLast = TNCounters::editCountGbl;
}

// Helpers for the debugger.
void dumpPtrsGdb(const AstNode* nodep) {
    // Dereferences nodep; the two callers below check for null first.
    nodep->dumpPtrs(std::cout);
    std::cout << "  Fileline = " << nodep->fileline() << "\n";
}
void dumpGdb(const AstNode* nodep) {
    if (!nodep) {
        std::cout << "<nullptr>\n";
        return;
    }
    dumpPtrsGdb(nodep);
    std::cout << "  " << nodep << "\n";
}
void dumpTreeGdb(const AstNode* nodep) {
    if (!nodep) {
        std::cout << "<nullptr>\n";
        return;
    }
    dumpPtrsGdb(nodep);
    nodep->dumpTree(std::cout, "    ", 0);
}
