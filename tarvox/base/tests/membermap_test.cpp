// Member maps over a small stand-in tree: lookups, duplicates, late members and kinds
// without members.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TqMemberMap.h"
#include "isolate.h"

namespace {

// A container or member: kind selects how ToyTraits walks it, prototype hides it from class
// indexes, and flp points to a position owned by the Tree that made the node; flp is only set when
// the node comes from Tree::make.
struct ToyNode {
    std::string kind;  // "CLASS", "VAR", ...
    std::string name;
    bool prototype = false;
    std::vector<ToyNode*> members;
    FileLine* flp;
};

// The selection a syntax tree makes: classes index their non-prototype members, looking
// through scopes; interfaces skip always blocks; other kinds have no members.
struct ToyTraits {
    // Counts calls to forEachMember, so a test can tell how often the map walked a container;
    // tests set it to 0 before counting.
    static int builds;
    template <class Fn>
    static bool forEachMember(const ToyNode* containerp, Fn fn) {
        ++builds;
        if (containerp->kind == "CLASS") {
            for (ToyNode* m : containerp->members) {
                if (m->kind == "SCOPE") {
                    for (ToyNode* inner : m->members) {
                        if (!inner->prototype) fn(inner);
                    }
                } else if (!m->prototype) {
                    fn(m);
                }
            }
            return true;
        }
        if (containerp->kind == "IFACE") {
            for (ToyNode* m : containerp->members) {
                if (m->kind != "ALWAYS") fn(m);
            }
            return true;
        }
        if (containerp->kind == "STRUCTDTYPE") {
            for (ToyNode* m : containerp->members) fn(m);
            return true;
        }
        return false;
    }
    static std::string name(const ToyNode* nodep) { return nodep->name; }
    // Quoted name used in the duplicate message, as in 'x'.
    static std::string prettyNameQ(const ToyNode* nodep) { return "'" + nodep->name + "'"; }
    // Position that errors about this node are reported at.
    static FileLine* fileline(const ToyNode* nodep) { return nodep->flp; }
};
int ToyTraits::builds = 0;

class Tree {
public:
    // Each node gets its own FileLine for "toy.sv" at the given line, so errors print as
    // "toy.sv:<line>:0:". The Tree owns both, and the returned pointers stay valid while it lives
    // because growing the vectors moves only the unique_ptrs.
    ToyNode* make(const std::string& kind, const std::string& name, int line = 1) {
        positions.push_back(std::make_unique<FileLine>("toy.sv"));
        positions.back()->lineno(line);
        nodes.push_back(std::make_unique<ToyNode>(ToyNode{kind, name, false, {}, positions.back().get()}));
        return nodes.back().get();
    }
    std::vector<std::unique_ptr<FileLine>> positions;
    std::vector<std::unique_ptr<ToyNode>> nodes;
};

using ToyMemberMap = TqMemberMapOf<ToyNode, ToyTraits>;

}  // namespace

TEST(MemberMap, ClassMembersThroughScopesWithoutPrototypes) {
    Tree t;
    ToyNode* cls = t.make("CLASS", "c");
    ToyNode* ctor = t.make("FUNC", "new");
    ctor->prototype = true;
    ToyNode* scope = t.make("SCOPE", "");
    ToyNode* var = t.make("VAR", "count");
    scope->members = {var};
    cls->members = {ctor, scope};
    ToyMemberMap map;
    // Reset after the map exists and before any lookup: a count of 1 after three lookups, two of
    // them misses, shows the index is built on first use and not rebuilt on a miss.
    ToyTraits::builds = 0;
    EXPECT_EQ(map.findMember(cls, "new"), nullptr);
    EXPECT_EQ(map.findMember(cls, "count"), var);
    EXPECT_EQ(map.findMember(cls, "nothing"), nullptr);
    EXPECT_EQ(ToyTraits::builds, 1) << "the index is built once";

    // A member added to the tree after indexing is not seen, because lookups use only the built
    // index.
    ToyNode* late = t.make("VAR", "late");
    cls->members.push_back(late);
    EXPECT_EQ(map.findMember(cls, "late"), nullptr) << "not known until inserted";
    ToyNode* other = t.make("VAR", "count");
    // "count" is already indexed, so this insert is ignored and var stays the answer; inserting
    // late makes it findable.
    map.insert(cls, other);
    map.insert(cls, late);
    EXPECT_EQ(map.findMember(cls, "late"), late);
    EXPECT_EQ(map.findMember(cls, "count"), var) << "an indexed name keeps its member";
    // clear drops the indexes, so the next lookup walks the current members once and finds late
    // directly.
    map.clear();
    ToyTraits::builds = 0;
    EXPECT_EQ(map.findMember(cls, "late"), late);
    EXPECT_EQ(ToyTraits::builds, 1);
}

TEST(MemberMap, InterfacesStructsAndEmptyNames) {
    Tree t;
    ToyNode* iface = t.make("IFACE", "i");
    ToyNode* always = t.make("ALWAYS", "named_always");
    ToyNode* sig = t.make("VAR", "sig");
    iface->members = {always, sig};
    ToyNode* st = t.make("STRUCTDTYPE", "s");
    ToyNode* field = t.make("MEMBER", "field");
    ToyNode* unnamed = t.make("MEMBER", "");
    st->members = {field, unnamed};
    ToyMemberMap map;
    // The named always block is excluded from the interface's index.
    EXPECT_EQ(map.findMember(iface, "named_always"), nullptr);
    EXPECT_EQ(map.findMember(iface, "sig"), sig);
    EXPECT_EQ(map.findMember(st, "field"), field);
    // The unnamed structure member is walked but cannot be found by the empty name.
    EXPECT_EQ(map.findMember(st, ""), nullptr);
}

TEST(MemberMap, DuplicatesAndUnsupportedKinds) {
    const Isolated dup = runIsolated([] {
        Tree t;
        ToyNode* st = t.make("STRUCTDTYPE", "s");
        ToyNode* first = t.make("MEMBER", "x", 3);
        ToyNode* second = t.make("MEMBER", "x", 4);
        st->members = {first, second};
        ToyMemberMap map;
        std::cout << (map.findMember(st, "x") == first) << TqError::errorCount();
    });
    EXPECT_EQ(dup.out, "11");
    EXPECT_TRUE(dup.err.starts_with("%Error: toy.sv:4:0: Duplicate declaration of member name: 'x'\n")) << dup.err;
    // An unsupported kind ends the process with status 1 and an internal error at the container's
    // position, toy.sv:9:0.
    const Isolated module = runIsolated([] {
        Tree t;
        ToyMemberMap map;
        map.findMember(t.make("MODULE", "m", 9), "x");
    });
    EXPECT_EQ(module.exitCode, 1);
    EXPECT_NE(module.err.find("%Error: Internal Error: toy.sv:9:0: TqMemberMap:"), std::string::npos) << module.err;
    EXPECT_NE(module.err.find("Unsupported node type"), std::string::npos) << module.err;
    // A null container takes the same unsupported path; no position is checked here.
    const Isolated null = runIsolated([] {
        ToyMemberMap map;
        map.findMember(nullptr, "x");
    });
    EXPECT_EQ(null.exitCode, 1);
    EXPECT_NE(null.err.find("Unsupported node type"), std::string::npos) << null.err;
}
