// Drovelin's main window: the one-button production writer. Write File... programs a board from
// an image, Verify File... checks one; a status box and a progress bar follow the library's
// reports. No log.
#pragma once

#include <QString>

#include "drovelin/drovelin_settings.h"
#include "frame/image_sequences.h"
#include "frame/program_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace vantor {

class CDrovelinDlg final : public frame::ProgramDialog {
    Q_OBJECT
public:
    enum ControlId : int {
        IdProgress = 1001,
        IdStatus = 1002,
        IdPortList = 1005,
        IdWriteFile = 1016,
        IdVerifyFile = 1018,
        IdTargetLine = 1019,
        IdResetTarget = 1020,
        IdAdapterLine = 1021,
        IdLibraryLine = 1022,
        IdPowerOff = 1023,
        IdVerify = 1024,
    };

    CDrovelinDlg(frame::UserDialogs& dialogs, settings::SettingsStore& store, QString portForThisRun = {});
    ~CDrovelinDlg() override;

    void OnInitDialog();
    void ShowAbout();
    int LoadSettings();
    int SaveSettings();

    void OnPortChange();
    void OnWriteFile();
    void OnVerifyFile();
    void OnResetTarget();
    void OnPowerOff();
    // The library's reports: status texts and progress.
    void OnLibraryNotify(int32_t kind, const void* record) override;

protected:
    void OnDestroy() override;
    void OnCommandsEnabled(int enable) override;

private:
    void CreateControls();
    void BindFields();
    void ShowTargetInfo();
    void ShowError(const std::string& text);
    // Settings problems not told yet, all in one box.
    void TellSettingsProblems() override;
    bool ChooseImage(ImageChoice& choice);
    void RunOnTarget(const std::function<void()>& steps);
    void SetStatus(const QString& text);

    DrovelinSettings fields_;
    QString targetLine_ = QStringLiteral("Unknown Target");
    QString adapterLine_ = QStringLiteral("Unknown Adapter");
    QString libraryLine_;
    frame::ImageSequences sequences_;
    // Where the file dialog opens: the folder of the image chosen last in this run.
    QString imageFolder_;

    QComboBox* portList_ = nullptr;
    QCheckBox* verifyBox_ = nullptr;
    QLabel* targetLabel_ = nullptr;
    QLabel* adapterLabel_ = nullptr;
    QLabel* libraryLabel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLineEdit* status_ = nullptr;
};

// The status box's text for a progress report's operation code; empty for any other code.
QString ProgressStatusText(int32_t operation);

}  // namespace vantor
