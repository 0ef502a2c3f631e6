#pragma once
// Concrete node classes that hold data of their own beyond links and pointer members:
// names, constant values, type keywords. Every other concrete class is generated.

#include <cstdint>
#include <string>

#include "AstNodeBases.h"
#include "AstNumberSeam.h"

// A named item kept by several concrete classes; compared by same() and dumped.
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

// The root of the design.
class AstNetlist final : public AstNode {
public:
    explicit AstNetlist(FileLine* fl) : AstNode{TNType::AstNetlist, fl} {}
    TQ_ASTGEN_MEMBERS_AstNetlist;
    std::string name() const override { return "$root"; }
};

// A constant. Until the arbitrary-width number lands it holds up to 64 value bits of a
// two-state number, or a string.
class AstConst final : public AstNodeExpr {
public:
    explicit AstConst(FileLine* fl) : AstNodeExpr{TNType::AstConst, fl} {}
    AstConst(FileLine* fl, uint32_t value) : AstNodeExpr{TNType::AstConst, fl}, m_num{32, value} {}
    AstConst(FileLine* fl, const TqNumberSeam& num) : AstNodeExpr{TNType::AstConst, fl}, m_num{num} {}
    TQ_ASTGEN_MEMBERS_AstConst;
    const TqNumberSeam& num() const { return m_num; }
    TqNumberSeam& num() { return m_num; }
    std::string name() const override { return m_num.ascii(); }
    void hashOwn(TqHash& hash) const override { hash += m_num.toHash(); }
    bool same(const AstNode* samep) const override {
        return m_num == static_cast<const AstConst*>(samep)->m_num;
    }

private:
    TqNumberSeam m_num;
};

class AstVar final : public AstNode {
public:
    explicit AstVar(FileLine* fl) : AstNode{TNType::AstVar, fl} {}
    AstVar(FileLine* fl, const std::string& name) : AstNode{TNType::AstVar, fl} { this->name(name); }
    TQ_ASTGEN_MEMBERS_AstVar;
    bool hasDType() const override { return true; }
    TQ_AST_NAMED_MEMBERS(AstVar);
};

class AstVarScope final : public AstNode {
public:
    explicit AstVarScope(FileLine* fl) : AstNode{TNType::AstVarScope, fl} {}
    TQ_ASTGEN_MEMBERS_AstVarScope;
    std::string name() const override;
};

class AstVarRef final : public AstNodeVarRef {
public:
    explicit AstVarRef(FileLine* fl) : AstNodeVarRef{TNType::AstVarRef, fl} {}
    AstVarRef(FileLine* fl, AstVar* varp) : AstNodeVarRef{TNType::AstVarRef, fl} {
        this->varp(varp);
        name(varp->name());
    }
    TQ_ASTGEN_MEMBERS_AstVarRef;
    const char* brokenCheckExtra() const;
};

class AstCell final : public AstNode {
public:
    explicit AstCell(FileLine* fl) : AstNode{TNType::AstCell, fl} {}
    TQ_ASTGEN_MEMBERS_AstCell;
    TQ_AST_NAMED_MEMBERS(AstCell);
};

class AstScope final : public AstNode {
public:
    explicit AstScope(FileLine* fl) : AstNode{TNType::AstScope, fl} {}
    TQ_ASTGEN_MEMBERS_AstScope;
    TQ_AST_NAMED_MEMBERS(AstScope);
};

class AstCFunc final : public AstNode {
public:
    explicit AstCFunc(FileLine* fl) : AstNode{TNType::AstCFunc, fl} {}
    TQ_ASTGEN_MEMBERS_AstCFunc;
    TQ_AST_NAMED_MEMBERS(AstCFunc);
};

class AstText final : public AstNode {
public:
    explicit AstText(FileLine* fl) : AstNode{TNType::AstText, fl} {}
    AstText(FileLine* fl, const std::string& text) : AstNode{TNType::AstText, fl} { name(text); }
    TQ_ASTGEN_MEMBERS_AstText;
    TQ_AST_NAMED_MEMBERS(AstText);
};

class AstPin final : public AstNode {
public:
    explicit AstPin(FileLine* fl) : AstNode{TNType::AstPin, fl} {}
    TQ_ASTGEN_MEMBERS_AstPin;
    TQ_AST_NAMED_MEMBERS(AstPin);
};

// A system function call with side effects ($random, $fgetc, ...): never pure.
class AstSystemF final : public AstNodeExpr {
public:
    explicit AstSystemF(FileLine* fl) : AstNodeExpr{TNType::AstSystemF, fl} {}
    TQ_ASTGEN_MEMBERS_AstSystemF;
    TQ_AST_NAMED_MEMBERS(AstSystemF);
    bool isPure() const override { return false; }
    bool isGateEligible() const override { return false; }
};
