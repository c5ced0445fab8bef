/* Compiled, never run: vantor_loader.h is plain C99, and its constants fit the functions. */
#include "vantor_loader.h"

int (*const get_abilities)(int32_t*, uint32_t*) = GetLoaderAbilities_VANTOR;
int (*const change_rate)(uint32_t) = ChangeLoaderBaudRate_VANTOR;
int (*const erase_check)(uint32_t, uint32_t) = EraseCheck_VANTOR;
const int32_t every_ability = VantorLoaderVerifiesWrites | VantorLoaderEraseCheck | VantorLoaderChangeBaudRate;
int (*const get_segments)(VantorFlashSegments*) = GetFlashSegments_VANTOR;
int (*const erase_section)(uint32_t) = EraseMainOrInfo_VANTOR;
