// The start-up list of the system module: every family registers its tasks and functions.

#include "sys_tasks.h"
#include "vpi_user.h"

extern "C" {
void (*vlog_startup_routines[])(void) = {qvxsys::register_display_tasks, qvxsys::register_control_tasks,
                                            qvxsys::register_random_functions, qvxsys::register_convert_functions,
                                            qvxsys::register_file_tasks, qvxsys::register_vcd_tasks, qvxsys::register_memfile_tasks,
                                            nullptr};
}
