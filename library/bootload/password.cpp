// The password step that unlocks the bootstrap loader, and the patch that loaders up to version
// 1.10 need: once written into the target it is started before every memory read and write.
#include "bootload_port.h"
#include "format.h"
#include "text_hex_file.h"

namespace vantor {

namespace {
// An address in the bootloader's own ROM: jumping there puts an old loader into the state in
// which the patch can be loaded.
constexpr uint32_t PatchPreparationAddress = 0x0C22;
}  // namespace

int CBootloadPort::SetPatchFile(const std::string& path)
{
    DiscardPatch();
    auto image = std::make_unique<CTextHexFile>();
    if (!image->Open(path, 1))
        return Fail(Format("Unable to open patch file %s", path.c_str()));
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
    return bootloaderMajor_ <= 1 && bootloaderMinor_ <= 0x10 ? 1 : 0;
}

int CBootloadPort::LoadPatch()
{
    if (patchImage_ == nullptr)
        return Fail("No patch file available");
    QuietStep quiet(*this);
    return WriteFile(patchImage_.get(), 1);
}

int CBootloadPort::StartPatch()
{
    if (patchActive_ == 0)
        return 1;
    if (patchImage_ == nullptr)
        return Fail("No patch file available");
    QuietStep quiet(*this);
    return LoadPC(patchImage_->GetStartAddress());
}

int CBootloadPort::SetPassword(const Password& password)
{
    if (commPort_ == nullptr)
        return Fail("Comm port not open");
    patchActive_ = 0;
    SendText(1, "");
    SendLine("Setting password");
    if (!SendPassword(password))
        return 0;
    if (!ReadProcessorInfo())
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
        !image->ExtractBlock(password.data(), PasswordAddress, static_cast<uint32_t>(password.size()))) {
        std::string text = "NULL file parameter in CBootloadPort::SetPasswordFromImage";
        if (image != nullptr)
            image->GetErrorText(text);
        return Fail(text);
    }
    return SetPassword(password);
}

}  // namespace vantor
