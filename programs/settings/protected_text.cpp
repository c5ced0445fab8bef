#include "settings/protected_text.h"

#include <QRegularExpression>

namespace vantor::settings {

namespace {

const QString Mark = QStringLiteral("protected:");
const QString Format = QStringLiteral("1");

bool IsStoreName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-z]+$"));
    return pattern.match(name).hasMatch();
}

}  // namespace

QString FormatProtected(const QString& store, const QByteArray& sealed)
{
    return Mark + Format + QLatin1Char(':') + store + QLatin1Char(':') + QString::fromLatin1(sealed.toBase64());
}

StoredText ParseStored(const QString& stored)
{
    if (!stored.startsWith(Mark)) {
        return ClearText{stored};
    }
    const QStringList parts = stored.mid(Mark.size()).split(QLatin1Char(':'));
    if (parts.size() != 3) {
        return DamagedText{QStringLiteral("not in the form protected:<format>:<store>:<data>")};
    }
    if (parts[0] != Format) {
        return DamagedText{QStringLiteral("format %1 is unknown to this version").arg(parts[0])};
    }
    if (!IsStoreName(parts[1])) {
        return DamagedText{QStringLiteral("the key store's name is not valid")};
    }
    const auto decoded = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return DamagedText{QStringLiteral("the data is not valid base64")};
    }
    return SealedText{parts[1], decoded.decoded};
}

}  // namespace vantor::settings
