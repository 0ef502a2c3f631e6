/*
 * Provides callback walkers over node chains. Each calls cb on nodes in chain order and stops at
 * the first status other than Walk_Continue, passing it back up through every level of recursion.
 * A statement is always given to cb before the statements nested in it. Nodes_Utils adds chain
 * helpers: length, appending a chain to a node's chain field, and building a chain from a
 * first/last pair. The pair lets each append link directly after the last element without
 * rescanning.
 */
#include "vhdl/vhdl_nodes_walk.h"

#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_nodes_meta.h"

namespace Vhdl::Nodes_Walk {

using namespace Vhdl::Nodes;

namespace {
Iir Strip_Reference_Name(Iir n) {
  return Get_Kind(n) == Iir_Kind_Reference_Name ? Get_Named_Entity(n) : n;
}
}  // namespace

Walk_Status Walk_Chain(Iir chain, const Walk_Cb& cb) {
  for (Iir n = chain; n != Null_Iir; n = Get_Chain(n)) {
    Walk_Status s = cb(n);
    if (s != Walk_Continue) return s;
  }
  return Walk_Continue;
}

Walk_Status Walk_Sequential_Statements(Iir chain, const Walk_Cb& cb) {
  for (Iir s = chain; s != Null_Iir; s = Get_Chain(s)) {
    Walk_Status st = cb(s);
    if (st != Walk_Continue) return st;
    Iir_Kind k = Get_Kind(s);
    // The range test relies on the sequential statement kinds being numbered contiguously in the
    // kind enumeration.
    HDL_ASSERT(k >= Iir_Kind_Simple_Signal_Assignment_Statement && k <= Iir_Kind_Suspend_State_Statement);
    switch (k) {
      case Iir_Kind_For_Loop_Statement:
      case Iir_Kind_While_Loop_Statement:
        st = Walk_Sequential_Statements(Get_Sequential_Statement_Chain(s), cb);
        if (st != Walk_Continue) return st;
        break;
      case Iir_Kind_Case_Statement:
        for (Iir a = Get_Case_Statement_Alternative_Chain(s); a != Null_Iir; a = Get_Chain(a)) {
          st = Walk_Sequential_Statements(Get_Associated_Chain(a), cb);
          if (st != Walk_Continue) return st;
        }
        break;
      case Iir_Kind_If_Statement:
        // The if statement's own chain is its first branch. Each Else_Clause node then carries the
        // chain of the next elsif or else branch.
        for (Iir c = s; c != Null_Iir; c = Get_Else_Clause(c)) {
          st = Walk_Sequential_Statements(Get_Sequential_Statement_Chain(c), cb);
          if (st != Walk_Continue) return st;
        }
        break;
      default:
        break;
    }
  }
  return Walk_Continue;
}

Walk_Status Walk_Assignment_Target(Iir target, const Walk_Cb& cb) {
  // A Reference_Name target is replaced by its named entity before the aggregate test.
  target = Strip_Reference_Name(target);
  if (Get_Kind(target) == Iir_Kind_Aggregate) {
    // An aggregate target is split into the expressions of its choices, recursively, and only the
    // leaves reach cb.
    for (Iir c = Get_Association_Choices_Chain(target); c != Null_Iir; c = Get_Chain(c)) {
      Walk_Status s = Walk_Assignment_Target(Get_Associated_Expr(c), cb);
      if (s != Walk_Continue) return s;
    }
    return Walk_Continue;
  }
  return cb(target);
}

Walk_Status Walk_Library_Units(Iir n, const Walk_Cb& cb) {
  switch (Get_Kind(n)) {
    case Iir_Kind_Design_File:
      for (Iir u = Get_First_Design_Unit(n); u != Null_Iir; u = Get_Chain(u)) {
        Walk_Status s = cb(u);
        if (s != Walk_Continue) return s;
      }
      return Walk_Continue;
    // A library is walked file by file, in the order of its design file chain.
    case Iir_Kind_Library_Declaration:
      for (Iir f = Get_Design_File_Chain(n); f != Null_Iir; f = Get_Chain(f)) {
        Walk_Status s = Walk_Library_Units(f, cb);
        if (s != Walk_Continue) return s;
      }
      return Walk_Continue;
    default:
      Vhdl::Errors::Error_Kind("walk_library_units", n);
  }
}

Walk_Status Walk_Concurrent_Statements(Iir chain, const Walk_Cb& cb) {
  for (Iir s = chain; s != Null_Iir; s = Get_Chain(s)) {
    Walk_Status st = Walk_Concurrent_Statement(s, cb);
    if (st != Walk_Continue) return st;
  }
  return Walk_Continue;
}

Walk_Status Walk_Concurrent_Statement(Iir stmt, const Walk_Cb& cb) {
  switch (Get_Kind(stmt)) {
    // These statements contain no nested concurrent statements here, so only cb sees them.
    case Iir_Kind_Sensitized_Process_Statement:
    case Iir_Kind_Process_Statement:
    case Iir_Kind_Concurrent_Simple_Signal_Assignment:
    case Iir_Kind_Concurrent_Conditional_Signal_Assignment:
    case Iir_Kind_Concurrent_Selected_Signal_Assignment:
    case Iir_Kind_Concurrent_Assertion_Statement:
    case Iir_Kind_Concurrent_Procedure_Call_Statement:
    case Iir_Kind_Concurrent_Break_Statement:
    case Iir_Kind_Psl_Assert_Directive:
    case Iir_Kind_Psl_Assume_Directive:
    case Iir_Kind_Psl_Cover_Directive:
    case Iir_Kind_Psl_Restrict_Directive:
    case Iir_Kind_Component_Instantiation_Statement:
    case Iir_Kind_Psl_Default_Clock:
    case Iir_Kind_Simple_Simultaneous_Statement:
    case Iir_Kind_Simultaneous_Null_Statement:
    case Iir_Kind_Simultaneous_Procedural_Statement:
    case Iir_Kind_Simultaneous_Case_Statement:
    case Iir_Kind_Simultaneous_If_Statement:
    case Iir_Kind_Psl_Declaration:
    case Iir_Kind_Psl_Endpoint_Declaration:
      return cb(stmt);
    case Iir_Kind_Block_Statement: {
      Walk_Status s = cb(stmt);
      if (s != Walk_Continue) return s;
      return Walk_Concurrent_Statements(Get_Concurrent_Statement_Chain(stmt), cb);
    }
    case Iir_Kind_For_Generate_Statement: {
      Walk_Status s = cb(stmt);
      if (s != Walk_Continue) return s;
      // A for-generate's statements are in its body, not in the statement node itself.
      return Walk_Concurrent_Statements(Get_Concurrent_Statement_Chain(Get_Generate_Statement_Body(stmt)), cb);
    }
    case Iir_Kind_If_Generate_Statement: {
      Walk_Status s = cb(stmt);
      // The loop starts with the if-generate itself, whose body is the first branch, and stops as
      // soon as cb, on the statement or on any branch, returns another status.
      for (Iir c = stmt; s == Walk_Continue && c != Null_Iir; c = Get_Generate_Else_Clause(c))
        s = Walk_Concurrent_Statements(Get_Concurrent_Statement_Chain(Get_Generate_Statement_Body(c)), cb);
      return s;
    }
    case Iir_Kind_Case_Generate_Statement: {
      Walk_Status s = cb(stmt);
      for (Iir a = Get_Case_Statement_Alternative_Chain(stmt); s == Walk_Continue && a != Null_Iir; a = Get_Chain(a)) {
        // Alternatives with Same_Alternative_Flag set are skipped, so their Associated_Block is
        // not walked.
        if (Get_Same_Alternative_Flag(a)) continue;
        s = Walk_Concurrent_Statements(Get_Concurrent_Statement_Chain(Get_Associated_Block(a)), cb);
      }
      return s;
    }
    default:
      Vhdl::Errors::Error_Kind("walk_concurrent_statement", stmt);
  }
}

}  // namespace Vhdl::Nodes_Walk

namespace Vhdl::Nodes_Utils {

using namespace Vhdl::Nodes;

int Get_Chain_Length(Iir first) {
  int n = 0;
  for (Iir el = first; el != Null_Iir; el = Get_Chain(el)) n++;
  return n;
}

// The field number arrives as an int and is used as a Node_Field. When the field is empty, chain
// becomes its value. Otherwise the existing chain is walked to its end and chain is linked there,
// so the cost grows with the existing length.
void Append_Chain(Iir n, int field, Iir chain) {
  auto f = static_cast<Nodes_Meta::Node_Field>(field);
  Iir first = Nodes_Meta::Get_Iir(n, f);
  if (first == Null_Iir) {
    Nodes_Meta::Set_Iir(n, f, chain);
    return;
  }
  Iir last = first;
  while (Get_Chain(last) != Null_Iir) last = Get_Chain(last);
  Set_Chain(last, chain);
}

void Init_Sub_Chain(Iir& first, Iir& last) {
  first = Null_Iir;
  last = Null_Iir;
}

void Append_To_Sub_Chain(Iir& first, Iir& last, Iir el) {
  HDL_ASSERT(el != Null_Iir);
  // el is linked after last, but its own Chain field is left untouched. Anything already chained
  // after el stays attached.
  if (first == Null_Iir)
    first = el;
  else
    Set_Chain(last, el);
  last = el;
}

void Append_Sub_Chain(Iir& first, Iir& last, Iir sub_first, Iir sub_last) {
  HDL_ASSERT(sub_first != Null_Iir);
  if (first == Null_Iir)
    first = sub_first;
  else
    Set_Chain(last, sub_first);
  // sub_last is taken as given, not found by scanning.
  last = sub_last;
}

void Append_Chain_To_Sub_Chain(Iir& first, Iir& last, Iir chain) {
  HDL_ASSERT(chain != Null_Iir);
  if (first == Null_Iir)
    first = chain;
  else
    Set_Chain(last, chain);
  // The new last element is found by walking the appended chain to its end.
  Iir l = chain;
  while (Get_Chain(l) != Null_Iir) l = Get_Chain(l);
  last = l;
}

}  // namespace Vhdl::Nodes_Utils
