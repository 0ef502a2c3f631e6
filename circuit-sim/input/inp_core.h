#pragma once
// What every reader pass and card parser shares: error texts, the token readers, typed values,
// parameters set by keyword, identifiers for the engine, and the simulator the reader talks to.

#include <string>

#include "ifsim.h"
#include "inp_symtab.h"

struct card;

// The simulator interface the reader calls (the front end sets it at start-up).
extern IFsimulator* inp_simulator;
// The symbol tables of the current circuit (for inp_new_uid / inp_del_uid).
extern inp_symtab* inp_current_tables;

// Error texts.
const char* inp_errcode_text(int code);  // nullptr for 0
// The pending engine message (taken) or the code's text, with the routine when one is set;
// empty when there is none.
std::string inp_error_message(int code);
// Appends a line to a card's error text.
void inp_cat_error(std::string& error, const std::string& text);

// Token readers: each advances *LINE; GOBBLE also skips '=' and ',' after the token.
std::string inp_get_token(const char** line, bool gobble);
std::string inp_get_name_token(const char** line, bool gobble);
std::string inp_get_value_token(const char** line, bool gobble);
std::string inp_get_string_token(const char** line, bool gobble);
// A number from the next value token; *ERR non-zero when none (cursor then unchanged).
double inp_read_number(const char** line, int* err, bool gobble);

// One typed value read from *LINE; nullptr when none. The record is the reader's own and is
// overwritten by the next call; vector arrays and strings pass to the receiver.
IFvalue* inp_get_value(CKTcircuit* ckt, const char** line, int type, inp_symtab* tab);
void inp_free_value(IFvalue* v, int type);

// Parameters by keyword.
int inp_set_instance_param(const char* keyword, IFvalue* value, CKTcircuit* ckt, int kind, GENinstance* inst);
int inp_set_analysis_param(CKTcircuit* ckt, int analysis, JOB* job, const char* keyword, IFvalue* value);
// Index of the device kind of that name (case ignored), or -1.
int inp_device_lookup(const char* name);
// Index of the analysis of that name (exact), or -1.
int inp_analysis_lookup(const char* name);

// Identifiers of the front-end record.
int inp_new_uid(CKTcircuit* ckt, IFuid* uid, IFuid parent, IFuid name, int kind, CKTnodeEntry** node);
int inp_del_uid(CKTcircuit* ckt, IFuid uid, int kind);
