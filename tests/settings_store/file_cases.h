// The store without a Secret Service: the settings file, protected values with their key in the
// key file, every way a protected value can fail to be read, and saves that fail.
#pragma once

#include <QObject>

namespace vantor::settings::test {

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
    void unreadableValueIsKeptUntilReplaced_data();
    void unreadableValueIsKeptUntilReplaced();
    void removedUnreadableValueMakesWayForFallback();
    void refusedKeyFolderStoresNothing();
    void failedSaveIsReported_data();
    void failedSaveIsReported();
};

}  // namespace vantor::settings::test
