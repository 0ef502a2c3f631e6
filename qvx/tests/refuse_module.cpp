// A fixture module that refuses the routine record it is handed.

extern "C" int vpip_set_callback(void*, int) { return 0; }
extern "C" {
void (*vlog_startup_routines[])(void) = {nullptr};
}
