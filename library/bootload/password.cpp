// The password step and the bootloader patch that older bootstrap loaders need before their
// memory reads and writes.
#include "bootload_port.h"

namespace vantor {

int CBootloadPort::StartPatch()
{
    if (patchActive_ == 0)
        return 1;
    return Fail("No patch file available");
}

}  // namespace vantor
