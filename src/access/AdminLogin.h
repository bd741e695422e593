// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "access/AdminSession.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// The password prompt's check, slowed after wrong guesses: the first five wrong passwords in a row
// cost nothing, then each further check waits 1, 2, 4 … up to 60 seconds before it runs. The count
// of wrong passwords in a row is kept in the store ("wrongPasswords"), so neither a new prompt nor
// a restart resets it; only the right password does.
class AdminLogin final {
public:
    // Waits before a check: a timer by default; tests record the seconds asked for instead.
    using Wait = std::function<QCoro::Task<>(std::chrono::seconds)>;

    static constexpr qint64 freeTries = 5;
    static constexpr std::chrono::seconds longestWait{60};

    // How long a check waits after `wrongInARow` wrong passwords.
    static std::chrono::seconds waitAfter(qint64 wrongInARow);

    // How long the next check will wait, from the count in the store.
    static QCoro::Task<std::chrono::seconds> nextWait();

    struct Outcome {
        std::unique_ptr<AdminSession> session; // null when the password did not match
        std::chrono::seconds nextWait{0};      // what the check after a wrong one waits
    };

    // Waits as nextWait() says, counts the try in the store before comparing (so ending the
    // program mid-check does not forget it), then compares `typed` with `stored`, the protected
    // form read when the prompt opened. A match resets the count, stores a fresh hash of `typed`
    // when `stored` was made with older costs (and is still the one in the store), and yields a
    // session. One check runs at a time in the program; a second one waits for the first to end.
    // A free coroutine: it keeps nothing of the screen that started it.
    static QCoro::Task<Outcome> check(QString stored, QString typed, Wait wait = {});

    // The same waits and count, with `verify` deciding whether `typed` is right (a lab machine
    // asks the school's server) instead of the stored form; nothing is stored of `typed`.
    using Verify = std::function<QCoro::Task<bool>(QString typed)>;
    static QCoro::Task<Outcome> checkWith(Verify verify, QString typed, Wait wait = {});

private:
    static QCoro::Task<> rehash(QString stored, QString typed);
};
