// SPDX-License-Identifier: GPL-3.0-or-later
#include "questions/Questions.h"

using namespace Qt::StringLiterals;

namespace {

QString orNull(const std::optional<QString>& text)
{
    // An absent text prints as null, without quotes.
    return text ? *text : u"null"_s;
}

size_t hashOf(const std::optional<QString>& text, size_t seed)
{
    // An absent field adds 0, so it leaves the other fields' exclusive-or unchanged.
    return text ? qHash(*text, seed) : 0;
}

} // namespace

QString Questions::optionText(int option) const
{
    const std::optional<QString>* const fields[] = {&a, &b, &c, &d};
    // option must lie in 0 to 3, because the array is indexed without a check.
    return fields[option]->value_or(QString());
}

QString Questions::toString() const
{
    return u"Questions(ques: "_s + orNull(ques) + u", a: "_s + orNull(a) + u", b: "_s + orNull(b) + u", c: "_s +
           orNull(c) + u", d: "_s + orNull(d) + u", ans: "_s + orNull(ans) + u", marks: "_s + QString::number(marks) +
           u')';
}

size_t qHash(const Questions& q, size_t seed) noexcept
{
    // Equal questions get equal hashes, which matches the defaulted operator==.
    return hashOf(q.ques, seed) ^ hashOf(q.a, seed) ^ hashOf(q.b, seed) ^ hashOf(q.c, seed) ^ hashOf(q.d, seed) ^
           hashOf(q.ans, seed) ^ qHash(q.marks, seed);
}
