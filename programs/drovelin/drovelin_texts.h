// Drovelin's own texts: the About box's line. Its version is written in cmake/Versions.cmake.
#pragma once

#include <QString>

#include "project_version.h"  // DrovelinVersion

namespace vantor {

inline const QString DrovelinAboutLine = QStringLiteral("One-button MSP430 production writer");

}  // namespace vantor
