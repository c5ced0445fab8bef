#include "marlquin/hex_text.h"

#include <cstdio>
#include <string>

namespace vantor {

namespace {

std::string Latin1(const QString& text)
{
    return text.toLatin1().toStdString();
}

}  // namespace

std::optional<uint16_t> ScanHexShort(const QString& token)
{
    unsigned short value = 0;
    if (std::sscanf(Latin1(token).c_str(), "%hX", &value) != 1)
        return std::nullopt;
    return value;
}

std::optional<uint32_t> ScanHexLong(const QString& text)
{
    unsigned int value = 0;
    if (std::sscanf(Latin1(text).c_str(), "%X", &value) != 1)
        return std::nullopt;
    return value;
}

bool ParseByteList(const QString& text, std::span<uint8_t> values)
{
    QString rest = text;
    for (uint8_t& value : values) {
        if (rest.isEmpty())
            return false;
        qsizetype separator = -1;
        for (qsizetype i = 0; i < rest.size() && separator < 0; ++i)
            if (QLatin1String(ByteSeparators).contains(rest[i]))
                separator = i;
        const QString token = separator < 0 ? rest : rest.left(separator);
        rest = separator < 0 ? QString() : rest.mid(separator + 1);
        if (const auto number = ScanHexShort(token))
            value = static_cast<uint8_t>(*number & 0xFF);
    }
    return true;
}

QString FormatByteList(std::span<const uint8_t> values)
{
    QString text;
    text.reserve(static_cast<qsizetype>(values.size()) * 3);
    for (const uint8_t value : values)
        text += QString::asprintf("%02X ", value);
    return text;
}

}  // namespace vantor
