// The flash's two sections, information and main memory, as the part's profile divides them into
// segments, and the loader's erase of one whole section (SLAU319 2.4.4.6, Erase Main or Info).
#include "bootload/bootload_port.h"
#include "platform/format.h"

namespace vantor {

namespace {
constexpr const char* NotUnlockedText = "Bootloader version not known: set the password first";
}  // namespace

int CBootloadPort::GetFlashSegments(FlashSegments& segments)
{
    segments = FlashSegments{};
    if (!LoaderVersionKnown())
        return Fail(VantorFailureOther, NotUnlockedText);
    segments.infoStart = Family().flashStart;
    segments.mainStart = Family().mainStart;
    segments.infoSegmentSize = profile_.infoSegmentSize;
    segments.mainSegmentSize = Family().mainSegmentSize;
    segments.lockedInfoSegment = profile_.lockedInfoSegment;
    // The packet loaders' parts: where main memory starts is the part's (its row in the part table).
    if (const PacketPartMemory* part = PacketPart(); part != nullptr && Family().packet != nullptr) {
        segments.mainStart = part->main.first;
        segments.mainSegmentSize = part->mainSegment;
        segments.infoSegmentSize = part->infoSegment;
    }
    return 1;
}

int CBootloadPort::EraseMainOrInfo(uint32_t address)
{
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "Comm port not open");
    // The command is password protected, and how often the main memory's erase is sent depends on
    // the part: both known only once a password was accepted.
    if (!LoaderVersionKnown())
        return Fail(VantorFailureOther, NotUnlockedText);
    if (address < Family().flashStart || address >= Family().addressLimit)
        return Fail(
            VantorFailureUsage,
            Format("Unable to erase the section at %04lX: it is neither main nor information memory", Hex(address)));
    const bool main = address >= Family().mainStart;
    // SLAU319 2.4.4.5: the main memory's erase is one erase cycle, as the mass erase is, so a part
    // with a cumulative mass erase time (the F41x's 200 ms) needs it as many times.
    const uint32_t times = main ? profile_.massErases : 1;
    const char* section = main ? "main memory" : "information memory";
    const char* erased = main ? "Main memory erased" : "Information memory erased";
    SendText(1, "");
    SendLine(Format("Performing erase of the %s", section));
    for (uint32_t done = 0; done < times; ++done) {
        if (!AskDone({.command = LoaderCommand::MainOrInfoErase, .address = address & ~1U})) {
            SendLine(Format("Erase of the %s failed", section), 1);
            return 0;
        }
    }
    SendLine(erased, 1);
    return 1;
}

}  // namespace vantor
