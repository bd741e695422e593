// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

#include <limits>
#include <optional>
#include <utility>

// The score as the quiz shows it and stores it under the student key: "3 / 5".
namespace ScoreText {

inline QString of(int correct, qsizetype outOf)
{
    return QString::number(correct) + QStringLiteral(" / ") + QString::number(outOf);
}

// The text read back: ASCII digits, " / ", ASCII digits, nothing around them, at least one
// question and no more correct answers than questions (the only texts the quiz writes). Anything
// else (Not Submited, an empty text, a damaged value) is no score.
inline std::optional<std::pair<int, int>> parse(QStringView text)
{
    qsizetype pos = 0;
    const auto number = [&text, &pos]() -> std::optional<int> {
        const qsizetype start = pos;
        qint64 value = 0;
        while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
            value = value * 10 + (text[pos].unicode() - u'0');
            if (value > std::numeric_limits<int>::max())
                return std::nullopt;
            ++pos;
        }
        return pos == start ? std::nullopt : std::optional<int>(int(value));
    };
    const std::optional<int> correct = number();
    if (!correct || !text.sliced(pos).startsWith(u" / "))
        return std::nullopt;
    pos += 3;
    const std::optional<int> outOf = number();
    if (!outOf || pos != text.size() || *outOf == 0 || *correct > *outOf)
        return std::nullopt;
    return std::pair{*correct, *outOf};
}

} // namespace ScoreText
