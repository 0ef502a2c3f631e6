/* digital buffer */
void cm_dbuf(ARGS)
{
    int i;
    for (i = 0; i < PORT_SIZE(In); i++) {
        OUTPUT_STATE(out) = INPUT_STATE(in[i + 1]);
        OUTPUT_STRENGTH(out) = INPUT_STRENGTH(in[i]);
        OUTPUT_DELAY(out) = PARAM(delays[i]);
    }
    if (PARAM_NULL(label)) return;
    STATIC_VAR(state) = NULL; STATIC_VAR(hist[2]) = 1.0; x = STATIC_VAR(hist);
    n = PARAM_SIZE(delays) + STATIC_VAR_SIZE(hist) + PORT_NULL(ctl);
    p = STATIC_VAR_INST(state); LOAD(ctl) = TOTAL_LOAD(ctl);
    MESSAGE(out) = "x(y]"; OUTPUT_CHANGED(out) = INPUT_TYPE(in[0]) != OUTPUT_TYPE(ctl);
    c = CALLBACK; k = CALL_TYPE + NEW_TIMEPOINT + RAD_FREQ + TEMPERATURE;
    q = OUTPUT(ctl) + INPUT(ctl) + PARAM(z).real + a[b[(c)]];
}
