#pragma once
// The reader passes that turn a prepared deck into a circuit: pass 1 (.model cards), pass 2
// (every other card: devices and dot cards), pass 3 (.nodeset and .ic), and the shunt
// capacitors of the cshunt option.

#include <string>
#include <vector>

#include "card.h"
#include "ifsim.h"
#include "inp_symtab.h"

struct TSKtask;

void inp_pass_models(CKTcircuit* ckt, card* first, inp_symtab* tab);
int inp_pass_devices(CKTcircuit* ckt, card* first, inp_symtab* tab, TSKtask* task);
void inp_pass_initial_conditions(CKTcircuit* ckt, card* first, inp_symtab* tab, TSKtask* task, const IFparm* nodeparms,
                                 int count);
void inp_add_cshunt(CKTcircuit* ckt, inp_symtab* tab);

// Dot cards: 0, or 1 for .end and a bad .dc (both end pass 2).
int inp_do_dot_card(CKTcircuit* ckt, inp_symtab* tab, card* c, TSKtask* task, CKTnodeEntry* ground);
void inp_do_options(CKTcircuit* ckt, TSKtask* task, card* c, inp_symtab* tab);
// The words of the last .sens card.
extern std::vector<std::string> sens_words;

// Device cards: one parser per letter (Q also takes the ground node).
void inp_device_card(char letter, CKTcircuit* ckt, inp_symtab* tab, card* c, CKTnodeEntry* ground);
// The free keyword=value parameters of an instance; returns an error text (empty: none).
std::string inp_parse_instance_params(const char** line, CKTcircuit* ckt, int kind, GENinstance* inst, double* lead,
                                      bool* waslead, inp_symtab* tab);
// Gives the zero-volt sources of .probe current requests the names of what they measure
// (vcurr_r1:1 becomes r1, vcurr_m1:d:x becomes m1:d).
void inp_restore_probe_names(inp_symtab* tab);
// Set when a behavioural source uses the frequency variable hertz.
extern bool inp_hertz_used;
// The code-model instance reader of the mixed-mode layer (installed by that layer).
extern void (*inp_codemodel_card)(CKTcircuit* ckt, inp_symtab* tab, card* c);
