// Runs the real modgen program on small code-model folders and checks its output files,
// messages and exit statuses.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "modgen.h"
#include "platform.h"
#include "testkit.h"

namespace fs = std::filesystem;

namespace {

// Fixture root: each test copies the folder it needs into a scratch folder, so the program's
// outputs never land in the source tree.
const std::string k_data = std::string(TEST_DATA_DIR) + "/data";

// Copies a fixture folder into a fresh scratch folder.
void copy_fixture(const std::string& name, const testkit::TempDir& dir) {
  // With a recursive copy into an existing folder, the fixture's contents land directly in the
  // scratch folder, so ifspec.ifs and cfunc.mod sit where the program looks for them.
  fs::copy(k_data + "/" + name, dir.path(), fs::copy_options::recursive);
}

// The working directory is the scratch folder, so the default names such as ifspec.ifs and
// cfunc.mod are found there.
plat_run_result modgen(const testkit::TempDir& dir, const std::vector<std::string>& args) {
  return testkit::run("modgen", args, dir.path());
}

// stderr with the program path replaced by "modgen".
std::string errors_of(const plat_run_result& r) {
  // Messages start with the program name as it was started, which is the full binary path here;
  // each copy is replaced so the expected texts can say just "modgen".
  std::string e = r.err;
  const std::string bin = testkit::bin_path("modgen");
  for (std::size_t p; (p = e.find(bin)) != std::string::npos;) e.replace(p, bin.size(), "modgen");
  return e;
}

void expect_golden(const std::string& actual, const std::string& golden) {
  // compare_golden returns an empty string on a match and otherwise a difference report, which
  // becomes the failure message.
  const std::string diff = testkit::compare_golden(actual, k_data + "/" + golden);
  EXPECT_TRUE(diff.empty()) << diff;
}

// Each bad command line must give status 1, its own message and then the usage line.
TEST(ModgenCli, ArgumentErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // "-IFS" shows that mode switches are matched with case counting.
  const Case cases[] = {
      {{}, "ERROR - Too few arguments"},
      {{"-x"}, "ERROR - Unrecognized argument"},
      {{"-IFS"}, "ERROR - Unrecognized argument"},
      {{"-ifs", "a"}, "ERROR - Too many arguments"},
      {{"-lst", "a"}, "ERROR - Too many arguments"},
      {{"-mod", "a", "b"}, "ERROR - Too many arguments"},
      {{"-p", "a", "b"}, "ERROR - Too many arguments"},
      {{"-p"}, "ERROR - Too few arguments"},
  };
  // The same scratch folder serves every case, since every expected message shows the run failing
  // at its command line.
  testkit::TempDir dir;
  for (const auto& c : cases) {
    const auto r = modgen(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(errors_of(r), "modgen: " + c.message +
                                "\nmodgen: Usage:  modgen [-ifs] | [-mod [<filename>]] | [-lst] | [-p fn.lst]\n");
  }
}

TEST(ModgenIfs, GainModelMatchesGolden) {
  testkit::TempDir dir;
  copy_fixture("gain", dir);
  // "-ifs" reads ifspec.ifs and writes ifspec.c; a clean run also prints nothing on standard
  // error.
  const auto r = modgen(dir, {"-ifs"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  expect_golden(dir.read("ifspec.c"), "gain/ifspec.c.golden");
}

TEST(ModgenIfs, DigitalModelMatchesGolden) {
  testkit::TempDir dir;
  copy_fixture("dig", dir);
  const auto r = modgen(dir, {"-ifs"});
  ASSERT_EQ(r.status, 0) << r.err;
  expect_golden(dir.read("ifspec.c"), "dig/ifspec.c.golden");
}

// The generated C compiles, and text from the interface file cannot break its literals.
TEST(ModgenIfs, GeneratedCodeCompiles) {
  // Each model gets a fresh folder; "-mod" is run too so that cfunc.c exists for the second
  // compile.
  for (const char* model : {"gain", "dig"}) {
    testkit::TempDir dir;
    copy_fixture(model, dir);
    ASSERT_EQ(modgen(dir, {"-ifs"}).status, 0);
    ASSERT_EQ(modgen(dir, {"-mod"}).status, 0);
    // The test headers are included by the generated code as "corvane/...", so this folder is the
    // include root.
    const std::string inc = std::string(TEST_DATA_DIR) + "/include";
    // -Werror makes any warning in the generated tables a failure, not just an error.
    const auto cc = plat_run({"cc", "-std=c11", "-Wall", "-Werror", "-I", inc, "-c", "ifspec.c", "-o", "ifspec.o"},
                             dir.path());
    EXPECT_EQ(cc.status, 0) << model << ": " << cc.err;
    if (std::string(model) == "gain") {
      // The translated model source is compiled without -Werror, so only errors fail it.
      const auto cc2 = plat_run({"cc", "-std=c11", "-Wall", "-I", inc, "-c", "cfunc.c", "-o", "cfunc.o"}, dir.path());
      EXPECT_EQ(cc2.status, 0) << cc2.err;
    }
  }
}

TEST(ModgenIfs, EscapesDescriptionsAndStringDefaults) {
  testkit::TempDir dir;
  copy_fixture("dig", dir);
  ASSERT_EQ(modgen(dir, {"-ifs"}).status, 0);
  const std::string c = dir.read("ifspec.c");
  EXPECT_NE(c.find(".description = \"digital buffer with \\\\ and ?\\?/ a\\nline break\","), std::string::npos);
  EXPECT_NE(c.find("{ .svalue=\"a\\\\b\" }"), std::string::npos);
}

TEST(ModgenIfs, EnvironmentFoldersForInputAndOutput) {
  testkit::TempDir dir;
  fs::create_directories(dir.file("src"));
  fs::create_directories(dir.file("out"));
  fs::copy(k_data + "/gain/ifspec.ifs", dir.file("src/ifspec.ifs"));
  // The variables are set in the test's own environment so the child inherits them; both are
  // relative to the working directory.
  plat_setenv("MODGEN_IDIR", "src");
  plat_setenv("MODGEN_ODIR", "out");
  const auto r = modgen(dir, {"-ifs"});
  // They are cleared before any check runs, so other tests see an unset environment; EXPECT checks
  // do not end the test early.
  plat_setenv("MODGEN_IDIR", nullptr);
  plat_setenv("MODGEN_ODIR", nullptr);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(plat_is_file(dir.file("out/ifspec.c").c_str()));
  // The output must go only below MODGEN_ODIR, not beside the working directory's files.
  EXPECT_FALSE(plat_exists(dir.file("ifspec.c").c_str()));
}

TEST(ModgenIfs, MissingFile) {
  testkit::TempDir dir;
  const auto r = modgen(dir, {"-ifs"});
  EXPECT_EQ(r.status, 1);
  // The message ends with the system's text for the open failure.
  EXPECT_EQ(errors_of(r), "modgen: ERROR - Unable to open \"ifspec.ifs\": No such file or directory\n");
}

// Interface files with one fault each: the messages expected on standard error (in
// order, each the text after "line N (near '...'):\n\t" or a whole line) and the status.
struct IfsErrorCase {
  // Test label printed with each failing check.
  const char* name;
  // Interface text; unless it is empty or already begins with NAME_TABLE, it is put after k_names.
  const char* ifs;
  std::vector<std::string> messages;
  // For example, the conductance case expects the `inout' message twice, once each for g and gd.
  int count = 1;  // how many times the first message appears
};

const char* const k_names = "NAME_TABLE:\nC_Function_Name: cm_x\nSpice_Model_Name: x\n";

std::string with_names(const char* body) { return std::string(k_names) + body; }

// Counts matches without overlap by moving past each match before searching again.
int count_of(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (std::size_t p = 0; (p = hay.find(needle, p)) != std::string::npos; p += needle.size()) ++n;
  return n;
}

TEST(ModgenIfs, ErrorsInInterfaceFiles) {
  const IfsErrorCase cases[] = {
      {"keyword without colon", "NAME_TABLE:\nPORT_TABLE\nPort_Name: a\n", {"\tsyntax error.\n"}},
      {"context word as port name",
       "PORT_TABLE:\nDefault_Type: v\nPort_Name: d\n", {"line 6 (near 'd'):\n\tsyntax error.\n"}},
      {"too many items",
       "PARAMETER_TABLE:\nParameter_Name: a b c d e f g h i j k l m n o p q r s t\n",
       {"(near 't'):\n\tToo many items in table - split into sub-tables.\n"}},
      {"vnam on output", "PORT_TABLE:\nPort_Name: a\nDirection: out\nAllowed_Types: [vnam]\n",
       {"\tPort type `vnam' is only valid for `in' ports.\n"}},
      {"conductance on input", "PORT_TABLE:\nPort_Name: a\nAllowed_Types: [g gd]\n",
       {"\tPort types `g', `gd', `h', `hd' are only valid for `inout' ports.\n"}, 2},
      {"voltage on inout", "PORT_TABLE:\nPort_Name: a\nDirection: inout\nAllowed_Types: [v, vd, i, id]\n",
       {"\tPort types `v', `vd', `i', `id' are not valid for `inout' ports.\n"}, 4},
      {"mixed classes", "PORT_TABLE:\nPort_Name: a\nAllowed_Types: [d v]\n",
       {"\tIncompatible port types in `allowed_types' clause.\n"}},
      {"default not allowed", "PORT_TABLE:\nPort_Name: a\nDefault_Type: u1\nAllowed_Types: [u2]\n",
       {"\tPort default type is not an allowed type.\n"}},
      {"limits of a boolean", "PARAMETER_TABLE:\nParameter_Name: a\nData_Type: boolean\nLimits: [0 10]\n",
       {"\tInvalid parameter type (saw INTEGER - expected BOOLEAN).\n"}, 2},
      {"pointer parameter", "PARAMETER_TABLE:\nParameter_Name: a\nData_Type: pointer\n",
       {"\tInvalid parameter type - POINTER type valid only for STATIC_VARs.\n"}},
      {"unknown port in bounds", "PARAMETER_TABLE:\nParameter_Name: a\nVector_Bounds: nosuch\n",
       {"\tPort `nosuch' not found.\n"}},
      {"port bounds naming a port", "PORT_TABLE:\nPort_Name: a\nVector_Bounds: a\n",
       {"\tVector bounds of a port cannot refer to port `a'.\n"}},
      {"integer complex", "PARAMETER_TABLE:\nParameter_Name: a\nDefault_Value: <1, 2>\n",
       {"(near '1'):\n\tsyntax error.\n"}},
      {"commas in default vector", "PARAMETER_TABLE:\nParameter_Name: a\nDefault_Value: [1.0, 2.0]\n",
       {"(near ','):\n\tsyntax error.\n"}},
      {"unterminated comment", "NAME_TABLE:\nC_Function_Name: /* open\n", {"\tUnterminated comment.\n"}},
      {"unterminated string", "NAME_TABLE:\nDescription: \"open\n", {"\tUnterminated string literal.\n"}},
      {"empty file", "", {"\tsyntax error.\n"}},
  };
  for (const auto& c : cases) {
    testkit::TempDir dir;
    // Only cases that supply their own name table, or are empty, are written as they stand.
    const bool raw = c.ifs[0] == 0 || std::string(c.ifs).rfind("NAME_TABLE", 0) == 0;
    dir.write("ifspec.ifs", raw ? std::string(c.ifs) : with_names(c.ifs));
    const auto r = modgen(dir, {"-ifs"});
    const std::string err = errors_of(r);
    EXPECT_EQ(r.status, 1) << c.name;
    // Every listed message must appear, and the first must appear exactly c.count times.
    for (const auto& m : c.messages) EXPECT_NE(err.find(m), std::string::npos) << c.name << ": expected " << m << " in:\n" << err;
    EXPECT_EQ(count_of(err, c.messages[0]), c.count) << c.name << ":\n" << err;
    // Fatal errors end the program at once; the others end with the summary line.
    const bool fatal = c.messages[0].find("Too many items") != std::string::npos;
    EXPECT_EQ(err.find("modgen: Error parsing interface specification file\n") != std::string::npos, !fatal)
        << c.name << ":\n" << err;
    // No failing case may leave ifspec.c behind.
    EXPECT_FALSE(plat_exists(dir.file("ifspec.c").c_str())) << c.name;
  }
}

TEST(ModgenIfs, KeywordsIgnoreCaseAndSpacing) {
  testkit::TempDir dir;
  // Keywords are matched ignoring case and allow spaces or a line break before the colon; a second
  // Port_Table starts another sub-table.
  dir.write("ifspec.ifs", with_names("port_table   :\nPort_Name: a\nAllowed_Types: [v]\nPort_Table\n:\nPort_Name: b\n"
                                     "DEFAULT_TYPE: v\nDescription: \"x\"\nPort_Name: d\n"
                                     "Allowed_Types: [v]\nstatic_var_table:\n"));
  const auto r = modgen(dir, {"-ifs"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string c = dir.read("ifspec.c");
  // The second sub-table names b and then d, and only one port comes from it, named d with
  // description x, so there are two ports.
  EXPECT_NE(c.find(".num_conn = 2,"), std::string::npos);
  EXPECT_NE(c.find("    \"d\",\n    \"x\",\n"), std::string::npos);
}

TEST(ModgenIfs, WrongItemCountEndsAtOnce) {
  testkit::TempDir dir;
  dir.write("ifspec.ifs", with_names("PORT_TABLE:\nPort_Name: a b\nDirection: in out in\nVector: no no\n"));
  const auto r = modgen(dir, {"-ifs"});
  EXPECT_EQ(r.status, 1);
  // The run ends at once, so this message is all of standard error, with no summary line.
  EXPECT_EQ(errors_of(r),
            "modgen: Error: \"ifspec.ifs\": line 7 (near 'Vector:'):\n"
            "\tWrong number of elements in sub-table (saw 3 - expected 2).\n");
}

TEST(ModgenIfs, NineteenItemsAreAccepted) {
  testkit::TempDir dir;
  // Nineteen names, the most a sub-table accepts, all become static variables.
  dir.write("ifspec.ifs", with_names("STATIC_VAR_TABLE:\nStatic_Var_Name: a b c d e f g h i j k l m n o p q r s\n"));
  const auto r = modgen(dir, {"-ifs"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(dir.read("ifspec.c").find(".num_inst_var = 19,"), std::string::npos);
}

TEST(ModgenIfs, DefaultValueWalk) {
  // Defaults 1, - and a vector on three parameters: five entries, counts 1, 0 and 3.
  testkit::TempDir dir;
  dir.write("ifspec.ifs", with_names("PARAMETER_TABLE:\nParameter_Name: a b c\nData_Type: real int real\n"
                                     "Default_Value: 1 - [1.0 2.0 3.0]\nVector: no no yes\n"
                                     "Null_Allowed: yes yes yes\nVector_Bounds: - - [2 -]\n"));
  const auto r = modgen(dir, {"-ifs"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string c = dir.read("ifspec.c");
  // Real defaults are written in exponent form with six decimals.
  EXPECT_NE(c.find("a_default[] = {\n    { .rvalue=1.000000e+00 },\n};"), std::string::npos);
  // A parameter whose default is "-" gets no default array at all.
  EXPECT_EQ(c.find("b_default"), std::string::npos);
  EXPECT_NE(c.find("c_default[] = {\n    { .rvalue=1.000000e+00 },\n    { .rvalue=2.000000e+00 },\n"
                   "    { .rvalue=3.000000e+00 },\n};"),
            std::string::npos);
  // b's entry: its name, an empty description, its type, a default count of 0 and a NULL default
  // pointer.
  EXPECT_NE(c.find("    \"b\",\n    \"\",\n    MIF_INTEGER,\n    0,\n    NULL,\n"), std::string::npos);
  // c's bound fields in struct order: is_array true, no port reference (0), lower bound set to 2
  // from [2 -], no upper bound (0).
  EXPECT_NE(c.find("    MIF_TRUE,\n    MIF_FALSE,\n    0,\n    MIF_TRUE,\n    2,\n    MIF_FALSE,\n    0,\n"),
            std::string::npos);
}

// These faults surface only while ifspec.c is being written; the partly written file must then be
// removed.
TEST(ModgenIfs, WriterErrorsDeleteTheOutput) {
  struct Case {
    const char* name;
    const char* body;
    std::string message;
  };
  const Case cases[] = {
      {"not enough defaults",
       "PARAMETER_TABLE:\nParameter_Name: a\nDefault_Value: -\nPARAMETER_TABLE:\nParameter_Name: b\n",
       "Not enough default values for parameter: b.\n"},
      {"default without null", "PARAMETER_TABLE:\nParameter_Name: a\nData_Type: int\nDefault_Value: 1\n",
       "Default value given for parameter a but the user must set instance value (Null_Allowed: no)."},
      {"vector default on scalar",
       "PARAMETER_TABLE:\nParameter_Name: a\nData_Type: int\nNull_Allowed: yes\nDefault_Value: [1 2 3]\n",
       "Vector initialisation of default values for non-vector parameter: a.\n"},
      {"default of another type",
       "PARAMETER_TABLE:\nParameter_Name: a\nData_Type: int\nNull_Allowed: yes\nDefault_Value: \"s\"\n",
       "Data type of default value does not match for parameter: a.\n"},
      {"port without types", "PORT_TABLE:\nPort_Name: a\n",
       "modgen: ERROR - write_conn_info() - Number of allowed types cannot be zero\n"
       "modgen: Writing of connection information failed.\n"},
  };
  for (const auto& c : cases) {
    testkit::TempDir dir;
    dir.write("ifspec.ifs", with_names(c.body));
    const auto r = modgen(dir, {"-ifs"});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_NE(errors_of(r).find(c.message), std::string::npos) << c.name << ": expected " << c.message << " got\n"
                                                               << errors_of(r);
    EXPECT_FALSE(plat_exists(dir.file("ifspec.c").c_str())) << c.name;
  }
  // The default-value failures end with the section message.
  testkit::TempDir dir;
  dir.write("ifspec.ifs", with_names(cases[0].body));
  EXPECT_NE(errors_of(modgen(dir, {"-ifs"})).find("modgen: ERROR - Problems writing params to \"ifspec.c\"\n"),
            std::string::npos);
}

// With only a port table, the parameter and static-variable tables are left out and their pointers
// are written as NULL.
TEST(ModgenIfs, ModelWithoutParametersOrStaticVariables) {
  testkit::TempDir dir;
  dir.write("ifspec.ifs", with_names("PORT_TABLE:\nPort_Name: a\nAllowed_Types: [v]\n"));
  ASSERT_EQ(modgen(dir, {"-ifs"}).status, 0);
  const std::string c = dir.read("ifspec.c");
  EXPECT_EQ(c.find("MIFmPTable[]"), std::string::npos);
  EXPECT_EQ(c.find("MIFparamTable[]"), std::string::npos);
  EXPECT_EQ(c.find("MIFpTable[]"), std::string::npos);
  EXPECT_NE(c.find(".modelParms = NULL,"), std::string::npos);
  EXPECT_NE(c.find(".param = NULL,"), std::string::npos);
  EXPECT_NE(c.find(".inst_var = NULL,"), std::string::npos);
}

// ---- -mod ----------------------------------------------------------------------------------

TEST(ModgenMod, TranslationsMatchGolden) {
  // With no file name, "-mod" translates cfunc.mod into cfunc.c.
  for (const char* model : {"gain", "dig"}) {
    testkit::TempDir dir;
    copy_fixture(model, dir);
    const auto r = modgen(dir, {"-mod"});
    ASSERT_EQ(r.status, 0) << model << ": " << r.err;
    expect_golden(dir.read("cfunc.c"), std::string(model) + "/cfunc.c.golden");
  }
}

TEST(ModgenMod, OutputNamedAfterSource) {
  testkit::TempDir dir;
  copy_fixture("gain", dir);
  // The source is copied to a name without an extension inside a folder whose name has a dot.
  fs::create_directories(dir.file("lib.x"));
  fs::copy(dir.file("cfunc.mod"), dir.file("lib.x/cfunc"));
  const auto r = modgen(dir, {"-mod", "lib.x/cfunc"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The output is lib.c in the working directory, which is the source name's text before the dot,
  // not the base name or the folder.
  EXPECT_TRUE(plat_is_file(dir.file("lib.c").c_str()));
}

TEST(ModgenMod, ErrorsInModelSources) {
  struct Case {
    const char* source;
    std::string message;
  };
  // The gain fixture supplies the names these sources refer to: ports in and out, parameter gain
  // and static variable count.
  const Case cases[] = {
      {"x = INPUT(nosuch);\n", "\tNo port named 'nosuch'.\n"},
      {"x = PARAM(nosuch);\n", "\tNo parameter named 'nosuch'.\n"},
      {"x = STATIC_VAR(nosuch);\n", "\tNo static variable named 'nosuch'.\n"},
      {"x = PARAM(gain[1]);\n", "\tParameter `gain' is not an array - subscript prohibited.\n"},
      {"x = INPUT(in[1]);\n", "\tPort `in' is not an array - subscript prohibited.\n"},
      {"x = STATIC_VAR(count[0]);\n", "\tStatic Variable `count' is not an array - subscript prohibited.\n"},
      {"x = INPUT(out);\n", "\tDirection of port `out' in INPUT() is not IN or INOUT.\n"},
      {"OUTPUT(in) = 1;\n", "\tDirection of port `in' in OUTPUT() is not OUT or INOUT.\n"},
      {"PARTIAL(in, out) = 1;\n", "\tDirection of port `in' in PARTIAL() is not OUT or INOUT.\n"},
      {"x = (1));\n", "(near ')'):\n\tUnmatched ).\n"},
      {"x = a[1]];\n", "(near ']'):\n\tUnmatched ].\n"},
      {"double T = 1;\n", "(near '='):\n\tsyntax error.\n"},
      {"n = PORT_SIZE(in[1]);\n", "(near '['):\n\tsyntax error.\n"},
      {"f(a, (b);\n", "\tsyntax error.\n"},
  };
  for (const auto& c : cases) {
    testkit::TempDir dir;
    copy_fixture("gain", dir);
    dir.write("cfunc.mod", std::string("void f(void)\n{\n") + c.source + "}\n");
    const auto r = modgen(dir, {"-mod"});
    const std::string err = errors_of(r);
    EXPECT_EQ(r.status, 1) << c.source;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.source << ": expected " << c.message << " got\n" << err;
    EXPECT_NE(err.find("modgen: Error parsing .mod file: \"cfunc.mod\"\n"), std::string::npos) << err;
    // On these errors the partly written cfunc.c is removed.
    EXPECT_FALSE(plat_exists(dir.file("cfunc.c").c_str())) << c.source;
  }
}

TEST(ModgenMod, MessagesNameTheLine) {
  testkit::TempDir dir;
  copy_fixture("gain", dir);
  dir.write("cfunc.mod", "/* a\n b */\n// c\nx = INPUT(nosuch);\n");
  EXPECT_EQ(errors_of(modgen(dir, {"-mod"})),
            "modgen: Error: \"cfunc.mod\": line 4 (near ')'):\n\tNo port named 'nosuch'.\n"
            "modgen: Error parsing .mod file: \"cfunc.mod\"\n");
}

TEST(ModgenMod, SubscriptOverflowEndsAtOnce) {
  testkit::TempDir dir;
  copy_fixture("gain", dir);
  // 3001 plus signs inside T(...) overflow the subscript text: the run ends at once, without the
  // summary line, and keeps its partly written output.
  dir.write("cfunc.mod", "x = T(" + std::string(3001, '+') + ");\n");
  const auto r = modgen(dir, {"-mod"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\tBuffer overflow - try reducing the complexity of CM-macro array subscripts.\n"),
            std::string::npos);
  EXPECT_EQ(r.err.find("Error parsing .mod file"), std::string::npos);
  EXPECT_TRUE(plat_is_file(dir.file("cfunc.c").c_str()));  // the partial file stays
}

TEST(ModgenMod, DeepNestingIsReportedNotCrashed) {
  testkit::TempDir dir;
  copy_fixture("gain", dir);
  // Twenty thousand nested parentheses must end in a parser message and status 1, not a crash.
  dir.write("cfunc.mod", std::string(20000, '(') + std::string(20000, ')'));
  const auto r = modgen(dir, {"-mod"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\tmemory exhausted.\n"), std::string::npos);
}

TEST(ModgenMod, MissingSource) {
  testkit::TempDir dir;
  copy_fixture("gain", dir);
  // The file named on the command line is opened as given, with the system's reason in the
  // message.
  const auto r = modgen(dir, {"-mod", "none.mod"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(errors_of(r), "modgen: ERROR - Unable to open mod file \"none.mod\": No such file or directory\n");
}

// ---- -p and -lst ---------------------------------------------------------------------------

TEST(ModgenPaths, PrintsDirectoriesAndCountsThem) {
  testkit::TempDir dir;
  // Worked list: "a/" drops its slash and takes 2; "#" starts a comment even right after c; the 3
  // on the next line is still c's number; "/" stays as it is; a quoted name keeps its escaped
  // quote and space; an unclosed quote still yields "open".
  dir.write("l.lst", "a/ 2\nb # comment\nc#x y z\n3\n/\n\"q\\\"r s\" \"open");
  const auto r = modgen(dir, {"-p", "l.lst"});
  // The 3 after the skipped rest of c's line is c's list number.
  EXPECT_EQ(r.out, "a\nb\nc\n/\nq\"r s\nopen\n");
  // The status is the count printed, six here.
  EXPECT_EQ(r.status, 6);
}

TEST(ModgenPaths, NumberBelongsToEntryBefore) {
  testkit::TempDir dir;
  // A number after a name always belongs to that name: a takes 2, b none, c 3.
  dir.write("l.lst", "a/ 2 b c 3\n");
  const auto r = modgen(dir, {"-p", "l.lst"});
  EXPECT_EQ(r.out, "a\nb\nc\n");
  EXPECT_EQ(r.status, 3);
}

TEST(ModgenPaths, StatusNeverWrapsToZero) {
  testkit::TempDir dir;
  std::string list;
  for (int i = 0; i < 256; ++i) list += "d" + std::to_string(i) + "\n";
  dir.write("l.lst", list);
  const auto r = modgen(dir, {"-p", "l.lst"});
  // 256 entries give status 254: the count is capped so it can neither wrap to 0, which looks like
  // success, nor reach 255, which marks failure.
  EXPECT_EQ(r.status, 254);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 256);
}

TEST(ModgenPaths, UnreadableFile) {
  testkit::TempDir dir;
  const auto r = modgen(dir, {"-p", "none.lst"});
  // A failure returns -1, which becomes exit status 255.
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(errors_of(r),
            "modgen: ERROR - Unable to open file \"none.lst\" to obtain paths: No such file or directory\n"
            "modgen: Unable to print paths to stdout\n");
}

TEST(ModgenLists, LibraryMatchesGolden) {
  testkit::TempDir dir;
  copy_fixture("lib", dir);
  const auto r = modgen(dir, {"-lst"});
  ASSERT_EQ(r.status, 0) << r.err;
  // "-lst" writes seven files, each checked against its golden copy.
  for (const char* f : {"cmextrn.h", "cminfo.h", "cminfo2.h", "udnextrn.h", "udninfo.h", "udninfo2.h", "objects.inc"})
    expect_golden(dir.read(f), std::string("lib/") + f + ".golden");
}

TEST(ModgenLists, MissingNodeListWarnsAndWritesEmptyFiles) {
  testkit::TempDir dir;
  copy_fixture("lib", dir);
  fs::remove(dir.file("udnpath.lst"));
  const auto r = modgen(dir, {"-lst"});
  EXPECT_EQ(r.status, 0);
  // A missing node-type list is only a warning; its files are written empty, while the model files
  // are still written.
  EXPECT_EQ(errors_of(r), "modgen: WARNING - File not found: udnpath.lst\n");
  EXPECT_EQ(dir.read("udnextrn.h"), "");
  EXPECT_EQ(dir.read("udninfo.h"), "");
  // Each model folder gets one object pattern; every line but the last ends with a continuation
  // backslash.
  EXPECT_EQ(dir.read("objects.inc"), "models/gain/*.o \\\nmodels/dbuf/*.o \\\nmodels/amp/*.o\n");
}

TEST(ModgenLists, NameCollisions) {
  // Builds an interface file holding only a name table.
  auto model = [](const std::string& fn, const std::string& name) {
    return "NAME_TABLE:\nC_Function_Name: " + fn + "\nSpice_Model_Name: " + name + "\n";
  };
  testkit::TempDir dir;
  dir.write("m1/ifspec.ifs", model("cm_gain", "Gain"));
  // Gain and gain collide, so model names are compared ignoring case, while cm_gain and CM_GAIN
  // are not reported, so function names are compared with case counting.
  dir.write("m2/ifspec.ifs", model("CM_GAIN", "gain"));
  dir.write("m3/ifspec.ifs", model("cm_x", "gain"));
  dir.write("m4/ifspec.ifs", model("cm_x", "poly"));
  // The node type here is named d.
  dir.write("u1/udnfunc.c", "Evt_Udn_Info_t udn_d_info = { \"d\" };\n");
  dir.write("modpath.lst", "m3 m2 m1 m4\n");
  dir.write("udnpath.lst", "u1\n");
  const auto r = modgen(dir, {"-lst"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(errors_of(r),
            "modgen: ERROR: Model name \"gain\" in directory \"m1\" is also in directory \"m2\".\n"
            "modgen: ERROR: Model name \"gain\" in directory \"m1\" is also in directory \"m3\".\n"
            "modgen: ERROR: Model name \"poly\" from directory \"m4\" is the name of an internal SPICE model\n"
            "modgen: ERROR: C function name \"cm_x\" in directory \"m3\" is also in directory \"m4\".\n"
            "modgen: ERROR: Node type \"d\" from directory \"u1\" is the name of an internal SPICE node type\n");
  // With any collision no output file is written.
  EXPECT_FALSE(plat_exists(dir.file("cmextrn.h").c_str()));
}

TEST(ModgenLists, UnreadableModelsAndNodeTypes) {
  testkit::TempDir dir;
  // A listed folder that does not exist fails the read of its ifspec.ifs.
  dir.write("modpath.lst", "nomodel\n");
  auto r = modgen(dir, {"-lst"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(errors_of(r).find("modgen: ERROR - Problems reading \"ifspec.ifs\" in directory \"nomodel\"\n"),
            std::string::npos);
  dir.write("modpath.lst", "");
  dir.write("udnpath.lst", "u1 u2\n");
  // u1 has no udnfunc.c at all; u2 has the marker only inside a comment, so no name is found there
  // either.
  dir.write("u2/udnfunc.c", "/* Evt_Udn \"x\" */ int y;\n");
  r = modgen(dir, {"-lst"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(errors_of(r),
            "modgen: ERROR - Problems opening u1/udnfunc.c for reading\n"
            "modgen: ERROR - Problems reading udnfunc.c in directory u1\n"
            "modgen: ERROR - Problems reading udnfunc.c in directory u2\n");
  // Unlike the node-type list, a missing model list is fatal.
  fs::remove(dir.file("modpath.lst"));
  r = modgen(dir, {"-lst"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(errors_of(r), "modgen: ERROR - Unable to open mod path file \"modpath.lst\": No such file or directory\n");
}

}  // namespace

namespace {

// Outputs that cannot be written (a link to /dev/full): each mode reports it and fails.
TEST(ModgenWriteFailures, FullDevice) {
  // /dev/full accepts opening but fails every write, so the test needs it.
  if (!plat_exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  {
    testkit::TempDir dir;
    copy_fixture("gain", dir);
    // Writes through the link fail; on failure the link itself is removed and /dev/full is left
    // alone.
    fs::create_symlink("/dev/full", dir.file("ifspec.c"));
    const auto r = modgen(dir, {"-ifs"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(errors_of(r), "modgen: Comment writing failed.\nmodgen: ERROR - Problems writing comment to \"ifspec.c\"\n");
    EXPECT_FALSE(fs::is_symlink(dir.file("ifspec.c")));
  }
  {
    testkit::TempDir dir;
    copy_fixture("gain", dir);
    fs::create_symlink("/dev/full", dir.file("cfunc.c"));
    const auto r = modgen(dir, {"-mod"});
    EXPECT_EQ(r.status, 1);
    // Translation output is only reported as failing when the file is closed.
    EXPECT_EQ(errors_of(r), "modgen: Error closing output file \"cfunc.c\": No space left on device\n");
  }
  {
    testkit::TempDir dir;
    copy_fixture("lib", dir);
    fs::create_symlink("/dev/full", dir.file("cminfo.h"));
    const auto r = modgen(dir, {"-lst"});
    EXPECT_EQ(r.status, 1);
    // Files are written in turn and the run stops at the first that fails: earlier files stay,
    // later ones are never created.
    EXPECT_EQ(errors_of(r), "modgen: ERROR - Problems closing cminfo.h\n");
    EXPECT_TRUE(plat_exists(dir.file("cmextrn.h").c_str()));  // files written before stay
    EXPECT_FALSE(plat_exists(dir.file("cminfo2.h").c_str()));
  }
  {
    testkit::TempDir dir;
    dir.write("l.lst", "a b c\n");
    plat_run_result r;
    // Standard output goes to /dev/full and standard error to /dev/null, so only the status is
    // checked.
    const int fd = ::open("/dev/full", O_WRONLY);
    plat_spawn_opts o;
    o.argv = {testkit::bin_path("modgen"), "-p", "l.lst"};
    o.cwd = dir.path();
    o.stdout_fd = fd;
    const int null_fd = ::open("/dev/null", O_WRONLY);
    o.stderr_fd = null_fd;
    const long pid = plat_spawn(o, nullptr);
    ASSERT_GE(pid, 0);
    // A failed print to standard output gives status 255, the same as an unreadable list.
    EXPECT_EQ(plat_wait(pid), 255);
    ::close(fd);
    ::close(null_fd);
  }
}

}  // namespace

namespace {

// Lists, model folders and udnfunc.c files are all read below MODGEN_IDIR, and every output goes
// below MODGEN_ODIR.
TEST(ModgenLists, ListsAndModelsBelowInputFolder) {
  testkit::TempDir dir;
  fs::create_directories(dir.file("src"));
  fs::create_directories(dir.file("out"));
  fs::copy(k_data + "/lib", dir.file("src"), fs::copy_options::recursive);
  // Comments are skipped when the node type's name is looked for.
  dir.write("src/udns/real/udnfunc.c", "/* Evt_Udn \"no\" */ // Evt_Udn_Info_t\nEvt_Udn_Info_t x = { \"Real\" };\n");
  plat_setenv("MODGEN_IDIR", "src");
  plat_setenv("MODGEN_ODIR", "out");
  const auto r = modgen(dir, {"-lst"});
  plat_setenv("MODGEN_IDIR", nullptr);
  plat_setenv("MODGEN_ODIR", nullptr);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("out/cmextrn.h"), testkit::read_file(k_data + "/lib/cmextrn.h.golden"));
  EXPECT_EQ(dir.read("out/udnextrn.h"), "extern Evt_Udn_Info_t  udn_real_info;\n");
  EXPECT_FALSE(plat_exists(dir.file("cmextrn.h").c_str()));
}

TEST(ModgenListReader, UnknownKindIsIgnored) {
  testkit::TempDir dir;
  // A list holding only the number 7.
  dir.write("l.lst", "7\n");
  mg_list_reader* r = list_reader_open(dir.file("l.lst").c_str(), 0);
  ASSERT_NE(r, nullptr);
  // With a count of two, the reader is offered kinds 9 and 1; 9 is unknown and is reported and
  // passed over.
  const int kinds[] = {9, 1, 0};
  int kind = -1;
  mg_list_value v;
  testing::internal::CaptureStderr();
  EXPECT_EQ(list_reader_next(r, 2, kinds, &kind, &v), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Unknown output data type 9 is ignored.\n"), std::string::npos);
  EXPECT_EQ(kind, 1);
  // The token is read as the unsigned kind, 1, with value 7.
  EXPECT_EQ(v.uvalue, 7u);
  list_reader_close(r);
}

}  // namespace

namespace {

TEST(ModgenLists, EmptyListsWriteEmptyFiles) {
  testkit::TempDir dir;
  // A list holding only a comment counts as empty.
  dir.write("modpath.lst", "# nothing yet\n");
  dir.write("udnpath.lst", "");
  const auto r = modgen(dir, {"-lst"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // All seven outputs still exist, each of them empty.
  for (const char* f : {"cmextrn.h", "cminfo.h", "cminfo2.h", "udnextrn.h", "udninfo.h", "udninfo2.h", "objects.inc"}) {
    EXPECT_TRUE(plat_is_file(dir.file(f).c_str())) << f;
    EXPECT_EQ(dir.read(f), "") << f;
  }
}

}  // namespace

// ---- output that cannot be written ---------------------------------------------------------

// A full disk (an output file that is a link to /dev/full) ends every mode with a failure
// status and a message, never a silent success.
TEST(ModgenFullDisk, EveryModeFails) {
  struct Case {
    // The output file that is replaced by a link to /dev/full.
    const char* output;  // the file made a link to /dev/full
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {"ifspec.c", {"-ifs"}, "ERROR - Problems writing comment to \"ifspec.c\""},
      {"cfunc.c", {"-mod"}, "Error closing output file \"cfunc.c\": No space left on device"},
  };
  for (const Case& c : cases) {
    testkit::TempDir dir;
    copy_fixture("gain", dir);
    fs::create_symlink("/dev/full", dir.file(c.output));
    const auto r = modgen(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args[0] << ": " << r.err;
  }
  testkit::TempDir dir;
  dir.write("l.lst", "a\nb\n");
  // run_stdout_to sends the child's standard output to /dev/full while standard error is still
  // captured.
  const auto r = testkit::run_stdout_to("modgen", {"-p", "l.lst"}, "/dev/full", dir.path());
  // A print failure gives status 255 and the same message as an unreadable list.
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.err.find("Unable to print paths to stdout"), std::string::npos) << r.err;
}
