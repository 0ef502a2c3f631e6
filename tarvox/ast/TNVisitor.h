#pragma once
// Visitor bases. A visitor overrides visit() for the classes it cares about; a class it
// does not override falls back to its direct base class, and finally to visit(AstNode*).

#include "AstNode.h"

class TNVisitorConst {
public:
    virtual void visit(AstNode* nodep) = 0;
    virtual ~TNVisitorConst() = default;
#include "AstVisitor__gen.h"
};

// A visitor that edits: nodes it queues with pushDeletep are freed when it is destroyed.
class TNVisitor : public TNVisitorConst {
public:
    void pushDeletep(AstNode* nodep) { m_deleter.pushDeletep(nodep); }
    void doDeletes() { m_deleter.doDeletes(); }

private:
    TNDeleter m_deleter;
};
