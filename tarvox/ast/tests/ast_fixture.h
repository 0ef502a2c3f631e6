#pragma once
// Shared pieces of the syntax-tree tests: a source position, small expression builders and
// a fixture that puts the tree's global state back to its start-up values.

#include <gtest/gtest.h>

#include <string>

#include "AstGlobal.h"
#include "AstNodes.h"
#include "TqFileLine.h"
#include "TqGlobal.h"

inline FileLine* testFileLine() {
    static FileLine* const s_flp = new FileLine{"test.v"};
    return s_flp;
}

inline AstVarRef* varRef(const std::string& name) {
    AstVarRef* const refp = new AstVarRef{testFileLine()};
    refp->name(name);
    return refp;
}

inline AstAdd* add(AstNodeExpr* lhsp, AstNodeExpr* rhsp) {
    AstAdd* const addp = new AstAdd{testFileLine()};
    addp->lhsp(lhsp);
    addp->rhsp(rhsp);
    return addp;
}

inline AstConst* constant(uint32_t value) { return new AstConst{testFileLine(), value}; }

// A chain of depth nested negations over one variable reference.
inline AstNodeExpr* deepChain(int depth) {
    AstNodeExpr* nodep = varRef("x");
    for (int i = 0; i < depth; ++i) {
        AstNegate* const negp = new AstNegate{testFileLine()};
        negp->lhsp(nodep);
        nodep = negp;
    }
    return nodep;
}

class AstTest : public ::testing::Test {
protected:
    void SetUp() override {
        tqAstGlobal.reset();
        tqGlobal.opt.debugCheck = false;
        tqGlobal.opt.dumpLevels.clear();
        tqGlobal.netlist(nullptr);
        TNCounters::editCountGbl = TNCounters::editCountLast = 0;
    }
    void TearDown() override { SetUp(); }
};
