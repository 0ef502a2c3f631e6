// zelk: the HDL compiler driver. Registers the command families and runs one command.

#include "driver/zelklocal.h"
#include "driver/zelkmain.h"
#include "driver/zelkprint.h"
#include "driver/zelkvpi.h"

int main(int argc, char** argv) {
  Zelklocal::Register_Commands();
  Zelkprint::Register_Commands();
  Zelkvpi::Register_Commands();
  Zelklib::Register_Commands();
  Zelkmain::Register_Commands();
  return Zelkmain::Main(argc, argv);
}
