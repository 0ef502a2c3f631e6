// Snapshot files of a paused transient analysis: snsave writes the engine's state, snload
// reads a netlist and a snapshot and leaves the circuit paused, ready for resume.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "analysis.h"
#include "cktdefs.h"
#include "commands.h"
#include "deck_source.h"
#include "frontend.h"
#include "niter.h"
#include "simctl.h"
#include "streams.h"
#include "tskdefs.h"
#include "wordlist.h"

namespace {

// Writes one block as a 32-bit size followed by that many bytes; a null DATA writes only a zero
// size, so the reader sees an empty block in the same place. For example, 24 bytes of data give
// the size 24 and then the 24 bytes. SIZE is narrowed to int32_t. NULL_MESSAGE, when given, is the
// name printed with the warning.
void put_block(FILE* fp, const void* data, long size, const char* null_message) {
  if (!data) {
    int32_t zero = 0;
    fwrite(&zero, sizeof zero, 1, fp);
    if (null_message) fprintf(stderr, "%s is NULL, zero written\n", null_message);
    return;
  }
  int32_t n = (int32_t)size;
  fwrite(&n, sizeof n, 1, fp);
  if (n > 0) fwrite(data, 1, (size_t)n, fp);
}

// Position of the analysis named "TRAN" in the simulator's table, or -1 when none is registered; a
// job's JOBtype is such a position, so comparing with this result tells whether a job is a
// transient analysis.
int tran_index() {
  for (int i = 0; i < ft_sim->numAnalyses; i++)
    if (strcmp(ft_sim->analyses[i]->name, "TRAN") == 0) return i;
  return -1;
}

// Reads one block into OUT. A block whose size is not EXPECTED (when EXPECTED >= 0) is refused:
// reading past it would fill the circuit with data of another layout.
bool get_block(FILE* fp, std::vector<char>* out, long expected, const char* what) {
  // A negative size or a short read of the size word fails before any data is read.
  int32_t n = 0;
  if (fread(&n, sizeof n, 1, fp) != 1 || n < 0) {
    err_printf("Unable to read vector %s\n", what);
    return false;
  }
  // An empty block is accepted only where no size or a size of zero was asked for: with EXPECTED
  // 80 a zero size fails, and with EXPECTED -1 it succeeds and leaves OUT empty.
  if (n == 0) {
    err_printf("size for vector %s is 0\n", what);
    out->clear();
    return expected <= 0;
  }
  if (expected >= 0 && n != expected) {
    err_printf("expected %ld, but got %d for %s\n", expected, n, what);
    return false;
  }
  out->assign((size_t)n, 0);
  if (fread(out->data(), 1, (size_t)n, fp) != (size_t)n) {
    err_printf("Unable to read vector %s\n", what);
    return false;
  }
  return true;
}

// Bytes of one right-hand-side vector: one double more than CKTnextEqNumber, so a circuit with
// CKTnextEqNumber 5 gives 6 * 8 = 48 bytes.
long rhs_bytes(const CKTcircuit* ckt) { return (long)(ckt->CKTnextEqNumber + 1) * (long)sizeof(double); }

}  // namespace

void com_snsave(wordlist* words) {
  circinfo* ci = ft_curckt;
  if (!ci) {
    fprintf(stderr, "Warning: there is no circuit loaded.\n    Command 'snsave' is ignored.\n");
    return;
  }
  CKTcircuit* ckt = ci->ci_circuit;
  if (!ckt) {
    fprintf(stderr, "Warning: circuit not parsed.\n    Command 'snsave' is ignored.\n");
    return;
  }
  if (ckt->CKTflags & CKTF_HAS_CODE_MODELS) {
    fprintf(stderr, "Warning: snsave not implemented for PLEXA A devices.\n    Command 'snsave' will be ingnored!\n");
    return;
  }
  TSKtask* task = ci->ci_runTask;
  // Only the first job of the run task is looked at, and it must be the transient analysis.
  if (!task || !task->jobs || task->jobs->JOBtype != tran_index()) {
    fprintf(stderr, "Warning: Only saving of tran analysis is implemented\n");
    return;
  }
  const char* file = words->wl_word;
  FILE* fp = fopen(file, "wb");
  if (!fp) {
    err_printf("Error: Couldn't open \"%s\" for writing\n", file);
    return;
  }
  // The leading word is the size of CKTcircuit, which snload compares with its own; a build whose
  // circuit record differs in size refuses the file.
  int32_t version = (int32_t)sizeof(CKTcircuit);
  fwrite(&version, sizeof version, 1, fp);
  // The whole circuit record is written as raw bytes, pointers included; snload takes only its
  // numeric fields from it.
  fwrite(ckt, sizeof(CKTcircuit), 1, fp);
  // One state vector per integration order up to CKTintegMaxOrder + 1, capped at CKT_MAX_STATES: a
  // maximum order of 2 writes four blocks of CKTstateCount doubles each.
  for (int i = 0; i <= ckt->CKTintegMaxOrder + 1 && i < CKT_MAX_STATES; i++) {
    std::string what = "ckt->CKTstates[" + std::to_string(i) + "]";
    put_block(fp, ckt->CKTstates[i], (long)ckt->CKTstateCount * 8, what.c_str());
  }
  const struct {
    double* v;
    const char* name;
  } rhs[] = {{ckt->CKTrhs, "ckt->CKTrhs"},   {ckt->CKTrhsOld, "ckt->CKTrhsOld"},
             {ckt->CKTrhsSpare, "ckt->CKTrhsSpare"}, {ckt->CKTirhs, "ckt->CKTirhs"},
             {ckt->CKTirhsOld, "ckt->CKTirhsOld"}, {ckt->CKTirhsSpare, "ckt->CKTirhsSpare"}};
  for (const auto& r : rhs) put_block(fp, r.v, rhs_bytes(ckt), r.name);
  put_block(fp, ckt->CKTbreaks, (long)ckt->CKTbreakCount * 8, "ckt->CKTbreaks");
  // The task record itself is written without a message when null; the name blocks that follow add
  // the terminating NUL to their size.
  put_block(fp, task, sizeof(TSKtask), nullptr);
  put_block(fp, task->TSKname, task->TSKname ? (long)strlen(task->TSKname) + 1 : 0, "task->TSKname");
  JOB* job = task->jobs;
  // The job's size comes from the analysis table entry for its kind, so the whole
  // analysis-specific record is written.
  put_block(fp, job, ft_sim->analyses[job->JOBtype]->size, "task->jobs");
  put_block(fp, job->JOBname, job->JOBname ? (long)strlen(job->JOBname) + 1 : 0, "task->jobs->JOBname");
  CKTstatistics* st = ckt->CKTstat;
  put_block(fp, st, sizeof(CKTstatistics), "ckt->CKTstat");
  long kinds = CKTkinds(ckt);
  // STATdevNum has one int per device kind, while devCounts and devTimes have one extra entry; a
  // missing statistics record writes three empty blocks.
  put_block(fp, st ? st->STATdevNum : nullptr, kinds * (long)sizeof(int), "ckt->CKTstat->STATdevNum");
  put_block(fp, st ? st->devCounts : nullptr, (kinds + 1) * (long)sizeof(int), "ckt->CKTstat->devCounts");
  put_block(fp, st ? st->devTimes : nullptr, (kinds + 1) * 8, "ckt->CKTstat->devTimes");
  // Event data is never written: this is always a zero-size block, and the warning is printed only
  // when the circuit has no event data.
  put_block(fp, nullptr, 0, ckt->evt ? nullptr : "ckt->evt");
  put_block(fp, ckt->enh, sizeof(CKTenhData), "ckt->enh");
  // Both a stream error during writing and a failing close count as failure, so a partly written
  // file is reported rather than announced as saved.
  bool ok = !ferror(fp);
  if (fclose(fp) != 0) ok = false;
  if (!ok) {
    err_printf("Error: writing \"%s\" failed\n", file);
    return;
  }
  out_printf("Snapshot saved to %s.\n", file);
}

void com_snload(wordlist* words) {
  // A loaded circuit blocks the load unless its name contains "script".
  if (ft_curckt && ft_curckt->ci_name.find("script") == std::string::npos) {
    err_printf("Error: there is already a circuit loaded.\n");
    return;
  }
  std::string netlist = words->wl_word, file = words->wl_next->wl_word;
  // The netlist is sourced as by the source command; the record it leaves current is the one the
  // snapshot is loaded into.
  inp_source_command({netlist});
  circinfo* ci = ft_curckt;
  if (!ci || !ci->ci_circuit) return;
  CKTcircuit* ckt = ci->ci_circuit;
  // Setup and temperature run first so that the state count and equation numbers of the live
  // circuit exist to compare with the snapshot.
  if (CKTsetup(ckt) || CKTtemperature(ckt)) {
    err_printf("Some error in the CKT setup fncts!\n");
    return;
  }
  // Without allocated right-hand-side vectors the saved vectors would have nowhere to go.
  if (!ckt->CKTrhs) NIallocVectors(ckt);
  FILE* fp = fopen(file.c_str(), "rb");
  if (!fp) {
    err_printf("Error: Couldn't open \"%s\" for reading\n", file.c_str());
    return;
  }
  // The guard closes the file on every return below, including each refusal.
  struct closer {
    FILE* f;
    ~closer() { fclose(f); }
  } guard{fp};
  int32_t version = 0;
  if (fread(&version, sizeof version, 1, fp) != 1) {
    err_printf("Unable to read spice version from snapshot.\n");
    return;
  }
  if (version != (int32_t)sizeof(CKTcircuit)) {
    err_printf("loaded num: %d, expected num: %ld\n", version, (long)sizeof(CKTcircuit));
    err_printf("Error: snapshot saved with different version of spice\n");
    return;
  }
  std::vector<char> raw(sizeof(CKTcircuit));
  if (fread(raw.data(), 1, raw.size(), fp) != raw.size()) {
    err_printf("Unable to read spice circuit from snapshot.\n");
    return;
  }
  // The saved record is copied out of the byte buffer into a local so its numeric fields can be
  // read; its pointers are never used.
  CKTcircuit saved;
  memcpy(static_cast<void*>(&saved), raw.data(), sizeof saved);
  // Every block is checked before anything of the circuit changes.
  auto refuse = []() { err_printf("Error: snapshot does not match the circuit, nothing loaded\n"); };
  std::vector<std::vector<char>> states;
  // The loop bound uses the saved maximum order so exactly as many state blocks are read as snsave
  // wrote, while each block must have the live state count's size.
  for (int i = 0; i <= saved.CKTintegMaxOrder + 1 && i < CKT_MAX_STATES; i++) {
    std::string what = "ckt->CKTstates[" + std::to_string(i) + "]";
    states.emplace_back();
    if (!get_block(fp, &states.back(), (long)ckt->CKTstateCount * 8, what.c_str())) return refuse();
  }
  // A different state count or equation count means the netlist does not match the one the
  // snapshot was taken from.
  if (saved.CKTstateCount != ckt->CKTstateCount || saved.CKTnextEqNumber != ckt->CKTnextEqNumber) return refuse();
  const char* rhs_names[] = {"ckt->CKTrhs",  "ckt->CKTrhsOld",  "ckt->CKTrhsSpare",
                             "ckt->CKTirhs", "ckt->CKTirhsOld", "ckt->CKTirhsSpare"};
  std::vector<std::vector<char>> rhs(6);
  for (int k = 0; k < 6; k++)
    if (!get_block(fp, &rhs[k], rhs_bytes(ckt), rhs_names[k])) return refuse();
  std::vector<char> breaks, task, tname, job, jname, stat, devnum, counts, times, evt, enh;
  if (!get_block(fp, &breaks, (long)saved.CKTbreakCount * 8, "ckt->CKTbreaks")) return refuse();
  if (!get_block(fp, &task, sizeof(TSKtask), "lname")) return refuse();
  if (!get_block(fp, &tname, -1, "ft_curckt->ci_curTask->TSKname")) return refuse();
  int tran = tran_index();
  // Without a TRAN analysis the expected job size is 0, which only an empty job block passes, and
  // the empty check below then refuses it.
  long job_size = tran >= 0 ? ft_sim->analyses[tran]->size : 0;
  if (!get_block(fp, &job, job_size, "lname")) return refuse();
  if (!get_block(fp, &jname, -1, "ft_curckt->ci_curTask->jobs->JOBname")) return refuse();
  long kinds = CKTkinds(ckt);
  if (!get_block(fp, &stat, sizeof(CKTstatistics), "ckt->CKTstat")) return refuse();
  // The device-number block is accepted at any size.
  if (!get_block(fp, &devnum, -1, "ckt->CKTstat->STATdevNum")) return refuse();
  if (!get_block(fp, &counts, (kinds + 1) * (long)sizeof(int), "ckt->CKTstat->devCounts")) return refuse();
  if (!get_block(fp, &times, (kinds + 1) * 8, "ckt->CKTstat->devTimes")) return refuse();
  {
    int32_t n = 0;
    // The event block must be exactly a zero size word, matching what snsave always writes.
    if (fread(&n, sizeof n, 1, fp) != 1 || n != 0) {
      err_printf("expected 0, but got %d for ckt->evt\n", n);
      return refuse();
    }
  }
  if (!get_block(fp, &enh, sizeof(CKTenhData), "ckt->enh")) return refuse();
  // Empty task, job or breakpoint blocks leave nothing to restore from, so they are refused too.
  if (task.empty() || job.empty() || breaks.empty()) return refuse();
  const JOB* saved_job = reinterpret_cast<const JOB*>(job.data());
  if (saved_job->JOBtype != tran) return refuse();
  TSKtask* run_task = ci->ci_defaultTask;
  JOB* live = nullptr;
  // The last transient job of the default task becomes the live job whose settings are restored.
  for (JOB* j = run_task ? run_task->jobs : nullptr; j; j = j->JOBnextJob)
    if (j->JOBtype == tran) live = j;
  if (!live) {
    err_printf("error in CKTnames\n");
    return;
  }
  // The numbers of the saved records; the live records keep their pointers.
  ckt->CKTcurTime = saved.CKTcurTime;
  ckt->CKTcurStep = saved.CKTcurStep;
  memcpy(ckt->CKTpastSteps, saved.CKTpastSteps, sizeof saved.CKTpastSteps);
  ckt->CKTcircTemp = saved.CKTcircTemp;
  ckt->CKTnominalTemp = saved.CKTnominalTemp;
  ckt->CKTthermalVolt = saved.CKTthermalVolt;
  memcpy(ckt->CKTintegCoeffs, saved.CKTintegCoeffs, sizeof saved.CKTintegCoeffs);
  ckt->CKTintegOrder = saved.CKTintegOrder;
  ckt->CKTintegMaxOrder = saved.CKTintegMaxOrder;
  ckt->CKTintegMethod = saved.CKTintegMethod;
  ckt->CKTtrapMix = saved.CKTtrapMix;
  ckt->CKTmodeWord = saved.CKTmodeWord;
  ckt->CKTbreakCount = saved.CKTbreakCount;
  ckt->CKTatBreakpoint = saved.CKTatBreakpoint;
  ckt->CKTsavedDelta = saved.CKTsavedDelta;
  ckt->CKTbreakMinGap = saved.CKTbreakMinGap;
  ckt->CKTminStep = saved.CKTminStep;
  ckt->CKTstopTime = saved.CKTstopTime;
  ckt->CKTprintStep = saved.CKTprintStep;
  ckt->CKTstepCeiling = saved.CKTstepCeiling;
  ckt->CKTstartTime = saved.CKTstartTime;
  ckt->CKTtruncFactor = saved.CKTtruncFactor;
  // Each state vector is replaced by a fresh one of CKTstateCount + 1 doubles holding the saved
  // bytes.
  for (size_t i = 0; i < states.size(); i++) {
    tfree(ckt->CKTstates[i]);
    ckt->CKTstates[i] = TMALLOC(double, ckt->CKTstateCount + 1);
    memcpy(ckt->CKTstates[i], states[i].data(), states[i].size());
  }
  double* rhsv[] = {ckt->CKTrhs, ckt->CKTrhsOld, ckt->CKTrhsSpare, ckt->CKTirhs, ckt->CKTirhsOld, ckt->CKTirhsSpare};
  for (int k = 0; k < 6; k++)
    if (rhsv[k]) memcpy(rhsv[k], rhs[k].data(), rhs[k].size());
  tfree(ckt->CKTbreaks);
  // The breakpoint table is sized from the saved count, already copied into the circuit above, and
  // filled from the saved block of the same count.
  ckt->CKTbreaks = TMALLOC(double, ckt->CKTbreakCount + 1);
  memcpy(ckt->CKTbreaks, breaks.data(), breaks.size());
  // Only the task fields from TSKtemp to the end are copied; the fields before it keep their live
  // values.
  const size_t task_from = offsetof(TSKtask, TSKtemp);
  memcpy(reinterpret_cast<char*>(run_task) + task_from, task.data() + task_from, sizeof(TSKtask) - task_from);
  const size_t job_from = offsetof(TRANjob, TRANfinalTime), job_to = offsetof(TRANjob, TRANplot);
  // Only the job bytes from TRANfinalTime up to, not including, TRANplot are taken from the
  // snapshot, so the live job keeps its header and its plot field.
  memcpy(reinterpret_cast<char*>(live) + job_from, job.data() + job_from, job_to - job_from);
  // Of the enhancement data only the two breakpoint values are restored, and only when the live
  // circuit has such a record.
  if (ckt->enh) {
    CKTenhData e;
    memcpy(static_cast<void*>(&e), enh.data(), sizeof e);
    ckt->enh->breakpointCurrent = e.breakpointCurrent;
    ckt->enh->breakpointLast = e.breakpointLast;
  }
  // The restored task and job become the running ones, and a new output plot with a "time" scale
  // over all circuit names is opened into the job's plot field.
  ci->ci_runTask = run_task;
  ckt->CKTactiveJob = live;
  int count = 0;
  IFuid* names = nullptr;
  IFuid time_uid = nullptr;
  IFfrontEnd* fe = ENGfrontEnd();
  auto* tj = reinterpret_cast<TRANjob*>(live);
  if (CKTnames(ckt, &count, &names) ||
      fe->IFmakeUid(ckt, &time_uid, nullptr, const_cast<char*>("time"), UID_OTHER, nullptr) ||
      fe->OUTpOpen(ckt, live, live->JOBname, time_uid, IF_REAL, count, names, IF_REAL, &tj->TRANplot)) {
    err_printf("error in CKTnames\n");
    tfree(names);
    return;
  }
  tfree(names);
  // Marks the circuit as running, the state the resume command continues from.
  ci->ci_running = true;
}
