// Tessmoor's main window: Write File... and Verify File... each run a whole sequence against the
// target, with the event log beside them; the port list stays usable during a command.
#pragma once

#include <QString>

#include "eventlog/logging_dialog.h"
#include "frame/image_sequences.h"
#include "tessmoor/tessmoor_settings.h"

class QCheckBox;
class QLabel;

namespace vantor {

class CTessmoorDlg final : public LoggingDialog {
    Q_OBJECT
public:
    enum ControlId : int {
        IdClearLog = 1000,
        IdLogView = 1001,
        IdPortList = 1005,
        IdWriteFile = 1016,
        IdVerifyFile = 1018,
        IdTargetLine = 1019,
        IdResetTarget = 1020,
        IdAdapterLine = 1021,
        IdPowerOff = 1023,
        IdVerify = 1024,
    };

    CTessmoorDlg(frame::UserDialogs& dialogs, settings::SettingsStore& store, QString portForThisRun = {});
    ~CTessmoorDlg() override;

    void OnInitDialog();
    void ShowAbout();
    int LoadSettings();
    int SaveSettings();

    void OnPortChange();
    void OnWriteFile();
    void OnVerifyFile();
    void OnResetTarget();
    void OnPowerOff();

protected:
    void OnDestroy() override;

private:
    void CreateControls();
    void BindFields();
    void ShowTargetInfo();
    // The image chosen for a command; false with no port, when cancelled, or for a filter that
    // names no file type.
    bool ChooseImage(ImageChoice& choice);
    void RunOnTarget(const std::function<void()>& steps);

    TessmoorSettings fields_;
    QString targetLine_ = QStringLiteral("Unknown Target");
    QString adapterLine_ = QStringLiteral("Unknown Adapter");
    frame::ImageSequences sequences_;

    QComboBox* portList_ = nullptr;
    QLabel* targetLabel_ = nullptr;
    QLabel* adapterLabel_ = nullptr;
    QCheckBox* verifyBox_ = nullptr;
};

}  // namespace vantor
