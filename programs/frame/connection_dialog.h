// How a program reaches its board: the wiring (the bootloader adapter, or direct DTR/RTS wiring
// with the cable's options) and the bootstrap loader generation behind it (told automatically, or
// one chosen). Kept in the program's settings under [Connection] in the command-line programmer's
// words ("direct,ttl,invert-reset", "auto"), handed to the library before a port opens, and chosen
// in a small dialog of its own reached from the window's context menu.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

#include "vantor_loader.h"
#include "vantor_wiring.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace vantor::settings {
class SettingsStore;
}

namespace vantor::frame {

struct Connection {
    int32_t wiring = VantorWiringAdapter;
    int32_t flags = 0;  // VantorWiringTtl and the others, direct wiring only
    // The choice; with the adapter the library is always given the ROM loader (see Applied).
    int32_t family = VantorLoaderFamilyAutomatic;

    bool operator==(const Connection&) const = default;
    bool Direct() const { return wiring == VantorWiringDirect; }
    // The family the library is set to: the adapter's supply switch and entry sequence are the
    // ROM loader's, so the packet loaders are reached through direct wiring only.
    int32_t Applied() const { return Direct() ? family : VantorLoaderFamilyRom; }
};

// "adapter", or "direct" followed by ",ttl", ",invert-reset", ",invert-test", ",swap-lines" and
// ",tck" for the flags set.
QString WiringText(int32_t wiring, int32_t flags);
// The same words back (case-insensitive, blanks ignored, ",ti" taken as the default cable);
// nothing for a text that is not one.
std::optional<Connection> ParseWiringText(const QString& text);
// "auto", "rom", "5xx" or "frxx".
QString FamilyText(int32_t family);
std::optional<int32_t> ParseFamilyText(const QString& text);
// The generation as a person reads it: "5xx/6xx flash bootstrap loader".
QString FamilyName(int32_t family);

// The stored choice; a stored value that is not one of the words above gives the default for
// that value, and a line naming it in problems.
Connection ReadConnection(settings::SettingsStore& store, QStringList& problems);
// Stores the choice and puts it on disk; false when that failed (the store's problems say why).
bool WriteConnection(settings::SettingsStore& store, const Connection& connection);
// Hands the choice to the library (wiring first, then the family); empty on success, else the
// library's text.
std::string ApplyConnection(const Connection& connection);
// For the event log: "Connection: direct wiring (TI's RS-232 interface), loader automatic".
QString ConnectionLine(const Connection& connection);

// After a target start or a password: which loader the port speaks to, "Loader found: 5xx/6xx
// flash bootstrap loader, version 00 04 00 58" ("chosen" for a fixed choice), the version bytes
// once the library has read them. Empty with the adapter (the ROM loader, as always) and while
// the library has found nothing yet.
QString LoaderLineFromLibrary();
// True when the port speaks, or may speak, to a packet loader: one whose wrong password erases
// the part's program. Unknown (automatic, nothing found yet) counts as may.
bool MaySpeakToPacketLoader();

// The dialog: its controls named for screen readers; OK takes the choice, Cancel or the close
// button keep the old one. The cable options and the family are offered with direct wiring only.
class ConnectionDialog : public QDialog {
    Q_OBJECT
public:
    ConnectionDialog(QWidget* parent, const Connection& current);
    Connection Chosen() const;

private:
    void ShowWhatApplies();

    QComboBox* wiring_ = nullptr;
    QComboBox* cable_ = nullptr;
    QCheckBox* invertReset_ = nullptr;
    QCheckBox* invertTest_ = nullptr;
    QCheckBox* swapLines_ = nullptr;
    QCheckBox* entryOnTck_ = nullptr;
    QComboBox* family_ = nullptr;
    QLabel* note_ = nullptr;
};

}  // namespace vantor::frame
