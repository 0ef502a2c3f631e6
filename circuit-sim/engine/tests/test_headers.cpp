// Every public engine header compiles on its own and the error table reads as expected.
#include "cktdefs.h"
#include "devdefs.h"
#include "enghooks.h"
#include "ifsim.h"
#include "niter.h"
#include "smpdefs.h"
#include "spmatrix.h"
#include "tskdefs.h"

#include <gtest/gtest.h>

// Each case pairs an error code with the exact text errorCodeText returns for it. Code 12 has no
// entry of its own, so it checks the fallback to the generic unknown-code text.
TEST(EngineErrors, TextsOfCodes) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {E_SINGULAR, "matrix is singular"},
      {E_ITERLIM, "iteration limit reached"},
      {E_PAUSE, "pause requested"},
      {12, "Unknown error code"},
      {E_EXISTS_BAIL, "device already exists, bail out"},
  };
  for (const Case& c : cases) EXPECT_STREQ(errorCodeText(c.code), c.text) << "code " << c.code;
}

// takePendingErrorText hands the stored text over to the caller, who frees it with free. The
// global pendingErrorText must be null afterwards.
TEST(EngineErrors, PendingText) {
  setPendingErrorText("Too many iterations without convergence");
  char* t = takePendingErrorText();
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t, "Too many iterations without convergence");
  free(t);
  EXPECT_EQ(pendingErrorText, nullptr);
}

// Kind indices are fixed positions in the built-in table: URC at 0, the resistor at 42 and VDMOS
// last at 51, which makes the built-in count 52.
TEST(DeviceRegistryTable, KindIndices) {
  EXPECT_EQ(DEVKIND_URC, 0);
  EXPECT_EQ(DEVKIND_Resistor, 42);
  EXPECT_EQ(DEVKIND_VDMOS, 51);
  EXPECT_EQ(DEVKIND_BUILTIN_COUNT, 52);
}
