// Drovelin's own texts: its version (the one place it is written) and the About box's line.
#pragma once

#include <QString>

namespace vantor {

inline constexpr const char* DrovelinVersion = "1.0";

inline const QString DrovelinAboutLine = QStringLiteral("One-button MSP430 production writer");

}  // namespace vantor
