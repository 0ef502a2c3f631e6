// The engine's and the analyses' services of the front end: shell variables and the
// measurement check of autostop. Kept apart because the engine's hook header names the
// variable kinds itself.
#include <cstddef>

#include "analysis.h"
#include "enghooks.h"
#include "measure.h"
#include "simctl.h"

bool cp_getvar(const char* name, int kind, void* destination, size_t limit);
void cp_remvar(const char* name);

void sim_install_engine_hooks() {
  ENGhook.getvar = cp_getvar;
  ANALhook.hasMeasurements = [](const char*) { return ft_curckt && ft_curckt->ci_measCards; };
  ANALhook.measurementsDone = [](const char* an) { return measure_after_run(an, true); };
  ANALhook.unsetVariable = [](const char* name) { cp_remvar(name); };
}
