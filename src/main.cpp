#include "MyApp.h"
#include "platform/InstanceLock.h"
#include "platform/PreferenceStore.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Tallyfern"_s);
    QApplication::setApplicationDisplayName(u"Tallyfern 3.0"_s);
    QApplication::setDesktopFileName(u"tallyfern"_s); // ties the window to tallyfern.desktop
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512})
        icon.addFile(u":/icons/tallyfern-%1.png"_s.arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    // The messages below come before the window; they get its look (the root refines it later).
    Theme::apply(SystemColorScheme::instance()->isDark());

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
