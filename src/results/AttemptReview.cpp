// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/AttemptReview.h"

#include "text/JsonRows.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

QList<ReviewItem> reviewItems(const AttemptRecord& attempt, const QuestionRows& rows)
{
    QList<ReviewItem> items;
    items.reserve(rows.size());
    // One item per row, in row order. QStringList::value returns an empty string for a missing
    // cell, so a short row still gives four options and an empty answer.
    for (qsizetype q = 0; q < rows.size(); ++q) {
        const QStringList& row = rows.at(q);
        ReviewItem item;
        item.question = row.value(0);
        for (int option = 1; option <= 4; ++option)
            item.options.append(row.value(option));
        const QString answer = row.value(5);
        // Takes the first option whose text equals the answer, or -1 when none does. Two options
        // with the answer's text point at the earlier one.
        item.correct = int(item.options.indexOf(answer));
        // A question past the end of the record's answers counts as unanswered.
        item.chosen = q < attempt.answers.size() ? attempt.answers.at(q) : -1;
        // A non-negative chosen index reads the four-entry option list, so it must be 0-3. With no
        // choice the compared text is empty, so an empty answer counts as right.
        const QString chosenText = item.chosen >= 0 ? item.options.at(item.chosen) : QString();
        item.right = chosenText == answer;
        items.append(item);
    }
    return items;
}

QString reviewText(const ReviewItem& item, int number)
{
    const auto option = [&item](int index) -> QString {
        if (index < 0)
            return u"none"_s;
        // Adds the index to the code of 'A': 0 gives "A. ", 2 gives "C. ".
        return QChar(char16_t(u'A' + index)) + u". "_s + item.options.at(index);
    };
    return u"Q "_s + QString::number(number) + u". "_s + item.question + u"\nChosen: "_s + option(item.chosen) +
           u"\nCorrect: "_s + option(item.correct) + u'\n' + (item.right ? u"Right"_s : u"Wrong"_s);
}

QCoro::Task<std::optional<AttemptReview>> loadAttemptReview(QString id)
{
    std::optional<AttemptRecord> attempt = co_await AttemptLog::recordById(std::move(id));
    if (!attempt)
        co_return std::nullopt;
    AttemptReview review;
    review.attempt = std::move(*attempt);
    // An empty fingerprint marks a carried-over record. The review then holds the record and a
    // note but no items.
    if (review.attempt.questionSet.isEmpty()) {
        review.note = u"This attempt was recorded before the answers were kept: only its score is known."_s;
        co_return review;
    }
    const std::optional<QByteArray> questions = co_await AttemptLog::questionSet(review.attempt.questionSet);
    if (!questions) {
        review.note = u"The questions this attempt was taken on are not kept."_s;
        co_return review;
    }
    // Decoding runs on a pool thread, with the bytes passed as the argument to run, so the
    // window's thread does no parsing.
    QFuture<std::optional<QuestionRows>> decoded = QtConcurrent::run(
        [](const QByteArray& json) { return JsonRows::decodeRows(QByteArrayView(json)); }, *questions);
    const std::optional<QuestionRows> rows = co_await decoded;
    if (!rows) {
        review.note = u"The questions this attempt was taken on cannot be read."_s;
        co_return review;
    }
    review.items = reviewItems(review.attempt, *rows);
    co_return review;
}
