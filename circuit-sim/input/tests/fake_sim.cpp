#include "fake_sim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "alloc.h"
#include "devdefs.h"
#include "wordlist.h"
#include "inp_core.h"
#include "inp_reader.h"
#include "model_table.h"
#include "tskdefs.h"

namespace {

// The instance whose log the operations write to. The constructor sets it and the destructor
// clears it.
fake_sim* g_fake = nullptr;
// Owns every node entry. The circuit's node list links raw pointers into these, so the entries
// must outlive that list until the destructor clears them.
std::vector<std::unique_ptr<CKTnodeEntry>> g_nodes;
// Every calloc'd model, instance and job, freed together by the destructor.
std::vector<void*> g_blocks;
// The models once more, so the destructor can free each one's defaults list before the blocks
// themselves go.
std::vector<GENmodel*> g_models;
// The parse tree last handed to each (instance name, parameter keyword) pair, for tree_of(). A
// later set of the same pair overwrites it.
std::map<std::pair<std::string, std::string>, void*> g_trees;

// One device kind. Its position in g_defs is the kind number that newModel receives and that
// parameter lookups index by.
struct dev_def {
  const char* name;
  int terms;
  std::vector<IFparm> inst;
  std::vector<IFparm> model;
};

// A real parameter that can be both set and asked.
constexpr int R = IF_REAL | IF_SET | IF_ASK;
// The order of entries fixes each kind's number. Instance parameter ids start at 1 and model ids
// at 100 or above. The two tables are searched separately, so the same id could appear in both
// without clashing.
std::vector<dev_def> g_defs = {
    {"Resistor", 2, {{"resistance", 1, R, ""}, {"tc1", 2, R, ""}, {"tc", 2, R | IF_REDUNDANT, ""}, {"tc2", 3, R, ""}, {"w", 4, R, ""}}, {{"r", 100, IF_FLAG | IF_SET, ""}, {"rsh", 101, R, ""}, {"tc1", 102, R, ""}}},
    {"Capacitor", 2, {{"capacitance", 1, R, ""}, {"ic", 2, R, ""}}, {{"cj", 101, R, ""}}},
    {"Inductor", 2, {{"inductance", 1, R, ""}}, {}},
    {"Vsource", 2, {{"dc", 1, R, ""}, {"pwl", 2, IF_VECTOR | R, ""}, {"ac", 3, R, ""}}, {}},
    {"Isource", 2, {{"dc", 1, R, ""}}, {}},
    {"ASRC", 2, {{"v", 1, IF_PARSETREE | IF_SET, ""}, {"i", 2, IF_PARSETREE | IF_SET, ""}}, {}},
    {"VCVS", 4, {{"gain", 1, R, ""}}, {}},
    {"CCCS", 2, {{"gain", 1, R, ""}, {"control", 2, IF_INSTANCE | IF_SET, ""}}, {}},
    {"Diode", 3, {{"area", 1, R, ""}}, {{"d", 100, IF_FLAG | IF_SET, ""}, {"is", 101, R, ""}, {"n", 102, R, ""}}},
    {"BJT", 4, {{"area", 1, R, ""}}, {{"npn", 100, IF_FLAG | IF_SET, ""}, {"bf", 101, R, ""}}},
    {"VBIC", 5, {{"area", 1, R, ""}}, {{"bf", 101, R, ""}}},
    {"JFET", 3, {{"area", 1, R, ""}}, {{"vto", 101, R, ""}}},
    {"Mos1", 4, {{"w", 1, R, ""}, {"l", 2, R, ""}, {"m", 3, IF_REAL | IF_ASK, ""}}, {{"nmos", 100, IF_FLAG | IF_SET, ""}, {"vto", 101, R, ""}, {"kp", 102, R, ""}}},
    {"BSIM3v32", 5, {{"w", 1, R, ""}, {"l", 2, R, ""}}, {{"nmos", 100, IF_FLAG | IF_SET, ""}, {"lmin", 103, R, ""}, {"lmax", 104, R, ""}, {"wmin", 105, R, ""}, {"wmax", 106, R, ""}, {"version", 107, IF_STRING | IF_SET, ""}}},
    {"BSIM3", 5, {{"w", 1, R, ""}, {"l", 2, R, ""}}, {{"nmos", 100, IF_FLAG | IF_SET, ""}, {"version", 107, IF_STRING | IF_SET, ""}}},
    {"BSIM4", 5, {{"w", 1, R, ""}, {"l", 2, R, ""}, {"nf", 3, R, ""}}, {{"nmos", 100, IF_FLAG | IF_SET, ""}, {"lmin", 103, R, ""}, {"lmax", 104, R, ""}, {"wmin", 105, R, ""}, {"wmax", 106, R, ""}, {"version", 107, IF_STRING | IF_SET, ""}}},
    {"BSIM4v5", 5, {{"w", 1, R, ""}, {"l", 2, R, ""}}, {{"nmos", 100, IF_FLAG | IF_SET, ""}, {"version", 107, IF_STRING | IF_SET, ""}}},
    {"VDMOS", 5, {{"m", 1, R, ""}}, {{"vto", 101, R, ""}}},
    {"TransLine", 2, {{"length", 1, R, ""}}, {{"txl", 100, IF_FLAG | IF_SET, ""}, {"r", 101, R, ""}, {"l", 102, R, ""}, {"c", 103, R, ""}, {"len", 104, R, ""}}},
    {"CplLines", 2, {{"dimension", 1, IF_INTEGER | IF_SET, ""}, {"pos_nodes", 2, IF_VECTOR | IF_NODE | IF_SET, ""}, {"neg_nodes", 3, IF_VECTOR | IF_NODE | IF_SET, ""}, {"length", 4, R, ""}}, {{"cpl", 100, IF_FLAG | IF_SET, ""}}},
    {"myosdi", 3, {{"w", 1, R, ""}}, {{"vth", 101, R, ""}}},
    {"B4SOI", 8, {{"w", 1, R, ""}}, {{"nmos", 100, IF_FLAG | IF_SET, ""}, {"version", 107, IF_STRING | IF_SET, ""}}},
};
// Built once from g_defs. The count and terminal vectors exist because DEVpublic holds pointers to
// ints. They are sized once and never grown again, so those pointers stay valid.
std::vector<SPICEdev> g_devs;
std::vector<SPICEdev*> g_dev_ptrs;
std::vector<int> g_inst_counts, g_model_counts, g_terms;

// One analysis kind. Its index in g_an_defs is the kind number newAnalysis receives.
struct an_def {
  const char* name;
  std::vector<IFparm> parms;
};
// "options" sits at index 5, the JOBtype the constructor gives the task's option job, so option
// parameters are looked up here.
std::vector<an_def> g_an_defs = {
    {"OP", {}},
    {"TRAN", {{"tstep", 1, R, ""}, {"tstop", 2, R, ""}, {"tstart", 3, R, ""}, {"tmax", 4, R, ""}, {"uic", 5, IF_FLAG | IF_SET, ""}}},
    {"DC", {{"name1", 1, IF_INSTANCE | IF_SET, ""}, {"start1", 2, R, ""}, {"stop1", 3, R, ""}, {"step1", 4, R, ""},
            {"name2", 5, IF_INSTANCE | IF_SET, ""}, {"start2", 6, R, ""}, {"stop2", 7, R, ""}, {"step2", 8, R, ""}}},
    {"AC", {{"dec", 1, IF_FLAG | IF_SET, ""}, {"oct", 2, IF_FLAG | IF_SET, ""}, {"lin", 3, IF_FLAG | IF_SET, ""},
            {"numsteps", 4, IF_INTEGER | IF_SET, ""}, {"start", 5, R, ""}, {"stop", 6, R, ""}}},
    {"TF", {{"outpos", 1, IF_NODE | IF_SET, ""}, {"outneg", 2, IF_NODE | IF_SET, ""}, {"outname", 3, IF_STRING | IF_SET, ""},
            {"outsrc", 4, IF_INSTANCE | IF_SET, ""}, {"insrc", 5, IF_INSTANCE | IF_SET, ""}}},
    {"options", {{"reltol", 1, R, ""}, {"abstol", 2, R, ""}, {"oldopt", 3, IF_REAL, ""}, {"itl1", 4, IF_INTEGER | IF_SET, ""}}},
};
std::vector<SPICEanalysis> g_ans;
std::vector<SPICEanalysis*> g_an_ptrs;
// Id 1 is nodeset and id 2 is ic, matching how f_setNodeParm names them in the log.
const IFparm g_node_parms[] = {{"nodeset", 1, R, ""}, {"ic", 2, R, ""}};

// No range check, so k must index an entry of g_defs.
const char* dev_kind_name(int k) { return g_defs[(size_t)k].name; }

// The mask reduces the type word to the value kind the switch compares. Other flag bits, such as
// those in R, do not change the text. For example, a real 1000 gives "1000", and a node vector a,
// b gives "[a b]".
std::string fmt(const IFvalue* v, int type) {
  char buf[64];
  switch (type & 0x80ff) {
    case IF_FLAG: case IF_INTEGER: std::snprintf(buf, sizeof buf, "%d", v->iValue); return buf;
    case IF_REAL: std::snprintf(buf, sizeof buf, "%g", v->rValue); return buf;
    case IF_STRING: case IF_INSTANCE: return v->sValue ? v->sValue : "(null)";
    case IF_NODE: return v->nValue ? v->nValue->name : "(null)";
    case IF_PARSETREE: return "tree";
    case IF_VECTOR | IF_NODE: {
      std::string s = "[";
      for (int i = 0; i < v->v.numValue; ++i) s += std::string(i ? " " : "") + v->v.vec.nVec[i]->name;
      return s + "]";
    }
    case IF_VECTOR | IF_REAL: {
      std::string s = "[";
      for (int i = 0; i < v->v.numValue; ++i) {
        std::snprintf(buf, sizeof buf, "%s%g", i ? " " : "", v->v.vec.rVec[i]);
        s += buf;
      }
      return s + "]";
    }
    default: return "?";
  }
}

// Linear search of one table. It returns the first entry with that id, or nullptr.
const IFparm* find_parm(const std::vector<IFparm>& t, int id) {
  for (const auto& p : t)
    if (p.id == id) return &p;
  return nullptr;
}

// A new node takes the number one past the last node in the list, or 1 on an empty list. For
// example, a list holding ground (0) and a (1) gives the new node number 2. The node is linked at
// the tail and owned by g_nodes.
int f_newNode(CKTcircuit* ckt, CKTnodeEntry** node, IFuid name) {
  auto n = std::make_unique<CKTnodeEntry>();
  n->name = name;
  n->type = SP_VOLTAGE;
  int num = 1;
  CKTnodeEntry** tail = &ckt->CKTnodeHead;
  while (*tail) {
    num = (*tail)->number + 1;
    tail = &(*tail)->next;
  }
  n->number = num;
  *tail = n.get();
  *node = n.get();
  g_nodes.push_back(std::move(n));
  return 0;
}
// Ground is always number 0 and goes to the head of the list, so a later f_newNode still numbers
// from the tail.
int f_groundNode(CKTcircuit* ckt, CKTnodeEntry** node, IFuid name) {
  auto n = std::make_unique<CKTnodeEntry>();
  n->name = name;
  n->type = SP_VOLTAGE;
  n->number = 0;
  n->next = ckt->CKTnodeHead;
  ckt->CKTnodeHead = n.get();
  *node = n.get();
  g_nodes.push_back(std::move(n));
  return 0;
}
// The node's number goes into terminal slot t, or 0 when no node is given, which the log shows as
// "?".
int f_bindNode(CKTcircuit*, GENinstance* inst, int t, CKTnodeEntry* node) {
  *GENnodePtr(inst, t) = node ? node->number : 0;
  g_fake->log.push_back(std::string("bind ") + inst->GENname + " " + std::to_string(t) + " " + (node ? node->name : "?"));
  return 0;
}
// Id 1 logs as nodeset and any other id as ic, with the value printed as a real.
int f_setNodeParm(CKTcircuit*, CKTnodeEntry* node, int id, IFvalue* v, IFvalue*) {
  g_fake->log.push_back(std::string(id == 1 ? "nodeset " : "ic ") + node->name + " " + fmt(v, IF_REAL));
  return 0;
}
// calloc zeroes the model, so its instance list and defaults start null.
int f_newModel(CKTcircuit*, int kind, GENmodel** model, IFuid name) {
  auto* m = static_cast<GENmodel*>(std::calloc(1, sizeof(GENmodel)));
  g_blocks.push_back(m);
  g_models.push_back(m);
  m->GENmodType = kind;
  m->GENmodName = name;
  *model = m;
  g_fake->log.push_back(std::string("model ") + name + " " + dev_kind_name(kind));
  return 0;
}
// The value is only logged. A string value is freed here, because the setter takes it over.
int f_setModelParm(CKTcircuit*, GENmodel* m, int id, IFvalue* v, IFvalue*) {
  const IFparm* p = find_parm(g_defs[(size_t)m->GENmodType].model, id);
  g_fake->log.push_back(std::string("mset ") + m->GENmodName + " " + p->keyword + "=" + fmt(v, p->dataType));
  if ((p->dataType & 0x80ff) == IF_STRING) tfree(v->sValue);
  return 0;
}
// Eight ints of space follow the instance. The new instance is pushed at the head of its model's
// list, so that list runs newest first.
int f_newInstance(CKTcircuit*, GENmodel* model, GENinstance** inst, IFuid name) {
  auto* i = static_cast<GENinstance*>(std::calloc(1, sizeof(GENinstance) + 8 * sizeof(int)));
  g_blocks.push_back(i);
  i->GENmodPtr = model;
  i->GENname = name;
  i->GENnextInstance = model->GENinstances;
  model->GENinstances = i;
  *inst = i;
  g_fake->log.push_back(std::string("inst ") + name + " " + model->GENmodName);
  return 0;
}
int f_setInstanceParm(CKTcircuit*, GENinstance* inst, int id, IFvalue* v, IFvalue*) {
  const IFparm* p = find_parm(g_defs[(size_t)inst->GENmodPtr->GENmodType].inst, id);
  // Parse trees are only kept in g_trees and logged as "tree", so tests reach them through
  // tree_of().
  if ((p->dataType & 0xff) == IF_PARSETREE) g_trees[{inst->GENname, p->keyword}] = v->tValue;
  g_fake->log.push_back(std::string("set ") + inst->GENname + " " + p->keyword + "=" + fmt(v, p->dataType));
  if ((p->dataType & 0x80ff) == IF_STRING) tfree(v->sValue);
  return 0;
}
// kind indexes g_an_defs, and the log uses that entry's name.
int f_newAnalysis(CKTcircuit*, int kind, IFuid name, JOB** job, TSKtask*) {
  auto* j = static_cast<JOB*>(std::calloc(1, sizeof(JOB)));
  g_blocks.push_back(j);
  j->JOBtype = kind;
  j->JOBname = name;
  *job = j;
  g_fake->log.push_back(std::string("analysis ") + g_an_defs[(size_t)kind].name + " " + name);
  return 0;
}
int f_setAnalysisParm(CKTcircuit*, JOB* job, int id, IFvalue* v, IFvalue*) {
  int kind = job->JOBtype;
  const IFparm* p = find_parm(g_an_defs[(size_t)kind].parms, id);
  g_fake->log.push_back(std::string("aset ") + g_an_defs[(size_t)kind].name + " " + p->keyword + "=" + fmt(v, p->dataType));
  if ((p->dataType & 0x80ff) == IF_STRING) tfree(v->sValue);
  return 0;
}

}  // namespace

// The tables are built only while g_devs is empty, so later instances reuse them. The operation
// pointers and globals are set again on every construction.
fake_sim::fake_sim() {
  g_fake = this;
  if (g_devs.empty()) {
    g_devs.resize(g_defs.size());
    g_inst_counts.resize(g_defs.size());
    g_model_counts.resize(g_defs.size());
    g_terms.resize(g_defs.size());
    for (size_t i = 0; i < g_defs.size(); ++i) {
      SPICEdev& d = g_devs[i];
      d.DEVpublic.name = g_defs[i].name;
      g_terms[i] = g_defs[i].terms;
      g_inst_counts[i] = (int)g_defs[i].inst.size();
      g_model_counts[i] = (int)g_defs[i].model.size();
      d.DEVpublic.terms = &g_terms[i];
      d.DEVpublic.numInstanceParms = &g_inst_counts[i];
      d.DEVpublic.instanceParms = g_defs[i].inst.data();
      d.DEVpublic.numModelParms = &g_model_counts[i];
      d.DEVpublic.modelParms = g_defs[i].model.data();
      if (std::strcmp(g_defs[i].name, "myosdi") == 0) d.DEVpublic.osdi_entry = &g_defs;  // any non-null marker
      g_dev_ptrs.push_back(&d);
    }
    g_ans.resize(g_an_defs.size());
    for (size_t i = 0; i < g_an_defs.size(); ++i) {
      g_ans[i].name = g_an_defs[i].name;
      g_ans[i].numParms = (int)g_an_defs[i].parms.size();
      g_ans[i].analysisParms = g_an_defs[i].parms.data();
      g_an_ptrs.push_back(&g_ans[i]);
    }
  }
  sim.newNode = f_newNode;
  sim.groundNode = f_groundNode;
  sim.bindNode = f_bindNode;
  sim.setNodeParm = f_setNodeParm;
  sim.newModel = f_newModel;
  sim.setModelParm = f_setModelParm;
  sim.newInstance = f_newInstance;
  sim.setInstanceParm = f_setInstanceParm;
  sim.newAnalysis = f_newAnalysis;
  sim.setAnalysisParm = f_setAnalysisParm;
  sim.numDevices = (int)g_dev_ptrs.size();
  sim.devices = g_dev_ptrs.data();
  sim.numAnalyses = (int)g_an_ptrs.size();
  sim.analyses = g_an_ptrs.data();
  // Must match the two entries of g_node_parms.
  sim.numNodeParms = 2;
  sim.nodeParms = g_node_parms;
  inp_simulator = &sim;
  // A zeroed circuit starts with an empty node list, so the first f_newNode numbers from 1.
  ckt = static_cast<CKTcircuit*>(std::calloc(1, sizeof(CKTcircuit)));
  task = static_cast<TSKtask*>(std::calloc(1, sizeof(TSKtask)));
  // That job kind makes f_setAnalysisParm look option keywords up in the "options" table.
  task->taskOptions.JOBtype = 5;  // options
  tab = inp_symtab_new(&sim, 16);
  inp_current_tables = tab;
}

// Models are freed through inp_free_models before the raw blocks. Each model's defaults list is
// released while the model is still allocated. Then the globals are cleared so no later code
// reaches this instance.
fake_sim::~fake_sim() {
  inp_free_models();
  card_free_list(deck);
  inp_symtab_free(tab);
  std::free(ckt);
  std::free(task);
  for (GENmodel* m : g_models) wordlist_free(m->defaults);
  g_models.clear();
  for (void* b : g_blocks) std::free(b);
  g_blocks.clear();
  g_nodes.clear();
  g_trees.clear();
  inp_simulator = nullptr;
  inp_current_tables = nullptr;
  g_fake = nullptr;
}

// Both line numbers of each card start at 1, and the first line becomes the title card. The passes
// get deck->next, so the title is never parsed. Models go first so device cards can find them. The
// shunt capacitors are added after the devices, and initial conditions come last.
int fake_sim::run(const std::vector<std::string>& lines) {
  card* tail = nullptr;
  unsigned n = 1;
  for (const auto& l : lines) {
    card* c = card_new(l, n, n, "test.cir");
    ++n;
    if (tail) tail->next = c;
    else deck = c;
    tail = c;
  }
  inp_pass_models(ckt, deck->next, tab);
  int r = inp_pass_devices(ckt, deck->next, tab, task);
  inp_add_cshunt(ckt, tab);
  inp_pass_initial_conditions(ckt, deck->next, tab, task, sim.nodeParms, sim.numNodeParms);
  return r;
}

bool fake_sim::logged(const std::string& entry) const {
  for (const auto& l : log)
    if (l == entry) return true;
  return false;
}

std::string fake_sim::log_text() const {
  std::string s;
  for (const auto& l : log) s += l + "\n";
  return s;
}

// Walks index links from the title. An index past the end gives nullptr.
card* fake_sim::card_at(int index) const {
  card* c = deck;
  for (int i = 0; i < index && c; ++i) c = c->next;
  return c;
}

void* fake_sim::tree_of(const std::string& instance, const std::string& param) const {
  auto it = g_trees.find({instance, param});
  return it == g_trees.end() ? nullptr : it->second;
}
