// Registration of the basic device families that are part of this build.
#include "devices.h"

#ifdef KORVEX_DEV_RES
#include "res.h"
#endif
#ifdef KORVEX_DEV_CAP
#include "cap.h"
#endif
#ifdef KORVEX_DEV_IND
#include "ind.h"
#endif
#ifdef KORVEX_DEV_CSRC
#include "csrc.h"
#endif
#ifdef KORVEX_DEV_VSRC
#include "vsrc.h"
#endif
#ifdef KORVEX_DEV_ISRC
#include "isrc.h"
#endif
#ifdef KORVEX_DEV_SW
#include "sw.h"
#endif
#ifdef KORVEX_DEV_DIO
#include "dio.h"
#endif
#ifdef KORVEX_DEV_TRA
#include "tra.h"
#endif
#ifdef KORVEX_DEV_URC
#include "urc.h"
#endif
#ifdef KORVEX_DEV_TXL
#include "txl.h"
#endif
#ifdef KORVEX_DEV_CPL
#include "cpl.h"
#endif
#ifdef KORVEX_DEV_LTRA
#include "ltra.h"
#endif
#ifdef KORVEX_DEV_ASRC
#include "asrc.h"
#endif
#ifdef KORVEX_DEV_MOS
#include "mos.h"
#endif
#ifdef KORVEX_DEV_BJT
#include "bjt.h"
#endif
#ifdef KORVEX_DEV_JFET
#include "jfet.h"
#endif
#ifdef KORVEX_DEV_JFET2
#include "jfet2.h"
#endif
#ifdef KORVEX_DEV_MES
#include "mes.h"
#endif
#ifdef KORVEX_DEV_HFET1
#include "hfet1.h"
#endif
#ifdef KORVEX_DEV_HFET2
#include "hfet2.h"
#endif
#ifdef KORVEX_DEV_VDMOS
#include "vdmos.h"
#endif

#include <cstring>

#include "analysis.h"

namespace {

// The distortion inputs of the independent sources, for the distortion analysis.
bool sourceDistoInput(CKTcircuit*, GENinstance* inst, int which, double* magnitude, double* phase) {
  // A missing instance or model gives no distortion input.
  if (!inst || !inst->GENmodPtr) return false;
  const int kind = inst->GENmodPtr->GENmodType;
  // A type index outside the registry, or a slot with no registered device, also gives false.
  if (kind < 0 || kind >= DEVkindCount || !DEVices[kind]) return false;
  // The source kind is chosen by comparing the registered device name.
  const char* name = DEVices[kind]->DEVpublic.name;
#ifdef KORVEX_DEV_VSRC
  if (std::strcmp(name, "Vsource") == 0) return VSRCdistoInput(inst, which, magnitude, phase);
#endif
#ifdef KORVEX_DEV_ISRC
  if (std::strcmp(name, "Isource") == 0) return ISRCdistoInput(inst, which, magnitude, phase);
#endif
  (void)name;
  (void)which;
  (void)magnitude;
  (void)phase;
  // Reached when no enabled source name matched.
  return false;
}

}  // namespace

int DEVregisterBasicDevices() {
  // The trailing nullptr keeps the array non-empty when no family macro is defined, and it marks
  // the end of the list.
  int (*const families[])() = {
#ifdef KORVEX_DEV_RES
      RESregister,
#endif
#ifdef KORVEX_DEV_CAP
      CAPregister,
#endif
#ifdef KORVEX_DEV_IND
      INDregister,
#endif
#ifdef KORVEX_DEV_CSRC
      CSRCregister,
#endif
#ifdef KORVEX_DEV_VSRC
      VSRCregister,
#endif
#ifdef KORVEX_DEV_ISRC
      ISRCregister,
#endif
#ifdef KORVEX_DEV_SW
      SWregister,
#endif
#ifdef KORVEX_DEV_DIO
      DIOregister,
#endif
#ifdef KORVEX_DEV_TRA
      TRAregister,
#endif
#ifdef KORVEX_DEV_URC
      URCregister,
#endif
#ifdef KORVEX_DEV_TXL
      TXLregister,
#endif
#ifdef KORVEX_DEV_CPL
      CPLregister,
#endif
#ifdef KORVEX_DEV_LTRA
      LTRAregister,
#endif
#ifdef KORVEX_DEV_ASRC
      ASRCregister,
#endif
#ifdef KORVEX_DEV_MOS
      MOSregister,
#endif
#ifdef KORVEX_DEV_BJT
      BJTregister,
#endif
#ifdef KORVEX_DEV_JFET
      JFETregister,
#endif
#ifdef KORVEX_DEV_JFET2
      JFET2register,
#endif
#ifdef KORVEX_DEV_MES
      MESregister,
#endif
#ifdef KORVEX_DEV_HFET1
      HFET1register,
#endif
#ifdef KORVEX_DEV_HFET2
      HFET2register,
#endif
#ifdef KORVEX_DEV_VDMOS
      VDMOSregister,
#endif
      nullptr};
  for (auto f : families) {
    if (!f) break;
    int err = f();
    // The first failing family's error is returned at once. Families after it stay unregistered
    // and the distortion hook is not installed.
    if (err) return err;
  }
  // The distortion hook is set only after every family registered without error.
  DISTOsourceInput = sourceDistoInput;
  return 0;
}
