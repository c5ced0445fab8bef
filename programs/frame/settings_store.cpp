#include "settings_store.h"

#include "key_store.h"
#include "text_protector.h"

#include <QSettings>
#include <QStandardPaths>

namespace vantor::frame {

namespace {

// Named by hand: QSettings' own user-scope INI file would be <program>.ini, and it would also read
// a system-wide file under /etc/xdg that nothing here ever writes.
QString SettingsFile(const QString& company, const QString& program)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + company +
           QLatin1Char('/') + program + QStringLiteral(".conf");
}

// In the INI form "Section/Key" is key Key in group [Section].
QString Path(const QString& section, const QString& key)
{
    return section + QLatin1Char('/') + key;
}

}  // namespace

struct SettingsStore::State {
    State(const QString& company, const QString& program, std::vector<std::unique_ptr<KeyStore>> keyStores)
        : settings(SettingsFile(company, program), QSettings::IniFormat), protector(std::move(keyStores))
    {
    }

    QSettings settings;
    TextProtector protector;
    QStringList problems;
};

SettingsStore::SettingsStore(const QString& company, const QString& program)
    : SettingsStore(company, program, DefaultKeyStores(company, program))
{
}

SettingsStore::SettingsStore(const QString& company, const QString& program,
                             std::vector<std::unique_ptr<KeyStore>> keyStores)
    : state_(std::make_unique<State>(company, program, std::move(keyStores)))
{
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::ReadString(const QString& section, const QString& key, const QString& fallback)
{
    return state_->settings.value(Path(section, key), fallback).toString();
}

int SettingsStore::ReadInt(const QString& section, const QString& key, int fallback)
{
    const QVariant stored = state_->settings.value(Path(section, key));
    bool isNumber = false;
    const int value = stored.toInt(&isNumber);
    return isNumber ? value : fallback;
}

QString SettingsStore::ReadProtected(const QString& section, const QString& key, const QString& fallback)
{
    const QVariant stored = state_->settings.value(Path(section, key));
    if (!stored.isValid()) {
        return fallback;
    }
    TextOrProblem clear = state_->protector.Unprotect(stored.toString());
    if (!clear.text) {
        state_->problems << QStringLiteral("%1 cannot be read, the default is used instead: %2")
                                .arg(Path(section, key), clear.problem);
        return fallback;
    }
    return *std::move(clear.text);
}

void SettingsStore::WriteString(const QString& section, const QString& key, const QString& value)
{
    state_->settings.setValue(Path(section, key), value);
}

void SettingsStore::WriteInt(const QString& section, const QString& key, int value)
{
    state_->settings.setValue(Path(section, key), value);
}

// A value that cannot be protected is removed rather than stored in clear or left at its old value.
void SettingsStore::WriteProtected(const QString& section, const QString& key, const QString& value)
{
    const TextOrProblem stored = state_->protector.Protect(value);
    if (!stored.text) {
        state_->settings.remove(Path(section, key));
        state_->problems << QStringLiteral("%1 is not saved: %2").arg(Path(section, key), stored.problem);
        return;
    }
    state_->settings.setValue(Path(section, key), *stored.text);
}

bool SettingsStore::Sync()
{
    state_->settings.sync();
    return state_->settings.status() == QSettings::NoError;
}

QString SettingsStore::FilePath() const
{
    return state_->settings.fileName();
}

QStringList SettingsStore::Problems() const
{
    return state_->problems;
}

}  // namespace vantor::frame
