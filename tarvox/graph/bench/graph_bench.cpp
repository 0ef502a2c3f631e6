// Strongly connected components of a graph of 10^6 vertices with three random out-edges
// each (a fixed seed): vertices per second.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "TqGraph.h"

namespace {
// Times the strong-component colouring on two graphs of kVertices vertices each: a random graph
// with a fixed seed, and a single ring. Each graph is built once outside the timed loop, so only
// repeated colouring of the same graph is measured. The rate counter reports vertices coloured per
// second.
constexpr int kVertices = 1000000;

void buildRandom(TqGraph& graph, int outDegree) {
    std::vector<TqGraphVertex*> vertices;
    vertices.reserve(kVertices);
    for (int i = 0; i < kVertices; ++i) vertices.push_back(new TqGraphVertex{&graph});
    // The fixed seed gives the same graph on every run, and an edge target may repeat or be the
    // vertex itself.
    std::mt19937 rng{20261217};
    std::uniform_int_distribution<int> pick{0, kVertices - 1};
    for (TqGraphVertex* vertexp : vertices) {
        for (int k = 0; k < outDegree; ++k) new TqGraphEdge{&graph, vertexp, vertices[pick(rng)], 1, true};
    }
}

void strongComponents(benchmark::State& state) {
    TqGraph graph;
    buildRandom(graph, static_cast<int>(state.range(0)));
    for (auto _ : state) graph.colorStrongComponents(TqGraphEdge::followAll);
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kVertices, benchmark::Counter::kIsRate);
}

void chainStrongComponents(benchmark::State& state) {
    TqGraph graph;
    std::vector<TqGraphVertex*> chain;
    for (int i = 0; i < kVertices; ++i) chain.push_back(new TqGraphVertex{&graph});
    for (int i = 0; i + 1 < kVertices; ++i) new TqGraphEdge{&graph, chain[i], chain[i + 1], 1, true};
    // Closing the chain makes all kVertices one component, lying on one cycle that passes through
    // every vertex.
    new TqGraphEdge{&graph, chain.back(), chain.front(), 1, true};
    for (auto _ : state) graph.colorStrongComponents(TqGraphEdge::followAll);
    state.counters["vertices/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kVertices, benchmark::Counter::kIsRate);
}
}  // namespace

BENCHMARK(strongComponents)->Arg(3)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(chainStrongComponents)->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
