// Mass erase: the one frame, the repetitions that parts with a cumulative mass erase time need,
// and the erase that is confirmed by the erased device's password.
#include "bootload/bootload_port.h"
#include "platform/format.h"

namespace vantor {

bool CBootloadPort::CumulativeEraseShort() const
{
    // The part's profile gives the erases its cumulative mass erase time needs (part_profile.cpp).
    return LoaderVersionKnown() && profile_.massErases > 1 && massErases_ < profile_.massErases;
}

int CBootloadPort::MassErase()
{
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "Comm port not open");
    if (!EnsureFamilyFound())
        return 0;
    if (Family().packet != nullptr)
        return PacketMassErase();
    SendText(1, "");
    SendLine("Performing mass erase");
    // One frame, as every part that needs one erase gets it. A part known from this session's
    // password to need more gets the rest at once: the loader stays unlocked through a mass erase.
    if (SendMassErase() && (!CumulativeEraseShort() || RepeatMassErase())) {
        SendLine("Mass erase successful", 1);
        return 1;
    }
    SendLine("Mass erase failed", 1);
    return 0;
}

int CBootloadPort::MassEraseCompletely()
{
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "Comm port not open");
    if (LoaderVersionKnown())
        return MassErase();
    SendText(1, "");
    SendLine("Performing mass erase");
    if (!SendMassErase()) {
        SendLine("Mass erase failed", 1);
        return 0;
    }
    // Whether one erase was enough depends on the part, which only the processor information
    // behind the erased device's password tells; that password step completes the erase where
    // the part needs more. Only the password frame and the read: a loader up to 1.10 gets its
    // patch with the password step of the caller's own, which is not needed here.
    SendLine("Mass erase frame acknowledged: the erased device's password tells the part");
    Password erased;
    erased.fill(0xFF);
    if (!UnlockCompletingErase(erased)) {
        if (stopped_)
            return 0;
        FailWithin(Format("Mass erase not confirmed: the part could not be told, and its flash may still hold its "
                          "program\n%s",
                          lastError_.c_str()));
        SendLine("Mass erase not confirmed", 1);
        return 0;
    }
    SendLine("Mass erase successful", 1);
    return 1;
}

int CBootloadPort::SendMassErase()
{
    if (!AskDone({.command = LoaderCommand::MassErase}))
        return 0;
    // From here on nothing written before can be relied on, erased or not.
    ++massErases_;
    erasePending_ = true;
    erasedFlash_ = false;
    written_.Clear();
    return 1;
}

// The loader cannot say which part it runs on before the password, and the version command that
// needs none exists only on some loaders (not on the F41x's 1.40). One mass erase frame is all a
// part that needs one erase ever gets. On the others the erase is found unfinished in one of two
// ways: the erased device's password refused right after it (a finished mass erase leaves 0xFF in
// the vectors), or that password taken while the processor information names a part that needs
// more erases than were sent (the vectors already 0xFF, as a write stopped before its last frame
// leaves them). The rest of the data sheet's worst case then follows at once, whatever the flash
// clock.
int CBootloadPort::CompleteMassErase(const std::string& why)
{
    SendLine(why);
    if (!RepeatMassErase()) {
        SendLine("Mass erase failed", 1);
        return 0;
    }
    SendLine("Mass erase successful", 1);
    return 1;
}

int CBootloadPort::RepeatMassErase()
{
    while (massErases_ < Family().mostMassErases)
        if (!SendMassErase())
            return 0;
    return 1;
}

}  // namespace vantor
