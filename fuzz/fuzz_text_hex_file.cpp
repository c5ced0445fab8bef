// TI-TXT reader: arbitrary bytes as a file.
#include "image_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return vantor::fuzz::CheckImageReader(data, size, 1);
}
