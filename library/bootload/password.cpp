// The password request and the step that unlocks the bootstrap loader with it, and the patch that loaders up to version
// 1.10 need: once written into the target it is started before every memory read and write.
#include <algorithm>

#include "bootload/bootload_port.h"
#include "image/text_hex_file.h"
#include "platform/format.h"

namespace vantor {

namespace {
// An address in the bootloader's own ROM: jumping there puts an old loader into the state in
// which the patch can be loaded.
constexpr uint32_t PatchPreparationAddress = 0x0C22;

bool IsErasedPassword(const Password& password)
{
    return std::all_of(password.begin(), password.end(), [](uint8_t byte) { return byte == 0xFF; });
}
}  // namespace

// TI's bootloader user's guide (SLAU319, section 2.4.4.3 RX Password) has the loader acknowledge
// every well-formed password frame, right or wrong; only the protected commands after it are
// refused. The processor information read that follows the password is such a command, so its
// refusal is the refusal of the password.
int CBootloadPort::Unlock(const Password& password)
{
    unlocked_ = false;
    if (!SendPassword(password))
        return 0;
    if (ReadProcessorInfo()) {
        unlocked_ = true;
        return 1;
    }
    if (!refused_)
        return 0;
    // The packet loaders answer the password itself (a wrong one with its message 05 above): a
    // refusal of the read after it is that read's, with the loader's own code.
    if (Family().packet != nullptr) {
        SendLine("Reading the device descriptor refused", 1);
        return Fail(VantorFailureRefused,
                    "The password was taken, but the read of the device descriptor after it was refused\n" +
                        std::string(lastError_));
    }
    SendLine("Set password refused", 1);
    return Fail(VantorFailureRefused, PasswordRefusedText);
}

int CBootloadPort::SendPassword(const Password& password)
{
    const LoaderAnswer answer = Ask({.command = LoaderCommand::Password,
                                     .address = Family().passwordAddress,
                                     .data = std::span<const uint8_t>(password)});
    if (answer == LoaderAnswer::NotSent) {
        SendLine("Set password failed", 1);
        return 0;
    }
    if (answer != LoaderAnswer::Acknowledged) {
        SendLine("Set password acknowledge failed", 1);
        return 0;
    }
    return 1;
}

int CBootloadPort::GetPasswordData(uint8_t* buffer, uint32_t size, int32_t& count)
{
    count = 0;
    if (size < password_.size())
        return Fail(VantorFailureUsage, "Insufficient password buffer size");
    std::copy(password_.begin(), password_.end(), buffer);
    count = static_cast<int32_t>(password_.size());
    return 1;
}

int CBootloadPort::SetPatchFile(const std::string& path)
{
    // The patch mends the ROM loader 1.10; the packet loaders have nothing it could mend, and
    // its code written into their memory would only be a program nobody asked for.
    if (Family().packet != nullptr)
        return Fail(VantorFailureUsage, Format("The %s needs no patch: patch file not taken", Family().name));
    DiscardPatch();
    auto image = std::make_unique<CTextHexFile>();
    if (!image->Open(path, 1))
        return Fail(VantorFailureImage, Format("Unable to open patch file %s", path.c_str()));
    patchImage_ = std::move(image);
    return 1;
}

void CBootloadPort::DiscardPatch()
{
    if (patchImage_ == nullptr)
        return;
    patchImage_->Close();
    patchImage_.reset();
}

int CBootloadPort::IsPatchRequired() const
{
    return profile_.needsPatch ? 1 : 0;
}

int CBootloadPort::LoadPatch()
{
    if (patchImage_ == nullptr)
        return Fail(VantorFailureUsage, "No patch file available");
    QuietStep quiet(*this);
    return WriteFile(patchImage_.get(), 1);
}

int CBootloadPort::StartPatch()
{
    if (patchActive_ == 0)
        return 1;
    if (patchImage_ == nullptr)
        return Fail(VantorFailureUsage, "No patch file available");
    QuietStep quiet(*this);
    return LoadPC(patchImage_->GetStartAddress());
}

int CBootloadPort::UnlockCompletingErase(const Password& password)
{
    int unlocked = Unlock(password);
    // Only right after a mass erase: a refused 0xFF password anywhere else is just a wrong one, and
    // erasing again would take a program written since.
    if (!unlocked && refused_ && erasePending_ && IsErasedPassword(password))
        unlocked =
            CompleteMassErase("Erased password refused: repeating the mass erase to the cumulative erase time") &&
            Unlock(password);
    if (!unlocked)
        return 0;
    // Taken, but on a part that needs more erases than it had: the vectors were 0xFF already, the
    // rest of the flash need not be. Completed before anything can be written.
    if (erasePending_ && IsErasedPassword(password) && CumulativeEraseShort() &&
        !CompleteMassErase(Format("The %s needs a cumulative mass erase time: repeating the mass erase to it",
                                  processorType_.c_str())))
        return 0;
    // The erased device's password accepted after a mass erase: the erase is done.
    erasedFlash_ = erasePending_ && IsErasedPassword(password);
    erasePending_ = false;
    // A later erase in this session starts its own count toward the cumulative time.
    massErases_ = 0;
    return 1;
}

int CBootloadPort::SetPassword(const Password& password)
{
    if (commPort_ == nullptr)
        return Fail(VantorFailureUsage, "Comm port not open");
    if (!EnsureFamilyFound())
        return 0;
    patchActive_ = 0;
    SendText(1, "");
    SendLine("Setting password");
    if (!UnlockCompletingErase(password))
        return 0;
    if (IsPatchRequired()) {
        {
            QuietStep quiet(*this);
            if (!LoadPC(PatchPreparationAddress))
                return 0;
        }
        if (!SendPassword(password) || !LoadPatch())
            return 0;
        patchActive_ = 1;
    }
    password_ = password;
    SendLine("Set password successful", 1);
    return 1;
}

int CBootloadPort::SetPasswordFromImage(CHexImageFile* image)
{
    Password password;
    password.fill(0xFF);
    if (image == nullptr ||
        !image->ExtractBlock(password.data(), Family().passwordAddress, static_cast<uint32_t>(password.size()))) {
        std::string text = "NULL file parameter in CBootloadPort::SetPasswordFromImage";
        if (image == nullptr)
            return Fail(VantorFailureUsage, text);
        image->GetErrorText(text);
        return Fail(VantorFailureImage, text);
    }
    return SetPassword(password);
}

}  // namespace vantor
