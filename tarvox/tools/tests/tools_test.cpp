// The developer programs run the real tree library on a real input file.

#include <gtest/gtest.h>

#include "testkit.h"

namespace {
// Both paths come from build-time macros: the built tools and the example input in the source
// tree.
const std::string toolsDir = std::string{KORVEX_BINARY_DIR} + "/tools/";
const std::string example = std::string{KORVEX_SOURCE_DIR} + "/tarvox/tools/examples/sum.sexp";
}  // namespace

// One run of the tree tool with dumping, checks and JSON ids, then checks its stdout and the files
// it wrote into the temporary directory.
TEST(AstTreeTool, BuildsClonesHashesAndDumps) {
    testkit::TempDir dir;
    const plat_run_result run = plat_run({toolsDir + "tarvox_ast_tree", "-Mdir", dir.path(), "-prefix", "demo",
                                          "-dump-tree", "3", "-debug-check", "-json-ids", example});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("same tree: yes"), std::string::npos) << run.out;
    // The copy and the original hash alike.
    const size_t at = run.out.find("hash ");
    ASSERT_NE(at, std::string::npos);
    // The hash is taken as the nine characters after "hash "; the copy's line must show the same
    // nine characters.
    const std::string hash = run.out.substr(at + 5, 9);
    EXPECT_NE(run.out.find("copy " + hash), std::string::npos) << run.out;
    const std::string tree = dir.read("demo_002_replaced.tree");
    // The indentation and node path are part of the expected text, so a change to the dump layout
    // fails here.
    EXPECT_NE(tree.find("    3:2:2:1:2: CONST ("), std::string::npos) << tree;
    EXPECT_NE(tree.find("{b0aa} @dt=0@  32'h5\n"), std::string::npos) << tree;
    // Each JSON file must parse with Python's json.tool, which exits 0 only on valid JSON.
    for (const char* name : {"demo_001_read.tree.json", "demo_002_replaced.tree.json", "demo.tree.meta.json"}) {
        const plat_run_result json = plat_run({"python3", "-m", "json.tool", dir.file(name)});
        EXPECT_EQ(json.status, 0) << name << ": " << json.err;
    }
    // rfind with start 0 returns 0 only when the text begins with the header, so this checks the
    // dot file's first line.
    EXPECT_EQ(dir.read("demo_001_read.tree.dot").rfind("digraph vTree{\n", 0), 0u);
}

TEST(AstTreeTool, RejectsBadInput) {
    testkit::TempDir dir;
    // dir.write returns the path of the written file, which the tool gets as its input.
    const std::string bad = dir.write("bad.sexp", "(AstNoSuchClass)");
    const plat_run_result run = plat_run({toolsDir + "tarvox_ast_tree", bad});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("unknown node class 'AstNoSuchClass'"), std::string::npos) << run.err;
}

// The whole stdout must match exactly, so any extra output from the self-tests fails.
TEST(AstTreeTool, SelfTest) {
    const plat_run_result run = plat_run({toolsDir + "tarvox_ast_selftest"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "self tests passed\n");
}

// Each case lists the arguments, the exit status, the exact stdout and a text that stderr must
// contain.
TEST(NumberEvalTool, LiteralsOperatorsAndFormats) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;
        const char* err;
    };
    // In the first case 200+100=300 wraps to 300-256=44 in 8 bits, printed 8'h2c. The unknown
    // operator case has empty stdout because the operator is checked before anything is printed.
    const Case cases[] = {
        {{"8'd200", "+", "8'd100", "%h", "%0d"}, 0, "8'h2c\n2c\n44\n", ""},
        {{"6'b10x0z1", "%h", "%o", "%b"}, 0, "6'b10x0z1\n2X\nXZ\n10x0z1\n", ""},
        {{"8'd7", "/", "8'd0"}, 0, "8'bxxxxxxxx\n", ""},
        {{"-", "8'sd5", "%0d"}, 0, "8'shfb\n-5\n", ""},
        {{"300'h1", "<<", "9'd299", "%0d"}, 0,
         "300'h800000000000000000000000000000000000000000000000000000000000000000000000000\n"
         "1018517988167243043134222844204689080525734196832968125318070224677190649881668353091698688\n", ""},
        {{"4'b1x00", "==", "4'b0x00"}, 0, "1'h0\n", ""},
        {{"4'hff"}, 1, "4'hf\n", "Too many digits for 4 bit number: '4'hff'"},
        {{"8'd1", "@", "8'd1"}, 2, "", "unknown operator '@'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{toolsDir + "tarvox_number_eval"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const plat_run_result run = plat_run(argv);
        // The first argument labels a failure, since a test loop has no case names.
        EXPECT_EQ(run.status, c.status) << c.args[0] << run.err;
        EXPECT_EQ(run.out, c.out) << c.args[0];
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

// find is used because the self-tests print more; only the edge line and the closing line are
// required.
TEST(SelfTestTool, NumbersAndGraphs) {
    const plat_run_result run = plat_run({toolsDir + "tarvox_selftest"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The variables test lists the edges of one vertex after cutting its loop.
    EXPECT_NE(run.out.find("\t\t<- b_dly<=a\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("self tests passed\n"), std::string::npos) << run.out;
}
