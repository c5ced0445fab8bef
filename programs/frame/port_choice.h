// Which serial port a program uses in this run and which one it stores. A port named on the
// command line is for this run only; the stored choice changes only when the user picks a port
// in the list, whatever the names look like (a "--port com4" must not replace a stored "COM2"
// just because the list shows it as "COM4").
#pragma once

#include <QString>

namespace vantor::frame {

class PortChoice {
public:
    // stored: the settings' value; forThisRun: the --port name, empty when none was given.
    void Start(const QString& stored, const QString& forThisRun);
    // The name the program starts with.
    QString StartName() const { return forThisRun_.isEmpty() ? stored_ : forThisRun_; }
    // The user picked a port in the list.
    void Picked() { picked_ = true; }
    // What to store when the program ends, given the port it uses now.
    QString ToStore(const QString& current) const;

private:
    QString stored_;
    QString forThisRun_;
    bool picked_ = false;
};

}  // namespace vantor::frame
