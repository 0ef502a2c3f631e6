// What the structural hash combines, class by class. A class without its own rule uses its
// nearest base class's; the root rule combines the data type and the operands only.

#include "AstNodes.h"

void AstNode::hashRule(TNHashRule&) const {}

void AstNodeStmt::hashRule(TNHashRule& rule) const { rule.withDType = false; }

void AstNodeBlock::hashRule(TNHashRule& rule) const {
    rule.withDType = false;
    rule.add(name());
}

void AstNodeCoverOrAssert::hashRule(TNHashRule& rule) const {
    rule.withDType = false;
    rule.add(name());
}

void AstNodeFile::hashRule(TNHashRule& rule) const { rule.add(name()); }

// Modules and scopes are hashed by name: a reference that reaches one never takes in its
// contents.
void AstNodeModule::hashRule(TNHashRule& rule) const {
    rule.withChildren = false;
    rule.add(name());
}

void AstScope::hashRule(TNHashRule& rule) const {
    rule.withChildren = false;
    rule.add(name());
    rule.visit(aboveScopep());
}

void AstCell::hashRule(TNHashRule& rule) const {
    rule.add(name());
    rule.visit(modp());
}

void AstNodeFTask::hashRule(TNHashRule& rule) const { rule.add(name()); }

void AstNodeFTaskRef::hashRule(TNHashRule& rule) const {
    rule.withDType = false;
    rule.visit(taskp());
    rule.visit(classOrPackagep());
}

void AstNodeCCall::hashRule(TNHashRule& rule) const {
    rule.withDType = false;
    rule.visit(funcp());
}

void AstCMethodHard::hashRule(TNHashRule& rule) const {
    rule.withDType = false;
    rule.add(static_cast<uint32_t>(method()));
}

void AstVar::hashRule(TNHashRule& rule) const {
    rule.add(name());
    rule.add(static_cast<uint32_t>(varType()));
}

void AstVarScope::hashRule(TNHashRule& rule) const {
    rule.visit(varp());
    rule.visit(scopep());
}

// A reference is hashed by what it refers to, not by its own name or direction.
void AstVarRef::hashRule(TNHashRule& rule) const {
    if (varScopep()) {
        rule.visit(varScopep());
    } else {
        rule.visit(varp());
        rule.add(std::string{});  // the self-pointer text: always empty here
    }
}

void AstText::hashRule(TNHashRule& rule) const {
    rule.withDType = false;
    rule.add(name());
}

void AstPin::hashRule(TNHashRule& rule) const { rule.add(name()); }

void AstBasicDType::hashRule(TNHashRule& rule) const {
    rule.withDType = false;
    rule.add(static_cast<uint32_t>(m_keyword));
    rule.add(static_cast<uint32_t>(signedness()));
    rule.add(static_cast<uint32_t>(m_range.left));
    rule.add(static_cast<uint32_t>(m_range.right));
}

void AstNodeArrayDType::hashRule(TNHashRule& rule) const {
    rule.withDType = false;
    rule.visit(refDTypep());
    auto bound = [](const AstNode* nodep) -> uint32_t {
        const AstConst* const constp = TN_CAST<AstConst>(nodep);
        return constp ? static_cast<uint32_t>(constp->num().toSInt()) : 0;
    };
    rule.add(rangep() ? bound(rangep()->leftp()) : 0);
    rule.add(rangep() ? bound(rangep()->rightp()) : 0);
}

void AstAssocArrayDType::hashRule(TNHashRule& rule) const {
    rule.withDType = false;
    rule.visit(refDTypep());
    rule.visit(keyDTypep());
}

void AstClassRefDType::hashRule(TNHashRule& rule) const {
    rule.withDType = false;
    rule.visit(classp());
}

// Containers are hashed through their element reference.
namespace {
void containerRule(const AstNodeDType* refDTypep, TNHashRule& rule) {
    rule.withDType = false;
    rule.visit(refDTypep);
}
}  // namespace
void AstQueueDType::hashRule(TNHashRule& rule) const { containerRule(refDTypep(), rule); }
void AstDynArrayDType::hashRule(TNHashRule& rule) const { containerRule(refDTypep(), rule); }
void AstSampleQueueDType::hashRule(TNHashRule& rule) const { containerRule(refDTypep(), rule); }
void AstUnsizedArrayDType::hashRule(TNHashRule& rule) const { containerRule(refDTypep(), rule); }
void AstWildcardArrayDType::hashRule(TNHashRule& rule) const { containerRule(refDTypep(), rule); }
