#pragma once
// Registration of the system task families of the system module.

namespace qvxsys {

void register_display_tasks();
void register_control_tasks();
void register_random_functions();
void register_convert_functions();
void register_file_tasks();
void register_vcd_tasks();
void register_memfile_tasks();

}  // namespace qvxsys
