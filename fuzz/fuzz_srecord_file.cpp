// The library's S-record file type: arbitrary bytes as a file, read by the strict reader it shares
// with the image check, written back as TI-TXT, Intel HEX and S-record and read back unchanged.
#include "image_round_trip.h"
#include "vantor_additions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return vantor::fuzz::CheckImageReader(data, size, VantorFileSRecord);
}
