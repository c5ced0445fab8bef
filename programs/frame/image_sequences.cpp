#include "frame/image_sequences.h"

#include "frame/library_binding.h"
#include "image_check/image_check.h"
#include "vantor.h"
#include "vantor_loader.h"

namespace vantor::frame {

bool ImageSequences::CheckImage(const QString& path, int32_t fileType) const
{
    const std::string refusal = imagecheck::CheckImageFile(path.toLocal8Bit().toStdString(), fileType);
    if (refusal.empty())
        return true;
    Report(refusal);
    return false;
}

void ImageSequences::WriteImage(const QString& path, int32_t fileType, int32_t verify)
{
    if (!CheckImage(path, fileType) || !Ready())
        return;
    if (!CheckedInitializeTarget() || !CheckedEraseAndUnlock())
        return;
    const QByteArray name = path.toLocal8Bit();
    AfterCall(WriteFile_VANTOR(name.constData(), fileType, verify));
    CheckedPowerOff();
}

void ImageSequences::VerifyImage(const QString& path, int32_t fileType)
{
    if (!CheckImage(path, fileType) || !Ready())
        return;
    if (!CheckedInitializeTarget() || !CheckedSetPasswordFile(path, fileType))
        return;
    const QByteArray name = path.toLocal8Bit();
    AfterCall(VerifyFile_VANTOR(name.constData(), fileType));
    CheckedPowerOff();
}

void ImageSequences::AfterCall(int result) const
{
    std::string text;
    if (result == 0) {
        text = LastErrorText();
        reports_.box(text);
    }
    reports_.afterCall(text);
}

void ImageSequences::Report(const std::string& text) const
{
    reports_.box(text);
    reports_.logFailure(text);
}

int ImageSequences::Checked(int result) const
{
    if (result != 0)
        return 1;
    Report(LastErrorText());
    return 0;
}

int ImageSequences::CheckedInitializeTarget()
{
    return Checked(InitializeTarget_VANTOR(1));
}

int ImageSequences::CheckedMassErase()
{
    return Checked(MassErase_VANTOR());
}

int ImageSequences::CheckedEraseAndUnlock()
{
    // The packet loaders' families erase in ways of their own (the FR4xx parts have no mass erase
    // command at all), and a wrong password erases the part: the library's erase and unlock takes
    // each family's documented way, sending the erased password only where it has just erased.
    int32_t family = VantorLoaderFamilyRom;
    if (GetFoundLoaderFamily_VANTOR(&family) != 0 && family != VantorLoaderFamilyRom) {
        if (!Checked(EraseAndUnlock_VANTOR()))
            return 0;
        reports_.showTargetInfo();
        return 1;
    }
    return CheckedMassErase() && CheckedSetErasedPassword();
}

int ImageSequences::CheckedSetErasedPassword()
{
    password_.fill(0xFF);
    if (!Checked(SetPasswordData_VANTOR(password_.data())))
        return 0;
    reports_.showTargetInfo();
    return 1;
}

int ImageSequences::CheckedSetPasswordFile(const QString& path, int32_t fileType)
{
    const QByteArray name = path.toLocal8Bit();
    if (!Checked(SetPasswordFile_VANTOR(name.constData(), fileType)))
        return 0;
    reports_.showTargetInfo();
    return 1;
}

int ImageSequences::CheckedResetTarget()
{
    return Checked(ResetTarget_VANTOR());
}

int ImageSequences::CheckedPowerOff()
{
    return Checked(PowerOff_VANTOR());
}

}  // namespace vantor::frame
