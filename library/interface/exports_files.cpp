// Image file exports and the password step. Each file export loads or creates its image for the
// length of the call and closes it afterwards, whatever the outcome.
#include "image/image_loader.h"
#include "interface/library_state.h"
#include "vantor.h"

using vantor::CBootloadPort;
using vantor::CHexImageFile;
using vantor::Guarded;
using vantor::GuardedStoppable;
using vantor::LibraryState;

namespace {

// Loads the image for a file export; on failure the loader's reason is in the last-error buffer
// and the port object is left alone.
std::unique_ptr<CHexImageFile> LoadImage(CBootloadPort& port, const char* path, int32_t fileType, int32_t reportFlag,
                                         int32_t readFlag)
{
    std::string error;
    auto image = vantor::OpenImageFile(path, fileType, reportFlag, readFlag, error,
                                       [&](const std::string& text) { port.ReportLog(NotifyLogUnspecified, text); });
    if (image == nullptr)
        LibraryState::Instance().SetLastError(VantorFailureImage, error);
    return image;
}

// The file-export frame: the guard, the image, the operation, and the image closed afterwards.
// Every file export talks to the target, so a stop request may end each of them.
// A failed load returns 0 without copying the port object's text over the loader's.
template <typename Operation>
int WithImage(const char* exportName, const char* path, int32_t fileType, int32_t reportFlag, int32_t readFlag,
              Operation operation)
{
    bool loaded = true;
    const int result = GuardedStoppable(exportName, {{path, "path"}}, [&](CBootloadPort& port) {
        auto image = LoadImage(port, path, fileType, reportFlag, readFlag);
        if (image == nullptr) {
            loaded = false;
            return 1;  // not the port object's failure: keep the loader's text
        }
        const int ok = operation(port, *image);
        image->Close();
        return ok;
    });
    return loaded ? result : 0;
}

}  // namespace

extern "C" {

VANTOR_API int WriteFile_VANTOR(const char* path, int32_t fileType, int32_t verify)
{
    return WithImage("WriteFile_VANTOR", path, fileType, 1, 1,
                     [&](CBootloadPort& port, CHexImageFile& image) { return port.WriteFile(&image, verify); });
}

VANTOR_API int VerifyFile_VANTOR(const char* path, int32_t fileType)
{
    return WithImage("VerifyFile_VANTOR", path, fileType, 1, 1,
                     [](CBootloadPort& port, CHexImageFile& image) { return port.VerifyFile(&image); });
}

VANTOR_API int ReadFile_VANTOR(const char* path, int32_t fileType, uint32_t address, uint32_t size)
{
    bool writeFailed = false;
    const int result =
        WithImage("ReadFile_VANTOR", path, fileType, 1, 0, [&](CBootloadPort& port, CHexImageFile& image) {
            if (!port.ReadFile(&image, address, size))
                return 0;
            if (!image.Write()) {
                LibraryState::Instance().SetLastError(VantorFailureImage, image.ErrorText());
                writeFailed = true;
                return 1;  // keep the image's text rather than the port object's
            }
            return 1;
        });
    return writeFailed ? 0 : result;
}

VANTOR_API int SetPatchFile_VANTOR(const char* path)
{
    return Guarded("SetPatchFile_VANTOR", {{path, "path"}},
                   [&](CBootloadPort& port) { return port.SetPatchFile(path); });
}

VANTOR_API int IsPatchRequired_VANTOR(void)
{
    return Guarded("IsPatchRequired_VANTOR", [](CBootloadPort& port) { return port.IsPatchRequired(); });
}

VANTOR_API int SetPasswordData_VANTOR(const uint8_t* password)
{
    return GuardedStoppable("SetPasswordData_VANTOR", {{password, "password"}}, [&](CBootloadPort& port) {
        vantor::Password bytes;
        std::copy_n(password, bytes.size(), bytes.begin());
        return port.SetPassword(bytes);
    });
}

VANTOR_API int SetPasswordFile_VANTOR(const char* path, int32_t fileType)
{
    return WithImage("SetPasswordFile_VANTOR", path, fileType, 0, 1,
                     [](CBootloadPort& port, CHexImageFile& image) { return port.SetPasswordFromImage(&image); });
}

}  // extern "C"
