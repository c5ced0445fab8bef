// The names offered in a program's serial-port list: its fixed "COMn" names, the serial ports
// this machine has, and the stored name when the list would otherwise not show it, so that a
// stored port is never lost just because it is not one of the usual names.
#pragma once

#include <QString>
#include <QStringList>

namespace vantor::frame {

// Serial ports present on the machine: /dev/serial/by-id/* (stable names for USB adapters), then
// /dev/ttyUSB* and /dev/ttyACM*. devRoot lets tests stand in a folder of their own for /dev.
QStringList MachinePorts(const QString& devRoot = QStringLiteral("/dev"));

// "COM1" to "COMcount".
QStringList ComPorts(int count);

// fixed + machine, plus stored when no name begins with it (case ignored), sorted case-blind
// as a sorted list shows them, without duplicates.
QStringList PortChoices(const QStringList& fixed, const QStringList& machine, const QString& stored);

}  // namespace vantor::frame
