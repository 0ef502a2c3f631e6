// JSON and Graphviz tree dumps. The JSON writer keeps the nesting on an explicit stack of
// open nodes, so a deep tree is written without recursion.

#include "AstJson.h"

#include <cstdlib>
#include <cstring>
#include <vector>
#include <sstream>

#include "AstGlobal.h"
#include "AstNodes.h"
#include "TqFile.h"
#include "TqFileLine.h"

// Quotes and backslashes get a backslash in front, a newline becomes the two characters \n, and
// any other control byte (below 0x20, or 0x7f) becomes a blank. The test uses the unsigned copy,
// so bytes from 0x80 up pass through unchanged. Example: a"b, a newline, then c gives a\"b\nc.
std::string dotEscape(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (ch == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7f) {
            out += ' ';
        } else {
            out += ch;
        }
    }
    return out;
}

// Every member writer starts with a comma. The object always opens with its "type" member, so each
// later member follows one; the text goes through TqOutJsonFile::escape.
void dumpJsonStr(std::ostream& os, const char* key, std::string_view text) {
    os << ",\"" << key << "\":\"" << TqOutJsonFile::escape(text) << '"';
}
void dumpJsonNum(std::ostream& os, const char* key, int64_t value) { os << ",\"" << key << "\":" << value; }
// A false flag writes nothing, so a reader must take a missing flag member as false.
void dumpJsonFlag(std::ostream& os, const char* key, bool flag) {
    if (flag) os << ",\"" << key << "\":true";
}

// The key is recorded so that the meta file can list which members hold pointers. A null node is
// written as UNLINKED. Under jsonIds the address is replaced by the identifier from pointerId, so
// the text does not depend on where the node was allocated.
void dumpJsonPointer(std::ostream& os, const char* key, const AstNode* nodep) {
    tqAstGlobal.addPointerFieldName(key);
    os << ",\"" << key << "\":\"";
    if (!nodep) {
        os << "UNLINKED";
    } else if (tqAstGlobal.jsonIds) {
        os << tqAstGlobal.pointerId(nodep);
    } else {
        os << static_cast<const void*>(nodep);
    }
    os << '"';
}

std::string nodeAddr(const void* p);

// The members of a node's object before its child lists.
void AstNode::dumpJson(std::ostream& os) const {
    os << "{\"type\":\"" << typeName() << '"';
    dumpJsonStr(os, "name", name());
    // The node's own address goes through the same pointer writer, so under jsonIds it gets the
    // same identifier that other nodes' pointer members show for it.
    dumpJsonPointer(os, "addr", this);
    std::ostringstream loc;
    if (m_fileline) {
        // The location is written as file,firstLine:firstColumn,lastLine:lastColumn; under jsonIds
        // the file is given by fileLetters of its index instead of its path. A node without a
        // position gets an empty "loc".
        loc << (tqAstGlobal.jsonIds ? FileLine::fileLetters(m_fileline->filenameIndex()) : m_fileline->filename())
            << "," << m_fileline->firstLine() << ":" << m_fileline->firstColumn() << "," << m_fileline->lastLine()
            << ":" << m_fileline->lastColumn();
    }
    dumpJsonStr(os, "loc", loc.str());
    // A class with a data type writes dtypep as a pointer, or UNLINKED when it is unset. A class
    // without one should hold none, so a set pointer there is written as an error text naming its
    // address.
    if (hasDType()) {
        dumpJsonPointer(os, "dtypep", reinterpret_cast<const AstNode*>(m_dtypep));
    } else if (m_dtypep) {
        dumpJsonStr(os, "dtypep", " %Error-dtype-exp=null,got=" + nodeAddr(m_dtypep));
    }
    dumpJsonFields(os);
}

// Each pass looks at the top frame. If a list member was open, its object has just closed, so the
// next sibling is opened or the list's bracket is closed. Otherwise the walk moves to the next
// used operand slot: a null head writes an empty list, and any other head opens its object and
// pushes a frame. When no slots remain, the brace is written and the frame is popped.
void AstNode::dumpTreeJson(std::ostream& os, const std::string& indent) const {
    // One frame per open object: the slot being written and the member of it that is open.
    struct Frame {
        const AstNode* nodep;
        size_t indentLen;
        // slot is the last operand slot written, 0 before any; openp is the member of that slot's
        // list whose object is open.
        int slot;
        const AstNode* openp;
    };
    std::string blanks = indent;
    // The first len characters of blanks are written. The buffer starts as the caller's indent and
    // is padded with spaces as depth grows, so the caller's prefix leads every line.
    auto writeIndent = [&](size_t len) {
        if (blanks.size() < len) blanks.resize(len, ' ');
        os.write(blanks.data(), static_cast<std::streamsize>(len));
    };
    std::vector<Frame> stack;
    auto open = [&](const AstNode* nodep, size_t len) {
        writeIndent(len);
        nodep->dumpJson(os);
        stack.push_back(Frame{nodep, len, 0, nullptr});
    };
    open(this, indent.size());
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.openp) {
            // The open member has just been closed: the next one, or the end of the list.
            const AstNode* const nextp = f.openp->nextp();
            if (nextp) {
                os << ",\n";
                // openp is set before open() because open pushes onto the stack, which may move
                // the vector and leave f dangling. For the same reason, each open is followed by
                // continue or by the end of the pass.
                f.openp = nextp;
                open(nextp, f.indentLen + 2);
                continue;
            }
            os << "\n";
            writeIndent(f.indentLen);
            os << "]";
            f.openp = nullptr;
        }
        const TNOperandInfo& info = tnOperandTable[static_cast<int>(f.nodep->type())];
        int next = f.slot + 1;
        while (next <= 4 && info.shapes[next - 1] == 0) ++next;
        if (next > 4) {
            os << "}";
            stack.pop_back();
            continue;
        }
        f.slot = next;
        const AstNode* const headp = f.nodep->opNp(next);
        if (!headp) {
            os << ",\"" << info.names[next - 1] << "\": []";
            continue;
        }
        os << ",\n";
        writeIndent(f.indentLen);
        os << " \"" << info.names[next - 1] << "\": [\n";
        f.openp = headp;
        open(headp, f.indentLen + 2);
    }
}

void AstNode::dumpTreeJsonFile(const std::string& filename, bool doDump) const {
    // With doDump false, the file is not even created.
    if (!doDump) return;
    TqDumpFile file{filename};
    dumpTreeJson(file.os(), "");
    file.os() << "\n";
}

char* dumpTreeJsonGdb(const AstNode* nodep) {
    std::ostringstream os;
    if (!nodep) {
        os << "{\"addr\":\"NULL\"}\n";
    } else {
        nodep->dumpTreeJson(os, "");
    }
    const std::string text = os.str();
    // The result is a malloc'd copy that includes the terminating zero, so a debugger caller can
    // release it with free.
    char* const resultp = static_cast<char*>(std::malloc(text.size() + 1));
    std::memcpy(resultp, text.c_str(), text.size() + 1);
    return resultp;
}

//######################################################################
// Graphviz

void AstNode::dumpTreeDot(std::ostream& os) const {
    // Each node's identifier is "n" followed by its address text, so distinct nodes get distinct
    // Graphviz names.
    auto id = [](const AstNode* p) { return "n" + nodeAddr(p); };
    TNWalkStack<const AstNode*> stack;
    stack.push(this);
    while (!stack.empty()) {
        const AstNode* const nodep = stack.pop();
        os << "\t" << id(nodep) << "\t[label=\"" << nodep->typeName() << "\\n" << dotEscape(nodep->name())
           << "\"];\n";
        for (int n = 1; n <= 4; ++n) {
            const AstNode* const headp = nodep->opNp(n);
            if (!headp) continue;
            os << "\t" << id(nodep) << " -> " << id(headp) << " [label=\"op" << n << "\" color=red];\n";
            // After the holder's opN edge to the head, each list member gets a next edge and a
            // rank=same line, so a list is drawn side by side.
            for (const AstNode* p = headp; p->nextp(); p = p->nextp()) {
                os << "\t" << id(p) << " -> " << id(p->nextp()) << " [label=\"next\" color=red];\n";
                os << "\t{rank=same; " << id(p) << ", " << id(p->nextp()) << "}\n";
            }
        }
        // Every member of every list gets its own lines; the order of nodes does not
        // matter to Graphviz, only the edges.
        for (int n = 4; n >= 1; --n) {
            for (const AstNode* p = nodep->opNp(n); p; p = p->nextp()) stack.push(p);
        }
    }
}

void AstNode::dumpTreeDotFile(const std::string& filename, bool doDump) const {
    if (!doDump) return;
    TqDumpFile file{filename};
    std::ostream& os = file.os();
    os << "digraph vTree{\n";
    os << "\tgraph\t[label=\"" << dotEscape(filename) << ".dot\",\n";
    os << "\t\t labelloc=t, labeljust=l,\n";
    os << "\t\t //size=\"7.5,10\",\n";
    os << "];\n";
    dumpTreeDot(os);
    os << "}\n";
}
