#include "image_sequences.h"

#include "program_dialog.h"
#include "vantor.h"

namespace vantor::frame {

void ImageSequences::WriteImage(const QString& path, int32_t fileType, int32_t verify)
{
    if (!CheckedInitializeTarget() || !CheckedMassErase() || !CheckedSetErasedPassword())
        return;
    const QByteArray name = path.toLocal8Bit();
    AfterCall(WriteFile_VANTOR(name.constData(), fileType, verify));
    CheckedPowerOff();
}

void ImageSequences::VerifyImage(const QString& path, int32_t fileType)
{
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

int ImageSequences::Checked(int result) const
{
    if (result != 0)
        return 1;
    const std::string text = LastErrorText();
    reports_.box(text);
    reports_.logFailure(text);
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
