// Drovelin's main window: the one-button production writer. Write File... programs a board from
// an image, Verify File... checks one; a status box and a progress bar follow the library's
// reports. No log.
#pragma once

#include <QString>

#include "image_sequences.h"
#include "program_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace vantor {

namespace frame {
class SettingsStore;
}

class CDrovelinDlg final : public frame::ProgramDialog {
    Q_OBJECT
public:
    CDrovelinDlg(frame::UserDialogs& dialogs, frame::SettingsStore& settings, QString portOverride = {});
    ~CDrovelinDlg() override;

    void OnInitDialog();
    void ShowAbout();
    int LoadSettings();
    int SaveSettings();

    int OpenBootloaderPort();
    int ShowAdapterInfo();
    void OnPortChange();
    void OnWriteFile();
    void OnVerifyFile();
    void OnResetTarget();
    void OnPowerOff();
    // The library's reports: status texts and progress.
    void OnLibraryNotify(int32_t kind, const void* record) override;

protected:
    void OnDestroy() override;
    bool CanClose() override;
    void OnCommandsEnabled(int enable) override;

private:
    void CreateControls();
    void BindFields();
    void ShowTargetInfo();
    void ShowError(const std::string& text);
    bool ChooseImage(ImageChoice& choice);
    void SetStatus(const QString& text);

    frame::SettingsStore& settings_;
    QString portOverride_;
    QString storedPort_;
    frame::ImageSequences sequences_;
    // Where the file dialog opens: the folder of the image chosen last in this run.
    QString imageFolder_;

    QString portName_;
    QString targetLine_ = QStringLiteral("Unknown Target");
    QString adapterLine_ = QStringLiteral("Unknown Adapter");
    int verify_ = 1;
    QString libraryLine_;
    QString patchFile_;

    QComboBox* portList_ = nullptr;
    QCheckBox* verifyBox_ = nullptr;
    QLabel* targetLabel_ = nullptr;
    QLabel* adapterLabel_ = nullptr;
    QLabel* libraryLabel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLineEdit* status_ = nullptr;
};

inline constexpr const char* DrovelinVersion = "1.0";

// The status box's text for a progress report's operation code; empty for any other code.
QString ProgressStatusText(int32_t operation);

}  // namespace vantor
