#pragma once
// The simulator's program entry: options, start-up scripts, the deck, then the command loop
// or the batch run. Never returns.

[[noreturn]] int corvane_main(int argc, char** argv);

// Start-up of the command front end without the command line (also used by tests):
// keywords, variables, aliases, constants, user functions and the system start-up script.
void ft_frontend_init();
void cp_interp_init();
