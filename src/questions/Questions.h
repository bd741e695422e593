// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

// One multiple-choice question. `ans` holds the full text of the correct option, not a letter.
class Questions final {
public:
    std::optional<QString> ques;
    std::optional<QString> a;
    std::optional<QString> b;
    std::optional<QString> c;
    std::optional<QString> d;
    std::optional<QString> ans;
    qint64 marks = 1;

    friend bool operator==(const Questions&, const Questions&) = default;

    // The text of option 0-3 (a to d) as the quiz shows and records it: an absent one is empty.
    QString optionText(int option) const;

    // "Questions(ques: …, a: …, b: …, c: …, d: …, ans: …, marks: 1)", an absent text as "null".
    QString toString() const;
};

// The exclusive-or of the seven fields' hashes (an absent text hashes as 0).
size_t qHash(const Questions& question, size_t seed = 0) noexcept;
