#pragma once
// How the numerics library ends the program on a fatal condition. The simulator's front end
// installs its own program-end routine here at start-up; until it does, the default prints
// nothing more and exits with the status.

using support_terminate_fn = void (*)(int status);

// Installs the program-end routine (null restores the default); returns the previous one.
support_terminate_fn support_set_terminate(support_terminate_fn fn);

// Ends the program through the installed program-end routine. Never returns: should the
// routine come back, the process exits with the status anyway.
[[noreturn]] void support_terminate(int status);

// Ends the program at once with the status after flushing the standard streams, without the
// front end's fatal-error notice (the console build's reaction to exhausted memory).
[[noreturn]] void support_exit_direct(int status);
