// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QPrinter;

// A print to the file that a print dialog named, kept safe for its owner. A name that is a symbolic
// link is refused (a print would follow it to a file someone else chose). The pages go to a new file
// of mode 0600 under a name of its own beside the chosen one (PrivateFiles::createBeside), which
// takes the chosen name only once the print is done: a link planted there meanwhile is replaced,
// never followed, and an earlier file of that name is replaced whole. A print cancelled, or one
// this goes before it is done, leaves no file (an earlier one of that name stays as it was).
//
// Made for one print, on the printer the dialog set up (its output file name set); the printer
// must outlive it. While it lives the printer prints to the new file; then to the chosen one again.
class PrintToFile final {
public:
    explicit PrintToFile(QPrinter* printer);
    ~PrintToFile();
    PrintToFile(const PrintToFile&) = delete;
    PrintToFile& operator=(const PrintToFile&) = delete;

    // Why the print cannot go there (said as it is to the user); "" when it can.
    QString refusal() const { return m_refusal; }

    // The pages are printed: the file takes the chosen name. "" once it has; else why not (and no
    // file is left).
    QString finish();
    // The print was cancelled: the pages printed so far go.
    void discard();

private:
    void giveBackName();

    QPrinter* m_printer;
    QString m_file; // the name chosen
    QString m_part; // the new file printed to; "" once it is gone or renamed
    QString m_refusal;
};
