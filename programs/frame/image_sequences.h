// The two composite commands of the writer programs: Write File... (power cycle into the loader,
// mass erase, erased-flash password, write, power off; on the packet loaders their family's erase
// and unlock in place of the mass erase and password) and Verify File... (power cycle, the image's
// own password, verify, power off). The image is checked first, by the same strict reader as the
// command-line programmer's: an image it refuses never reaches the board, which stays as it was.
// A step before the write or verify that fails ends the sequence with the target as the library
// left it; once the write or verify has run, the target is powered off whatever its result.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace vantor::frame {

class ImageSequences {
public:
    // How a program reports, for the parts where the programs differ.
    struct Reports {
        // A failed call's text in a box.
        std::function<void(const std::string& text)> box;
        // A failed step's text in the log, after its box (nothing for a program without a log).
        std::function<void(const std::string& text)> logFailure;
        // The target line, after a password step succeeded.
        std::function<void()> showTargetInfo;
        // After the write or verify call: its error text, empty on success.
        std::function<void(const std::string& result)> afterCall;
        // Before a sequence: false when the port cannot be used (it went away and did not come back).
        std::function<bool()> portReady;
    };

    explicit ImageSequences(Reports reports) : reports_(std::move(reports)) {}

    void WriteImage(const QString& path, int32_t fileType, int32_t verify);
    void VerifyImage(const QString& path, int32_t fileType);

    // The strict check of an image file: a refusal is reported as a failed step and gives false.
    bool CheckImage(const QString& path, int32_t fileType) const;

    // Each calls its export once; a failure is reported and gives 0.
    int CheckedInitializeTarget();
    int CheckedMassErase();
    int CheckedSetErasedPassword();
    // The erase of the whole program and the unlock that follows it: on the ROM loader a mass
    // erase and the erased password, on the packet loaders EraseAndUnlock_VANTOR.
    int CheckedEraseAndUnlock();
    int CheckedSetPasswordFile(const QString& path, int32_t fileType);
    int CheckedResetTarget();
    int CheckedPowerOff();

private:
    int Checked(int result) const;
    void Report(const std::string& text) const;
    void AfterCall(int result) const;
    bool Ready() const { return !reports_.portReady || reports_.portReady(); }

    Reports reports_;
    std::array<uint8_t, 32> password_{};
};

}  // namespace vantor::frame
