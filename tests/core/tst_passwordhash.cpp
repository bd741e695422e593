// SPDX-License-Identifier: GPL-3.0-or-later
#include "access/PasswordHash.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

// Checks PasswordHash: the salted argon2id form it makes and the costs it uses, when a form needs
// rehashing as the costs change, how length is counted in characters, verification against near
// misses, and that a damaged stored form never verifies.
class TestPasswordHash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The forms of the costs' own tests are made at the shipped costs; the rest at the lowest.
    void cleanup() { PasswordHash::useLowestCostsForTests(false); }

    void hash_isSaltedArgon2idThatVerifies()
    {
        const QString password = u"Tr0ub4dor&3 é"_s;
        // Two hashes of the same password, and both verify paths are used: the async one on the
        // first and the blocking one on the second.
        const QString first = QCoro::waitFor(PasswordHash::hashAsync(password));
        const QString second = QCoro::waitFor(PasswordHash::hashAsync(password));
        QVERIFY(first.startsWith(u"$argon2id$v=19$"_s));
        // The stored form must hold neither the whole password nor its ASCII part.
        QVERIFY(!first.contains(password));
        QVERIFY(!first.contains(u"Tr0ub4dor"_s));
        QVERIFY(first != second); // a fresh salt each time
        QVERIFY(PasswordHash::hasAcceptableParameters(first));
        QVERIFY(QCoro::waitFor(PasswordHash::verifyAsync(first, password)));
        QVERIFY(PasswordHash::verify(second, password));
    }

    void hash_usesTheChosenCosts()
    {
        // Runs at the shipped costs, since cleanup restores them after any earlier test that
        // lowered them.
        const QString stored = PasswordHash::hash(u"some password"_s);
        // m is counted in KiB, so 262144 KiB is the 256 MiB of memLimitBytes; t is 2 passes and p
        // is 1 lane.
        QVERIFY2(stored.contains(u"$m=262144,t=2,p=1$"_s), qPrintable(stored));
        QCOMPARE(PasswordHash::memLimitBytes, size_t(256) * 1024 * 1024);
        QVERIFY(!PasswordHash::needsRehash(stored));
        // Within the limits a stored form is checked against, so the check refuses none it makes.
        QVERIFY(PasswordHash::hasAcceptableParameters(stored));
    }

    void lowestCosts_verifyAndAreRehashedAtTheShippedCosts()
    {
        PasswordHash::useLowestCostsForTests();
        const QString cheap = PasswordHash::hash(u"some password"_s);
        // The lowest costs are 8 KiB of memory and a single pass.
        QVERIFY2(cheap.contains(u"$m=8,t=1,p=1$"_s), qPrintable(cheap));
        QVERIFY(PasswordHash::verify(cheap, u"some password"_s));
        QVERIFY(!PasswordHash::verify(cheap, u"some passwore"_s));
        // While the low costs are in use a cheap form needs no rehash; the same form needs one
        // once the shipped costs are back.
        QVERIFY(!PasswordHash::needsRehash(cheap));
        // A program at the shipped costs makes such a form again once it has opened the admin area.
        PasswordHash::useLowestCostsForTests(false);
        QVERIFY(PasswordHash::needsRehash(cheap));
        // New hashes use the shipped limits once the lowest costs are switched off.
        QCOMPARE(PasswordHash::newHashCosts().memoryBytes, PasswordHash::memLimitBytes);
        QCOMPARE(PasswordHash::newHashCosts().ops, PasswordHash::opsLimit);
    }

    void isLongEnough_countsCharacters_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("longEnough");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("one letter") << u"a"_s << false;
        QTest::newRow("seven") << u"seven77"_s << false;
        QTest::newRow("eight") << u"eight888"_s << true;
        // Blanks count like any other character, so eight spaces are long enough.
        QTest::newRow("eight blanks") << u"        "_s << true;
        // Length counts code points, not UTF-16 units: six letters and one emoji are eight units
        // but only seven characters.
        QTest::newRow("seven characters in eight UTF-16 units") << u"abcdef\U0001F511"_s << false;
        QTest::newRow("eight characters, two outside the BMP") << u"abcdef\U0001F511\U0001F512"_s << true;
        // An unpaired surrogate still counts as one character, so seven letters plus one make
        // eight.
        QTest::newRow("a lone surrogate counts as one") << (u"abcdefg"_s + QChar(0xD800)) << true;
    }
    void isLongEnough_countsCharacters()
    {
        QFETCH(QString, password);
        QFETCH(bool, longEnough);
        QCOMPARE(PasswordHash::isLongEnough(password), longEnough);
    }

    void verify_refusesEveryOtherText_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << u"secret"_s << u"secret"_s << true;
        // hash and verify themselves accept an empty password; length is judged separately, by
        // isLongEnough.
        QTest::newRow("empty password, empty entry") << QString() << QString() << true;
        QTest::newRow("other case") << u"secret"_s << u"Secret"_s << false;
        QTest::newRow("trailing blank") << u"secret"_s << u"secret "_s << false;
        QTest::newRow("empty entry") << u"secret"_s << QString() << false;
        QTest::newRow("prefix") << u"secret"_s << u"secre"_s << false;
        // A 100,000-character entry made of the password's first letter still verifies false.
        QTest::newRow("very long") << u"secret"_s << QString(100000, u's') << false;
    }
    void verify_refusesEveryOtherText()
    {
        QFETCH(QString, password);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        PasswordHash::useLowestCostsForTests();
        const QString stored = PasswordHash::hash(password);
        QVERIFY(!stored.isEmpty());
        QCOMPARE(PasswordHash::verify(stored, typed), matches);
    }

    void damagedStoredForm_neverVerifies_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("formRefused"); // refused before libsodium reads it
        // Truncation and a changed hash byte keep a well-formed header, so the parameter check
        // passes and only verification refuses them.
        QTest::newRow("truncated") << u"truncate"_s << false;
        QTest::newRow("hash byte changed") << u"flip"_s << false;
        QTest::newRow("argon2i instead") << u"argon2i"_s << true;
        // 1048576 KiB is 1 GiB, which the parameter check refuses before the form is used.
        QTest::newRow("a gigabyte of memory") << u"memory"_s << true;
        QTest::newRow("a thousand passes") << u"passes"_s << true;
        QTest::newRow("empty") << u"empty"_s << true;
        QTest::newRow("plain password") << u"plain"_s << true;
        QTest::newRow("two lanes") << u"lanes"_s << true;
        QTest::newRow("a newline after it") << u"newline"_s << true;
        QTest::newRow("no hash after the salt") << u"nohash"_s << true;
        QTest::newRow("a character outside base64") << u"notbase64"_s << true;
    }
    void damagedStoredForm_neverVerifies()
    {
        QFETCH(QString, damage);
        QFETCH(bool, formRefused);
        const QString password = u"secret"_s;
        PasswordHash::useLowestCostsForTests();
        QString stored = PasswordHash::hash(password);
        if (damage == u"truncate")
            stored.chop(5);
        else if (damage == u"flip")
            stored[stored.size() - 3] = stored.at(stored.size() - 3) == u'A' ? u'B' : u'A';
        else if (damage == u"argon2i")
            stored.replace(u"$argon2id$"_s, u"$argon2i$"_s);
        else if (damage == u"memory")
            stored.replace(QRegularExpression(u"m=[0-9]+"_s), u"m=1048576"_s);
        else if (damage == u"passes")
            stored.replace(QRegularExpression(u"t=[0-9]+"_s), u"t=1000"_s);
        else if (damage == u"empty")
            stored.clear();
        else if (damage == u"lanes")
            stored.replace(u",p=1$"_s, u",p=2$"_s);
        else if (damage == u"newline")
            stored.append(u'\n');
        else if (damage == u"nohash")
            stored.truncate(stored.lastIndexOf(u'$'));
        else if (damage == u"notbase64")
            stored[stored.lastIndexOf(u'$') - 2] = u'*';
        else
            stored = password;
        // The check refuses exactly the rows marked formRefused, and whether or not it does,
        // verify must refuse the form.
        QCOMPARE(PasswordHash::hasAcceptableParameters(stored), !formRefused);
        QVERIFY(!PasswordHash::verify(stored, password));
    }
};

QTEST_GUILESS_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"
