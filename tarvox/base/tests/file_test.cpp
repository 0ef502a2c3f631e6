// Generated files: the formatter's indentation, the writers, JSON, dependency and stamp
// files, whole-file input, identifier protection and waivers.

#include <gtest/gtest.h>

#include <fstream>

#include "TqFile.h"
#include "TqFileLine.h"
#include "TqGlobal.h"
#include "TqStats.h"
#include "TqWaiver.h"
#include "isolate.h"

namespace {

// Builds a stream over a string buffer, sets the indent step only when it is non-zero so 0 keeps
// the default, and sends each piece through its own puts call; tests pass several pieces to show
// that indentation state carries across calls.
std::string formatted(TqOutFormatter::OutputLanguage lang, const std::vector<std::string>& pieces,
                      int step = 0) {
    std::ostringstream os;
    TqOutStream out{os, lang};
    if (step) out.setIndentStep(step);
    for (const std::string& piece : pieces) out.puts(piece);
    return os.str();
}

// Unindented C++ that mixes braces with braces inside a line comment and a string literal, access
// and case labels, a call and an initializer split over lines, and a line that starts with a
// colon; the expected layout is kept in the golden file.
const std::string kCppSample =
    "#include \"model.h\"\n"
    "class Model {\n"
    "public:\n"
    "int count;\n"
    "static const int table[] = {1,\n"
    "2, 3};\n"
    "void eval(int a, // a { comment\n"
    "int b) {\n"
    "if (a) {\n"
    "count = \"{(\";\n"
    "} else {\n"
    "switch (b) {\n"
    "case 1:\n"
    "count = std::max(a,\n"
    "b);\n"
    "default:\n"
    "break;\n"
    "}\n"
    "}\n"
    "}\n"
    "private:\n"
    ": init(0)\n"
    "};\n";

}  // namespace

TEST(Formatter, CppSampleIndentation) {
    const std::string got = formatted(TqOutFormatter::LANG_C, {kCppSample});
    // compare_golden yields an empty string when the text matches, so any difference shows up as
    // the assertion message.
    EXPECT_EQ(testkit::compare_golden(got, TEST_DATA_DIR "/golden/format_cpp.out"), "");
}

TEST(Formatter, BracesLabelsAndOwedIndentation) {
    // One open brace adds one level, four spaces with the default step, and the closing brace
    // returns to column zero.
    EXPECT_EQ(formatted(TqOutFormatter::LANG_C, {"a {\nb;\n}\n"}), "a {\n    b;\n}\n");
    // Splitting the same text over three puts calls gives identical output.
    EXPECT_EQ(formatted(TqOutFormatter::LANG_C, {"a {\n", "b;\n", "}\n"}), "a {\n    b;\n}\n");
    std::ostringstream os;
    TqOutStream out{os, TqOutFormatter::LANG_C};
    out.puts("x;\n");
    // Two levels put plain lines at column 8; the access label is pulled back to column 6, while
    // std::x and an ordinary label such as my_lbl keep the full indent.
    out.indentMore();
    out.indentMore();
    out.puts("public:\n");
    out.puts("std::x;\n");
    out.puts("my_lbl: y;\n");
    // The brace inside a line comment opens no level, so z stays at column 8.
    out.puts("// a { b\n");
    out.puts("z;\n");
    EXPECT_EQ(os.str(), "x;\n      public:\n        std::x;\n        my_lbl: y;\n        // a { b\n        z;\n");
}

TEST(Formatter, SplitCommentMarkersAreNotComments) {
    // A comment marker split across two calls is not seen as one marker, so the brace after it
    // still opens a level and b is indented.
    EXPECT_EQ(formatted(TqOutFormatter::LANG_C, {"a /", "/ {\n", "b;\n"}), "a // {\n    b;\n");
}

TEST(Formatter, InitialiserContinuationColumn) {
    std::ostringstream os;
    TqOutStream out{os, TqOutFormatter::LANG_C};
    out.indentMore();
    out.indentMore();
    out.puts("x = {1,");
    out.indentNewline();  // not wide yet: no break
    // Fifteen items take the line past the width, so the next indentNewline does break it.
    for (int i = 0; i < 15; ++i) out.puts(" 1234,");
    out.indentNewline();
    out.puts("2};\n");
    // The continuation stands at the pushed column: indentation level times step.
    EXPECT_EQ(os.str(), std::string(8, ' ') + "x = {1, 1234, 1234, 1234, 1234, 1234, 1234, 1234, 1234, 1234, 1234,"
                                              " 1234, 1234, 1234, 1234, 1234,\n" + std::string(32, ' ') + "2};\n");
}

TEST(Formatter, VerilogAndXml) {
    // begin and end nest inside module the way braces do; beginx is not taken as the keyword, and
    // endmodule closes the module level.
    EXPECT_EQ(formatted(TqOutFormatter::LANG_VERILOG, {"module m;\nbegin\nx;\nend\nbeginx\nendmodule\n"}),
              "module m;\n    begin\n        x;\n    end\n    beginx\nendmodule\n");
    // A function keyword after import opens no level, so x stays at column zero.
    EXPECT_EQ(formatted(TqOutFormatter::LANG_VERILOG, {"import function f;\nx;\n"}), "import function f;\nx;\n");
    // With step 2, an opening tag indents the next line, a self-closing tag opens nothing and the
    // closing tag returns to zero.
    EXPECT_EQ(formatted(TqOutFormatter::LANG_XML, {"<a>\n", "<b/>\n", "</a>\n"}, 2), "<a>\n  <b/>\n</a>\n");
}

TEST(Formatter, DeepIndentationIsCappedAt80) {
    std::ostringstream os;
    TqOutStream out{os, TqOutFormatter::LANG_C};
    // Twenty-five levels at four spaces would be 100 columns; the output stops at 80.
    for (int i = 0; i < 25; ++i) out.indentMore();
    out.puts("x\n");
    EXPECT_EQ(os.str(), std::string(80, ' ') + "x\n");
    // A negative width yields no spaces.
    EXPECT_EQ(TqOutFormatter::spaceRun(-3), "");
}

TEST(Formatter, UnderflowIsFatal) {
    // A closing brace with no open level is fatal, so it runs isolated and the exit code and error
    // text are checked.
    const Isolated r = runIsolated([] { formatted(TqOutFormatter::LANG_C, {"}\n"}); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Underflow of indentation"), std::string::npos) << r.err;
}

TEST(Formatter, DecorationOffWritesBytesAsGiven) {
    // The decoration flag is process-wide, so the change stays inside an isolated run.
    const Isolated r = runIsolated([] {
        tqGlobal.opt.decoration = false;
        std::ostringstream os;
        TqOutStream out{os, TqOutFormatter::LANG_C};
        out.puts("a {\nb;\n}\n");
        out.printf("%d-%s\n", 5, "x");
        out.putsRaw("raw\n");
        // With decoration off, braces add no indent, printf and putsRaw write their text
        // unchanged, breakIfWide adds nothing and the step reports 1.
        out.breakIfWide();
        std::cout << out.indentStep() << "|" << os.str();
    });
    EXPECT_EQ(r.out, "1|a {\nb;\n}\n5-x\nraw\n");
}

TEST(Formatter, QuotingAndCStrings) {
    // In C mode a quote, a backslash and a newline get backslash escapes and other control bytes
    // become three-digit octal; the explicit length keeps the string at five bytes.
    EXPECT_EQ(TqOutFormatter::quoteControls(std::string{"a\"\\\n\x01", 5}), "a\\\"\\\\\\n\\001");
    // A byte above 0x7f is also written in octal.
    EXPECT_EQ(TqOutFormatter::quoteControls("\xff"), "\\377");
    // In XML mode the five markup characters become named entities and a control byte becomes a
    // numeric reference.
    EXPECT_EQ(TqOutFormatter::quoteControls("<&>\"'\x01", TqOutFormatter::LANG_XML), "&lt;&amp;&gt;&quot;&apos;&#1;");
    std::ostringstream os;
    TqOutStream out{os, TqOutFormatter::LANG_C};
    // The three-byte length keeps the embedded NUL, which comes out as \000 inside quotes followed
    // by an s suffix.
    out.putsCString(std::string{"a\0b", 3});
    EXPECT_EQ(os.str(), "\"a\\000b\"s");
}

TEST(Formatter, PrintfIsNeverCut) {
    std::ostringstream os;
    TqOutStream out{os, TqOutFormatter::LANG_C};
    const std::string longText(7000, 'q');
    // 7000 bytes of argument text come out whole, so printf output is not limited to a fixed size.
    out.printf("<%s>", longText.c_str());
    EXPECT_EQ(os.str(), "<" + longText + ">");
}

TEST(OutFile, BufferFlushGuardAndStatistics) {
    testkit::TempDir dir;
    const std::string name = dir.file("out/model.h");
    const Isolated r = runIsolated([&] {
        // Setting the make directory lets the writer create the missing out directory before it
        // opens the file.
        tqGlobal.opt.makeDirectory = dir.file("out");
        tqGlobal.opt.forcedIncludes = {"pre.h"};
        {
            TqOutCFile of{name};
            // The mode line comes first, then one include per forced include, then the guard,
            // whose macro is the file name in upper case with a TARVOXED_ prefix.
            of.writeHeader();
            of.writeIncludes();
            of.putsGuard();
            // Setting the same access twice writes public: only once.
            of.setAccess(false);
            of.setAccess(false);
            // A single write longer than the buffer forces a flush partway through without losing
            // bytes.
            of.puts(std::string(TqOutFile::BUFFER_SIZE + 10, 'x') + "\n");
            of.writeEndGuard();
        }
        // The statistic is read after the inner block has closed the file, so it equals the full
        // file size checked below.
        std::cout << TqStats::statValue("Output, C++ bytes written");
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string text = testkit::read_file(name);
    EXPECT_TRUE(text.starts_with("// Tarvoxed -*- C++ -*-\n#include \"pre.h\"\n\n#ifndef TARVOXED_MODEL_H_\n"
                                 "#define TARVOXED_MODEL_H_  // guard\npublic:\nxxx"))
        << text.substr(0, 200);
    // writeEndGuard ends the file with a blank line and the guard's closing directive.
    EXPECT_TRUE(text.ends_with("x\n\n#endif  // guard\n"));
    EXPECT_EQ(r.out, std::to_string(text.size()));
}

TEST(OutFile, ExactlyFullBufferIsFlushedAtOnce) {
    testkit::TempDir dir;
    const std::string name = dir.file("full.cpp");
    const Isolated r = runIsolated([&] {
        tqGlobal.opt.decoration = false;
        TqOutCFile of{name};
        // Three plus BUFFER_SIZE-3 bytes fill the buffer exactly and it is written out at once, so
        // the file already holds BUFFER_SIZE bytes.
        of.puts("abc");
        of.puts(std::string(TqOutFile::BUFFER_SIZE - 3, 'x'));
        std::cout << testkit::read_file(name).size() << " ";
        // The four-byte tail stays buffered: the file size and bytesOut both stay at BUFFER_SIZE,
        // so bytesOut counts only flushed bytes.
        of.puts("tail");
        std::cout << testkit::read_file(name).size() << " " << of.bytesOut();
    });
    EXPECT_EQ(r.out, std::to_string(TqOutFile::BUFFER_SIZE) + " " + std::to_string(TqOutFile::BUFFER_SIZE) + " "
                         + std::to_string(TqOutFile::BUFFER_SIZE));
    // The file is read after the isolated run has ended and the writer has been destroyed, so the
    // buffered tail is in it.
    EXPECT_EQ(testkit::read_file(name).size(), TqOutFile::BUFFER_SIZE + 4);
}

TEST(OutFile, GuardTwiceIsFatal) {
    testkit::TempDir dir;
    const Isolated r = runIsolated([&] {
        TqOutCFile of{dir.file("g.h")};
        of.putsGuard();
        // A second guard in the same file is fatal.
        of.putsGuard();
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Already called putsGuard in emit file"), std::string::npos);
}

TEST(OutFile, MakeAndVerilogFiles) {
    testkit::TempDir dir;
    {
        // Makefile output starts with a # header; putAssign writes name = value with no trailing
        // blank when the value is empty, putDefaultAssign uses ?=, and braces in make text are not
        // indented.
        TqOutMkFile mk{dir.file("m.mk")};
        mk.writeHeader();
        mk.putAssign("A", "1");
        mk.putAssign("B", "");
        mk.putDefaultAssign("C", "x y");
        mk.puts("all:\n\tcc {x}\n");
        // The Verilog writer indents the wire line inside module; both files close at the end of
        // the block, before they are read.
        TqOutVFile vf{dir.file("m.v")};
        vf.writeHeader();
        vf.puts("module m;\nwire w;\nendmodule\n");
    }
    EXPECT_EQ(testkit::read_file(dir.file("m.mk")), "# Tarvoxed -*- Makefile -*-\nA = 1\nB =\nC ?= x y\nall:\n\tcc {x}\n");
    EXPECT_EQ(testkit::read_file(dir.file("m.v")), "// Tarvoxed -*- Verilog -*-\nmodule m;\n    wire w;\nendmodule\n");
}

TEST(OutFile, UnwritableAndWriteErrorsEndTheRun) {
    // Failing to open the file is fatal from the constructor; only the first error line is
    // compared.
    const Isolated cant = runIsolated([] { TqOutCFile of{"/nonexistent-dir/x/y.h"}; });
    EXPECT_EQ(cant.exitCode, 1);
    EXPECT_EQ(cant.err.substr(0, cant.err.find('\n')), "%Error: Can't write file: /nonexistent-dir/x/y.h");
    const Isolated full = runIsolated([] {
        // The write to /dev/full fails, and the error names the file and the system error text
        // before the run ends with exit code 1.
        TqOutCFile of{"/dev/full"};
        of.puts("data that cannot be stored\n");
    });
    EXPECT_EQ(full.exitCode, 1) << "a failed write must fail the run";
    EXPECT_NE(full.err.find("%Error: Write error on file: /dev/full: No space left on device"), std::string::npos)
        << full.err;
}

TEST(JsonFile, WorkedExampleAndEmptyDocument) {
    testkit::TempDir dir;
    {
        TqOutJsonFile of{dir.file("a.json")};
        // Each call returns the writer so calls chain: begin opens a named array, an empty key
        // writes a bare element, false writes the value unquoted, end closes the array and a bool
        // writes true.
        of.begin("a", '[').put("", "x").put("", "1", false).end().put("b", true);
    }
    EXPECT_EQ(testkit::read_file(dir.file("a.json")),
              "{\n    \"a\": [\n        \"x\",\n        1\n    ],\n    \"b\": true\n}\n");
    { TqOutJsonFile of{dir.file("e.json")}; }
    EXPECT_EQ(testkit::read_file(dir.file("e.json")), "{\n\n}\n");
    {
        TqOutJsonFile of{dir.file("n.json")};
        of.begin("list", '[').end().put("q", std::string{"\"\\\t\n\x01\x7f\xc3\xa9"}).put("bad", "\xff\xc3").put("empty", "").put("k\"ey", "v");
    }
    EXPECT_EQ(testkit::read_file(dir.file("n.json")),
              "{\n    \"list\": [\n\n    ],\n    \"q\": \"\\\"\\\\\\t\\n\\u0001\\u007f\xc3\xa9\",\n"
              "    \"bad\": \"\\u00ff\\u00c3\",\n"
              "    \"empty\": \"\",\n    \"k\\\"ey\": \"v\"\n}\n");
    // python3 json.tool must accept the output, so the escaping yields valid JSON.
    const plat_run_result check = plat_run({"python3", "-m", "json.tool", dir.file("n.json")});
    EXPECT_EQ(check.status, 0) << check.err;
}

TEST(JsonFile, PrefixUnderflowIsFatal) {
    testkit::TempDir dir;
    const Isolated r = runIsolated([&] {
        TqOutJsonFile of{dir.file("u.json")};
        // end without a matching begin is fatal with a prefix underflow error.
        of.end();
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("prefix underflow"), std::string::npos) << r.err;
}

TEST(Depend, MakeDepsStampsAndSkipCheck) {
    testkit::TempDir dir;
    const std::string src = dir.write("src/a.v", "module a; endmodule\n");
    const std::string stamp = dir.file("obj/T__verFiles.dat");
    const std::string deps = dir.file("obj/T__ver.d");
    const Isolated r = runIsolated([&] {
        tqGlobal.opt.makeDirectory = dir.file("obj");
        tqGlobal.opt.buildDepBin = "/usr/bin/tarvox_bin";
        tqGlobal.opt.makePhony = true;
        // Adding the same source twice registers it once.
        TqDependRegistry::addSource(src);
        TqDependRegistry::addSource(src);
        TqDependRegistry::addTarget(src);  // the first registration decides
        // A source that does not exist is still listed in the dependency and stamp files.
        TqDependRegistry::addSource(dir.file("missing.v"));
        { TqOutCFile of{dir.file("obj/T.h")}; of.puts("x\n"); }
        TqDependRegistry::writeMakeDeps(deps);
        // The protection key in the command line is masked before the command is stored.
        TqDependRegistry::writeStamps(stamp, "-cc a.v -protect-key TOPSECRET");
        std::cout << TqDependRegistry::sourceList().size();
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "1");
    // Files of other tests in this program may stand in the registry too.
    const std::string depText = testkit::read_file(deps);
    // Targets come first, the header file followed by the dependency file itself, then after a
    // colon the build binary and the sources.
    EXPECT_NE(depText.find(dir.file("obj/T.h") + " " + deps + " "), std::string::npos) << depText;
    EXPECT_NE(depText.find(" : /usr/bin/tarvox_bin "), std::string::npos) << depText;
    EXPECT_NE(depText.find(dir.file("missing.v") + " " + src + " \n\n"), std::string::npos) << depText;
    // With makePhony each source also gets an empty rule at the end, missing.v before src.
    EXPECT_TRUE(depText.ends_with(dir.file("missing.v") + ":\n" + src + ":\n")) << depText;
    const std::string stamps = testkit::read_file(stamp);
    EXPECT_EQ(stamps.find("TOPSECRET"), std::string::npos) << "the protection key must not be stored: " << stamps;
    EXPECT_TRUE(stamps.starts_with("# DESCRIPTION: Tarvox output: Timestamp data for --skip-identical.  Delete at will.\n"
                                   "C \"-cc a.v -protect-key <masked-"))
        << stamps;
    // A missing file is stamped with zero fields and the word unhashed in place of a digest.
    EXPECT_NE(stamps.find("S         0        0           0           0           1           0 \"unhashed\" \""
                          + dir.file("missing.v") + "\"\n"),
              std::string::npos)
        << stamps;
    // An existing source is stamped with the SHA-256 digest of its contents.
    EXPECT_NE(stamps.find(" \"" + THashSha256{"module a; endmodule\n"}.digestSymbol() + "\" \"" + src + "\"\n"),
              std::string::npos)
        << stamps;
    EXPECT_NE(stamps.find("T         0        0 "), std::string::npos) << "the stamp file lists itself with size 0";

    // The missing source makes the check fail; without it the check passes.
    EXPECT_FALSE(TqDependRegistry::stampsUpToDate(stamp, "-cc a.v -protect-key TOPSECRET"));
    std::string pruned;
    std::istringstream lines{stamps};
    // Keeps the two header lines and the lines for files in this test's directory, dropping
    // missing.v and any entries from other tests.
    for (std::string line; std::getline(lines, line);) {
        const bool header = line.starts_with("#") || line.starts_with("C ");
        if (header || (line.find("missing.v") == std::string::npos && line.find(dir.path()) != std::string::npos)) {
            pruned += line + "\n";
        }
    }
    testkit::write_file(stamp, pruned);
    EXPECT_TRUE(TqDependRegistry::stampsUpToDate(stamp, "-cc a.v -protect-key TOPSECRET"));
    // A different key fails the check, so the masked form still tells keys apart.
    EXPECT_FALSE(TqDependRegistry::stampsUpToDate(stamp, "-cc a.v -protect-key OTHERKEY"));
    // A different command or an absent stamp file also fails the check.
    EXPECT_FALSE(TqDependRegistry::stampsUpToDate(stamp, "-cc b.v"));
    EXPECT_FALSE(TqDependRegistry::stampsUpToDate(dir.file("none.dat"), ""));
    // Cuts the file to its first two lines, the description and the command.
    testkit::write_file(stamp, pruned.substr(0, pruned.find('\n', pruned.find('\n') + 1) + 1));
    EXPECT_TRUE(TqDependRegistry::stampsUpToDate(stamp, "-cc a.v -protect-key TOPSECRET"))
        << "a file with only its two header lines passes";
    // Quotes and newlines each become an underscore.
    EXPECT_EQ(TqDependRegistry::neutralizeQuotes("a\"b\nc"), "a_b_c");
}

TEST(Depend, InputFilterCachesSmallFiles) {
    testkit::TempDir dir;
    // The 65535-byte file is small enough to cache; the large one is two 65536-byte blocks plus
    // five bytes.
    const std::string small = dir.write("small.v", std::string(65535, 's'));
    const std::string big = dir.write("big.v", std::string(65536 * 2 + 5, 'b'));
    InputFilter filter{""};
    std::list<std::string> chunks;
    ASSERT_TRUE(filter.readWholefile(small, chunks));
    EXPECT_EQ(chunks.size(), 1u);
    testkit::write_file(small, "changed");
    chunks.clear();
    // The rewritten small file is not reread: the cached 65535 bytes come back.
    ASSERT_TRUE(filter.readWholefile(small, chunks));
    EXPECT_EQ(chunks.front().size(), 65535u) << "a small file is read from the cache";
    chunks.clear();
    // The large file may come back in several chunks, so their sizes are summed.
    ASSERT_TRUE(filter.readWholefile(big, chunks));
    size_t total = 0;
    for (const std::string& c : chunks) total += c.size();
    EXPECT_EQ(total, 65536u * 2 + 5);
    testkit::write_file(big, "now small");
    chunks.clear();
    // After the rewrite the new text comes back, so the large file was not cached.
    ASSERT_TRUE(filter.readWholefile(big, chunks));
    EXPECT_EQ(chunks.front(), "now small") << "a large file is never cached";
    chunks.clear();
    // A missing file returns false.
    EXPECT_FALSE(filter.readWholefile(dir.file("none.v"), chunks));
    // A non-empty filter command reports that pipe filters are not implemented on this platform;
    // the report is checked in an isolated run.
    const Isolated r = runIsolated([] { InputFilter f{"cat"}; });
    EXPECT_NE(r.err.find("--pipe-filter not implemented on this platform"), std::string::npos);
}

TEST(Depend, OutputDirectoryOnlyForFilesInIt) {
    testkit::TempDir dir;
    const Isolated r = runIsolated([&] {
        tqGlobal.opt.makeDirectory = dir.file("deep/obj");
        // A path outside the make directory does not create it, so the first probe prints 0.
        TqFile::makeDirPath(dir.file("elsewhere/x"));
        std::cout << plat_is_dir(dir.file("deep/obj").c_str());
        // A path inside the make directory creates it along with its missing deep parent, so the
        // second probe prints 1.
        TqFile::makeDirPath(dir.file("deep/obj/x"));
        std::cout << plat_is_dir(dir.file("deep/obj").c_str());
    });
    EXPECT_EQ(r.out, "01");
}

TEST(IdProtect, ProtectedNamesAndMap) {
    testkit::TempDir dir;
    const Isolated r = runIsolated([&] {
        tqGlobal.opt.protectIds = true;
        tqGlobal.opt.protectKey = "KEY";
        // With protection on and a key set, a name maps to a six-character name that is the same
        // for the same input and differs for another.
        const std::string a = IdProtector::protectIf("count");
        // The empty name stays empty, a false second argument returns the name unchanged,
        // passThrough keeps this, protectWordsIf protects the part after the arrow, and dotted
        // words are protected one by one with the trailing dot kept.
        std::cout << a.size() << " " << (IdProtector::protectIf("count") == a) << " "
                  << (IdProtector::protectIf("other") != a) << " [" << IdProtector::protectIf("") << "] "
                  << IdProtector::protectIf("x", false) << " " << IdProtector::passThrough("this") << " "
                  << IdProtector::protectWordsIf("tzSelf->count") << " "
                  << (IdProtector::protectWordsIf("count.other.") == a + "." + IdProtector::protectIf("other") + ".")
                  << "\n";
        // A name with XML markup characters shows that the map escapes it.
        IdProtector::protectIf("a<b>&\"c\"");
        IdProtector::writeIdMap(dir.file("map.xml"));
        // Passing through a name that was already protected is fatal, so the run exits 1 after the
        // map has been written.
        IdProtector::passThrough("count");
    });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Pass-thru request for 'count' after already --protect-ids of it."), std::string::npos);
    std::istringstream out{r.out};
    std::string size, same, differ, empty, plain, self, words, trailing;
    // The eight space-separated values printed above are read back in order.
    out >> size >> same >> differ >> empty >> plain >> self >> words >> trailing;
    EXPECT_EQ(size, "6");
    EXPECT_EQ(same, "1");
    EXPECT_EQ(differ, "1");
    EXPECT_EQ(empty, "[]");
    EXPECT_EQ(plain, "x");
    EXPECT_EQ(self, "this");
    EXPECT_TRUE(words.starts_with("tzSelf->PS")) << words;
    EXPECT_EQ(trailing, "1");
    const std::string map = testkit::read_file(dir.file("map.xml"));
    EXPECT_TRUE(map.starts_with("<?xml version=\"1.0\" ?>\n<!-- DESCRIPTION: Tarvox output: XML representation of netlist -->\n"
                                "<tarvox_id_map>\n"))
        << map;
    // The map holds a TOP entry mapped to itself.
    EXPECT_NE(map.find("<map from=\"TOP\" to=\"TOP\"/>"), std::string::npos) << map;
    EXPECT_NE(map.find("to=\"a&lt;b&gt;&amp;&quot;c&quot;\"/>"), std::string::npos) << "names are escaped: " << map;
    EXPECT_TRUE(map.ends_with("</tarvox_id_map>\n"));
    const Isolated dbg = runIsolated([] {
        tqGlobal.opt.protectIds = true;
        // With debugProtect the protected name is the original with a PS prefix.
        tqGlobal.opt.debugProtect = true;
        std::cout << IdProtector::protectIf("count");
    });
    EXPECT_EQ(dbg.out, "PScount");
    // This call runs in the test process, where protectIds is left off.
    EXPECT_EQ(IdProtector::protectIf("count"), "count") << "without -protect-ids names pass unchanged";
}

TEST(Waiver, MatchPatterns) {
    // Each case gives a message, whether it spans several lines, and the expected match pattern.
    struct Case {
        std::string text;
        bool multiline;
        std::string pattern;
    } cases[] = {
        {"Operator ASSIGN expects 8 bits\n", false, "Operator ASSIGN expects 8 bits*"},
        {"Signal not driven\n   12 | assign a = b;\n      |        ^\n", true, "Signal not driven*assign a = b;*"},
        {"a  * b\n", false, "a*b*"},
        {"x\nyz\n", true, "x*yz*"},
    };
    // A single-line message drops its newline and gains a trailing star; for a multi-line one the
    // excerpt's gutter and caret line are dropped and the pieces are joined by stars; blanks
    // around a literal star collapse into one star.
    for (const Case& c : cases) EXPECT_EQ(TqWaiver::matchPattern(c.text, c.multiline), c.pattern) << c.text;
}

TEST(Waiver, FileGoldenText) {
    testkit::TempDir dir;
    // With no entries the file holds the header and a no-waivers line.
    const Isolated none = runIsolated([&] { TqWaiver::write(dir.file("none.vlt")); });
    EXPECT_EQ(none.exitCode, 0) << none.err;
    const std::string header =
        "// DESCRIPTION: Tarvox output: Waivers generated with --waiver-output\n\n`tarvox_config\n\n"
        "// Below are suggested waivers. You have three options:\n"
        "//   1. Fix the reason for the linter warning in the Verilog sources\n"
        "//   2. Keep the waiver permanently if you are sure it is okay\n"
        "//   3. Keep the waiver temporarily to suppress the output\n\n";
    EXPECT_EQ(testkit::read_file(dir.file("none.vlt")), header + "// No waivers needed - great!\n");
    const Isolated some = runIsolated([&] {
        // Entries for the file named by stdPackagePath are left out of the output.
        tqGlobal.opt.stdPackagePath = "/inc/std.sv";
        TqWaiver::addEntry(TqErrorCode::WIDTHTRUNC, "rtl/top.v", "Operator ASSIGN expects 8 bits\n");
        // Backslashes in the file name and quotes in the message are escaped, and each file
        // pattern shown starts with a star.
        TqWaiver::addEntry(TqErrorCode::CASEX, "C:\\w\\a.v", "Say \"hi\"\n");
        TqWaiver::addEntry(TqErrorCode::CASEX, "/inc/std.sv", "built in\n");
        TqWaiver::write(dir.file("some.vlt"));
    });
    EXPECT_EQ(testkit::read_file(dir.file("some.vlt")),
              header + "// lint_off -rule WIDTHTRUNC -file \"*rtl/top.v\" -match \"Operator ASSIGN expects 8 bits*\"\n\n"
                       "// lint_off -rule CASEX -file \"*C:\\\\w\\\\a.v\" -match \"Say \\\"hi\\\"*\"\n\n");
    // Failing to open the waiver file is fatal.
    const Isolated cant = runIsolated([] { TqWaiver::write("/nonexistent-dir/w.vlt"); });
    EXPECT_EQ(cant.exitCode, 1);
    EXPECT_EQ(cant.err.substr(0, cant.err.find('\n')), "%Error: Can't write file: /nonexistent-dir/w.vlt");
}
