#include "frame/port_choice.h"

namespace vantor::frame {

void PortChoice::Start(const QString& stored, const QString& forThisRun)
{
    stored_ = stored;
    forThisRun_ = forThisRun;
    picked_ = false;
}

QString PortChoice::ToStore(const QString& current) const
{
    return picked_ || forThisRun_.isEmpty() ? current : stored_;
}

}  // namespace vantor::frame
