#pragma once
// The one way kwhash ends early (bad input, internal errors): the program exits with the
// status. A fuzz target installs a handler that throws instead, so that it can go on with
// the next input; a handler must not return.

namespace kwhash {

using Exit_Handler = void (*)(int status);
void set_exit_handler(Exit_Handler handler);
[[noreturn]] void exit_program(int status);

}  // namespace kwhash
