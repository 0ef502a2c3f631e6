#pragma once
// Consistency check of the whole tree: every node reached once, pointer members naming
// live nodes of the right class, and the per-class rules.

class AstNode;

class TqBroken final {
public:
    static void brokenAll(AstNode* rootp);
    static void addNewed(const AstNode* nodep);
    static void deleted(const AstNode* nodep);
    static bool isLinkable(const AstNode* nodep);
    static void allowMidPassCheck(bool flag);
    static void selfTest();
    static int generation();
};
