// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultXlsx.h"

#include "platform/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A cell holds at most this many bytes of text; a longer one is cut at a character's boundary.
constexpr qsizetype mostTextBytes = 32767; // libxlsxwriter refuses longer ones

// Past the limit, steps back from byte 32767 over UTF-8 continuation bytes (10xxxxxx) so the cut
// falls on a lead byte. For example, if a three-byte character starts at byte 32766, bytes 32767
// and 32768 continue it, so `end` stops at 32766 and that whole character is dropped.
QByteArray cellText(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= mostTextBytes)
        return utf8;
    qsizetype end = mostTextBytes;
    while (end > 0 && (quint8(utf8.at(end)) & 0xC0) == 0x80)
        --end; // not inside a character's bytes
    utf8.truncate(end);
    return utf8;
}

// The seconds field is a double, so milliseconds become a fraction: 12:30:05.250 becomes second
// 5.25.
lxw_datetime toCell(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

// The file name as libxlsxwriter opens it: on Windows it takes UTF-8 (and opens it with _wfopen),
// where QFile::encodeName would give the ANSI code page, which cannot name every folder.
QByteArray nativeName(const QString& path)
{
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(path).toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

// Owns one workbook from construction to close(). The constructor makes the "Results" worksheet
// and four formats; if workbook_new fails, isOpen() is false and nothing else is made. Each
// write's error is kept until close(), so callers write every cell without checking and read the
// first failure once.
class Sheet {
public:
    explicit Sheet(const QString& path) : m_path(nativeName(path)), m_book(workbook_new(m_path.constData()))
    {
        if (!m_book)
            return;
        m_sheet = workbook_add_worksheet(m_book, "Results");
        m_header = workbook_add_format(m_book);
        format_set_bold(m_header);
        m_percent = workbook_add_format(m_book);
        format_set_num_format(m_percent, "0.0");
        m_time = workbook_add_format(m_book);
        format_set_num_format(m_time, "yyyy-mm-dd hh:mm:ss");
        m_duration = workbook_add_format(m_book);
        format_set_num_format(m_duration, "[h]:mm:ss");
    }
    ~Sheet()
    {
        if (m_book)
            workbook_close(m_book); // only when close() was not reached: a failure, the file is removed
    }
    Q_DISABLE_COPY_MOVE(Sheet)

    bool isOpen() const { return m_sheet != nullptr; }

    void text(lxw_row_t row, lxw_col_t column, const QString& value, lxw_format* format = nullptr)
    {
        // An empty text leaves the cell blank rather than writing an empty string.
        if (value.isEmpty())
            return;
        const QByteArray utf8 = cellText(value);
        remember(worksheet_write_string(m_sheet, row, column, utf8.constData(), format));
    }
    void number(lxw_row_t row, lxw_col_t column, double value, lxw_format* format = nullptr)
    {
        remember(worksheet_write_number(m_sheet, row, column, value, format));
    }
    void time(lxw_row_t row, lxw_col_t column, const QString& utc)
    {
        // Stored times are UTC texts shown in local time; one that does not parse leaves the cell
        // blank.
        const QDateTime when = AttemptLog::localTime(utc);
        if (!when.isValid())
            return;
        lxw_datetime cell = toCell(when);
        remember(worksheet_write_datetime(m_sheet, row, column, &cell, m_time));
    }

    lxw_format* header() const { return m_header; }
    lxw_format* percent() const { return m_percent; }
    lxw_format* duration() const { return m_duration; }
    lxw_worksheet* sheet() const { return m_sheet; }

    // Writes the file; the reason of the first failure, or an empty text.
    QString close()
    {
        const lxw_error closed = workbook_close(m_book);
        m_book = nullptr;
        // A failure during writing is reported ahead of any failure of the close itself.
        if (m_error != LXW_NO_ERROR)
            return QString::fromUtf8(lxw_strerror(m_error));
        return closed == LXW_NO_ERROR ? QString() : QString::fromUtf8(lxw_strerror(closed));
    }

private:
    // Only the first error is kept; later ones are usually its consequences.
    void remember(lxw_error error)
    {
        if (m_error == LXW_NO_ERROR)
            m_error = error;
    }

    QByteArray m_path;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_header = nullptr;
    lxw_format* m_percent = nullptr;
    lxw_format* m_time = nullptr;
    lxw_format* m_duration = nullptr;
    lxw_error m_error = LXW_NO_ERROR;
};

QString writeSheet(const QString& path, const QList<AttemptRecord>& attempts)
{
    Sheet out(path);
    if (!out.isOpen())
        return u"the workbook cannot be made"_s;
    static const QStringList header{u"Roll number"_s, u"Name"_s,      u"Class"_s,    u"Subject"_s,
                                    u"Score"_s,       u"Out of"_s,    u"Percent"_s,  u"Status"_s,
                                    u"Started"_s,     u"Submitted"_s, u"Duration"_s, u"Attempt id"_s};
    for (qsizetype c = 0; c < header.size(); ++c)
        out.text(0, lxw_col_t(c), header.at(c), out.header());
    // Freezes the header row so it stays in view while scrolling.
    worksheet_freeze_panes(out.sheet(), 1, 0);
    // Widths are in character units; columns 2, 4 to 7 and 10 keep the default width.
    worksheet_set_column(out.sheet(), 0, 0, 12, nullptr);
    worksheet_set_column(out.sheet(), 1, 1, 24, nullptr);
    worksheet_set_column(out.sheet(), 3, 3, 16, nullptr);
    worksheet_set_column(out.sheet(), 8, 9, 20, nullptr);
    worksheet_set_column(out.sheet(), 11, 11, 38, nullptr);
    lxw_row_t row = 1;
    for (const AttemptRecord& attempt : attempts) {
        out.text(row, 0, attempt.rollNumber);
        out.text(row, 1, attempt.nameTyped);
        out.text(row, 2, attempt.className);
        out.text(row, 3, attempt.subject);
        // This is the same test as ResultCsv::attemptCells, so both exports agree on which
        // attempts count as submitted.
        const bool scored = attempt.score && attempt.questionCount > 0;
        if (scored) {
            out.number(row, 4, *attempt.score);
            out.number(row, 5, attempt.questionCount);
            // The percent is rounded to one decimal and written as a number, not text. For
            // example, 2 of 3 gives round(666.67) / 10 = 66.7.
            out.number(row, 6, std::round(1000.0 * *attempt.score / attempt.questionCount) / 10.0, out.percent());
        }
        out.text(row, 7, scored ? u"Submitted"_s : u"Not Submited"_s);
        out.time(row, 8, attempt.startedAt);
        out.time(row, 9, attempt.submittedAt);
        // When no duration can be worked out, the cell stays blank.
        if (const std::optional<qint64> seconds = AttemptLog::durationSeconds(attempt))
            out.number(row, 10, double(*seconds) / 86400.0, out.duration());
        out.text(row, 11, attempt.id);
        ++row;
    }
    return out.close();
}

} // namespace

QString ResultXlsx::defaultFileName(QDate date)
{
    return u"tallyfern-results-"_s + date.toString(u"yyyy-MM-dd"_s) + u".xlsx"_s;
}

// The path is never written to directly. The sheet goes into a temporary file in the same folder,
// which is renamed over `path` only after libxlsxwriter has closed it, so any failure removes the
// temporary file and leaves `path` as it was.
bool ResultXlsx::writeFile(const QString& path, const QList<AttemptRecord>& attempts, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (info.isDir())
        return fail(u"%1 is a folder"_s.arg(shown));
    if (const QString link = PrivateFiles::linkRefusal(path); !link.isEmpty())
        return fail(u"%1 cannot be written: %2"_s.arg(shown, link));
    // Checked before making the temporary file, so a missing folder gets its own message instead
    // of a failed create.
    if (!QFileInfo(info.absolutePath()).isDir())
        return fail(u"%1 cannot be written: its folder does not exist"_s.arg(shown));
    // Made beside the target, readable to its owner alone; libxlsxwriter writes into it in place.
    const QString temporary = PrivateFiles::createBeside(path);
    if (temporary.isEmpty())
        return fail(u"%1 cannot be written: no file can be made in its folder"_s.arg(shown));
    // writeSheet has already closed the workbook by the time it returns, so the temporary file can
    // be removed or renamed.
    const QString why = writeSheet(temporary, attempts);
    if (!why.isEmpty()) {
        QFile::remove(temporary);
        return fail(u"%1 cannot be written: %2"_s.arg(shown, why));
    }
    QString renameError;
    if (!PrivateFiles::renameOver(temporary, path, &renameError)) {
        QFile::remove(temporary);
        return fail(u"%1 cannot be written: %2"_s.arg(shown, renameError));
    }
    return true;
}
