// Tessmoor's main window: Write File... and Verify File... each run a whole sequence against the
// target, with the event log beside them; the port list stays usable during a command.
#pragma once

#include <QString>

#include "image_sequences.h"
#include "logging_dialog.h"

class QCheckBox;
class QLabel;

namespace vantor {

namespace frame {
class SettingsStore;
}

class CTessmoorDlg final : public LoggingDialog {
    Q_OBJECT
public:
    CTessmoorDlg(frame::UserDialogs& dialogs, frame::SettingsStore& settings, QString portOverride = {});
    ~CTessmoorDlg() override;

    void OnInitDialog();
    void ShowAbout();
    int LoadSettings();
    int SaveSettings();

    void OnWriteFile();
    void OnVerifyFile();
    void OnResetTarget();
    void OnPowerOff();

protected:
    void OnDestroy() override;
    bool CanClose() override;
    void LogOpenFailure(const std::string& text) override;

private:
    void CreateControls();
    void BindFields();
    void ShowTargetInfo();
    // The image chosen for a command; false with no port, when cancelled, or for a filter that
    // names no file type.
    bool ChooseImage(ImageChoice& choice);
    void RunOnTarget(const std::function<void()>& steps);

    frame::SettingsStore& settings_;
    QString portOverride_;
    QString storedPort_;
    frame::ImageSequences sequences_;

    QLabel* targetLabel_ = nullptr;
    QLabel* adapterLabel_ = nullptr;
    QCheckBox* verifyBox_ = nullptr;
};

inline constexpr const char* TessmoorVersion = "1.2.0";

}  // namespace vantor
