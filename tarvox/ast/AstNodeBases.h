#pragma once
// The abstract node classes: the families of the syntax tree and what every member of a
// family shares. Concrete classes are in AstNodeClasses.h and, where they add nothing to
// their generated members, in the generated AstPlain__gen.h.

#include <string>

#include "AstNode.h"
#include "AstMembers__gen.h"

// A name kept by the node, compared by same() and shown in dumps.
#define TQ_AST_NAMED_MEMBERS(ClassName) \
    std::string name() const override { return m_name; } \
    void name(const std::string& text) override { m_name = text; } \
    bool same(const AstNode* samep) const override { \
        return m_name == static_cast<const ClassName*>(samep)->m_name; \
    } \
\
private: \
    std::string m_name; \
\
public: \
    static_assert(true, "")

// The cached purity answer of an operator or call family, with its consistency condition.
#define TQ_AST_PURITY_MEMBERS \
    bool isPure() const override; \
    bool getPurityRecurse() const; \
    const char* brokenCheckExtra() const; \
\
protected: \
    mutable TNPurity m_purity; \
\
public: \
    static_assert(true, "")

// Coverage declarations.
class AstNodeCoverDecl : public AstNode {
    TQ_ASTGEN_MEMBERS_AstNodeCoverDecl;
    TQ_AST_NAMED_MEMBERS(AstNodeCoverDecl);
};

// Data types.
class AstNodeDType : public AstNode {
    TQ_ASTGEN_MEMBERS_AstNodeDType;
    bool hasDType() const override { return true; }
    int width() const { return m_width; }
    // The minimum width; 0 reads as the width.
    int widthMin() const { return m_widthMin ? m_widthMin : m_width; }
    int widthMinStored() const { return m_widthMin; }
    void widthSet(int width, int widthMin) {
        m_width = width;
        m_widthMin = widthMin;
    }
    // 0 unsigned, 1 signed, 2 not given.
    uint8_t signedness() const { return m_signedness; }
    void signedness(uint8_t value) { m_signedness = value; }
    bool isSigned() const { return m_signedness == 1; }
    bool generic() const { return m_generic; }
    void generic(bool flag) { m_generic = flag; }
    virtual bool isFourstate() const { return false; }
    // The element type through the reference or the child, for the classes that have one.
    virtual AstNodeDType* subDTypep() const { return nullptr; }
    // The type as written in user messages; the flag is handed on to element types.
    virtual std::string prettyDTypeName(bool full) const {
        (void)full;
        return prettyTypeName();
    }
    // The smallest power of two not below the width, at least 1.
    int64_t widthRoundedPow2() const;
    // The type with references and constness looked through.
    const AstNodeDType* skipAllRefp() const;
    // The basic type beneath an array or an enumeration; null for other types.
    const AstBasicDType* basicDTypep() const;
    // The C++ type of a value of this type: text before the declared name and C-array
    // dimensions after it (only for packed arrays in packed structs and unions).
    struct CppTypeParts {
        std::string type;
        std::string dims;
    };
    CppTypeParts cppTypeParts(bool compound, bool packed) const;
    std::string cppDeclText(const std::string& name, bool forFunc, bool isRef, bool packed) const;

private:
    int m_width = 0;
    int m_widthMin = 0;
    uint8_t m_signedness = 0;
    bool m_generic = false;
};

// Packed and unpacked arrays.
class AstNodeArrayDType : public AstNodeDType {
    TQ_ASTGEN_MEMBERS_AstNodeArrayDType;
    void hashRule(TNHashRule& rule) const override;
    AstNodeDType* subDTypep() const override { return refDTypep() ? refDTypep() : childDTypep(); }
};

// Structures and unions.
class AstNodeUOrStructDType : public AstNodeDType {
    TQ_ASTGEN_MEMBERS_AstNodeUOrStructDType;
    TQ_AST_NAMED_MEMBERS(AstNodeUOrStructDType);
};

// Expressions.
class AstNodeExpr : public AstNode {
    TQ_ASTGEN_MEMBERS_AstNodeExpr;
    bool hasDType() const override { return true; }
};

// Binary operators.
class AstNodeBiop : public AstNodeExpr {
    TQ_ASTGEN_MEMBERS_AstNodeBiop;
    TQ_AST_PURITY_MEMBERS;
};

// Commutative binary operators.
class AstNodeBiCom : public AstNodeBiop {
    TQ_ASTGEN_MEMBERS_AstNodeBiCom;
};

// Commutative, associative binary operators.
class AstNodeBiComAsv : public AstNodeBiCom {
    TQ_ASTGEN_MEMBERS_AstNodeBiComAsv;
};

// Two-argument distribution functions.
class AstNodeDistBiop : public AstNodeBiop {
    TQ_ASTGEN_MEMBERS_AstNodeDistBiop;
};

// Selections of a bit or an element.
class AstNodeSel : public AstNodeBiop {
    TQ_ASTGEN_MEMBERS_AstNodeSel;
};

// Stream operators.
class AstNodeStream : public AstNodeBiop {
    TQ_ASTGEN_MEMBERS_AstNodeStream;
};

// Two-argument real functions.
class AstNodeSystemBiopD : public AstNodeBiop {
    TQ_ASTGEN_MEMBERS_AstNodeSystemBiopD;
};

// Calls of generated C++ functions.
class AstNodeCCall : public AstNodeExpr {
    TQ_ASTGEN_MEMBERS_AstNodeCCall;
    void hashRule(TNHashRule& rule) const override;
    bool isPure() const override;
};

// Task and function references.
class AstNodeFTaskRef : public AstNodeExpr {
    TQ_ASTGEN_MEMBERS_AstNodeFTaskRef;
    void hashRule(TNHashRule& rule) const override;
    TQ_AST_PURITY_MEMBERS;
    TQ_AST_NAMED_MEMBERS(AstNodeFTaskRef);
};

// Selections before resolution.
class AstNodePreSel : public AstNodeExpr {
    TQ_ASTGEN_MEMBERS_AstNodePreSel;
    TQ_AST_PURITY_MEMBERS;
};

// Four-operand operators.
class AstNodeQuadop : public AstNodeExpr {
    TQ_ASTGEN_MEMBERS_AstNodeQuadop;
    TQ_AST_PURITY_MEMBERS;
};

// Expressions without operands.
class AstNodeTermop : public AstNodeExpr {
    TQ_ASTGEN_MEMBERS_AstNodeTermop;
};

// Three-operand operators.
class AstNodeTriop : public AstNodeExpr {
    TQ_ASTGEN_MEMBERS_AstNodeTriop;
    TQ_AST_PURITY_MEMBERS;
};

// Three-argument distribution functions.
class AstNodeDistTriop : public AstNodeTriop {
    TQ_ASTGEN_MEMBERS_AstNodeDistTriop;
};

// Unary operators.
class AstNodeUniop : public AstNodeExpr {
    TQ_ASTGEN_MEMBERS_AstNodeUniop;
    TQ_AST_PURITY_MEMBERS;
};

// One-argument real functions.
class AstNodeSystemUniopD : public AstNodeUniop {
    TQ_ASTGEN_MEMBERS_AstNodeSystemUniopD;
};

// Variable references.
class AstNodeVarRef : public AstNodeExpr {
    TQ_ASTGEN_MEMBERS_AstNodeVarRef;
    // Access kind: 0 "RD", 1 "WR", 2 "RW", 3 "--".
    enum Access : uint8_t { RD, WR, RW, NOCHANGE };
    Access access() const { return m_access; }
    void access(Access kind) { m_access = kind; }
    bool isWriteOrRW() const { return m_access == WR || m_access == RW; }

private:
    Access m_access = RD;

public:
    TQ_AST_NAMED_MEMBERS(AstNodeVarRef);
};

// Tasks and functions.
class AstNodeFTask : public AstNode {
    TQ_ASTGEN_MEMBERS_AstNodeFTask;
    void hashRule(TNHashRule& rule) const override;
    bool isPure() const override;
    bool getPurityRecurse() const;
    const char* brokenCheckExtra() const;
    bool dpiImport() const { return m_dpiImport; }
    void dpiImport(bool flag) { m_dpiImport = flag; }
    bool dpiPure() const { return m_dpiPure; }
    void dpiPure(bool flag) { m_dpiPure = flag; }

protected:
    mutable TNPurity m_purity;
    bool m_dpiImport = false;
    bool m_dpiPure = false;

public:
    TQ_AST_NAMED_MEMBERS(AstNodeFTask);
};

// Output files of the emitters.
class AstNodeFile : public AstNode {
    TQ_ASTGEN_MEMBERS_AstNodeFile;
    void hashRule(TNHashRule& rule) const override;
    TQ_AST_NAMED_MEMBERS(AstNodeFile);
};

// Functional coverage items.
class AstNodeFuncCovItem : public AstNode {
    TQ_ASTGEN_MEMBERS_AstNodeFuncCovItem;
    TQ_AST_NAMED_MEMBERS(AstNodeFuncCovItem);
};

// Generate constructs.
class AstNodeGen : public AstNode {
    TQ_ASTGEN_MEMBERS_AstNodeGen;
    TQ_AST_NAMED_MEMBERS(AstNodeGen);
};

// Modules, packages, interfaces, classes.
class AstNodeModule : public AstNode {
    TQ_ASTGEN_MEMBERS_AstNodeModule;
    void hashRule(TNHashRule& rule) const override;
    TQ_AST_NAMED_MEMBERS(AstNodeModule);
};

// Procedures (initial, always, final).
class AstNodeProcedure : public AstNode {
    TQ_ASTGEN_MEMBERS_AstNodeProcedure;
    TQ_AST_NAMED_MEMBERS(AstNodeProcedure);
};

// Ranges.
class AstNodeRange : public AstNode {
    TQ_ASTGEN_MEMBERS_AstNodeRange;
};

// Statements.
class AstNodeStmt : public AstNode {
    TQ_ASTGEN_MEMBERS_AstNodeStmt;
    void hashRule(TNHashRule& rule) const override;
};

// Assignments.
class AstNodeAssign : public AstNodeStmt {
    TQ_ASTGEN_MEMBERS_AstNodeAssign;
};

// Named blocks.
class AstNodeBlock : public AstNodeStmt {
    TQ_ASTGEN_MEMBERS_AstNodeBlock;
    void hashRule(TNHashRule& rule) const override;
    TQ_AST_NAMED_MEMBERS(AstNodeBlock);
};

// Assertions and cover statements.
class AstNodeCoverOrAssert : public AstNodeStmt {
    TQ_ASTGEN_MEMBERS_AstNodeCoverOrAssert;
    void hashRule(TNHashRule& rule) const override;
};

// Foreach loops.
class AstNodeForeach : public AstNodeStmt {
    TQ_ASTGEN_MEMBERS_AstNodeForeach;
};

// Conditional statements.
class AstNodeIf : public AstNodeStmt {
    TQ_ASTGEN_MEMBERS_AstNodeIf;
};

// $readmem and $writemem.
class AstNodeReadWriteMem : public AstNodeStmt {
    TQ_ASTGEN_MEMBERS_AstNodeReadWriteMem;
};
