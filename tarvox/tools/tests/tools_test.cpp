// The developer programs run the real tree library on a real input file.

#include <gtest/gtest.h>

#include "testkit.h"

namespace {
const std::string toolsDir = std::string{KORVEX_BINARY_DIR} + "/tools/";
const std::string example = std::string{KORVEX_SOURCE_DIR} + "/tarvox/tools/examples/sum.sexp";
}  // namespace

TEST(AstTreeTool, BuildsClonesHashesAndDumps) {
    testkit::TempDir dir;
    const plat_run_result run = plat_run({toolsDir + "tarvox_ast_tree", "-Mdir", dir.path(), "-prefix", "demo",
                                          "-dump-tree", "3", "-debug-check", "-json-ids", example});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("same tree: yes"), std::string::npos) << run.out;
    // The copy and the original hash alike.
    const size_t at = run.out.find("hash ");
    ASSERT_NE(at, std::string::npos);
    const std::string hash = run.out.substr(at + 5, 9);
    EXPECT_NE(run.out.find("copy " + hash), std::string::npos) << run.out;
    const std::string tree = dir.read("demo_002_replaced.tree");
    EXPECT_NE(tree.find("    3:2:2:1:2: CONST ("), std::string::npos) << tree;
    EXPECT_NE(tree.find("{b0aa} @dt=0@  32'h5\n"), std::string::npos) << tree;
    for (const char* name : {"demo_001_read.tree.json", "demo_002_replaced.tree.json", "demo.tree.meta.json"}) {
        const plat_run_result json = plat_run({"python3", "-m", "json.tool", dir.file(name)});
        EXPECT_EQ(json.status, 0) << name << ": " << json.err;
    }
    EXPECT_EQ(dir.read("demo_001_read.tree.dot").rfind("digraph vTree{\n", 0), 0u);
}

TEST(AstTreeTool, RejectsBadInput) {
    testkit::TempDir dir;
    const std::string bad = dir.write("bad.sexp", "(AstNoSuchClass)");
    const plat_run_result run = plat_run({toolsDir + "tarvox_ast_tree", bad});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("unknown node class 'AstNoSuchClass'"), std::string::npos) << run.err;
}

TEST(AstTreeTool, SelfTest) {
    const plat_run_result run = plat_run({toolsDir + "tarvox_ast_selftest"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "self tests passed\n");
}
