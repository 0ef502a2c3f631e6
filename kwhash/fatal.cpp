/*
 * Keeps one process-wide exit handler, which exit_program calls before std::exit with the status.
 */
#include "fatal.h"

#include <cstdlib>

namespace kwhash {

namespace {
Exit_Handler exit_handler = nullptr;
}  // namespace

void set_exit_handler(Exit_Handler handler) { exit_handler = handler; }

void exit_program(int status) {
  if (exit_handler) exit_handler(status);
  std::exit(status);
}

}  // namespace kwhash
