#include <math.h>

void cm_gain(ARGS)  /* structure holding parms, inputs, outputs, etc.     */
{
    double x;
    double gain = PARAM( gain );  // the gain
    if (INIT) STATIC_VAR(count) = 0;
    OUTPUT(out) = gain * (INPUT(in) + PARAM(in_offset)) + PARAM(out_offset);
    PARTIAL(out, in) = gain;
    if (ANALYSIS == 1) { AC_GAIN(out,in).real = gain; }
    x = T(1) - TIME;
}
