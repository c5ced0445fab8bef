// Marlquin's main window: every operation of the device library on a button of its own, the
// hexadecimal entry fields for password, data and address, and the event log. The window, its
// controls and its start and end are in marlquin_dialog.cpp; the device commands behind the
// buttons in marlquin_commands.cpp.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "eventlog/logging_dialog.h"
#include "marlquin/marlquin_settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace vantor {

class CMarlquinDlg final : public LoggingDialog {
    Q_OBJECT
public:
    enum ControlId : int {
        IdClearLog = 1000,
        IdLogView = 1001,
        IdPassword0 = 1002,
        IdPasswordFromImage = 1003,
        IdResend = 1004,
        IdPortList = 1005,
        IdErasedPassword = 1006,
        IdMassErase = 1007,
        IdPassword1 = 1008,
        IdByteCount = 1011,
        IdSeizeTarget = 1012,
        IdStartAddress = 1013,
        IdEraseSector = 1014,
        IdLoadPc = 1015,
        IdWriteFile = 1016,
        IdReadFile = 1017,
        IdVerifyFile = 1018,
        IdTargetLine = 1019,
        IdResetTarget = 1020,
        IdAdapterLine = 1021,
        IdPowerOff = 1023,
        IdVerify = 1024,
        IdTransmitData = 1061,
        IdReceiveData = 1062,
        IdWrite = 1063,
        IdRead = 1064,
    };

    // portForThisRun: a port name for this run, used in place of the stored one and not stored.
    CMarlquinDlg(frame::UserDialogs& dialogs, settings::SettingsStore& store, QString portForThisRun = {});
    ~CMarlquinDlg() override;

    // Settings, event log, banner, port and adapter line; the window is then ready to show.
    void OnInitDialog();
    void ShowAbout();

    int LoadSettings();
    int SaveSettings();

    void OnPortChange();
    // The device commands, one per button.
    void OnMassErase();
    void OnPasswordFromImage();
    void OnErasedPassword();
    void OnResend();
    void OnSeizeTarget();
    void OnResetTarget();
    void OnPowerOff();
    void OnRead();
    void OnWrite();
    void OnLoadPc();
    void OnEraseSector();
    void OnReadFile();
    void OnVerifyFile();
    void OnWriteFile();

protected:
    void OnDestroy() override;
    // The address field's width follows the loader: four digits for the ROM loader's 16-bit
    // addresses, six for the packet loaders' 24-bit ones.
    void OnConnectionChanged() override;

private:
    void CreateControls();
    void BindFields();

    // Shared steps of the commands.
    bool ParseStartAddress(uint32_t& address);
    bool ParseHexBytes(const QString& text, std::span<uint8_t> destination, const QString& tooFew);
    bool ParsePassword();
    void FormatPassword();
    bool ParseTransmitData();
    void FormatReceiveData();
    void ShowTargetInfo();
    // Which loader the port speaks to, in the log, where the library knows (direct wiring).
    void LogLoaderLine();
    // Before a password is sent: on a loader that may erase the part for a wrong one, the user
    // is asked, unless it follows this window's mass erase at once.
    bool PasswordMaySend();
    // True when a port is open; otherwise shows "No active bootloader port".
    bool RequirePort();
    // The strict check of an image before it is used; a refusal is shown and logged.
    bool CheckImage(const QString& path, int32_t fileType);
    // Runs one library call with the commands disabled around it, after opening the port again
    // when its device went away.
    int Call(const std::function<int()>& call);
    // Load PC and Erase Sector: the port, the fields, the address, one call with it.
    void RunAddressCommand(const std::function<int(uint32_t)>& call);
    // Write File... and Verify File...: the port, an image that passes the check, the fields, one
    // call with it.
    void RunImageCommand(const std::function<int(const char* path, int32_t type)>& call);

    MarlquinSettings fields_;
    QString targetLine_ = QStringLiteral("Unknown Target");
    QString adapterLine_ = QStringLiteral("Unknown Adapter");
    // Filled by the device commands; zero until then.
    std::array<uint8_t, 32> password_{};
    // The last command was a mass erase on a packet loader that succeeded.
    bool justMassErased_ = false;
    int addressDigits_ = 4;
    std::array<uint8_t, 1024> transmitBuffer_{};
    std::array<uint8_t, 1024> receiveBuffer_{};

    QComboBox* portList_ = nullptr;
    QLineEdit* password0Edit_ = nullptr;
    QLineEdit* password1Edit_ = nullptr;
    QLineEdit* transmitEdit_ = nullptr;
    QLineEdit* receiveEdit_ = nullptr;
    QLineEdit* addressEdit_ = nullptr;
    QLineEdit* countEdit_ = nullptr;
    QLabel* targetLabel_ = nullptr;
    QLabel* adapterLabel_ = nullptr;
    QCheckBox* verifyBox_ = nullptr;
};

}  // namespace vantor
