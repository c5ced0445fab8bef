#include "frame/port_list.h"

#include <QDir>

#include <algorithm>

namespace vantor::frame {

namespace {

QStringList Entries(const QString& folder, const QString& pattern)
{
    const QDir dir(folder);
    QStringList paths;
    const auto filters = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot;
    for (const QString& name : dir.entryList({pattern}, filters, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

bool Shows(const QStringList& names, const QString& name)
{
    return std::any_of(names.begin(), names.end(),
                       [&name](const QString& item) { return item.startsWith(name, Qt::CaseInsensitive); });
}

}  // namespace

QStringList MachinePorts(const QString& devRoot)
{
    return Entries(devRoot + QStringLiteral("/serial/by-id"), QStringLiteral("*")) +
           Entries(devRoot, QStringLiteral("ttyUSB*")) + Entries(devRoot, QStringLiteral("ttyACM*"));
}

QStringList ComPorts(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("COM%1").arg(i);
    return names;
}

QStringList PortChoices(const QStringList& fixed, const QStringList& machine, const QString& stored)
{
    QStringList names = fixed;
    for (const QString& name : machine)
        if (!names.contains(name))
            names << name;
    if (!stored.isEmpty() && !Shows(names, stored))
        names << stored;
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

}  // namespace vantor::frame
