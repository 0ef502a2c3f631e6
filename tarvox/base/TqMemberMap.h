#pragma once
// Members of classes, interfaces, packages, structs and unions found by name. The index
// of a container is built on its first lookup and kept. Which members a container holds
// is the syntax tree's business: it is supplied by Traits, which offers
//   static bool forEachMember(const Node* containerp, Fn fn)
//       calls fn(Node*) for each member to index, in member-list order; false for a
//       container kind that has no member index
//   static std::string name(const Node* nodep)          the member's name ("" = none)
//   static std::string prettyNameQ(const Node* nodep)   the user form in single quotes
//   static FileLine* fileline(const Node* nodep)        the node's position

#include <map>
#include <sstream>
#include <string>

#include "TqError.h"
#include "TqFileLine.h"

template <class Node, class Traits>
class TqMemberMapOf final {
public:
    // The member of that name, or null when the container has none.
    Node* findMember(const Node* containerp, const std::string& name) {
        const MemberIndex& index = indexOf(containerp);
        const auto it = index.find(name);
        return it == index.end() ? nullptr : it->second;
    }
    // Makes a member added after the index was built known; a name already indexed keeps
    // its member.
    void insert(const Node* containerp, Node* memberp) {
        MemberIndex& index = indexOf(containerp);
        const std::string name = Traits::name(memberp);
        if (!name.empty()) index.emplace(name, memberp);
    }
    // Forgets every index, for users that changed member lists in other ways.
    void clear() { m_indexes.clear(); }

private:
    using MemberIndex = std::map<std::string, Node*>;

    MemberIndex& indexOf(const Node* containerp) {
        if (containerp) {
            const auto it = m_indexes.find(containerp);
            if (it != m_indexes.end()) return it->second;
        }
        MemberIndex index;
        const bool supported = containerp && Traits::forEachMember(containerp, [&](Node* memberp) {
            const std::string name = Traits::name(memberp);
            if (name.empty()) return;
            if (!index.emplace(name, memberp).second) {
                std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::ERROR);
                os << "Duplicate declaration of member name: " << Traits::prettyNameQ(memberp);
                Traits::fileline(memberp)->tqerrorEnd(os);
            }
        });
        if (!supported) unsupported(containerp);
        return m_indexes[containerp] = std::move(index);
    }

    [[noreturn]] static void unsupported(const Node* containerp) {
        std::ostringstream& os = TqError::tqerrorPrepFileLine(TqErrorCode::FATALSRC, "TqMemberMap", __LINE__);
        os << "Unsupported node type";
        if (containerp && Traits::fileline(containerp)) Traits::fileline(containerp)->tqerrorEndFatal(os);
        TqError::tqerrorEndFatal(os);
    }

    std::map<const Node*, MemberIndex> m_indexes;  // by node identity
};
