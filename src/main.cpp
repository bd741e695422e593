// SPDX-License-Identifier: GPL-3.0-or-later
#include "MyApp.h"
#include "platform/InstanceLock.h"
#include "platform/PreferenceStore.h"
#include "ui/SystemColorScheme.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace {

// A message that stops the start; it comes before the window, so it takes the window's look here.
int refuseToStart(QMessageBox::Icon icon, const QString& text)
{
    Theme::apply(SystemColorScheme::instance()->isDark());
    QMessageBox box(icon, u"Tallyfern 3.0"_s, text, QMessageBox::Ok);
    box.exec();
    return 1;
}

} // namespace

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

    // The store is opened before any screen exists; a store that cannot be read stops the program
    // (it is never started over silently, and the file is left as it was).
    QString error;
    const QString path = PreferenceStore::defaultFilePath();

    // Two copies would each keep their own in-memory store and overwrite each other's attempts.
    InstanceLock lock(path);
    if (!lock.acquire())
        return refuseToStart(QMessageBox::Information,
                             u"Tallyfern is already running.\n\nSwitch to its window to go on."_s);

    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(path, &error);
    if (!store)
        return refuseToStart(QMessageBox::Critical,
                             u"Tallyfern cannot open its data file.\n\n%1\n\n%2"_s.arg(path, error));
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
