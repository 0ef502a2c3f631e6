#pragma once
// The parallel load of the large transistor families. The instances of a kind are gathered
// once into an array; each load splits the array statically over the OpenMP threads (the
// first count % threads parts one longer), every thread evaluates its instances into their
// own stamp records, and then one thread stamps all records in array order. Evaluation
// touches nothing shared and the stamping order is fixed, so the matrix and right-hand side
// come out bit-identical for any thread count.

#include "alloc.h"
#include "cktdefs.h"

// The half-open range [*FIRST, *END) of part PART when COUNT items are split into PARTS.
void DEVsplit(int count, int parts, int part, int* first, int* end);

// Threads a parallel load uses now.
int DEVloadThreads();

// Calls BODY(CTX, FIRST, END) once for each part of COUNT items on the thread team; returns
// when all parts are done.
void DEVparallelRun(int count, void (*body)(void* ctx, int first, int end), void* ctx);

// Instances of one kind gathered in model and instance list order. Owned by the family's
// first model record (a plain zero-filled record), so it is released explicitly.
struct DEVinstanceArray {
  GENinstance** items;
  int* errors;  // one evaluation result per instance, so no load allocates
  int count;
};

// Rebuilds the array from the kind's model list.
void DEVinstanceArrayBuild(DEVinstanceArray* array, GENmodel* models);
void DEVinstanceArrayFree(DEVinstanceArray* array);

// One parallel load: EVAL(ckt, instance) fills the instance's stamp record (and returns 0 or
// an error code), STAMP(ckt, instance) adds the record to the matrix and right-hand side.
// When evaluations fail, the error of the first failing instance in array order is returned
// and nothing is stamped.
template <class I, int (*EVAL)(CKTcircuit*, I*), void (*STAMP)(CKTcircuit*, I*)>
int DEVparallelLoad(CKTcircuit* ckt, const DEVinstanceArray& array) {
  struct Job {
    CKTcircuit* ckt;
    GENinstance** items;
    int* errors;
  };
  // One error slot per instance keeps the reported failure independent of the schedule.
  Job job{ckt, array.items, array.errors};
  DEVparallelRun(
      array.count,
      [](void* p, int first, int end) {
        Job* j = static_cast<Job*>(p);
        for (int k = first; k < end; k++) j->errors[k] = EVAL(j->ckt, reinterpret_cast<I*>(j->items[k]));
      },
      &job);
  int err = OK;
  for (int k = 0; k < array.count && err == OK; k++) err = array.errors[k];
  if (err) return err;
  for (int k = 0; k < array.count; k++) STAMP(ckt, reinterpret_cast<I*>(array.items[k]));
  return OK;
}
