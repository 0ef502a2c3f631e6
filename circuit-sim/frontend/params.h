#pragma once
// Device and model parameters of the current circuit and the alter commands.

struct SPICEdev;
struct IFparm;
struct GENinstance;
struct GENmodel;
struct variable;
struct dvec;
struct wordlist;

// The instance or model of that name in the current circuit; false when neither exists.
bool if_find_device(const char* name, GENinstance** inst, GENmodel** model);
// The parameter descriptor of KEYWORD (null: the principal one) of DEV's instance or model
// table, for asking or for setting.
const IFparm* if_find_parm(const SPICEdev* dev, const char* keyword, bool model, bool for_setting);
// The value of DEVICE's parameter as a variable named after it; null after a message.
variable* if_getparam(const char* device, const char* param, int index);
// Sets DEVICE's parameter (its model's with MODEL) from the values of VALUE; 0 or 1.
int if_setparam(const char* device, const char* param, const dvec* value, bool model);
// The vector of an @device[parameter] name, added to the current plot; null when not found.
dvec* if_param_vector(const char* word);

void com_alter(wordlist* words);
void com_altermod(wordlist* words);
