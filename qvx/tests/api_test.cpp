// The library driven in-process: entry-point order, and the VPI routines seen by a system
// task that the test registers itself (signals, parameters, scopes, bits, puts, callbacks).
// The fixture returns the library to its state before initialisation and clears the
// environment variables the tests set, so every test starts from a fresh library.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "entry.h"
#include "include/qvx.h"
#include "platform.h"
#include "testkit.h"
#include "vpi/vpi_priv.h"
#include "vpi_user.h"

namespace {

// Text lines that the callbacks and tasks append in the order they run; each test compares them
// with its expected list.
std::vector<std::string> events;

class QvxApi : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  // Runs before and after each test, so an environment variable or library state left by one test
  // does not reach the next.
  static void reset() {
    for (const char* var : {"VPI_TRACE", "QVX_DEBUG", "QUIBARC_VPI_MODULE_PATH"}) plat_setenv(var, nullptr);
    qvx_reset_library();
    events.clear();
  }
};

std::string str_value(vpiHandle h, int format) {
  s_vpi_value v;
  v.format = format;
  vpi_get_value(h, &v);
  // A null string is shown as <null> rather than dereferenced.
  return v.value.str ? v.value.str : "<null>";
}

int int_value(vpiHandle h) {
  s_vpi_value v;
  v.format = vpiIntVal;
  vpi_get_value(h, &v);
  return v.value.integer;
}

std::vector<vpiHandle> call_args() {
  std::vector<vpiHandle> args;
  vpiHandle it = vpi_iterate(vpiArgument, vpi_handle(vpiSysTfCall, nullptr));
  if (it)
    while (vpiHandle a = vpi_scan(it)) args.push_back(a);
  return args;
}

// The current simulation time as one 64-bit number from its two 32-bit halves.
uint64_t now() {
  s_vpi_time t;
  t.type = vpiSimTime;
  vpi_get_time(nullptr, &t);
  return (uint64_t(t.high) << 32) | t.low;
}

void register_task(const char* name, PLI_INT32 (*fn)(PLI_BYTE8*)) {
  s_vpi_systf_data tf;
  memset(&tf, 0, sizeof tf);
  tf.type = vpiSysTask;
  tf.tfname = name;
  tf.calltf = fn;
  vpi_register_systf(&tf);
}

// A small compiled design: a module top with an 8-bit reg a, a signed 8-bit s, a real r, two
// parameters, a named begin blk and a net w driven by a; one thread sets the values, calls $probe
// at time 5 and $after at time 15.
const char* design =
    ":qbl_version \"14.0 (devel)\";\n"
    ":vpi_time_precision - 9;\n"
    "S_top .scope module, \"top\" \"top\" 0 1;\n"
    " .timescale -9 -9;\n"
    "v_a .var \"a\", 7 0;\n"
    "v_s .var/s \"s\", 7 0;\n"
    "v_r .var/real \"r\", 0 0;\n"
    "P_p .param/l \"P\" 0 0 1, C4<0101>;\n"
    "P_str .param/str \"NAME\" 0 0 1, \"hi\";\n"
    "S_blk .scope begin, \"blk\" \"blk\" 0 2, 0 2 0, S_top;\n"
    " .scope S_top;\n"
    "n_w .net \"w\", 7 0, v_a;\n"
    "T_0 ;\n"
    "    %pushi/vec4 240, 0, 8;\n"
    "    %store/vec4 v_a, 0, 8;\n"
    "    %pushi/vec4 255, 0, 8;\n"
    "    %store/vec4 v_s, 0, 8;\n"
    "    %pushi/real 3, 4095;\n"
    "    %store/real v_r;\n"
    "    %delay 5, 0;\n"
    "    %vpi_call 0 3 \"$probe\", v_a, v_s, v_r, P_p, P_str, S_blk, n_w {0 0 0};\n"
    "    %delay 10, 0;\n"
    "    %vpi_call 0 4 \"$after\", v_a, n_w {0 0 0};\n"
    "    %end;\n"
    "    .thread T_0;\n"
    ":file_names 1;\n"
    "    \"api.v\";\n";

// Records the net's name, the new value in the binary string format the callback asked for, and
// the time the callback reports.
PLI_INT32 on_change(p_cb_data d) {
  events.push_back("change " + std::string(vpi_get_str(vpiName, d->obj)) + "=" + d->value->value.str + " at " +
                   std::to_string((uint64_t(d->time->high) << 32) | d->time->low));
  return 0;
}

PLI_INT32 on_after_delay(p_cb_data) {
  events.push_back("after delay at " + std::to_string(now()));
  return 0;
}

PLI_INT32 on_rw(p_cb_data) {
  events.push_back("rw sync at " + std::to_string(now()));
  return 0;
}

PLI_INT32 on_ro(p_cb_data) {
  events.push_back("ro sync at " + std::to_string(now()));
  return 0;
}

// Uses only the low word of the time, enough for the small times of this design.
PLI_INT32 on_next_time(p_cb_data d) {
  events.push_back("next time " + std::to_string(d->time->low));
  return 0;
}

// Runs inside the simulation at time 5, after the thread stored a, s and r, and checks the value
// forms of each argument, the scope and name lookups, a bit select, puts and the callback
// registrations.
PLI_INT32 probe(PLI_BYTE8*) {
  std::vector<vpiHandle> a = call_args();
  EXPECT_EQ(a.size(), 7u);
  vpiHandle va = a[0], vs = a[1], vr = a[2], p = a[3], pstr = a[4], blk = a[5], w = a[6];

  EXPECT_STREQ(vpi_get_str(vpiFullName, va), "top.a");
  EXPECT_EQ(vpi_get(vpiType, va), vpiReg);
  EXPECT_EQ(vpi_get(vpiSize, va), 8);
  EXPECT_EQ(str_value(va, vpiBinStrVal), "11110000");
  EXPECT_EQ(str_value(va, vpiHexStrVal), "f0");
  EXPECT_EQ(str_value(va, vpiDecStrVal), "240");
  EXPECT_EQ(int_value(va), 240);
  // 255 stored into the signed 8-bit s reads back as -1.
  EXPECT_EQ(int_value(vs), -1);
  EXPECT_EQ(str_value(vs, vpiDecStrVal), "-1");
  s_vpi_value rv;
  rv.format = vpiRealVal;
  vpi_get_value(vr, &rv);
  EXPECT_EQ(rv.value.real, 1.5);
  EXPECT_EQ(vpi_get(vpiType, p), vpiParameter);
  EXPECT_EQ(int_value(p), 5);
  EXPECT_STREQ(vpi_get_str(vpiFullName, p), "top.P");
  EXPECT_EQ(str_value(pstr, vpiStringVal), "hi");
  EXPECT_EQ(vpi_get(vpiType, blk), vpiNamedBegin);
  EXPECT_STREQ(vpi_get_str(vpiFullName, blk), "top.blk");
  EXPECT_EQ(vpi_get(vpiTopModule, blk), 0);
  EXPECT_EQ(vpi_get(vpiType, w), vpiNet);
  // The net follows a, so it shows the same bits.
  EXPECT_EQ(str_value(w, vpiBinStrVal), "11110000");

  // The scope of the call, the root iterator and lookup by name.
  vpiHandle top = vpi_handle(vpiScope, vpi_handle(vpiSysTfCall, nullptr));
  EXPECT_STREQ(vpi_get_str(vpiName, top), "top");
  vpiHandle roots = vpi_iterate(vpiModule, nullptr);
  EXPECT_NE(roots, nullptr);
  if (!roots) return 0;
  // top is the only root module.
  EXPECT_EQ(vpi_scan(roots), top);
  EXPECT_EQ(vpi_scan(roots), nullptr);
  EXPECT_EQ(vpi_handle_by_name("top.a", nullptr), va);
  EXPECT_EQ(vpi_get(vpiTimeUnit, top), -9);

  // Bits of a vector.
  vpiHandle b4 = vpi_handle_by_index(va, 4);
  EXPECT_NE(b4, nullptr);
  if (!b4) return 0;
  EXPECT_STREQ(vpi_get_str(vpiName, b4), "a[4]");
  EXPECT_EQ(vpi_get(vpiType, b4), vpiRegBit);
  EXPECT_EQ(int_value(b4), 1);
  // Index 8 is outside a's range of 7 to 0.
  EXPECT_EQ(vpi_handle_by_index(va, 8), nullptr);

  // A value-change callback on the net, then puts now and later.
  static s_vpi_time tm = {vpiSimTime, 0, 0, 0.0};
  static s_vpi_value fmt = {vpiBinStrVal, {nullptr}};
  s_cb_data cb;
  memset(&cb, 0, sizeof cb);
  cb.reason = cbValueChange;
  cb.cb_rtn = on_change;
  cb.obj = w;
  cb.time = &tm;
  cb.value = &fmt;
  // Registered before the puts, so both changes of w below are recorded.
  EXPECT_NE(vpi_register_cb(&cb), nullptr);

  s_vpi_value v;
  v.format = vpiIntVal;
  v.value.integer = 7;
  // A put without delay is seen at once and, through w, gives the change at time 5 that is first
  // in the expected list.
  vpi_put_value(va, &v, nullptr, vpiNoDelay);
  EXPECT_EQ(int_value(va), 7);
  s_vpi_time later = {vpiSimTime, 0, 2, 0.0};
  v.value.integer = 9;
  // The inertial put takes effect 2 later, at time 7, where the change callback records 00001001.
  vpi_put_value(va, &v, &later, vpiInertialDelay);
  EXPECT_EQ(int_value(va), 7) << "a delayed put waits";

  // Time and region callbacks.
  s_vpi_time d3 = {vpiSimTime, 0, 3, 0.0};
  memset(&cb, 0, sizeof cb);
  // The after-delay callback fires 3 after time 5, at 8.
  cb.time = &d3;
  cb.reason = cbAfterDelay;
  cb.cb_rtn = on_after_delay;
  EXPECT_NE(vpi_register_cb(&cb), nullptr);
  s_vpi_time d0 = {vpiSimTime, 0, 0, 0.0};
  cb.time = &d0;
  cb.reason = cbReadWriteSynch;
  cb.cb_rtn = on_rw;
  // The read-write and then the read-only callback run later in the same step 5, after the probe
  // line.
  EXPECT_NE(vpi_register_cb(&cb), nullptr);
  cb.reason = cbReadOnlySynch;
  cb.cb_rtn = on_ro;
  EXPECT_NE(vpi_register_cb(&cb), nullptr);
  cb.reason = cbNextSimTime;
  cb.time = &tm;
  cb.cb_rtn = on_next_time;
  // The next-time callback reports the next time step, 7, where the delayed put lands.
  EXPECT_NE(vpi_register_cb(&cb), nullptr);
  cb.reason = cbReadOnlySynch;
  cb.time = nullptr;
  // Both refused registrations print a message on stderr that the test looks for.
  EXPECT_EQ(vpi_register_cb(&cb), nullptr) << "a read-only callback needs a time";
  cb.reason = cbError;
  EXPECT_EQ(vpi_register_cb(&cb), nullptr);
  events.push_back("probe at " + std::to_string(now()));
  return 0;
}

PLI_INT32 after(PLI_BYTE8*) {
  std::vector<vpiHandle> a = call_args();
  events.push_back("after: a=" + std::to_string(int_value(a[0])) + " at " + std::to_string(now()));
  // Force and release through VPI.
  s_vpi_value v;
  v.format = vpiBinStrVal;
  char bits[] = "00001111";
  v.value.str = bits;
  vpi_put_value(a[1], &v, nullptr, vpiForceFlag);
  events.push_back("forced w=" + str_value(a[1], vpiBinStrVal));
  s_vpi_value back;
  back.format = vpiBinStrVal;
  vpi_put_value(a[1], &back, nullptr, vpiReleaseFlag);
  events.push_back("released w=" + std::string(back.value.str));
  return 0;
}

TEST_F(QvxApi, RunBeforeInitIsRefused) {
  testing::internal::CaptureStderr();
  // Without qvx_init the run is refused with status 1.
  EXPECT_EQ(qvx_run("any.qvx"), 1);
  // The expected text shows that the refused run still marks the library as used: qvx_init and the
  // second run both print the reuse message.
  qvx_init(nullptr, 0, nullptr);
  EXPECT_EQ(qvx_run("any.qvx"), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "qvx_init() has not been called\n"
            "This QVX simulation has already run and can not be reused\n"
            "This QVX simulation has already run and can not be reused\n");
}

TEST_F(QvxApi, SecondRunIsRefused) {
  testkit::TempDir tmp;
  std::string path = tmp.write("d.qvx",
                               ":qbl_version \"14.0 (devel)\";\nS_top .scope module, \"top\" \"top\" 0 1;\n"
                               ":file_names 1;\n    \"d.v\";\n");
  qvx_init(nullptr, 0, nullptr);
  EXPECT_EQ(qvx_run(path.c_str()), 0);
  testing::internal::CaptureStderr();
  // A library runs one simulation only; the second call returns 1.
  EXPECT_EQ(qvx_run(path.c_str()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "This QVX simulation has already run and can not be reused\n");
}

TEST_F(QvxApi, VpiRoutinesOnARunningDesign) {
  testkit::TempDir tmp;
  std::string path = tmp.write("api.qvx", design);
  qvx_no_signals();
  qvx_init(nullptr, 0, nullptr);
  register_task("$probe", probe);
  register_task("$after", after);
  // Both streams are captured so that the VPI error messages can be searched afterwards.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  int rc = qvx_run(path.c_str());
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 0) << err;
  // Order at time 5: the immediate put's change, the probe line, then the read-write and read-only
  // callbacks; then the delayed put at 7, the after-delay callback at 8 and $after at 15.
  std::vector<std::string> expect = {
      "change w=00000111 at 5",  "probe at 5",           "rw sync at 5",          "ro sync at 5",
      "next time 7",             "change w=00001001 at 7", "after delay at 8",    "after: a=9 at 15",
      "change w=00001111 at 15", "forced w=00001111",
      // A release that changes the net's value reports the change, and every release reports once more.
      "change w=00001001 at 15", "change w=00001001 at 15", "released w=00001001",
  };
  EXPECT_EQ(events, expect) << "stderr:\n" << err;
  EXPECT_NE(err.find("VPI error: null value passed in cb_data.time when registering cbReadOnlySynch callback\n."),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("vpi error: vpi_register_cb invalid or unsupported callback reason: 13\n"), std::string::npos) << err;
}

// A read-only callback that registers read-write work; the scheduler reports it, and on_rw never
// adds its line.
PLI_INT32 ro_makes_rw(p_cb_data) {
  s_vpi_time d0 = {vpiSimTime, 0, 0, 0.0};
  s_cb_data cb;
  memset(&cb, 0, sizeof cb);
  cb.reason = cbReadWriteSynch;
  cb.time = &d0;
  cb.cb_rtn = on_rw;
  vpi_register_cb(&cb);
  return 0;
}

TEST_F(QvxApi, ReadOnlyCallbackCreatingWorkIsReported) {
  testkit::TempDir tmp;
  std::string path = tmp.write("d.qvx",
                               ":qbl_version \"14.0 (devel)\";\nS_top .scope module, \"top\" \"top\" 0 1;\n"
                               "T_0 ;\n    %delay 1, 0;\n    %end;\n    .thread T_0;\n"
                               ":file_names 1;\n    \"d.v\";\n");
  qvx_init(nullptr, 0, nullptr);
  s_vpi_time d1 = {vpiSimTime, 0, 1, 0.0};
  s_cb_data cb;
  memset(&cb, 0, sizeof cb);
  cb.reason = cbReadOnlySynch;
  cb.time = &d1;
  cb.cb_rtn = ro_makes_rw;
  // Registered before the run, for time 1, the step the thread's delay reaches.
  ASSERT_NE(vpi_register_cb(&cb), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(qvx_run(path.c_str()), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("SCHEDULER ERROR: read-only sync events created RW events!\n"), std::string::npos) << err;
  EXPECT_TRUE(events.empty()) << "the read-write work made by a read-only callback never runs";
}

}  // namespace

namespace {

TEST_F(QvxApi, TraceAndDebugFilesFromTheEnvironment) {
  testkit::TempDir tmp;
  std::string trace = tmp.file("trace.txt");
  std::string debug = tmp.file("debug.txt");
  // Both variables are set before qvx_init and the run.
  plat_setenv("VPI_TRACE", trace.c_str());
  plat_setenv("QVX_DEBUG", debug.c_str());
  std::string path = tmp.write("d.qvx",
                               ":qbl_version \"14.0 (devel)\";\nS_top .scope module, \"top\" \"top\" 0 1;\n"
                               "v_a .var \"a\", 3 0;\n:file_names 1;\n    \"d.v\";\n");
  qvx_init(nullptr, 0, nullptr);
  EXPECT_EQ(qvx_run(path.c_str()), 0);
  vpiHandle a = vpi_handle_by_name("top.a", nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(vpi_get(vpiSize, a), 4);
  // Flushes every open stream so the trace file can be read back complete.
  fflush(nullptr);
  std::string t = testkit::read_file(trace);
  // The trace records each vpi_get call with its result, here the size 4 of a.
  EXPECT_NE(t.find("vpi_get(vpiSize, "), std::string::npos) << t;
  EXPECT_NE(t.find(") --> 4\n"), std::string::npos) << t;
  EXPECT_TRUE(plat_is_file(debug.c_str())) << "QVX_DEBUG names a file that is opened";
}

TEST_F(QvxApi, ModulePathFromTheEnvironment) {
  testkit::TempDir tmp;
  std::string lib = std::string(KORVEX_BINARY_DIR) + "/lib/qbl";
  // Empty entries, a directory without the module and a trailing separator surround the directory
  // that holds qvxtest; the run still finds it.
  std::string env = std::string(";;") + tmp.path() + ";" + lib + ";";
  plat_setenv("QUIBARC_VPI_MODULE_PATH", env.c_str());
  std::string path = tmp.write("d.qvx",
                               ":qbl_version \"14.0 (devel)\";\n:vpi_module \"qvxtest\";\n"
                               "S_top .scope module, \"top\" \"top\" 0 1;\n"
                               "T_0 ;\n    %vpi_call 0 1 \"$qt_print\", \"found\" {0 0 0};\n    %end;\n    .thread T_0;\n"
                               ":file_names 1;\n    \"d.v\";\n");
  qvx_init(nullptr, 0, nullptr);
  testing::internal::CaptureStdout();
  int rc = qvx_run(path.c_str());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 0);
  // The module's $qt_print prints its argument, and the last line is printed at the end of the
  // run.
  EXPECT_EQ(out, "found\nend of simulation at 0\n");
}

}  // namespace

namespace {

TEST_F(QvxApi, OutputChannels) {
  testkit::TempDir tmp;
  std::vector<PLI_UINT32> mcds;
  // 31 channels are asked for; bit 0 is standard output and bit 31 marks file descriptors, so the
  // first open gets bit 1 and the thirty-first gets 0.
  for (int i = 0; i < 31; i++) {
    std::string name = tmp.file("ch" + std::to_string(i));
    mcds.push_back(vpi_mcd_open(name.data()));
  }
  EXPECT_EQ(mcds[0], 0x00000002u);
  EXPECT_EQ(mcds[29], 0x40000000u);
  EXPECT_EQ(mcds[30], 0u) << "only thirty channels";
  // Closing returns the bits that could not be closed; standard output stays open.
  EXPECT_EQ(vpi_mcd_close(1), 1u) << "standard output is never closed";
  EXPECT_EQ(vpi_mcd_close(0x80000001u), 0x80000001u);
  EXPECT_STREQ(vpi_mcd_name(1), "stdout");
  // With bits 1 and 2 set, the name given is that of ch0, the channel on bit 1.
  EXPECT_EQ(std::string(vpi_mcd_name(6)), tmp.file("ch0"));
  EXPECT_EQ(vpi_mcd_close(2), 0u);
  testing::internal::CaptureStdout();
  // Writing to a descriptor that includes a closed channel returns -1, though standard output
  // still receives the text, as the captured x shows.
  EXPECT_EQ(vpi_mcd_printf(3, "x"), -1) << "channel 1 is closed now";
  EXPECT_EQ(vpi_mcd_printf(0x80000003u, "x"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "x");
  PLI_INT32 fd = vpi_fopen(tmp.file("f1").c_str(), "w");
  // File descriptors have bit 31 set, apart from the channel bits.
  EXPECT_EQ(PLI_UINT32(fd), 0x80000003u);
  ASSERT_NE(vpi_get_file(fd), nullptr);
  EXPECT_EQ(vpi_mcd_close(PLI_UINT32(fd)), 0u);
  // After closing, the same descriptor number is given to the next file.
  EXPECT_EQ(PLI_UINT32(vpi_fopen(tmp.file("f2").c_str(), "w")), 0x80000003u) << "freed descriptors are reused";
  // A file descriptor that was never opened has no FILE.
  EXPECT_EQ(vpi_get_file(PLI_INT32(0x80000009u)), nullptr);
}

TEST_F(QvxApi, GlobalQueriesAndControl) {
  // Sets the precision directly, without a design.
  vpip_set_time_precision(-12);
  EXPECT_EQ(vpi_get(vpiTimePrecision, nullptr), -12);
  testing::internal::CaptureStderr();
  // A property that has no global value returns -1 with an error message; an unsupported
  // vpi_control returns 0.
  EXPECT_EQ(vpi_get(vpiSize, nullptr), -1);
  EXPECT_EQ(vpi_control(vpiReset, 1), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vpi error: bad global property: 4\nUnsupported VPI control operation 68.\n");
  EXPECT_EQ(vpi_get(0x1000002, nullptr), 2);
  EXPECT_STREQ(vpi_get_str(0x1000002, nullptr), "TYPICAL");
  s_vpi_vlog_info info;
  EXPECT_EQ(vpi_get_vlog_info(&info), 1);
  EXPECT_STREQ(info.version, "14.0 (devel)");
}

TEST_F(QvxApi, DefinitionIterator) {
  // Before any task is registered the iterator is null.
  EXPECT_EQ(vpi_iterate(vpiUserSystf, nullptr), nullptr);
  register_task("$sys_one", probe);
  vpiHandle sys = vpi_handle_by_name("none", nullptr);
  EXPECT_EQ(sys, nullptr);
  s_vpi_systf_data tf;
  memset(&tf, 0, sizeof tf);
  tf.type = vpiSysTask;
  tf.tfname = "$user_two";
  tf.calltf = probe;
  vpiHandle first = vpi_iterate(vpiUserSystf, nullptr);
  ASSERT_NE(first, nullptr);
  vpiHandle d1 = vpi_scan(first);
  // The first definition, $sys_one, is marked system-defined and its iterator freed before
  // $user_two is registered.
  vpip_make_systf_system_defined(d1);
  vpi_free_object(first);
  vpiHandle two = vpi_register_systf(&tf);
  vpiHandle it = vpi_iterate(vpiUserSystf, nullptr);
  ASSERT_NE(it, nullptr);
  EXPECT_EQ(vpi_scan(it), two) << "system-defined definitions are skipped";
  EXPECT_EQ(vpi_scan(it), nullptr);
  // A definition handle takes no user data, so vpi_put_userdata returns 0.
  EXPECT_EQ(vpi_put_userdata(two, nullptr), 0) << "only calls keep user data";
}

}  // namespace

namespace {

// The arguments are $time and $realtime; records $time in decimal, $realtime to three places and
// the length of $time's binary string, then 2.5 in the call scope's unit converted to simulation
// ticks.
PLI_INT32 time_probe(PLI_BYTE8*) {
  std::vector<vpiHandle> a = call_args();
  s_vpi_value rv;
  rv.format = vpiRealVal;
  vpi_get_value(a[1], &rv);
  char real_text[32];
  snprintf(real_text, sizeof real_text, "%.3f", rv.value.real);
  // $time's binary string has 64 characters, the width of a time value.
  events.push_back(str_value(a[0], vpiDecStrVal) + " " + real_text + " " + std::to_string(str_value(a[0], vpiBinStrVal).size()));
  __vpiScope* scope = static_cast<__vpiScope*>(vpi_handle(vpiScope, vpi_handle(vpiSysTfCall, nullptr)));
  // The scope's unit is ns and the precision ps, so 2.5 becomes 2500 ticks.
  events.push_back(std::to_string(vpip_scaled_real_to_time64(2.5, scope)));
  return 0;
}

TEST_F(QvxApi, TimeScaling) {
  testkit::TempDir tmp;
  // Delays count simulation ticks of 1 ps: 1499 ticks is 1.499 ns, so $time in the unit of ns
  // gives 1 and $realtime 1.499; one tick more gives 1.500, which rounds to 2.
  std::string path = tmp.write("t.qvx",
                               ":qbl_version \"14.0 (devel)\";\n:vpi_time_precision - 12;\n"
                               "S_top .scope module, \"top\" \"top\" 0 1;\n .timescale -9 -10;\n"
                               "T_0 ;\n    %delay 1499, 0;\n    %vpi_call 0 1 \"$tm\", $time, $realtime {0 0 0};\n"
                               "    %delay 1, 0;\n    %vpi_call 0 2 \"$tm\", $time, $realtime {0 0 0};\n    %end;\n"
                               "    .thread T_0;\n:file_names 1;\n    \"t.v\";\n");
  qvx_init(nullptr, 0, nullptr);
  register_task("$tm", time_probe);
  EXPECT_EQ(qvx_run(path.c_str()), 0);
  std::vector<std::string> expect = {"1 1.499 64", "2500", "2 1.500 64", "2500"};
  EXPECT_EQ(events, expect);
}

}  // namespace
