// Runs qvxhost on hand-written qvx files and checks what a user sees: the printed lines,
// the error messages and the exit status.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testkit.h"

namespace {

struct run_case {
  const char* file;
  int status;
  const char* out;       // exact standard output
  const char* err_part;  // a text the error stream must contain ("" = no requirement)
};

const run_case cases[] = {
    {"hello.qvx", 0, "Hello at 10 a=  5 00000101\nend of simulation at 10\n", ""},
    {"counter.qvx", 3, "t=23 cnt=2\nt=43 cnt=4\nend of simulation at 43\n", ""},
    {"nbswap.qvx", 0, "before a=1 b=2\na=2 b=1\nend of simulation at 2\n", ""},
    {"forkjoin.qvx", 0,
     "parent starts\nparent forked\nf2 starts\nf1 starts\nf2 ends at 1\nfirst join at 1\nf1 ends at 2\nsecond join at 2\n"
     "end of simulation at 2\n",
     ""},
    {"force.qvx", 0,
     "w=0101 a=xxxx\nforced w=0111 a=1010\nstore while forced a=1010\nreleased w=0101 a=1010\nafter store a=0110\n"
     "end of simulation at 5\n",
     ""},
    {"event.qvx", 0,
     "w2 got ev at 7\nw1 got ev at 7\nwatch xw = 1001 at 8\nx changed to 1001 at 8\nwatch xw = 0011 at 10\n"
     "x changed to 0011 at 10\nend of simulation at 10\n",
     ""},
    {"arith.qvx", 0,
     "2**69/3=196765270119568550570\ncmp/s eq=0 lt=1 eeq=0\ncmp/u eq=0 lt=0\n-7/2=-3\n-7%2=-1\n7/0=xxxxxxxx\n"
     "3**4 mod 16=1\nround(6.0/2)=3\nend of simulation at 0\n",
     ""},
    {"regions.qvx", 0,
     "init thread x=xxxx\na active\na inactive x=x\nb saw x=1\nsame step after finish\nfinal block at 5\n"
     "end of simulation at 5\n",
     ""},
    {"control.qvx", 0,
     "f(20)=23\ndetached\nloop sum=15 i=3\ndetached child disabled at 1\ndisabled at 3\njoined after disable at 3\nall done at 6\n"
     "end of simulation at 10\n",
     ""},
    {"cassign.qvx", 0,
     "assigned r=1100\nstore ignored r=1100\nlinked r=1001\ndeassigned r=1001\nstored r=0101\npart assigned r=1100\n"
     "end of simulation at 6\n",
     ""},
    {"auto.qvx", 0, "fact(5)=120\nfact(10)=3628800\nend of simulation at 0\n", ""},
    {"sysfunc.qvx", 0, "sum=42\na is 40\nend of simulation at 0\n",
     "test.v:4: Warning: Calling system function $qt_sum() as a task.\n"
     "test.v:4:          The functions return value will be ignored.\n"},
    {"auto_event.qvx", 0, "waiter 2 at 5\ncaller 2 done at 5\nwaiter 1 at 5\nend of simulation at 5\n", ""},
    {"evctl.qvx", 0,
     "b bit 0 rose at 2\nevent scheduled at 4\nb bit 0 rose at 4\nrise at 5 q=0\nnb event at 6\nr=2\nr=5\nforced r=7\n"
     "released r=7\nrise at 15 q=0\nrise at 25 q=9\nrise at 35 q=9\nend of simulation at 40\n",
     ""},
    {"trim.qvx", 0,
     "nb trimmed v=11000010\nstore at -1 s=00000101\nstore with undefined offset s=00000101\nforce at 6 s=01000101\n"
     "store under force s=01111111\nreleased s=00000000\nend of simulation at 1\n",
     ""},
    {"endlabel.qvx", 0, "jumping past the code\nend of simulation at 0\n", ""},
    {"noversion.qvx", 0, "Warning: qvx input file may not be correct version!\nran\nend of simulation at 0\n", ""},
    {"err_version.qvx", 1, "Error: QVX input file 13.0 can not be run with run time version 14.0 (devel)\n", ""},
    {"err_version_text.qvx", 1, "Error: QVX input file version \"devel\" is not a version number\n", ""},
    {"err_opcode.qvx", 4, "err_opcode.qvx: Program not runnable, 4 errors.\n",
     "err_opcode.qvx:4: Invalid opcode\nerr_opcode.qvx:5: Invalid opcode\nerr_opcode.qvx:6: operand count\n"
     "err_opcode.qvx:7: operand format\n"},
    {"err_range.qvx", 5, "err_range.qvx: Program not runnable, 5 errors.\n",
     "err_range.qvx:4: flag operand out of range\nerr_range.qvx:5: flag operand out of range\n"
     "err_range.qvx:6: index register operand out of range\nerr_range.qvx:7: flag value operand out of range\n"
     "err_range.qvx:8: system call stack counts exceed its argument count\n"},
    {"err_unresolved.qvx", 3, "err_unresolved.qvx: Program not runnable, 3 errors.\n",
     "err_unresolved.qvx:8: unresolved address\n"},
    {"err_systask.qvx", 1, "err_systask.qvx: Program not runnable, 1 errors.\n",
     "nosuchmod: Unable to find a `nosuchmod.vpi' module on the search path.\n"
     "test.v:7: Error: System task/function $nosuch() is not defined by any module.\n"},
    {"err_scope.qvx", 3, "err_scope.qvx: Program not runnable, 3 errors.\n",
     "err_scope.qvx:5: the operand of %fork is not a suitable scope\n"
     "err_scope.qvx:6: the operand of %callf/vec4 is not a suitable scope\n"
     "err_scope.qvx:7: the operand of %alloc is not a suitable scope\n"},
    {"err_nettype.qvx", 1, "err_nettype.qvx: Program not runnable, 1 errors.\n",
     "unresolved functor reference: S_top\ncompile_cleanup: 1 unresolved items\n"},
    {"err_netkind.qvx", 3, "err_netkind.qvx: Program not runnable, 3 errors.\n",
     "err_netkind.qvx:7: the net operand of %wait is not a suitable net\n"
     "err_netkind.qvx:8: the net operand of %load/vec4 is not a suitable net\n"
     "err_netkind.qvx:10: the net operand of %cassign/vec4 is not a suitable net\n"},
    {"err_syntax.qvx", 1, "", "err_syntax.qvx:3: syntax error\n"},
    // Two-state values up to 64 bits, immediates built when the code loads, four-state immediates.
    {"fastpath.qvx", 0,
     "w=4294967296\nq=18446744073709551615\nq*3=18446744073709551613\nsigned lt, unsigned lt=xxxxxx10\n"
     "h=10 eq=xxxxxx11\nb=0000001z\nb=xxxxxxxx\nend of simulation at 0\n",
     ""},
    // Gate functors: a full adder at every input combination (sum and carry), truth tables of
    // the gates, buffers and multiplexers on constant inputs, tri-state buffers, one evaluation
    // per step.
    {"full_adder.qvx", 0,
     "000 -> 00\n001 -> 01\n010 -> 01\n011 -> 10\n100 -> 01\n101 -> 10\n110 -> 10\n111 -> 11\nend of simulation at 8\n", ""},
    {"gates.qvx", 0,
     "buf=01xx not=10xx bufz=01zx and=01xx andz=x000 nor=10xx xnor=1001\nequiv=x impl=1 muxz=0xx1 mux0=0011\n"
     "end of simulation at 1\n",
     ""},
    {"bufif.qvx", 0, "d=0101 e=zz11 bufif1=xx01 notif0=xxzz nand=1\nend of simulation at 1\n", ""},
    {"gate_events.qvx", 0, "watch x = 1 at 2\nx=1\nend of simulation at 3\n", ""},
    {"err_functor.qvx", 3, "err_functor.qvx: Program not runnable, 3 errors.\n",
     "err_functor.qvx:3: invalid functor type.\nerr_functor.qvx:4: the width of a functor is out of range\n"
     "err_functor.qvx:5: a functor has at most four inputs\nUnable to resolve label L_f\n"},
    // Resolution of nets with several drivers.
    {"resolv.qvx", 0, "bus=10 clash=xx pull=0 and1=1 and0=0 orx=x or6=1\nend of simulation at 1\n", ""},
    {"err_resolv.qvx", 1, "err_resolv.qvx: Program not runnable, 1 errors.\n", "invalid resolver type: wand\n"},
    {"err_drivers.qvx", 1, "", "Error: the drivers of a net differ in width\n"},
    // Delays: rise 3 and fall 5 on an inverter (a 2-tick pulse is cancelled), turn-off 7 on a
    // tri-state buffer, and rise 2 and fall 4 that arrive as values.
    {"delays.qvx", 0,
     "watch v = 1 at 2\nwatch z = 1 at 3\nwatch y = 1 at 3\nwatch v = 0 at 14\nwatch y = 0 at 15\nwatch v = 1 at 22\n"
     "watch y = 1 at 23\nwatch z = z at 47\nend of simulation at 60\n",
     ""},
    {"reduce.qvx", 0, "and 10x or x1 xor 1x xnor 0 nand 0 nor 1 w 1\nend of simulation at 1\n", ""},
    // Variables start as x, so the upper concatenation input and the substituted part read x
    // until they are written.
    {"concat.qvx", 0,
     "cat=xx01 rep=010101 ext=111111x0 00000101 1010101010 sub=111xxx11\ncat=1001 sub=11110111\nsub=00010100\n"
     "end of simulation at 3\n",
     ""},
    // Flip-flops: edges, the falling-edge form, asynchronous clear and set value, and clock
    // changes that are not even recorded while the asynchronous input is active.
    {"dff.qvx", 0,
     "t=1 p=xxxx n=xxxx c=xxxx s=xxxx\nt=2 p=1010 n=xxxx c=1010 s=1010\nt=3 p=1010 n=0101 c=1010 s=1010\n"
     "t=4 p=1010 n=0101 c=0000 s=0110\nt=6 p=0101 n=0101 c=0000 s=0110\nt=8 p=0101 n=0101 c=0101 s=0101\n"
     "end of simulation at 8\n",
     ""},
    {"part.qvx", 0, "p=xx10 pv=zz01zz vs=10xx vu=xxxx\nvs=xxxx vu=xxxx\nvs=x101 vu=x101\nend of simulation at 3\n", ""},
    {"latch.qvx", 0, "watch q = 01 at 1\nwatch q = 10 at 2\nend of simulation at 4\n", ""},
    // Arithmetic functors against closed forms: 7+1, 0-1, -7/2, -7%2, 7%-2, 13*3, (-1)**-3,
    // 2**-1, 3**4, shifts by 3 and 2, the comparison kinds, casts and absolute values.
    {"arith_functors.qvx", 0,
     "sum=1000 sumx=xxxx sub=1111 div=11111101 mod=11111111 mod2=00000001 div0=xxxxxxxx mul=00100111\n"
     "pow=11111111 00000000 01010001 shift=11110000 00010000 00001100\n"
     "eq=0x eeq=1 eqx=1 eqz=1 weq=x ge.s=0 gt=1 cast2=00001000 abs=1000 0010\nend of simulation at 1\n",
     ""},
    // 2.5 and -2.5: casts round halves away from zero, 2.5 * -2.5 = -6.25.
    {"arith_real.qvx", 0,
     "ci=00000011 eq=0 gt=1 prod=11111010 cast=11111110\nci=11111101 eq=1 gt=0 prod=00000110\nend of simulation at 2\n", ""},
    // User-defined primitives: a combinational table, an edge-triggered flip-flop and a latch.
    {"udp.qvx", 0,
     "start: and=x q=x l=1\na=1 b=x: and=x q=x l=1\nb=1 clk rises d=1: and=1 q=1 l=1\nd falls, clk 1: q=1 l=0\n"
     "clk rises d=x: q=x l=x\nend of simulation at 6\n",
     ""},
    {"err_udp.qvx", 4, "err_udp.qvx: Program not runnable, 4 errors.\n",
     "err_udp.qvx:3: a row of a primitive table has the wrong length\nUnsupported flag y(121).\n"
     "err_udp.qvx:4: malformed primitive table\nUnsupported entry z(122).\nerr_udp.qvx:5: malformed primitive table\n"
     "err_udp.qvx:6: a primitive instance of an undefined primitive\n"},
    // Zero-delay loops: a ring of a multiplexer and an inverter, and a buffer that feeds itself.
    {"err_loops.qvx", 1, "q=1\n", "functor evaluations at time 1 without time advancing (a zero-delay loop?)\n"},
    {"err_selfloop.qvx", 1, "", "Error: values passed on at once nest more than 5000 deep (a zero-delay loop of functors?)\n"},
    // Switch islands: a tranif1 in both directions, off and with a conflict; a tran, rtran and
    // tranif0 chain.
    {"tran.qvx", 0,
     "a drives: A=1 B=1\nchain from a=1: y=1 z=1 w=z\nb drives: A=0 B=0\nchain from a=0: y=0 z=0 w=0\n"
     "switch off: A=z B=0\nboth drive: A=0 B=0\nend of simulation at 5\n",
     ""},
    {"err_stack.qvx", 1, "before\n", "test.v:3: Error: the vector stack of the thread holds fewer values than the instruction pops\n"},
    {"err_recursion.qvx", 1, "calling\n", "Error: function calls are nested too deeply (more than 2000 levels)\n"},
    {"err_width.qvx", 6, "err_width.qvx: Program not runnable, 6 errors.\n",
     "err_width.qvx:3: the width of a variable is out of range\nerr_width.qvx:4: the width of a variable is out of range\n"
     "err_width.qvx:5: the width of a net is out of range\n"
     "err_width.qvx:6: sorry: ports wider than 65536 bits are not supported\n"
     "err_width.qvx:8: width operand out of range\nerr_width.qvx:9: width operand out of range\n"},
    {"err_parent.qvx", 1, "err_parent.qvx: Program not runnable, 1 errors.\n",
     "err_parent.qvx:3: the parent of a scope must be declared before it\n"},
    // A memory of addresses -2 to 1: thread stores (whole word, a part, past the end), reads,
    // VPI word handles (names, index, value, writes), a whole-array callback and an alias that
    // shares the words but not the callbacks.
    {"memory.qvx", 0,
     "peek top.mem[-2] index=-2 offset=0 size=8 = xxxxxxxx\nwatch mem[0] = 10100101 at 0\nwatch mem[0] = 10111101 at 1\n"
     "oob=xxxxxxxx\nw=10111101\nwatch mem[1] = 01000010 at 1\nw1=01000010\n"
     "peek top.mem[1] index=1 offset=3 size=8 = 01000010\npeek 2: no word\npoke -3: no word\n"
     "peek top.al[0] index=0 offset=2 size=8 = 10111101\npeek top.mem[-2] index=-2 offset=0 size=8 = 00000111\n"
     "end of simulation at 1\n",
     ""},
    // Read ports of a memory: a fixed address 2 follows only writes of word 2; a port whose
    // address comes from a variable follows the address and its word, and reads x when the
    // address holds a z bit.
    {"arrayport.qvx", 0,
     "watch p2 = 0101 at 1\nwatch pa = 0011 at 2\nwatch pa = 1100 at 3\nwatch pa = xxxx at 4\np2=0101 pa=xxxx\n"
     "end of simulation at 5\n",
     ""},
    // Words named by call arguments: a callback on word 1 that a write of word 2 does not
    // run, a word at a variable address (x reads past the end) and one past the end; a
    // non-blocking word write with delay 2 lands after the delay.
    {"arrayword.qvx", 0,
     "watch m[1] = 1001 at 0\ni=x: xxxx\ni=2: 0110 xxxx\nbefore: xxxx\nafter: 0011\nend of simulation at 4\n", ""},
    // String instructions: escaped immediates (octal 101 is A, a 0 byte vanishes, an escaped q
    // is q, octal 144 is d), vector to string (0x410042 drops its zero byte) and back, abc
    // against abd, a character put at index 1, a substring and a character past the end; a
    // VPI write of "hello" into the variable (size 5, range 0:4) that the thread then extends.
    {"string.qvx", 0, "s=ABqcd\nh=4142\nlt,eq=10\nsub=z h=4100\nsize=5 range=0:4\ns=hello!\nend of simulation at 0\n", ""},
    {"err_array.qvx", 6, "err_array.qvx: Program not runnable, 6 errors.\n",
     "err_array.qvx:5: an array label is defined twice\nerr_array.qvx:6: the address range of an array is out of range\n"
     "err_array.qvx:7: the width of an array word is out of range\n"
     "err_array.qvx:8: sorry: the statement .array/2u is not supported by this run time\n"
     "err_array.qvx:9: an array alias names an undefined array: v_none\nunresolved array reference: v_missing\n"},
    {"err_many.qvx", 255, "err_many.qvx: Program not runnable, 300 errors.\n", "err_many.qvx:5: Invalid opcode\n"},
};

class QvxRun : public ::testing::TestWithParam<run_case> {};

TEST_P(QvxRun, OutputAndStatus) {
  const run_case& c = GetParam();
  std::string data = std::string(TEST_DATA_DIR) + "/data";
  plat_run_result r = testkit::run("qvxhost", {c.file}, data);
  EXPECT_EQ(r.status, c.status) << "stdout:\n" << r.out << "stderr:\n" << r.err;
  EXPECT_EQ(r.out, c.out) << "stderr:\n" << r.err;
  EXPECT_NE(r.err.find(c.err_part), std::string::npos) << "expected in stderr: " << c.err_part << "\ngot:\n" << r.err;
}

INSTANTIATE_TEST_SUITE_P(Files, QvxRun, ::testing::ValuesIn(cases), [](const ::testing::TestParamInfo<run_case>& info) {
  std::string n = info.param.file;
  n = n.substr(0, n.find('.'));
  for (char& ch : n)
    if (!isalnum((unsigned char)ch)) ch = '_';
  return n;
});

TEST(QvxRun, UnresolvedReportsEveryLabel) {
  std::string data = std::string(TEST_DATA_DIR) + "/data";
  plat_run_result r = testkit::run("qvxhost", {"err_unresolved.qvx"}, data);
  EXPECT_NE(r.err.find("unresolved functor reference: v_missing\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("unresolved code label: T_nowhere\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("compile_cleanup: 2 unresolved items\n"), std::string::npos) << r.err;
}

TEST(QvxRun, MissingDesignFile) {
  plat_run_result r = testkit::run("qvxhost", {"/nonexistent/design.qvx"});
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.err, "/nonexistent/design.qvx: Unable to open input file.\n");
}

TEST(QvxRun, CounterExample) {
  std::string examples = std::string(TEST_DATA_DIR) + "/../examples";
  plat_run_result r = testkit::run("qvxhost", {"counter.qvx"}, examples);
  EXPECT_EQ(r.status, 0) << r.err;
  // Rising edges at 5, 15, ...; each count is printed 1 ns after its edge and wraps after 15.
  std::string expect;
  for (int i = 1; i <= 18; i++) {
    int c = i % 16;
    std::string bin;
    for (int b = 3; b >= 0; b--) bin += char('0' + ((c >> b) & 1));
    char line[64];
    snprintf(line, sizeof line, "t=%d count=%2d (%s)\n", 10 * i - 4, c, bin.c_str());
    expect += line;
  }
  EXPECT_EQ(r.out, expect + "$finish at time 181 (units 1ns) in counter, counter.v:12\n");
}

TEST(QvxRun, VeryLongNames) {
  // Names longer than the run time's string pool blocks are kept whole.
  testkit::TempDir tmp;
  std::string name(70000, 'n');
  std::string path = tmp.write("long.qvx", ":qbl_version \"14.0 (devel)\";\n:vpi_module \"qvxtest\";\n"
                                           "S_top .scope module, \"" + name + "\" \"top\" 0 1;\n"
                                           "v_a .var \"" + name + "\", 3 0;\n"
                                           "T_0 ;\n    %pushi/vec4 9, 0, 4;\n    %store/vec4 v_a, 0, 4;\n"
                                           "    %vpi_call 0 1 \"$qt_print\", \"a=%d\", v_a {0 0 0};\n    %end;\n"
                                           "    .thread T_0;\n:file_names 1;\n    \"t.v\";\n");
  plat_run_result r = testkit::run("qvxhost", {path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "a= 9\nend of simulation at 0\n") << r.err;
}

TEST(QvxRun, LogFileGetsTheOutputCopy) {
  testkit::TempDir tmp;
  std::string data = std::string(TEST_DATA_DIR) + "/data";
  std::string log = tmp.file("run.log");
  plat_run_result r = testkit::run("qvxhost", {"-l", log, "hello.qvx"}, data);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(testkit::read_file(log), "Hello at 10 a=  5 00000101\nend of simulation at 10\n");
  r = testkit::run("qvxhost", {"-q", "-l", log, "hello.qvx"}, data);
  EXPECT_EQ(r.out, "") << "quiet mode writes the log only";
  EXPECT_EQ(testkit::read_file(log), "Hello at 10 a=  5 00000101\nend of simulation at 10\n");
}

TEST(QvxRun, ModulePathFromEnvironment) {
  // With the default search cleared, the module is found only through the path list.
  std::string data = std::string(TEST_DATA_DIR) + "/data";
  plat_run_result r = testkit::run("qvxhost", {"-M", "/nonexistent", "hello.qvx"}, data);
  EXPECT_NE(r.err.find("qvxtest: Unable to find a `qvxtest.vpi' module on the search path."), std::string::npos) << r.err;
  EXPECT_NE(r.status, 0);
  r = testkit::run("qvxhost", {"-M", std::string(KORVEX_BINARY_DIR) + "/lib/qbl", "hello.qvx"}, data);
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(QvxRun, StopPromptContinuesOrFinishes) {
  std::string data = std::string(TEST_DATA_DIR) + "/data";
  plat_run_result r = testkit::run("qvxhost", {"stop.qvx"}, data, "time\ncont\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "** QVX Stop(0) **\n** Flushing output streams.\n** Current simulation time is 2 ticks.\n> 2 ticks\n> ** Continue **\nafter stop at 2\n"
            "end of simulation at 2\n");
  r = testkit::run("qvxhost", {"stop.qvx"}, data, "finish\n");
  EXPECT_EQ(r.out, "** QVX Stop(0) **\n** Flushing output streams.\n** Current simulation time is 2 ticks.\n> ** Continue **\nend of simulation at 2\n");
  r = testkit::run("qvxhost", {"stop.qvx"}, data, "step\ncont\n");
  EXPECT_EQ(r.out,
            "** QVX Stop(0) **\n** Flushing output streams.\n** Current simulation time is 2 ticks.\n> ** Continue **\nafter stop at 2\n"
            "** QVX Stop(0) **\n** Flushing output streams.\n** Current simulation time is 2 ticks.\n> ** Continue **\nend of simulation at 2\n");
  EXPECT_NE(r.err.find("vthread_event: Resume thread scope=top\n"), std::string::npos) << r.err;
  // A stop that acts as finish prints no prompt.
  r = testkit::run("qvxhost", {"-s", "stop.qvx"}, data);
  EXPECT_EQ(r.out, "end of simulation at 2\n");
}

TEST(QvxRun, StopPromptCommands) {
  std::string data = std::string(TEST_DATA_DIR) + "/data";
  plat_run_result r = testkit::run("qvxhost", {"prompt.qvx"}, data,
                                   "ls\ncd top\nls\ncd blk\nwhere\npop\n$qt_print \"a is\" a\n$qt_print nosuch\ntrace\n   \n"
                                   "\"abc\ncd nosuch\nbogus\n$stop\ntime\nexit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "** QVX Stop(0) **\n** Flushing output streams.\n** Current simulation time is 2 ticks.\n"
            "> 1 items in this scope:\nmodule  : top\n"
            "> > 5 items in this scope:\nreg     : a[7:0]\nreg     : signed s[3:0]\nreg     : b\nparam   : P\nblock   : blk\n"
            "> > scope (33) blk;\nmodule top\n"
            "> > a is  5\n"
            "> call error: I don't know how to pass nosuch to $qt_print\n"
            "> The qvx input must be instrumented before tracing is available.\n"
            "Recompile with the -pfileline=1 flag to instrument the input.\n"
            "> > Missing close-quote: \"abc\n"
            "> Scope nosuch not found.\n"
            "> Unknown command: bogus\nTry the help command to get a summary\nof available commands.\n"
            "> The simulator is already stopped!\n"
            "> 2 ticks\n"
            "> ** Continue **\nend of simulation at 2\n");
  r = testkit::run("qvxhost", {"prompt.qvx"}, data, "help\ncont\n");
  EXPECT_NE(r.out.find("step     - Single-step the scheduler for 1 event.\n"), std::string::npos) << r.out;
}

TEST(QvxRun, StatementTracing) {
  std::string data = std::string(TEST_DATA_DIR) + "/data";
  plat_run_result r = testkit::run("qvxhost", {"fileline.qvx"}, data, "trace on\ncont\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("> Turning statement tracing on.\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "src.v:7: assignment\nAdvancing to simulation time: 3\nsrc.v:8: Procedural tracing.\n");
  r = testkit::run("qvxhost", {"fileline.qvx"}, data, "trace off\ncont\n");
  EXPECT_EQ(r.err, "");
}

TEST(QvxRun, CodeCrossesChunkBoundaries) {
  // More than one code chunk of cells: threads run on through the link cells.
  testkit::TempDir tmp;
  std::string text =
      ":qbl_version \"14.0 (devel)\";\n:vpi_module \"qvxtest\";\nS_top .scope module, \"top\" \"top\" 0 1;\n"
      "v_n .var \"n\", 15 0;\nT_0 ;\n    %pushi/vec4 0, 0, 16;\n    %store/vec4 v_n, 0, 16;\n";
  for (int i = 0; i < 2500; i++) text += "    %load/vec4 v_n;\n    %addi 1, 0, 16;\n    %store/vec4 v_n, 0, 16;\n";
  text += "    %vpi_call 0 1 \"$qt_print\", \"n=%0d\", v_n {0 0 0};\n    %end;\n    .thread T_0;\n";
  text += ":file_names 1;\n    \"t.v\";\n";
  std::string path = tmp.write("long.qvx", text);
  plat_run_result r = testkit::run("qvxhost", {path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "n=2500\nend of simulation at 0\n");
}

TEST(QvxRun, ModuleNamedByPath) {
  testkit::TempDir tmp;
  std::string mod = std::string(KORVEX_BINARY_DIR) + "/lib/qbl/qvxtest";
  std::string path = tmp.write("m.qvx", ":qbl_version \"14.0 (devel)\";\n:vpi_module \"" + mod +
                                            "\";\nS_top .scope module, \"top\" \"top\" 0 1;\n"
                                            "T_0 ;\n    %vpi_call 0 1 \"$qt_print\", \"by path\" {0 0 0};\n    %end;\n"
                                            "    .thread T_0;\n:file_names 1;\n    \"t.v\";\n");
  plat_run_result r = testkit::run("qvxhost", {"-M", "/nonexistent", path});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "by path\nend of simulation at 0\n");
  std::string bad = tmp.write("b.qvx", ":qbl_version \"14.0 (devel)\";\n:vpi_module \"/nonexistent/mod\";\n"
                                       "S_top .scope module, \"top\" \"top\" 0 1;\n:file_names 1;\n    \"t.v\";\n");
  r = testkit::run("qvxhost", {bad});
  EXPECT_EQ(r.err, "/nonexistent/mod: Unable to find module file `/nonexistent/mod' or `/nonexistent/mod.vpi'.\n");
}

TEST(QvxRun, ModulesThatCannotBeUsed) {
  testkit::TempDir tmp;
  std::string path = tmp.write("r.qvx", ":qbl_version \"14.0 (devel)\";\n:vpi_module \"qvxrefuse\";\n"
                                        ":vpi_module \"qvxempty\";\nS_top .scope module, \"top\" \"top\" 0 1;\n"
                                        ":file_names 1;\n    \"t.v\";\n");
  plat_run_result r = testkit::run("qvxhost", {path});
  EXPECT_EQ(r.status, 0) << "a module that cannot be used is skipped";
  EXPECT_EQ(r.err,
            "Failed to link VPI module qvxrefuse. Try rebuilding it with quibarc-vpi.\n"
            "qvxempty: no vlog_startup_routines\n");
}

TEST(QvxRun, VersionForms) {
  testkit::TempDir tmp;
  struct {
    const char* version;
    int status;
    const char* out;
  } cases[] = {
      {"14.2", 0, "Warning: QVX input file sub version 14.2 is greater than the run time version 14.0 (devel).\n"},
      {"0.9.7", 1, "Error: QVX input file 9.7 can not be run with run time version 14.0 (devel)\n"},
      {"14.0 (devel)", 0, ""},
  };
  for (auto& c : cases) {
    std::string path = tmp.write("v.qvx", std::string(":qbl_version \"") + c.version +
                                              "\";\nS_top .scope module, \"top\" \"top\" 0 1;\n:file_names 1;\n    \"t.v\";\n");
    plat_run_result r = testkit::run("qvxhost", {path});
    EXPECT_EQ(r.status, c.status) << c.version;
    EXPECT_EQ(r.out, c.out) << c.version;
  }
}

TEST(QvxRun, VerboseStatistics) {
  std::string data = std::string(TEST_DATA_DIR) + "/data";
  plat_run_result r = testkit::run("qvxhost", {"-v", "hello.qvx"}, data);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Compiling QVX ...\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" ... QVX file version 14.0 (devel)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Event counts:\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" ...run scheduler\n"), std::string::npos) << r.out;
}

}  // namespace
