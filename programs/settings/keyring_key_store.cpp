// libsecret (through GLib) first: Qt's "signals" keyword would break GLib's headers.
#include <libsecret/secret.h>

#include "settings/call_deadline.h"
#include "settings/keyring_key_store.h"

#include <QByteArray>

#include <memory>

namespace vantor::settings {

namespace {

constexpr std::chrono::milliseconds Patience{5000};
constexpr const char* ServiceName = "org.freedesktop.secrets";

struct GObjectFree {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectFree>;

struct HashTableFree {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueFree {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
struct ItemListFree {
    void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};

// Takes over a GError that a call left, so it is freed on every way out.
class Error {
public:
    Error() = default;
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    ~Error()
    {
        if (error_ != nullptr) {
            g_error_free(error_);
        }
    }
    GError** out() { return &error_; }
    bool Set() const { return error_ != nullptr; }
    QString Text(const QString& what) const
    {
        const QString reason =
            error_ != nullptr ? QString::fromUtf8(error_->message) : QStringLiteral("no reason given");
        return QStringLiteral("Secret Service: %1: %2").arg(what, reason);
    }

private:
    GError* error_ = nullptr;
};

const SecretSchema* KeySchema()
{
    static const SecretSchema schema = [] {
        SecretSchema built{};
        built.name = "org.vantor.SettingsKey";
        built.flags = SECRET_SCHEMA_NONE;
        built.attributes[0] = {"company", SECRET_SCHEMA_ATTRIBUTE_STRING};
        built.attributes[1] = {"program", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return built;
    }();
    return &schema;
}

struct Connection {
    GObjectPtr<SecretService> service;
    QString problem;
};

// Asks the bus whether a service runs instead of calling it: a call would start one through
// D-Bus activation, and a freshly started service may ask the user to create a keyring.
QString ServiceRunningProblem(GCancellable* cancellable)
{
    Error error;
    const GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, error.out()));
    if (!bus) {
        return error.Text(QStringLiteral("the session bus cannot be reached"));
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", ServiceName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable, error.out());
    if (reply == nullptr) {
        return error.Text(QStringLiteral("the session bus does not answer"));
    }
    gboolean running = FALSE;
    g_variant_get(reply, "(b)", &running);
    g_variant_unref(reply);
    return running ? QString() : QStringLiteral("Secret Service: no service runs in this session");
}

Connection Connect(GCancellable* cancellable)
{
    // Without an address GLib would try to launch a bus of its own.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        return {nullptr, QStringLiteral("Secret Service: no session bus (DBUS_SESSION_BUS_ADDRESS is not set)")};
    }
    if (QString problem = ServiceRunningProblem(cancellable); !problem.isEmpty()) {
        return {nullptr, problem};
    }
    Error error;
    GObjectPtr<SecretService> service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, error.out()));
    if (!service) {
        return {nullptr, error.Text(QStringLiteral("no session with the service"))};
    }
    return {std::move(service), {}};
}

std::unique_ptr<GHashTable, HashTableFree> Attributes(const QString& company, const QString& program)
{
    const QByteArray companyText = company.toUtf8();
    const QByteArray programText = program.toUtf8();
    return std::unique_ptr<GHashTable, HashTableFree>(secret_attributes_build(
        KeySchema(), "company", companyText.constData(), "program", programText.constData(), nullptr));
}

std::optional<SecretKey> KeyFromItem(SecretItem* item)
{
    const std::unique_ptr<SecretValue, ValueFree> value(secret_item_get_secret(item));
    if (!value) {
        return std::nullopt;
    }
    gsize length = 0;
    const gchar* text = secret_value_get(value.get(), &length);
    QByteArray encoded(text, static_cast<qsizetype>(length));
    auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    encoded.fill('\0');
    std::optional<SecretKey> key = decoded ? SecretKey::FromBytes(decoded.decoded) : std::nullopt;
    decoded.decoded.fill('\0');
    return key;
}

enum class Search { Found, Missing, Locked, Failed };

struct Searched {
    Search outcome = Search::Failed;
    KeyLookup lookup;
};

// Items are searched without unlocking: unlocking may show a prompt. A locked item is reported,
// not opened.
Searched SearchKey(SecretService* service, GHashTable* attributes, GCancellable* cancellable)
{
    Error error;
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS);
    const std::unique_ptr<GList, ItemListFree> items(
        secret_service_search_sync(service, KeySchema(), attributes, flags, cancellable, error.out()));
    if (items == nullptr && error.Set()) {
        return {Search::Failed, {std::nullopt, error.Text(QStringLiteral("the search for the key failed"))}};
    }
    bool locked = false;
    for (GList* entry = items.get(); entry != nullptr; entry = entry->next) {
        auto* item = static_cast<SecretItem*>(entry->data);
        if (secret_item_get_locked(item)) {
            locked = true;
            continue;
        }
        if (std::optional<SecretKey> key = KeyFromItem(item)) {
            return {Search::Found, {std::move(key), {}}};
        }
    }
    if (locked) {
        return {Search::Locked,
                {std::nullopt, QStringLiteral("Secret Service: the keyring that holds the key is "
                                              "locked (unlocking would ask the user)")}};
    }
    return {Search::Missing, {std::nullopt, QStringLiteral("Secret Service: the keyring holds no key")}};
}

KeyLookup CreateKey(SecretService* service, GHashTable* attributes, const QString& program, GCancellable* cancellable)
{
    Error error;
    const GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, error.out()));
    if (!collection) {
        // No error and no collection: the user has no default keyring, and making one asks for a password.
        return {std::nullopt, error.Set() ? error.Text(QStringLiteral("no default keyring"))
                                          : QStringLiteral("Secret Service: there is no default keyring")};
    }
    if (secret_collection_get_locked(collection.get())) {
        return {std::nullopt, QStringLiteral("Secret Service: the default keyring is locked (unlocking would ask "
                                             "the user)")};
    }
    SecretKey key = SecretKey::Random();
    QByteArray encoded = QByteArray::fromRawData(reinterpret_cast<const char*>(key.bytes().data()),
                                                 static_cast<qsizetype>(key.bytes().size()))
                             .toBase64();
    const std::unique_ptr<SecretValue, ValueFree> value(
        secret_value_new(encoded.constData(), encoded.size(), "text/plain"));
    encoded.fill('\0');
    const QByteArray label = QStringLiteral("%1 settings key").arg(program).toUtf8();
    const GObjectPtr<SecretItem> item(secret_item_create_sync(collection.get(), KeySchema(), attributes,
                                                              label.constData(), value.get(), SECRET_ITEM_CREATE_NONE,
                                                              cancellable, error.out()));
    if (!item) {
        return {std::nullopt, error.Text(QStringLiteral("the key cannot be stored"))};
    }
    return {std::move(key), {}};
}

}  // namespace

KeyringKeyStore::KeyringKeyStore(QString company, QString program)
    : company_(std::move(company)), program_(std::move(program))
{
}

QString KeyringKeyStore::Name() const
{
    return QStringLiteral("keyring");
}

KeyLookup KeyringKeyStore::Find()
{
    return Lookup(false);
}

KeyLookup KeyringKeyStore::FindOrCreate()
{
    return Lookup(true);
}

KeyLookup KeyringKeyStore::Lookup(bool create)
{
    const CallDeadline deadline(Patience);
    const Connection connection = Connect(deadline.cancellable());
    if (!connection.service) {
        return {std::nullopt, connection.problem};
    }
    const auto attributes = Attributes(company_, program_);
    Searched searched = SearchKey(connection.service.get(), attributes.get(), deadline.cancellable());
    if (searched.outcome != Search::Missing || !create) {
        return std::move(searched.lookup);
    }
    return CreateKey(connection.service.get(), attributes.get(), program_, deadline.cancellable());
}

}  // namespace vantor::settings
