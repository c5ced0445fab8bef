// Marlquin's main window: every operation of the device library on a button of its own, the
// hexadecimal entry fields for password, data and address, and the event log.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "logging_dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantor {

namespace frame {
class SettingsStore;
}

class CMarlquinDlg final : public LoggingDialog {
    Q_OBJECT
public:
    // portOverride: a port name for this run, used in place of the stored one and not stored.
    CMarlquinDlg(frame::UserDialogs& dialogs, frame::SettingsStore& settings, QString portOverride = {});
    ~CMarlquinDlg() override;

    // Settings, event log, banner, port and adapter line; the window is then ready to show.
    void OnInitDialog();
    void ShowAbout();

    int LoadSettings();
    int SaveSettings();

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
    bool CanClose() override;

private:
    void CreateControls();
    void BindFields();
    void FillPortList();
    void ConnectCommands();

    // Shared steps of the commands.
    bool ParseStartAddress(uint16_t& address);
    bool ParseHexBytes(const QString& text, std::span<uint8_t> destination, const QString& tooFew);
    bool ParsePassword();
    void FormatPassword();
    bool ParseTransmitData();
    void FormatReceiveData();
    void ShowTargetInfo();
    // True when a port is open; otherwise shows "No active bootloader port".
    bool RequirePort();
    // Runs one library call with the commands disabled around it.
    int Call(const std::function<int()>& call);
    // Load PC and Erase Sector: the port, the fields, the address, one call with it.
    void RunAddressCommand(const std::function<int(uint16_t)>& call);
    // Write File... and Verify File...: the port, an existing image, the fields, one call with it.
    void RunImageCommand(const std::function<int(const char* path, int32_t type)>& call);

    frame::SettingsStore& settings_;
    QString portOverride_;
    QString storedPort_;

    QString password0_;
    QString password1_;
    QString startAddress_ = QStringLiteral("0200");
    QString receiveData_;
    QString transmitData_;
    int byteCount_ = 1;
    // Filled by the device commands; zero until then.
    std::array<uint8_t, 32> password_{};
    std::array<uint8_t, 1024> transmitBuffer_{};
    std::array<uint8_t, 1024> receiveBuffer_{};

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

// The program's version, as the About box and --version give it.
inline constexpr const char* MarlquinVersion = "1.3.0";

}  // namespace vantor
