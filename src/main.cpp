#include "MyApp.h"
#include "platform/InstanceLock.h"
#include "platform/PreferenceStore.h"

#include <QApplication>
#include <QMessageBox>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Tallyfern"_s);
    QApplication::setApplicationDisplayName(u"Tallyfern 3.0"_s);

    // The store is opened before any screen exists; a store that cannot be read stops the program
    // (it is never started over silently, and the file is left as it was).
    QString error;
    const QString path = PreferenceStore::defaultFilePath();

    // Two copies would each keep their own in-memory store and overwrite each other's attempts.
    InstanceLock lock(path);
    if (!lock.acquire()) {
        QMessageBox box(QMessageBox::Information, u"Tallyfern 3.0"_s,
                        u"Tallyfern is already running.\n\nSwitch to its window to go on."_s, QMessageBox::Ok);
        box.exec();
        return 1;
    }

    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(path, &error);
    if (!store) {
        QMessageBox box(QMessageBox::Critical, u"Tallyfern 3.0"_s,
                        u"Tallyfern cannot open its data file.\n\n%1\n\n%2"_s.arg(path, error), QMessageBox::Ok);
        box.exec();
        return 1;
    }
    PreferenceStore::setShared(store.get());

    int status = 0;
    {
        MyApp window;
        window.show();
        status = QApplication::exec();
    }
    PreferenceStore::setShared(nullptr);
    return status;
}
