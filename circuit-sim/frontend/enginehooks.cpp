// The analyses' services of the front end: the measurement check of autostop and the removal
// of a variable.
#include <cstddef>

#include "analysis.h"
#include "enghooks.h"
#include "measure.h"
#include "simctl.h"

void cp_remvar(const char* name);

void sim_install_engine_hooks() {
  ANALhook.hasMeasurements = [](const char*) { return ft_curckt && ft_curckt->ci_measCards; };
  ANALhook.measurementsDone = [](const char* an) { return measure_after_run(an, true); };
  ANALhook.unsetVariable = [](const char* name) { cp_remvar(name); };
}
