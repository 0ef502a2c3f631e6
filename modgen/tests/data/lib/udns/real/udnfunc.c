/* Evt_Udn "not this one" */
#include "corvane/cm.h"

Evt_Udn_Info_t udn_real_info = {
    "Real",
    "real valued data",
};
