/*
 * Runs analysis jobs on test-kit circuits and keeps their output. While a JobRun exists it swaps
 * the engine's global front end for a table of callbacks: opening output appends a Plot to plots,
 * each data call appends one row, and the rest do nothing. The constructor clears plots, makes its
 * own task and one job; real, integer, node and uid set job parameters by id; go() runs the task
 * with console output captured and discarded. The destructor deletes the task and puts the earlier
 * front end back.
 */
#include "jobrun.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis.h"

namespace devkit {

// A deque, so a Plot handed to the engine as an output handle keeps its address as later plots are
// appended.
std::deque<Plot> plots;

bool Plot::has(const std::string& n) const {
  for (const std::string& s : names)
    if (s == n) return true;
  return false;
}

// Uses the first column with that name; a missing name or a row past the end records a test
// failure and gives NaN in both parts.
std::complex<double> Plot::at(const std::string& n, size_t i) const {
  for (size_t c = 0; c < names.size(); c++)
    if (names[c] == n && i < rows.size()) return rows[i][c];
  ADD_FAILURE() << "no vector " << n << " at row " << i << " in plot " << name;
  return {NAN, NAN};
}

namespace {

// Generated names are never released, and a deque never moves its strings, so each pointer handed
// out stays valid for the rest of the process.
std::deque<std::string> uids;

// Joins an owner and a name with '#', for example owner "d1" and name "rs" give "d1#rs"; no node
// is ever created for a name.
int makeUid(CKTcircuit*, IFuid* out, IFuid owner, IFuid n, int, CKTnodeEntry** node) {
  uids.push_back(owner ? std::string(owner) + "#" + n : std::string(n));
  *out = uids.back().data();
  if (node) *node = nullptr;
  return OK;
}
int releaseUid(CKTcircuit*, IFuid, int) { return OK; }
int noPause() { return 0; }
double clock0() { return 0; }
int error(int, const char*, IFuid*) { return 0; }
int reportf(int, const char*, ...) { return 0; }
// Serves both output-opening slots of the table. The plot's name, vector names and complex flag
// are taken from the analysis, and the new Plot itself becomes the output handle.
int pOpen(CKTcircuit*, JOB*, IFuid name, IFuid, int, int count, IFuid* names, int type, void** out) {
  plots.emplace_back();
  plots.back().name = name ? name : "";
  for (int i = 0; i < count; i++) plots.back().names.push_back(names[i]);
  plots.back().complexData = type == IF_COMPLEX;
  *out = &plots.back();
  return OK;
}
// A missing reference value is stored as 0, and real data is stored with a zero imaginary part, so
// every row holds one complex value per vector.
int pData(void* plot, IFvalue* ref, IFvalue* v) {
  Plot* p = static_cast<Plot*>(plot);
  p->ref.push_back(ref ? ref->rValue : 0);
  std::vector<std::complex<double>> row;
  for (int i = 0; i < v->v.numValue; i++)
    row.emplace_back(p->complexData ? std::complex<double>(v->v.vec.cVec[i].real, v->v.vec.cVec[i].imag)
                                    : std::complex<double>(v->v.vec.rVec[i], 0));
  p->rows.push_back(row);
  return OK;
}
int pClose(void*) { return OK; }
int wRef(void*, IFvalue*, void**) { return OK; }
int wData(void*, int, IFvalue*, void*) { return OK; }
int domain(void*, IFuid, int, IFvalue*) { return OK; }
int endDomain(void*) { return OK; }
int attribute(void*, IFuid, int, IFvalue*) { return OK; }
IFfrontEnd frontEnd = {makeUid, releaseUid, noPause, clock0, error, reportf, pOpen, pData,
                       pOpen,   wRef,       wData,   pClose, pClose, domain, endDomain, attribute};

}  // namespace

JobRun::JobRun(Circuit& c, int kind) : c_(c) {
  install();
  static bool registered = false;
  // The flag stays false if registration fails, so the next JobRun tries again.
  if (!registered) registered = ANALregisterAll() == OK;
  savedFrontEnd_ = SPfrontEnd;
  // Clearing plots here means a test only finds plots written by its own run.
  SPfrontEnd = &frontEnd;
  plots.clear();
  CKTnewTask(c.ckt(), &task_, c.uid("job-task"), nullptr);
  CKTnewAnal(c.ckt(), kind, c.uid("job"), &job_, task_);
}

JobRun::~JobRun() {
  CKTdelTask(c_.ckt(), task_);
  SPfrontEnd = savedFrontEnd_;
}

void JobRun::real(int id, double v) {
  IFvalue val;
  val.rValue = v;
  EXPECT_EQ(CKTsetAnalPm(c_.ckt(), job_, id, &val, nullptr), 0);
}

void JobRun::integer(int id, int v) {
  IFvalue val;
  val.iValue = v;
  EXPECT_EQ(CKTsetAnalPm(c_.ckt(), job_, id, &val, nullptr), 0);
}

void JobRun::node(int id, const std::string& n) {
  IFvalue val;
  val.nValue = CKTnum2nod(c_.ckt(), c_.node(n));
  EXPECT_EQ(CKTsetAnalPm(c_.ckt(), job_, id, &val, nullptr), 0);
}

void JobRun::uid(int id, const std::string& n) {
  IFvalue val;
  val.uValue = c_.uid(n);
  EXPECT_EQ(CKTsetAnalPm(c_.ckt(), job_, id, &val, nullptr), 0);
}

// The engine's printed output is captured for the length of the run and thrown away; only the
// error code comes back.
int JobRun::go() {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int err = CKTrunTask(c_.ckt(), 1, task_);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  return err;
}

}  // namespace devkit
