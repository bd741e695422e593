// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QtGlobal>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h> // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build
#endif

#ifndef TALLYFERN_VERSION
#error "TALLYFERN_VERSION is set by the build (the project's version)"
#endif

using namespace Qt::StringLiterals;

namespace {

#ifdef Q_OS_WIN
// tallyfern.exe is a window program: started from a console it has no stdout of its own unless
// the output is redirected, so it writes to the console it was started from.
void reachConsole()
{
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE)
        return;
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::freopen("CONOUT$", "w", stdout);
        std::freopen("CONOUT$", "w", stderr);
    }
}
#endif

} // namespace

namespace CommandLine {

const char* usage()
{
    return "Usage: tallyfern [--help | --version]\n"
           "       tallyfern --check-server\n"
           "\n"
           "Tallyfern 3.0, a quiz program for schools. Without options it opens its window.\n"
           "\n"
           "Options:\n"
           "  -h, --help     Show this help and exit.\n"
           "  -v, --version  Show the version and exit.\n"
           "  --check-server Show which store the program would use (its own file, or the\n"
           "                 lab server set for this computer) and whether it answers.\n"
           "\n"
           "See tallyfern(1) for where the data lives and how to back it up.\n";
}

std::optional<int> handle(int argc, char* argv[], int (*checkServer)())
{
    if (argc <= 1)
        return std::nullopt;
#ifdef Q_OS_WIN
    reachConsole();
#endif
    // A bare core application gives the parser the arguments as the system passed them (UTF-16 on
    // Windows) without needing a display; it is gone before the program's own application is made.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions); // "-platform", not -p -l …
    const QCommandLineOption help({u"h"_s, u"help"_s}, u"Show this help and exit."_s);
    const QCommandLineOption version({u"v"_s, u"version"_s}, u"Show the version and exit."_s);
    const QCommandLineOption serverCheck(u"check-server"_s, u"Show the store and whether its server answers."_s);
    parser.addOption(help);
    parser.addOption(version);
    if (checkServer)
        parser.addOption(serverCheck);

    QString refusal;
    if (!parser.parse(QCoreApplication::arguments()))
        refusal = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        refusal = u"Unexpected argument '%1'."_s.arg(parser.positionalArguments().constFirst());
    if (!refusal.isEmpty()) {
        std::fprintf(stderr, "tallyfern: %s\n\n%s", qPrintable(refusal), usage());
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(usage(), stdout);
    } else if (checkServer && parser.isSet(serverCheck)) {
        const int status = checkServer();
        std::fflush(stdout);
        return status;
    } else {
        std::printf("Tallyfern 3.0\nversion %s (Qt %s)\n", TALLYFERN_VERSION, qVersion());
    }
    std::fflush(stdout);
    return 0;
}

} // namespace CommandLine
