// The store without a Secret Service: the settings file, protected values with their key in the
// key file, and every way a protected value can fail to be read.
#pragma once

#include <QObject>

namespace vantor::frame::test {

class FileCases : public QObject {
    Q_OBJECT

private slots:
    void readsDefaultsFromEmptyProfile();
    void roundTrip_data();
    void roundTrip();
    void writesOneGroupPerSectionInCompanyFolder();
    void protectedValueIsNotInFileInClear();
    void clearValueFromEarlierRunIsTakenOver();
    void keyFileIsPrivateAndReused();
    void unreadableValueGivesFallback_data();
    void unreadableValueGivesFallback();
    void refusedKeyFolderStoresNothing();
};

}  // namespace vantor::frame::test
