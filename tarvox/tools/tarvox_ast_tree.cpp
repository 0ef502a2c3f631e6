// Builds a syntax tree from an s-expression file through the class factory and runs the
// tree core on it: clone, compare, replace, hash, the checks and the dumps.
//
//   tarvox_ast_tree [-Mdir DIR] [-prefix P] [-dump-tree N] [-debug-check] [-json-ids] FILE
//
// File form: (AstClass ["name"] [NUMBER] [1: child...] [2: child...] ...); children after a
// slot marker go into that operand list. Comments run from ';' to the end of the line.

#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "AstGlobal.h"
#include "AstNodes.h"
#include "TqFileLine.h"
#include "TqGlobal.h"
#include "TqHasher.h"

namespace {

// Reads an s-expression file into a tree of AstNode objects and exercises the tree core on it.
// Reader walks the text with one cursor: parseList gathers sibling forms, parseNode builds one
// node through astNewByName and fills its name, number or operand slots, and skip passes
// whitespace and ';' comments. Malformed input exits through fail, which reports the byte offset.
// main reads the options and hangs the forms under a new AstNetlist. It then checks and dumps the
// tree, clones and hashes the first form, swaps the copy in, dumps again and frees everything.
class Reader final {
public:
    Reader(const std::string& text, FileLine* flp) : m_text{text}, m_flp{flp} {}

    // Stops at the first character other than '(', such as a parent's ')' or the next slot marker,
    // and leaves it unread; returns null when no form starts here.
    AstNode* parseList() {
        AstNode* headp = nullptr;
        skip();
        while (m_pos < m_text.size() && m_text[m_pos] == '(') {
            headp = AstNode::addNextNull(headp, parseNode());
            skip();
        }
        return headp;
    }
    // True only when nothing but whitespace and comments remains, which lets main reject trailing
    // text.
    bool atEnd() {
        skip();
        return m_pos >= m_text.size();
    }

private:
    [[noreturn]] void fail(const std::string& what) {
        std::cerr << "%Error: " << m_flp->filename() << ": at offset " << m_pos << ": " << what << "\n";
        std::exit(1);
    }
    void skip() {
        while (m_pos < m_text.size()) {
            if (std::isspace(static_cast<unsigned char>(m_text[m_pos]))) {
                ++m_pos;
            } else if (m_text[m_pos] == ';') {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n') ++m_pos;
            } else {
                break;
            }
        }
    }
    // The class name is the run of letters and digits after '('; if astNewByName returns null for
    // it, reading stops.
    AstNode* parseNode() {
        ++m_pos;  // '('
        skip();
        const size_t start = m_pos;
        while (m_pos < m_text.size() && std::isalnum(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
        const std::string className = m_text.substr(start, m_pos - start);
        AstNode* const nodep = astNewByName(className, m_flp);
        if (!nodep) fail("unknown node class '" + className + "'");
        while (true) {
            skip();
            if (m_pos >= m_text.size()) fail("missing ')'");
            const char c = m_text[m_pos];
            if (c == ')') {
                ++m_pos;
                return nodep;
            }
            if (c == '"') {
                std::string text;
                for (++m_pos; m_pos < m_text.size() && m_text[m_pos] != '"'; ++m_pos) {
                    // A backslash makes the next character literal, so \" puts a quote in the name
                    // and \n puts the letter n.
                    if (m_text[m_pos] == '\\' && m_pos + 1 < m_text.size()) ++m_pos;
                    text += m_text[m_pos];
                }
                if (m_pos >= m_text.size()) fail("unterminated string");
                ++m_pos;
                if (nodep->name() == "" && nodep->type() != TNType::AstConst) {
                    nodep->name(text);
                } else {
                    fail("a name is allowed once, on a named class");
                }
            } else if (std::isdigit(static_cast<unsigned char>(c)) && m_pos + 1 < m_text.size()
                       && m_text[m_pos + 1] == ':') {
                // A single digit directly followed by ':' is a slot marker; the children up to the
                // next marker or ')' go into operand list 1 to 4.
                const int slot = c - '0';
                if (slot < 1 || slot > 4) fail("slot numbers are 1 to 4");
                m_pos += 2;
                AstNode* const listp = parseList();
                if (!listp) fail("a slot marker needs at least one child");
                nodep->addOpNp(slot, listp);
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                // Other digits form a decimal number stored as a 32-bit TqNumber, so only the low
                // 32 bits survive: 4294967301 becomes 5.
                uint64_t value = 0;
                while (m_pos < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_pos]))) {
                    value = value * 10 + static_cast<uint64_t>(m_text[m_pos++] - '0');
                }
                AstConst* const constp = TN_CAST<AstConst>(nodep);
                if (!constp) fail("a number is allowed on AstConst only");
                constp->num() = TqNumber{m_flp, 32, static_cast<uint32_t>(value)};
            } else {
                fail(std::string{"unexpected character '"} + c + "'");
            }
        }
    }

    // Only a reference is kept, so the text must outlive the Reader; main holds it in source.
    const std::string& m_text;
    FileLine* m_flp;
    size_t m_pos = 0;
};

}  // namespace

int main(int argc, char** argv) {
    std::string filename;
    int dumpTree = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and exits when none is left; a later file
        // argument replaces an earlier one.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "%Error: " << arg << " needs a value\n";
                std::exit(1);
            }
            return argv[++i];
        };
        if (arg == "-Mdir") {
            tqGlobal.opt.makeDirectory = value();
        } else if (arg == "-prefix") {
            tqGlobal.opt.modelPrefix = value();
        } else if (arg == "-dump-tree") {
            dumpTree = std::stoi(value());
        } else if (arg == "-debug-check") {
            tqGlobal.opt.debugCheck = true;
        } else if (arg == "-json-ids") {
            tqAstGlobal.jsonIds = true;
        } else if (!arg.empty() && arg[0] == '-') {
            std::cerr << "%Error: unknown option " << arg << "\n";
            return 1;
        } else {
            filename = arg;
        }
    }
    if (filename.empty()) {
        std::cerr << "usage: tarvox_ast_tree [-Mdir DIR] [-prefix P] [-dump-tree N] [-debug-check] [-json-ids] FILE\n";
        return 1;
    }
    std::ifstream in{filename};
    if (!in) {
        std::cerr << "%Error: cannot read " << filename << "\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (dumpTree) {
        tqGlobal.opt.dumpLevels["tree"] = dumpTree;
        tqGlobal.opt.dumpLevels["tree-json"] = dumpTree;
        tqGlobal.opt.dumpLevels["tree-dot"] = dumpTree;
        tqGlobal.opt.dumpLevels["tree-addrids"] = 1;
    }
    tqGlobal.opt.parsingComplete = true;
    FileLine* const flp = astNewFileLine(filename);
    const std::string source = text.str();
    Reader reader{source, flp};
    AstNode* const treep = reader.parseList();
    // At least one form must parse and nothing may follow the last, so trailing text such as a
    // stray ')' is refused.
    if (!treep || !reader.atEnd()) {
        std::cerr << "%Error: " << filename << ": expected one or more (AstClass ...) forms\n";
        return 1;
    }
    // Everything hangs under a netlist's miscellaneous list, so the dumps see one root.
    AstNetlist* const rootp = new AstNetlist{flp};
    rootp->addMiscsp(treep);
    tqGlobal.netlist(rootp);
    tqAstGlobal.dumpCheckGlobalTree("read", 0, dumpTree > 0, false);
    if (tqGlobal.opt.debugCheck) AstNode::checkTreeIter(rootp, nullptr);

    AstNode* const copyp = treep->cloneTree(true);
    std::cout << "nodes cloned, same tree: " << (copyp->sameTree(treep) ? "yes" : "no") << "\n";
    {
        TqHasher hasher;
        std::cout << "hash " << hasher(treep) << " copy " << hasher(copyp) << "\n";
    }
    // Replace the first form by its copy and delete the original.
    treep->replaceWith(copyp);
    treep->deleteTree();
    tqAstGlobal.dumpCheckGlobalTree("replaced", 0, dumpTree > 0, false);
    if (tqGlobal.opt.debugCheck) AstNode::checkTreeIter(rootp, nullptr);
    if (dumpTree) tqAstGlobal.dumpJsonMetaFile(tqGlobal.opt.makeDirectory + "/" + tqGlobal.opt.modelPrefix + ".tree.meta.json");
    rootp->dumpTree(std::cout, "    ", 0);
    // The global netlist pointer is cleared before the root is deleted, so it never points at
    // freed nodes.
    tqGlobal.netlist(nullptr);
    rootp->deleteTree();
    return 0;
}
