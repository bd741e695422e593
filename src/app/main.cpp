// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LabStart.h"
#include "platform/CommandLine.h"
#include "platform/PrivateFiles.h"
#include "screens/MyApp.h"
#include "store/InstanceLock.h"
#include "store/PreferenceStore.h"
#include "ui/SystemColorScheme.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// A message that stops the start: on standard error, and in a box where there is a screen to show
// it on (the offscreen and minimal platforms have none, so a box there would wait for nobody).
// It comes before the window, so it takes the window's look here.
int refuseToStart(QMessageBox::Icon icon, const QString& text)
{
    const QStringList paragraphs = text.split(u"\n\n"_s); // a title, then a file and its reason
    std::fprintf(stderr, "%s\n", qPrintable(paragraphs.first() + u' ' + paragraphs.mid(1).join(u": "_s)));
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen" || platform == u"minimal")
        return 1;
    Theme::apply(SystemColorScheme::instance()->isDark());
    QMessageBox box(icon, u"Tallyfern 3.0"_s, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText); // it names a path, which may hold anything
    box.exec();
    return 1;
}

// Without a display Qt aborts while making the application, after a few lines of its own. Until it
// exists, Qt's messages are held back; a fatal one becomes a single line and exit status 1.
QStringList g_heldBackMessages;

void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        g_heldBackMessages.append(qFormatLogMessage(type, context, message));
        return;
    }
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray reason = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
                                  ? "the platform " + qgetenv("QT_QPA_PLATFORM") + " cannot be started"
                              : display.isEmpty() && wayland.isEmpty()
                                  ? QByteArray("DISPLAY is not set")
                                  : "cannot connect to " + (wayland.isEmpty() ? display : wayland);
    std::fprintf(stderr, "Tallyfern cannot start: no display to show its window on (%s).\n", reason.constData());
    std::_Exit(1);
}

} // namespace

int main(int argc, char* argv[])
{
    if (const std::optional<int> status = CommandLine::handle(argc, argv, LabStart::checkServer))
        return *status; // --help, --version or a refused argument: no window, no data file
    const QtMessageHandler qtHandler = qInstallMessageHandler(startupMessageHandler);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtHandler);
    for (const QString& message : std::as_const(g_heldBackMessages))
        std::fprintf(stderr, "%s\n", qPrintable(message));
    QApplication::setApplicationName(u"Tallyfern"_s);
    QApplication::setApplicationDisplayName(u"Tallyfern 3.0"_s);
    QApplication::setDesktopFileName(u"io.github.tallyfern.Tallyfern"_s); // ties the window to its desktop entry
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256, 512})
        icon.addFile(u":/icons/tallyfern-%1.png"_s.arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    // The store is opened before any screen exists; a store that cannot be read stops the program
    // (it is never started over silently, and the file is left as it was).
    QString error;
    const QString path = PreferenceStore::defaultFilePath();
    // Results and the password hash are for this account alone, also in files an older version left.
    PrivateFiles::restrictStoreFolder(path);

    // Two copies would each keep their own in-memory store and overwrite each other's attempts.
    InstanceLock lock(path);
    switch (lock.acquire()) {
    case InstanceLock::Result::Acquired:
        break;
    case InstanceLock::Result::HeldByAnotherCopy:
        return refuseToStart(QMessageBox::Information,
                             u"Tallyfern is already running.\n\nSwitch to its window to go on."_s);
    case InstanceLock::Result::Failed:
        return refuseToStart(QMessageBox::Critical,
                             u"Tallyfern cannot use its data folder.\n\n%1"_s.arg(lock.errorString()));
    }

    std::unique_ptr<PreferenceStore> store = PreferenceStore::open(path, &error);
    if (!store)
        return refuseToStart(QMessageBox::Critical,
                             u"Tallyfern cannot open its data file.\n\n%1\n\n%2"_s.arg(path, error));
    PreferenceStore::setShared(store.get());

    // A lab machine: the system-wide setting names the school's server.
    const LabStart::Started lab = LabStart::start(store.get());
    if (!lab.refusal.isEmpty())
        return refuseToStart(QMessageBox::Critical, lab.refusal);
    // The screens take the lab's parts from here; without a server, none.
    Services::install(lab.services);

    int status = 0;
    {
        MyApp window;
        window.show();
        status = QApplication::exec();
    }
    Services::install({});
    PreferenceStore::setShared(nullptr);
    return status;
}
