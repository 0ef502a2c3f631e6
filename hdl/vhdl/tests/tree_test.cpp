// Tree walks, chains, the tree dump and node images.

#include <gtest/gtest.h>

#include "common/errorout.h"
#include "common/errorout_console.h"
#include "common/files_map.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/options.h"
#include "testkit.h"
#include "vhdl/vhdl_disp_tree.h"
#include "vhdl/vhdl_errors.h"
#include "vhdl/vhdl_lists.h"
#include "vhdl/vhdl_nodes.h"
#include "vhdl/vhdl_nodes_meta.h"
#include "vhdl/vhdl_nodes_walk.h"

namespace {

using namespace Vhdl::Nodes;
using namespace Vhdl::Nodes_Walk;

// Messages go to a console handler with colour off, so stderr can be compared as plain text;
// Reset_Relaxed_Hint lets each test see the relaxed-rules hint afresh.
class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Errorout::Reset();
    Errorout::Console::Reset();
    Flags::Reset();
    Flags::Flag_Color_Diagnostics = Flags::Off;
    Options::Initialize();
    Errorout::Install_Console_Handler();
    Vhdl::Errors::Reset_Relaxed_Hint();
  }
  Types::Name_Id Id(const char* s) { return Name_Table::Get_Identifier(s); }
  // Makes a statement of kind K, labelled only when LABEL is given.
  Iir Stmt(Iir_Kind k, const char* label = nullptr) {
    Iir s = Create_Iir(k);
    if (label != nullptr) Set_Label(s, Id(label));
    return s;
  }
  // Links the nodes in order through Append_To_Sub_Chain and returns the head, or Null_Iir for an
  // empty list.
  Iir Chain(std::initializer_list<Iir> nodes) {
    Iir first = Null_Iir, last = Null_Iir;
    for (Iir n : nodes) Vhdl::Nodes_Utils::Append_To_Sub_Chain(first, last, n);
    return first;
  }
};

TEST_F(TreeTest, ChainsAndSubChains) {
  Iir a = Create_Iir(Iir_Kind_Null_Statement), b = Create_Iir(Iir_Kind_Null_Statement),
      c = Create_Iir(Iir_Kind_Null_Statement);
  // An empty chain has length 0.
  EXPECT_EQ(Vhdl::Nodes_Utils::Get_Chain_Length(Null_Iir), 0);
  Iir first, last;
  Vhdl::Nodes_Utils::Init_Sub_Chain(first, last);
  // b already points at c, so appending b brings in the whole two-node chain and last lands on c,
  // not on b.
  Set_Chain(b, c);
  Vhdl::Nodes_Utils::Append_Chain_To_Sub_Chain(first, last, b);
  EXPECT_EQ(first, b);
  EXPECT_EQ(last, c);
  EXPECT_EQ(Vhdl::Nodes_Utils::Get_Chain_Length(b), 2);
  // Appending Null_Iir fails an assertion.
  EXPECT_THROW(Vhdl::Nodes_Utils::Append_To_Sub_Chain(first, last, Null_Iir), Types::Assert_Failure);
  Iir proc = Create_Iir(Iir_Kind_Process_Statement);
  // Append_Chain adds at the end of the field's chain, so a comes before b.
  Vhdl::Nodes_Utils::Append_Chain(proc, Vhdl::Nodes_Meta::Field_Sequential_Statement_Chain, a);
  Vhdl::Nodes_Utils::Append_Chain(proc, Vhdl::Nodes_Meta::Field_Sequential_Statement_Chain, b);
  EXPECT_EQ(Get_Sequential_Statement_Chain(proc), a);
  EXPECT_EQ(Get_Chain(a), b);
}

TEST_F(TreeTest, ConcurrentWalkOrderAndAbort) {
  Iir p1 = Stmt(Iir_Kind_Process_Statement, "p1"), p2 = Stmt(Iir_Kind_Process_Statement, "p2"),
      p3 = Stmt(Iir_Kind_Process_Statement, "p3"), p4 = Stmt(Iir_Kind_Process_Statement, "p4");
  Iir inner = Stmt(Iir_Kind_Block_Statement, "inner");
  // outer holds g and p4; g's body holds inner, which holds p1, p2 and p3.
  Set_Concurrent_Statement_Chain(inner, Chain({p1, p2, p3}));
  Iir gen = Stmt(Iir_Kind_For_Generate_Statement, "g");
  Iir body = Create_Iir(Iir_Kind_Generate_Statement_Body);
  Set_Concurrent_Statement_Chain(body, inner);
  Set_Generate_Statement_Body(gen, body);
  Iir outer = Stmt(Iir_Kind_Block_Statement, "outer");
  Set_Concurrent_Statement_Chain(outer, Chain({gen, p4}));
  std::vector<Iir> seen;
  // Pre-order: each statement comes before the ones it contains. The generate body is not reported
  // itself; only its statements are.
  EXPECT_EQ(Walk_Concurrent_Statement(outer, [&](Iir n) { seen.push_back(n); return Walk_Continue; }), Walk_Continue);
  EXPECT_EQ(seen, (std::vector<Iir>{outer, gen, inner, p1, p2, p3, p4}));
  seen.clear();
  // Returning Walk_Abort at p2 stops the walk at once, skipping p3 and p4, and the abort is
  // returned to the caller.
  EXPECT_EQ(Walk_Concurrent_Statement(outer, [&](Iir n) {
              seen.push_back(n);
              return n == p2 ? Walk_Abort : Walk_Continue;
            }),
            Walk_Abort);
  EXPECT_EQ(seen, (std::vector<Iir>{outer, gen, inner, p1, p2}));
  // A null chain calls nothing and yields Walk_Continue.
  EXPECT_EQ(Walk_Concurrent_Statements(Null_Iir, [](Iir) { return Walk_Abort; }), Walk_Continue);
  testing::internal::CaptureStderr();
  // A generate body is not accepted as a concurrent statement: the walker writes its kind and an
  // unknown location to stderr and raises Internal_Error.
  EXPECT_THROW(Walk_Concurrent_Statement(body, [](Iir) { return Walk_Continue; }), Types::Internal_Error);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "walk_concurrent_statement: cannot handle IIR_KIND_GENERATE_STATEMENT_BODY (?\?:?\?:?\?)\n");
}

TEST_F(TreeTest, IfGenerateVisitsEveryClauseBody) {
  Iir a = Stmt(Iir_Kind_Process_Statement), b = Stmt(Iir_Kind_Process_Statement), c = Stmt(Iir_Kind_Process_Statement);
  Iir gen = Stmt(Iir_Kind_If_Generate_Statement, "ig");
  Iir elsif_clause = Create_Iir(Iir_Kind_If_Generate_Else_Clause);
  Iir else_clause = Create_Iir(Iir_Kind_If_Generate_Else_Clause);
  // bodies[0] belongs to the generate itself, bodies[1] to the elsif clause and bodies[2] to the
  // else clause, each holding one process.
  Iir bodies[3];
  Iir owners[3] = {gen, elsif_clause, else_clause};
  Iir stmts[3] = {a, b, c};
  for (int i = 0; i < 3; i++) {
    bodies[i] = Create_Iir(Iir_Kind_Generate_Statement_Body);
    Set_Concurrent_Statement_Chain(bodies[i], stmts[i]);
    Set_Generate_Statement_Body(owners[i], bodies[i]);
  }
  // The elsif clause hangs off the generate and the else clause off the elsif.
  Set_Generate_Else_Clause(gen, elsif_clause);
  Set_Generate_Else_Clause(elsif_clause, else_clause);
  std::vector<Iir> seen;
  Walk_Concurrent_Statement(gen, [&](Iir n) { seen.push_back(n); return Walk_Continue; });
  // The clauses are not reported, but the statements of every body are, in clause order.
  EXPECT_EQ(seen, (std::vector<Iir>{gen, a, b, c}));
}

TEST_F(TreeTest, SequentialWalkAndTargets) {
  Iir s1 = Stmt(Iir_Kind_Null_Statement), s2 = Stmt(Iir_Kind_Null_Statement), s3 = Stmt(Iir_Kind_Null_Statement);
  Iir ifs = Stmt(Iir_Kind_If_Statement);
  Set_Sequential_Statement_Chain(ifs, s1);
  Iir els = Create_Iir(Iir_Kind_Elsif);
  Set_Sequential_Statement_Chain(els, s2);
  // The elsif body is reached only through the if's else clause.
  Set_Else_Clause(ifs, els);
  Iir loop = Stmt(Iir_Kind_While_Loop_Statement);
  Set_Sequential_Statement_Chain(loop, s3);
  // loop follows ifs in the sequential chain, so the walk must continue past the if.
  Set_Chain(ifs, loop);
  std::vector<Iir> seen;
  Walk_Sequential_Statements(ifs, [&](Iir n) { seen.push_back(n); return Walk_Continue; });
  // The walk enters nested clauses and then continues with the next statement; the elsif node
  // itself is not reported.
  EXPECT_EQ(seen, (std::vector<Iir>{ifs, s1, s2, loop, s3}));
  // (a, (b, c)) := ...: the callback sees a, b and c.
  Iir a = Create_Iir(Iir_Kind_Simple_Name), b = Create_Iir(Iir_Kind_Simple_Name), c = Create_Iir(Iir_Kind_Simple_Name);
  // Wraps an expression in a positional choice.
  auto choice = [](Iir e) {
    Iir ch = Create_Iir(Iir_Kind_Choice_By_None);
    Set_Associated_Expr(ch, e);
    return ch;
  };
  Iir inner = Create_Iir(Iir_Kind_Aggregate);
  Set_Association_Choices_Chain(inner, Chain({choice(b), choice(c)}));
  Iir outer = Create_Iir(Iir_Kind_Aggregate);
  Set_Association_Choices_Chain(outer, Chain({choice(a), choice(inner)}));
  Iir ref = Create_Iir(Iir_Kind_Reference_Name);
  // The reference name leads to the aggregate, and the walker follows it.
  Set_Named_Entity(ref, outer);
  seen.clear();
  Walk_Assignment_Target(ref, [&](Iir n) { seen.push_back(n); return Walk_Continue; });
  // Nested aggregate elements come out flattened in order; the aggregates themselves are not
  // reported.
  EXPECT_EQ(seen, (std::vector<Iir>{a, b, c}));
}

TEST_F(TreeTest, DumpGolden) {
  // A one-line source file, so the locations set below resolve to real positions.
  Types::Source_File_Entry f =
      Files_Map::Create_Source_File_From_String(Id("top.vhd"), "entity top is end;");
  Iir df = Create_Iir(Iir_Kind_Design_File);
  Set_Design_File_Filename(df, Id("top.vhd"));
  Iir du = Create_Iir(Iir_Kind_Design_Unit);
  Set_Location(du, Files_Map::File_Pos_To_Location(f, 0));
  Iir ent = Create_Iir(Iir_Kind_Entity_Declaration);
  Set_Identifier(ent, Id("top"));
  // Offset 7 is past "entity ", at "top".
  Set_Location(ent, Files_Map::File_Pos_To_Location(f, 7));
  Set_Library_Unit(du, ent);
  Set_Design_Unit(ent, du);
  Set_Identifier(du, Id("top"));
  Set_First_Design_Unit(df, du);
  Set_Last_Design_Unit(df, du);
  Iir lit = Create_Iir(Iir_Kind_Integer_Literal);
  Set_Value(lit, -5);
  Iir gen = Create_Iir(Iir_Kind_Interface_Constant_Declaration);
  Set_Identifier(gen, Id("w"));
  Set_Parent(gen, ent);
  Set_Default_Value(gen, lit);
  Set_Generic_Chain(ent, gen);
  testing::internal::CaptureStderr();
  Vhdl::Disp_Tree::Disp_Tree(df);
  std::string out = testing::internal::GetCapturedStderr();
  // The full dump is compared against the golden file; a non-empty result from compare_golden is
  // shown as the failure message.
  std::string err = testkit::compare_golden(out, std::string(TEST_DATA_DIR) + "/golden/disp_tree.txt");
  EXPECT_TRUE(err.empty()) << err;
  testing::internal::CaptureStderr();
  // With the second argument true, only the node's header line is written: kind, name and node
  // number.
  Vhdl::Disp_Tree::Disp_Tree(ent, true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "entity_declaration \"top\" [" + std::to_string(ent) + "]\n");
  // Node images.
  EXPECT_EQ(Vhdl::Errors::Disp_Node(ent), "entity \"top\"");
  // A design unit is shown the same way as its library unit.
  EXPECT_EQ(Vhdl::Errors::Disp_Node(du), "entity \"top\"");
  EXPECT_EQ(Vhdl::Errors::Disp_Node(gen), "generic \"w\"");
  EXPECT_EQ(Vhdl::Errors::Disp_Node(lit), "integer literal");
}

TEST_F(TreeTest, NodeImages) {
  using Vhdl::Errors::Disp_Node;
  Iir p = Create_Iir(Iir_Kind_Process_Statement);
  // An unlabelled process and a labelled one are shown differently.
  EXPECT_EQ(Disp_Node(p), "(unlabeled) process");
  Set_Label(p, Id("p1"));
  EXPECT_EQ(Disp_Node(p), "process labeled \"p1\"");
  Iir port = Create_Iir(Iir_Kind_Interface_Signal_Declaration);
  Set_Identifier(port, Id("clk"));
  Set_Parent(port, Create_Iir(Iir_Kind_Entity_Declaration));
  // The same signal interface is a port under an entity and a signal interface under a procedure.
  EXPECT_EQ(Disp_Node(port), "port \"clk\"");
  Set_Parent(port, Create_Iir(Iir_Kind_Procedure_Declaration));
  EXPECT_EQ(Disp_Node(port), "signal interface \"clk\"");
  // Without an identifier, an interface is shown as anonymous.
  EXPECT_EQ(Disp_Node(Create_Iir(Iir_Kind_Interface_Constant_Declaration)), "anonymous interface");
  EXPECT_EQ(Disp_Node(Create_Iir(Iir_Kind_Choice_By_None)), "positionnal choice");
  EXPECT_EQ(Disp_Node(Create_Iir(Iir_Kind_Addition_Operator)), "operator \"+\"");
  EXPECT_EQ(Disp_Node(Create_Iir(Iir_Kind_Condition_Operator)), "operator \"??\"");
  EXPECT_EQ(Disp_Node(Create_Iir(Iir_Kind_Base_Attribute)), "'base attribute");
  Iir arr = Create_Iir(Iir_Kind_Array_Type_Definition);
  // An array type with no declarator is anonymous and shown with its location, which is unknown
  // here.
  EXPECT_EQ(Disp_Node(arr), "anonymous array type defined at ??:??:??");
  Iir decl = Create_Iir(Iir_Kind_Type_Declaration);
  Set_Identifier(decl, Id("word"));
  Set_Type_Declarator(arr, decl);
  // Once it has a declarator, it takes that declarator's name.
  EXPECT_EQ(Disp_Node(arr), "array type \"word\"");
  Iir arch = Create_Iir(Iir_Kind_Architecture_Body);
  Set_Identifier(arch, Id("rtl"));
  Iir en = Create_Iir(Iir_Kind_Simple_Name);
  Set_Identifier(en, Id("top"));
  Set_Entity_Name(arch, en);
  // An architecture is shown with the identifier of its entity name.
  EXPECT_EQ(Disp_Node(arch), "architecture \"rtl\" of \"top\"");
  EXPECT_EQ(Vhdl::Errors::Get_Mode_Name(Iir_Inout_Mode), "inout");
  // The unknown mode has no name and raises Internal_Error.
  EXPECT_THROW(Vhdl::Errors::Get_Mode_Name(Iir_Unknown_Mode), Types::Internal_Error);
  Iir itype = Create_Iir(Iir_Kind_Integer_Type_Definition);
  // Values of an integer type are shown as plain decimals.
  EXPECT_EQ(Vhdl::Errors::Disp_Discrete(itype, -5), "-5");
  EXPECT_EQ(Vhdl::Errors::Disp_Kind_Name(Iir_Kind_Signal_Declaration), "signal declaration");
  EXPECT_EQ(Vhdl::Errors::Disp_Kind_Name(Iir_Kind_Process_Statement), "???IIR_KIND_PROCESS_STATEMENT");
}

TEST_F(TreeTest, RelaxedErrorsAndHint) {
  Errorout::Set_Program_Name("zelk");
  Types::Source_File_Entry f = Files_Map::Create_Source_File_From_String(Id("r.vhd"), "x");
  Iir n = Create_Iir(Iir_Kind_Null_Statement);
  Set_Location(n, Files_Map::File_Pos_To_Location(f, 0));
  // With carets off, only the message line is written.
  Flags::Flag_Caret_Diagnostics = false;
  testing::internal::CaptureStderr();
  // After Flags::Reset relaxed rules are on, so this is a warning tagged with its warning id.
  Vhdl::Errors::Error_Msg_Sem_Relaxed(n, Errorout::Warnid_Port, "relaxable");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "r.vhd:1:1:warning: relaxable [-Wport]\n");
  Flags::Flag_Relaxed_Rules = false;
  Flags::Flag_Caret_Diagnostics = true;
  testing::internal::CaptureStderr();
  // With relaxed rules off the same call is an error. The hint note follows only the first error,
  // and with carets on each message echoes the source line and a caret.
  Vhdl::Errors::Error_Msg_Sem_Relaxed(n, Errorout::Warnid_Port, "first");
  Vhdl::Errors::Error_Msg_Sem_Relaxed(n, Errorout::Warnid_Port, "second");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "r.vhd:1:1:error: first\nx\n^\n"
            "r.vhd:1:1:note: (you can use -frelaxed to turn this error into a warning)\nx\n^\n"
            "r.vhd:1:1:error: second\nx\n^\n");
}

}  // namespace

#include "vhdl/libraries.h"
#include "vhdl/vhdl_nodes_gc.h"

namespace {

using namespace Vhdl::Nodes;

class CheckerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Errorout::Reset();
    Flags::Reset();
    Options::Initialize();
  }
  // A design unit whose entity has one generic with a default value.
  Iir Unit_With_Generic(Iir& gen, Iir& lit) {
    // The literal belongs to the generic through its default value, so in a correct tree it is
    // reached exactly once.
    Iir du = Create_Iir(Iir_Kind_Design_Unit);
    Iir ent = Create_Iir(Iir_Kind_Entity_Declaration);
    Set_Library_Unit(du, ent);
    Set_Design_Unit(ent, du);
    gen = Create_Iir(Iir_Kind_Interface_Constant_Declaration);
    Set_Identifier(gen, Name_Table::Get_Identifier("g"));
    Set_Parent(gen, ent);
    lit = Create_Iir(Iir_Kind_Integer_Literal);
    Set_Default_Value(gen, lit);
    Set_Generic_Chain(ent, gen);
    return du;
  }
};

TEST_F(CheckerTest, CleanTreePasses) {
  Iir gen, lit;
  Iir du = Unit_With_Generic(gen, lit);
  // The tree passes: each node is reached once, and references go to nodes already seen.
  EXPECT_NO_THROW(Vhdl::Nodes_GC::Check_Tree(du));
}

TEST_F(CheckerTest, DoublyOwnedNode) {
  Iir gen, lit;
  Iir du = Unit_With_Generic(gen, lit);
  Iir gen2 = Create_Iir(Iir_Kind_Interface_Constant_Declaration);
  Set_Identifier(gen2, Name_Table::Get_Identifier("h"));
  // gen2 takes the same literal as its default value, and chaining gen2 after gen makes the
  // checker reach that literal twice.
  Set_Default_Value(gen2, lit);
  Set_Chain(gen, gen2);
  testing::internal::CaptureStderr();
  EXPECT_THROW(Vhdl::Nodes_GC::Check_Tree(du), Types::Internal_Error);
  // The report names the node's kind and number.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Already marked integer_literal [" + std::to_string(lit) + "] 0\n");
}

TEST_F(CheckerTest, EarlyReference) {
  Iir gen, lit;
  Iir du = Unit_With_Generic(gen, lit);
  Iir later = Create_Iir(Iir_Kind_Integer_Literal);
  Set_Type(lit, later);  // a reference to a node that no walk reached
  testing::internal::CaptureStderr();
  EXPECT_THROW(Vhdl::Nodes_GC::Check_Tree(du), Types::Internal_Error);
  // The report names the field holding the reference and the node that holds it.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "early reference to type in integer_literal [" + std::to_string(lit) + "] 0\n");
}

TEST_F(CheckerTest, UnreferencedNodes) {
  // No library is loaded, so the nodes created here are reachable from nothing.
  ASSERT_EQ(Libraries::Get_Libraries_Chain(), Null_Iir);
  Iir stray = Create_Iir(Iir_Kind_Null_Literal);
  Iir freed = Create_Iir(Iir_Kind_Null_Literal);
  // The freed node is not reported; only the stray one is.
  Free_Iir(freed);
  testing::internal::CaptureStderr();
  EXPECT_THROW(Vhdl::Nodes_GC::Report_Unreferenced(), Types::Internal_Error);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "** unreferenced nodes:\nnull_literal [" + std::to_string(stray) + "]\n");
}

}  // namespace

#include "vhdl/vhdl_elocations.h"

namespace {

TEST(Elocations, SlotsAndChecks) {
  using namespace Vhdl::Nodes;
  // The node table and the elocation table are initialised before any node is made.
  Vhdl::Nodes::Initialize();
  Vhdl::Elocations::Initialize();
  Iir pad = Create_Iir(Iir_Kind_Null_Literal);
  (void)pad;
  Iir arch = Create_Iir(Iir_Kind_Architecture_Body);
  Vhdl::Elocations::Create_Elocations(arch);
  // Fresh slots read 0.
  EXPECT_EQ(Vhdl::Elocations::Get_Is_Location(arch), 0u);
  Vhdl::Elocations::Set_Is_Location(arch, 42);
  Vhdl::Elocations::Set_Begin_Location(arch, 7);
  EXPECT_EQ(Vhdl::Elocations::Get_Is_Location(arch), 42u);
  EXPECT_EQ(Vhdl::Elocations::Get_Begin_Location(arch), 7u);
  // The meta accessor reads the same slot by field.
  EXPECT_EQ(Vhdl::Elocations_Meta::Get_Location_Type(arch, Vhdl::Elocations_Meta::Field_Is_Location), 42u);
  // A second Create_Elocations on the same node fails an assertion.
  EXPECT_THROW(Vhdl::Elocations::Create_Elocations(arch), Types::Assert_Failure);
  Iir inst = Create_Iir(Iir_Kind_Component_Instantiation_Statement);
  Vhdl::Elocations::Create_Elocations(inst);
  try {
    // A component instantiation has no Start_Location field; the assertion message names the
    // field.
    Vhdl::Elocations::Get_Start_Location(inst);
    FAIL();
  } catch (const Types::Assert_Failure& e) {
    EXPECT_NE(std::string(e.what()).find("no field Start_Location"), std::string::npos);
  }
  EXPECT_EQ(Vhdl::Elocations_Meta::Get_Field_Image(Vhdl::Elocations_Meta::Field_Generic_Map_Location),
            "generic_map_location");
  // Entity declarations use format L6.
  EXPECT_EQ(Vhdl::Elocations_Meta::Get_Format(Iir_Kind_Entity_Declaration), Vhdl::Elocations_Meta::Format_L6);
  EXPECT_TRUE(Vhdl::Elocations_Meta::Has_Arrow_Location(Iir_Kind_Association_Element_Open));
  // Freed and reused handles get fresh slots.
  Iir p = Create_Iir(Iir_Kind_Signal_Declaration);
  Vhdl::Elocations::Create_Elocations(p);
  Free_Iir(p);
  Iir q = Create_Iir(Iir_Kind_Signal_Declaration);
  // Freeing p makes its handle the next one given out, and the reused handle takes new elocations
  // without tripping the double-create assertion.
  EXPECT_EQ(q, p);
  EXPECT_NO_THROW(Vhdl::Elocations::Create_Elocations(q));
  Iir noslots = Create_Iir(Iir_Kind_Process_Statement);
  // Reading elocations of a node that never got any fails an assertion.
  EXPECT_THROW(Vhdl::Elocations::Get_End_Location(noslots), Types::Assert_Failure);
}

}  // namespace

#include "common/std_names.h"
#include "vhdl/vhdl_tokens.h"

namespace {

TEST(Tokens, ImagesAndReservedWords) {
  using namespace Vhdl::Tokens;
  // The name table and standard names are initialised so that the reserved-word identifiers exist.
  Name_Table::Initialize();
  Std_Names::Std_Names_Initialize();
  EXPECT_EQ(Image(Tok_Integer_Letter), "<integer>");
  EXPECT_EQ(Image(Tok_Bar_Bar), "||");
  EXPECT_EQ(Image(Tok_Until_Em_Un), "until!_");
  EXPECT_EQ(static_cast<int>(Tok_Mod), 65);
  EXPECT_EQ(static_cast<int>(Tok_Tolerance), 192);
  // Token n−192 has the image of identifier n, so tokens 65 (Tok_Mod) to 192 (Tok_Tolerance) line
  // up with identifiers 257 to 384.
  for (int n = 257; n <= 384; n++) EXPECT_EQ(Image(static_cast<Token_Type>(n - 192)), Name_Table::Image(n));
  // Token value 229 has no image and raises Constraint_Error.
  EXPECT_THROW(Image(static_cast<Token_Type>(229)), Types::Constraint_Error);
}

TEST_F(TreeTest, TokenArguments) {
  Errorout::Set_Program_Name("zelk");
  testing::internal::CaptureStderr();
  // Each %t prints a token as text: "end of file", "an identifier", "';'". With no location, the
  // line starts with the program name.
  Errorout::Error_Msg_Option("%t, %t or %t expected",
                             {Vhdl::Errors::Make_Earg_Vhdl_Token(Vhdl::Tokens::Tok_Eof),
                              Vhdl::Errors::Make_Earg_Vhdl_Token(Vhdl::Tokens::Tok_Identifier),
                              Vhdl::Errors::Make_Earg_Vhdl_Token(Vhdl::Tokens::Tok_Semi_Colon)});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "zelk:error: end of file, an identifier or ';' expected\n");
}

}  // namespace
