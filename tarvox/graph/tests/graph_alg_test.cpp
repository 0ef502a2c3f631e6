// Graph algorithms on small graphs with known answers, the loop texts and messages, the
// acyclic cutting's choices, the self-tests, and searches over a 10^6-vertex chain.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include "TqGlobal.h"
#include "TqGraph.h"
#include "TqGraphPathChecker.h"
#include "testkit.h"

namespace {
// Checks the TqGraph algorithms on small hand-built graphs whose colours, ranks, lengths and edge
// weights are known, and on a chain of 10^6 vertices. The fixture names vertices through v and
// builds edges by name through e, which defaults to weight 1 and not cutable. colors and ranks
// print every vertex in the graph's current vertex order. Tests raise debug and dump levels,
// change the output directory and turn off the acyclic simplify switch, and TearDown sets these
// back so every test starts from the same settings. Filters at file scope follow nothing, count
// filter calls, or follow only edges heavier than 1.
class NamedVertex final : public TqGraphVertex {
public:
    NamedVertex(TqGraph* graphp, std::string name) : TqGraphVertex{graphp}, m_name{std::move(name)} {}
    std::string name() const override { return m_name; }

private:
    std::string m_name;
};

class GraphAlg : public ::testing::Test {
protected:
    void TearDown() override {
        tqGlobal.opt.debugSrcLevels.clear();
        tqGlobal.opt.dumpSrcLevels.clear();
        tqGlobal.opt.makeDirectory = "obj_dir";
        TqGraph::acycSimplify() = true;
    }
    TqGraphVertex* v(const std::string& name) {
        TqGraphVertex* const vertexp = new NamedVertex{&graph, name};
        byName[name] = vertexp;
        return vertexp;
    }
    TqGraphEdge* e(const std::string& from, const std::string& to, int weight = 1, bool cutable = false) {
        return new TqGraphEdge{&graph, byName.at(from), byName.at(to), weight, cutable};
    }
    std::string colors() {
        std::string out;
        for (TqGraphVertex* vertexp = graph.firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
            out += vertexp->name() + "=" + std::to_string(vertexp->color()) + " ";
        }
        return out;
    }
    std::string ranks() {
        std::string out;
        for (TqGraphVertex* vertexp = graph.firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
            out += vertexp->name() + "=" + std::to_string(vertexp->rank()) + " ";
        }
        return out;
    }
    TqGraph graph;
    std::map<std::string, TqGraphVertex*> byName;
};

bool rejectAll(const TqGraphEdge*) { return false; }
// Tests reset this before the calls they count, because the path checker's constructor calls the
// filter too.
int g_filterCalls = 0;
bool countingFollow(const TqGraphEdge*) {
    ++g_filterCalls;
    return true;
}
bool followHeavy(const TqGraphEdge* edgep) { return edgep->weight() > 1; }
}  // namespace

TEST_F(GraphAlg, WeakAndStrongComponents) {
    for (const char* n : {"A", "B", "C", "D"}) v(n);
    e("A", "B");
    e("B", "A");
    e("C", "D");
    graph.colorWeakComponents(TqGraphEdge::followAll);
    // Weak colours are not consecutive: A and B share one, and C and D share another.
    EXPECT_EQ(colors(), "A=1 B=1 C=3 D=3 ");
    graph.colorStrongComponents(TqGraphEdge::followAll);
    // A vertex on no cycle gets 0, so only A<->B has a colour of its own.
    EXPECT_EQ(colors(), "A=1 B=1 C=0 D=0 ");
    e("D", "D");
    e("D", "C", 0);  // weight 0 closes nothing
    graph.colorStrongComponents(TqGraphEdge::followAll);
    // D's self-loop gives it its own colour 5, while C, joined back only by a weight-0 edge, stays
    // 0.
    EXPECT_EQ(colors(), "A=1 B=1 C=0 D=5 ");
    graph.colorWeakComponents(rejectAll);
    // When no edge is followed, each vertex is its own weak component.
    EXPECT_EQ(colors(), "A=1 B=2 C=3 D=4 ");
}

TEST_F(GraphAlg, StrongComponentsOfTheSelfTestGraph) {
    for (const char* n : {"in", "a", "b", "g1", "g2", "g3", "q"}) v(n);
    for (const auto& [f, t] : std::vector<std::pair<const char*, const char*>>{
             {"in", "a"}, {"a", "b"}, {"b", "g1"}, {"b", "g2"}, {"b", "g3"}, {"g1", "a"}, {"g3", "g2"}, {"g2", "g3"},
             {"g1", "q"}, {"g2", "q"}, {"g3", "q"}}) {
        e(f, t, 2, true);
    }
    graph.colorStrongComponents(TqGraphEdge::followAll);
    // a->b->g1->a and g2<->g3 are the two components, while in and q stay 0.
    EXPECT_EQ(colors(), "in=0 a=2 b=2 g1=2 g2=6 g3=6 q=0 ");
}

TEST_F(GraphAlg, RanksOrderAndFanout) {
    for (const char* n : {"D", "C", "B", "A"}) v(n);
    e("A", "B");
    e("A", "C");
    e("B", "D");
    e("C", "D");
    graph.order();
    // The vertices were created D, C, B, A, but after order the list runs A, C, B, D by rank.
    EXPECT_EQ(ranks(), "A=1 C=2 B=2 D=3 ");
    EXPECT_EQ(byName["A"]->fanout(), 6.0);
    EXPECT_EQ(byName["B"]->fanout(), 3.0);
    EXPECT_EQ(byName["D"]->fanout(), 2.0);
    EXPECT_EQ(byName["A"]->firstOutp()->top()->name(), "B");
    for (TqGraphVertex* vertexp = graph.firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
        // order leaves user() at 2 on every vertex.
        EXPECT_EQ(vertexp->user(), 2U);
    }
    graph.assignMinRanks(TqGraphEdge::followAll);
    EXPECT_EQ(ranks(), "A=1 C=2 B=2 D=3 ");
    e("A", "D");
    graph.assignMinRanks(TqGraphEdge::followAll);
    // D's rank drops from 3 to 2: one more than A's rank of 1, the lowest among its predecessors
    // A, B and C.
    EXPECT_EQ(byName["D"]->rank(), 2U);
}

TEST_F(GraphAlg, LoopDescriptionAndReport) {
    for (const char* n : {"A", "B", "C"}) v(n);
    e("A", "B");
    e("B", "C");
    e("C", "B");
    EXPECT_EQ(graph.describeLoop(TqGraphEdge::followAll, byName["A"]), "");  // no text at debug level 0
    tqGlobal.opt.debugSrcLevels["TqGraph"] = 1;
    const std::string text = graph.describeLoop(TqGraphEdge::followAll, byName["A"]);
    std::vector<std::string> names;
    std::istringstream lines{text};
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind("-Info-Loop: 0x", 0), 0U) << line;
        // Each line starts with the prefix and ends with VERTEX= and a name; the walk goes A, B, C
        // and back to B, where the loop closes.
        names.push_back(line.substr(line.find("VERTEX=") + 7));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C", "B"}));
    // assignRanks cannot rank a loop, so it exits with the loop listed.
    EXPECT_EXIT(graph.assignRanks(TqGraphEdge::followAll), ::testing::ExitedWithCode(1),
                "Loops detected in graph:   VERTEX=B r2\n(.|\n)*-Info-Loop: ");
}

TEST_F(GraphAlg, AcyclicCutsTheLighterEdge) {
    v("A");
    v("B");
    TqGraphEdge* const ab = e("A", "B", 5, true);
    TqGraphEdge* const ba = e("B", "A", 2, true);
    graph.acyclic(TqGraphEdge::followAll);
    EXPECT_EQ(ab->weight(), 5);
    // The B->A edge of weight 2 loses to A->B's weight of 5 and is cut by setting its weight to 0;
    // both vertices keep one strong colour.
    EXPECT_EQ(ba->weight(), 0);
    EXPECT_EQ(colors(), "A=1 B=1 ");
    ba->weight(5);
    graph.acyclic(TqGraphEdge::followAll);
    EXPECT_EQ(ab->weight(), 0);  // on a tie the edge from the earlier vertex goes
    EXPECT_EQ(ba->weight(), 5);
}

TEST_F(GraphAlg, AcyclicMergesParallelEdgesAndLeavesOthersAlone) {
    for (const char* n : {"A", "B", "C", "D"}) v(n);
    TqGraphEdge* const p3 = e("A", "B", 3, true);
    TqGraphEdge* const p4 = e("A", "B", 4, true);
    TqGraphEdge* const back = e("B", "A", 1, false);
    TqGraphEdge* const cd = e("C", "D", 1, true);
    TqGraphEdge* const dc = e("D", "C", 1, true);
    // Only edges leaving A or B pass this filter, so the C<->D loop is never seen.
    graph.acyclic([](const TqGraphEdge* edgep) { return edgep->fromp()->name() < "C"; });
    EXPECT_EQ(p3->weight(), 0);
    EXPECT_EQ(p4->weight(), 0);
    // Both parallel A->B edges drop to 0, while the non-cutable B->A keeps its weight of 1.
    EXPECT_EQ(back->weight(), 1);
    EXPECT_EQ(cd->weight(), 1);  // rejected by the filter: untouched
    EXPECT_EQ(dc->weight(), 1);
    // Simplifying is off for the self-loop case, and TearDown turns it back on.
    TqGraph::acycSimplify() = false;
    TqGraphEdge* const self = e("C", "C", 1, true);
    graph.acyclic(TqGraphEdge::followNotCutable);
    // Under followNotCutable the cutable self-loop keeps weight 1; under followAll it is cut.
    EXPECT_EQ(self->weight(), 1);
    graph.acyclic(TqGraphEdge::followAll);
    EXPECT_EQ(self->weight(), 0);
}

// The cutting reports its stages at debug level 4 and dumps its working graph from dump
// level 5 (after simplifying) and 6 (every stage).
TEST_F(GraphAlg, AcyclicDebugLinesAndDumps) {
    testkit::TempDir dir;
    tqGlobal.opt.makeDirectory = dir.path();
    auto dumped = [&dir] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string file = entry.path().filename().string();
            // File names are trimmed to the part from acyc_ onward, and each file is removed, so
            // the next call sees only new dumps.
            names.push_back(file.substr(file.find("acyc_")));
            std::filesystem::remove(entry.path());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    auto run = [this] {
        // The graph is rebuilt on each run, so every run cuts the same two-edge loop.
        graph.clear();
        byName.clear();
        for (const char* n : {"A", "B"}) v(n);
        e("A", "B", 3, true);
        e("B", "A", 1, true);
        ::testing::internal::CaptureStdout();
        graph.acyclic(TqGraphEdge::followAll);
        return ::testing::internal::GetCapturedStdout();
    };
    const std::string quiet = run();
    // At the default levels there are no stage lines and no dot files.
    EXPECT_EQ(quiet.find("Ranking"), std::string::npos) << quiet;
    EXPECT_TRUE(dumped().empty());

    tqGlobal.opt.debugSrcLevels["TqGraphAcyc"] = 4;
    tqGlobal.opt.dumpSrcLevels["TqGraphAcyc"] = 5;
    const std::string text = run();
    size_t at = 0;
    for (const char* line : {" Cutting trivial loops\n", " Ranking\n", " Placement\n", " Final Ranking\n"}) {
        // Each stage line is searched for from where the previous one was found, so the lines must
        // appear in this order.
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " in\n" << text;
        at = found;
    }
    // Dump level 5 writes only the simplified graph.
    EXPECT_EQ(dumped(), (std::vector<std::string>{"acyc_simp.dot"}));

    tqGlobal.opt.dumpSrcLevels["TqGraphAcyc"] = 6;
    run();
    // Dump level 6 adds one file per stage.
    EXPECT_EQ(dumped(), (std::vector<std::string>{"acyc_done.dot", "acyc_mid.dot", "acyc_place.dot", "acyc_pre.dot",
                                                  "acyc_rank.dot", "acyc_simp.dot"}));
}

TEST_F(GraphAlg, NonCutableLoopIsReported) {
    for (const char* n : {"A", "B"}) v(n);
    TqGraphEdge* const ab = e("A", "B", 1, false);
    TqGraphEdge* const ba = e("B", "A", 1, false);
    tqGlobal.opt.debugSrcLevels["TqGraph"] = 1;
    ::testing::internal::CaptureStderr();
    // Neither edge can be cut. The error goes to stderr, with the loop listed at debug level 1,
    // acyclic returns, and both weights stay as they were.
    graph.acyclic(TqGraphEdge::followAll);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Circular logic when ordering code (non-cutable edge loop)"), std::string::npos) << err;
    EXPECT_NE(err.find("-Info-Loop: "), std::string::npos) << err;
    EXPECT_EQ(ab->weight(), 1);
    EXPECT_EQ(ba->weight(), 1);
}

TEST_F(GraphAlg, ParallelTransitiveAndCopies) {
    for (const char* n : {"A", "B", "C"}) v(n);
    TqGraphEdge* const c5 = e("A", "B", 5, true);
    TqGraphEdge* const n1 = e("A", "B", 1, false);
    e("A", "B", 3, false);
    TqGraph copy;
    graph.removeRedundantEdgesSum(TqGraphEdge::followAll);
    // The three parallel A->B edges become one edge, n1, with weight 5 + 1 + 3 = 9.
    EXPECT_EQ(byName["A"]->firstOutp(), n1);
    EXPECT_EQ(n1->weight(), 9);
    EXPECT_EQ(n1->nextOutp(), nullptr);
    (void)c5;
    TqGraphEdge* const p2 = e("A", "B", 2, true);
    TqGraphEdge* const p7 = e("A", "B", 7, true);
    graph.removeRedundantEdgesMax([](const TqGraphEdge* edgep) { return edgep->cutable(); });
    // Only cutable edges pass the filter, so p2 and p7 merge into p2 with the larger weight, 7,
    // and n1 is not touched.
    EXPECT_EQ(p2->weight(), 7);
    EXPECT_EQ(n1->nextOutp(), p2);
    EXPECT_EQ(p2->nextOutp(), nullptr);
    (void)p7;
    // A->B (two parallel), A->C, B->C: A->C and the first A->B go.
    TqGraphEdge* const ac = e("A", "C");
    TqGraphEdge* const bc = e("B", "C");
    graph.pruneTransitiveEdges();
    // A->C is implied by A->B->C, and of the two parallel A->B edges only p2 stays.
    EXPECT_EQ(byName["A"]->firstOutp(), p2);
    EXPECT_EQ(p2->nextOutp(), nullptr);
    EXPECT_EQ(byName["B"]->firstOutp(), bc);
    (void)ac;
    e("C", "A");
    // C->A closes a loop, so the copy from B holds B, C and A and the three edges between them;
    // each source vertex's userp points to its copy.
    graph.copyReachable(TqGraphEdge::followAll, byName["B"], &copy);
    std::string order;
    int edges = 0;
    for (TqGraphVertex* vertexp = copy.firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
        // Each copy vertex adds two digits: whether it is B's copy, then whether it is C's, so B
        // gives 10, C gives 01 and A gives 00.
        order += std::to_string(vertexp == byName["B"]->userp()) + std::to_string(vertexp == byName["C"]->userp());
        for (TqGraphEdge* edgep = vertexp->firstOutp(); edgep; edgep = edgep->nextOutp()) ++edges;
    }
    EXPECT_EQ(order, "100100");  // B, C, A in depth-first pre-order
    EXPECT_EQ(edges, 3);
}

TEST_F(GraphAlg, PathCheckerLengthsAndQueries) {
    for (const char* n : {"A", "B", "C", "D"}) v(n);
    e("A", "B");
    e("B", "C");
    {
        GraphPathChecker checker{&graph, TqGraphEdge::followAll};
        EXPECT_TRUE(checker.pathExistsFrom(byName["A"], byName["C"]));
        EXPECT_FALSE(checker.pathExistsFrom(byName["C"], byName["A"]));
        // A path of zero edges counts, even from D, which has no edges at all.
        for (const char* n : {"A", "D"}) EXPECT_TRUE(checker.pathExistsFrom(byName[n], byName[n])) << n;
        EXPECT_FALSE(checker.pathExistsFrom(byName["A"], byName["D"]));
        std::string lengths;
        for (const char* n : {"A", "B", "C", "D"}) {
            lengths += std::to_string(GraphPathChecker::fromStart(byName[n])) + "/" + std::to_string(GraphPathChecker::toEnd(byName[n])) + " ";
        }
        // A->B->C gives fromStart 0, 1, 2 and toEnd 2, 1, 0, and the lone D is 0/0.
        EXPECT_EQ(lengths, "0/2 1/1 2/0 0/0 ");
    }
    // The checker's destructor has set every user word back to null.
    for (const char* n : {"A", "B", "C", "D"}) EXPECT_EQ(byName[n]->userp(), nullptr) << n;
    TqGraphEdge* const ab = byName["A"]->firstOutp();
    TqGraphEdge* const ac = e("A", "C");
    TqGraphEdge* const cd1 = e("C", "D");
    TqGraphEdge* const cd2 = e("C", "D");
    GraphPathChecker checker{&graph, TqGraphEdge::followAll};
    // A->C is implied by A->B->C, while A->B has no other route.
    EXPECT_TRUE(checker.isTransitiveEdge(ac));
    EXPECT_FALSE(checker.isTransitiveEdge(ab));
    EXPECT_TRUE(checker.isTransitiveEdge(cd1));  // each of two parallel edges implies the other
    EXPECT_TRUE(checker.isTransitiveEdge(cd2));
}

TEST_F(GraphAlg, PathCheckerPrunesAndFilters) {
    // Diamond with a cross edge: lengths from the start 0,1,2,3 and to the end 3,2,1,0.
    for (const char* n : {"a", "b", "c", "d"}) v(n);
    e("a", "b");
    e("b", "d");
    e("a", "c");
    e("c", "d");
    e("b", "c");
    GraphPathChecker checker{&graph, countingFollow};
    std::string lengths;
    for (const char* n : {"a", "b", "c", "d"}) {
        lengths += std::to_string(GraphPathChecker::fromStart(byName[n])) + "/" + std::to_string(GraphPathChecker::toEnd(byName[n])) + " ";
    }
    EXPECT_EQ(lengths, "0/3 1/2 2/1 3/0 ");
    // Reset after construction, because the constructor calls the filter while computing the
    // lengths.
    g_filterCalls = 0;
    // c has fromStart 2 and b has 1, so mayReach fails before any of c's out-edges are read.
    EXPECT_FALSE(checker.pathExistsFrom(byName["c"], byName["b"]));
    EXPECT_EQ(g_filterCalls, 0);  // cut off before a single edge is looked at
    EXPECT_TRUE(checker.pathExistsFrom(byName["a"], byName["d"]));

    // Weight is not looked at; only the filter decides.
    TqGraph other;
    TqGraphVertex* const x = new TqGraphVertex{&other};
    TqGraphVertex* const y = new TqGraphVertex{&other};
    TqGraphVertex* const z = new TqGraphVertex{&other};
    // These edges are made with weights 0 and 1.
    new TqGraphEdge{&other, x, y, 0};
    new TqGraphEdge{&other, y, z, 1};
    {
        GraphPathChecker all{&other, TqGraphEdge::followAll};
        EXPECT_EQ(GraphPathChecker::fromStart(z), 2U);
        EXPECT_TRUE(all.pathExistsFrom(x, z));
    }
    GraphPathChecker heavy{&other, followHeavy};
    // followHeavy passes only weights above 1, so no edge is followed and z has fromStart 0.
    EXPECT_EQ(GraphPathChecker::fromStart(z), 0U);
    EXPECT_FALSE(heavy.pathExistsFrom(x, y));
}

TEST_F(GraphAlg, PathCheckerValidationFindsAChangedGraph) {
    EXPECT_EXIT(
        [this] {
            v("A");
            v("B");
            GraphPathChecker checker(&graph, TqGraphEdge::followAll);
            checker.computeFromStart(true);  // unchanged: passes
            checker.computeToEnd(true);
            e("A", "B");
            // B now has a followed in-edge, so its recomputed fromStart of 1 differs from the
            // stored 0.
            checker.computeFromStart(true);
        }(),
        ::testing::ExitedWithCode(1), "Validation of critical paths failed");
}

TEST_F(GraphAlg, CriticalPathCostReport) {
    auto costOf = [this](const TqGraphVertex* vertexp) -> uint64_t {
        const std::map<std::string, uint64_t> costs{{"a", 5}, {"b", 3}, {"c", 7}, {"x", 100}, {"y", 100}};
        return costs.at(vertexp->name());
    };
    TqGraphCostReport report = graph.criticalPathReport(costOf);
    // The fields are unsigned, so a sum of 0 means every one of them is 0 for the empty graph.
    EXPECT_EQ(report.totalCost + report.criticalPathCost + report.vertexCount + report.edgeCount, 0U);
    for (const char* n : {"a", "b", "c"}) v(n);
    e("a", "c");
    e("b", "c", 0);  // every edge counts, whatever its weight
    report = graph.criticalPathReport(costOf);
    // a->c costs 5 + 7 = 12, more than b->c at 3 + 7 = 10; the total is 5 + 3 + 7 = 15.
    EXPECT_EQ(report.criticalPathCost, 12U);
    EXPECT_EQ(report.totalCost, 15U);
    EXPECT_EQ(report.vertexCount, 3U);
    EXPECT_EQ(report.edgeCount, 2U);
    // A loop, and what lies behind it, is never reached.
    v("x");
    v("y");
    e("x", "y");
    e("y", "x");
    e("y", "c");
    report = graph.criticalPathReport(costOf);
    // c now has the looped y as a predecessor, so only a and b are counted, giving 5 + 3 = 8.
    EXPECT_EQ(report.totalCost, 8U);
    EXPECT_EQ(report.vertexCount, 2U);
}

TEST_F(GraphAlg, SelfTestsPass) {
    ::testing::internal::CaptureStdout();
    TqGraph::selfTest();
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The vars self-test prints $a_pre's edges, and its in-edge from b_dly<=a has to appear.
    EXPECT_NE(out.find("\t\t<- b_dly<=a\n"), std::string::npos) << out;
}

// Searches keep their own stacks: a chain of a million vertices goes through every one.
TEST_F(GraphAlg, MillionVertexChain) {
    constexpr int kVertices = 1000000;
    std::vector<TqGraphVertex*> chain;
    chain.reserve(kVertices);
    for (int i = 0; i < kVertices; ++i) chain.push_back(new TqGraphVertex{&graph});
    for (int i = 0; i + 1 < kVertices; ++i) new TqGraphEdge{&graph, chain[i], chain[i + 1], 1, true};
    graph.order();
    // Ranks run from 1 to kVertices along the chain.
    EXPECT_EQ(chain.back()->rank(), static_cast<uint32_t>(kVertices));
    EXPECT_EQ(chain.front()->fanout(), static_cast<double>(kVertices - 1));
    graph.assignMinRanks(TqGraphEdge::followAll);
    EXPECT_EQ(chain.back()->rank(), static_cast<uint32_t>(kVertices));
    graph.colorWeakComponents(TqGraphEdge::followAll);
    EXPECT_EQ(chain.back()->color(), 1U);
    TqGraphEdge* const back = new TqGraphEdge{&graph, chain.back(), chain.front(), 1, true};
    graph.colorStrongComponents(TqGraphEdge::followAll);
    // The back edge makes the whole chain one strong component.
    EXPECT_EQ(chain[kVertices / 2]->color(), 1U);
    // Debug levels are back at 0 here, so there is no loop text.
    EXPECT_EQ(graph.describeLoop(TqGraphEdge::followAll, chain.front()), "");
    graph.acyclic(TqGraphEdge::followAll);
    int cut = back->weight() == 0;
    for (int i = 0; i + 1 < kVertices; ++i) cut += chain[i]->firstOutp()->weight() == 0;
    // Exactly one edge of the ring is cut to weight 0.
    EXPECT_EQ(cut, 1);
}
