/* Compiled, never run: vantor_wiring.h is plain C99, and its constants fit the function. */
#include "vantor_wiring.h"

int (*const set_wiring)(int32_t, int32_t) = SetWiring_VANTOR;
int (*const get_wiring)(int32_t*, int32_t*) = GetWiring_VANTOR;
const int32_t every_flag =
    VantorWiringTtl | VantorWiringInvertReset | VantorWiringInvertTest | VantorWiringSwapLines | VantorWiringEntryOnTck;
const int32_t wirings[2] = {VantorWiringAdapter, VantorWiringDirect};
