// The engine's error texts and the pending error message.

#include <cstdlib>
#include <cstring>

#include "ifsim.h"

// Either null or a heap string that this file owns: setPendingErrorText frees the old text, and
// takePendingErrorText hands it over.
char* pendingErrorText = nullptr;

// Each ERRCODE entry in errors.def expands to one case of this switch, so any code absent from
// that table reaches the default text.
const char* errorCodeText(int code) {
  switch (code) {
#define ERRCODE(name, value, text) \
  case value:                      \
    return text;
#include "errors.def"
#undef ERRCODE
    default:
      return "Unknown error code";
  }
}

void setPendingErrorText(const char* text) {
  free(pendingErrorText);
  pendingErrorText = text ? strdup(text) : nullptr;
}

// After this call the caller owns the string, and the engine holds no text until the next set.
char* takePendingErrorText() {
  char* t = pendingErrorText;
  pendingErrorText = nullptr;
  return t;
}
