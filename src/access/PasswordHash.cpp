// SPDX-License-Identifier: GPL-3.0-or-later
#include "access/PasswordHash.h"

#include <QByteArray>
#include <QCoro/QCoroFuture>
#include <QStringView>
#include <QtConcurrent/QtConcurrentRun>

#include <sodium.h>

#ifdef TALLYFERN_TEST_HOOKS
#include <atomic>
#endif

namespace {

constexpr qint64 maxMemoryKiB = 256 * 1024;
constexpr qint64 maxPasses = 10;

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The UTF-8 bytes of the password in a buffer that is wiped when it goes.
class SecretBytes {
public:
    explicit SecretBytes(const QString& text) : m_bytes(text.toUtf8()) {}
    ~SecretBytes() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }
    Q_DISABLE_COPY_MOVE(SecretBytes)

    const char* data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

// Steps of reading a stored form: each takes its part off the front of `rest`, or answers false.
bool skipText(QStringView& rest, QStringView text)
{
    if (!rest.startsWith(text))
        return false;
    rest = rest.mid(text.size());
    return true;
}

// One to `maxDigits` decimal digits, as `value`.
bool readNumber(QStringView& rest, qsizetype maxDigits, qint64& value)
{
    qsizetype digits = 0;
    value = 0;
    while (digits < rest.size() && rest[digits] >= u'0' && rest[digits] <= u'9') {
        if (++digits > maxDigits)
            return false;
        value = value * 10 + (rest[digits - 1].unicode() - u'0');
    }
    rest = rest.mid(digits);
    return digits > 0;
}

// One or more characters of base64's alphabet (without padding, as libsodium writes it).
bool skipBase64(QStringView& rest)
{
    const auto isBase64 = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'+' ||
               u == u'/';
    };
    qsizetype length = 0;
    while (length < rest.size() && isBase64(rest[length]))
        ++length;
    rest = rest.mid(length);
    return length > 0;
}

#ifdef TALLYFERN_TEST_HOOKS
std::atomic<bool> g_lowestCosts{false};
#endif

} // namespace

namespace PasswordHash {

Costs newHashCosts()
{
#ifdef TALLYFERN_TEST_HOOKS
    if (g_lowestCosts.load(std::memory_order_relaxed))
        return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
#endif
    return {};
}

#ifdef TALLYFERN_TEST_HOOKS
void useLowestCostsForTests(bool lowest)
{
    g_lowestCosts.store(lowest, std::memory_order_relaxed);
}
#endif

QString hash(const QString& password)
{
    if (!sodiumReady())
        return {};
    SecretBytes secret(password);
    char out[crypto_pwhash_STRBYTES];
    const Costs costs = newHashCosts();
    if (crypto_pwhash_str(out, secret.data(), secret.size(), costs.ops, costs.memoryBytes) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool isLongEnough(const QString& password)
{
    // Code points, not UTF-16 units: "é" and an emoji count as one character each.
    qsizetype count = 0;
    for (auto it = password.cbegin(); it != password.cend(); ++it) {
        if (it->isHighSurrogate() && it + 1 != password.cend() && (it + 1)->isLowSurrogate())
            ++it;
        ++count;
    }
    return count >= minimumLength;
}

bool needsRehash(const QString& stored)
{
    if (!sodiumReady() || !hasAcceptableParameters(stored))
        return false;
    const Costs costs = newHashCosts();
    return crypto_pwhash_str_needs_rehash(stored.toLatin1().constData(), costs.ops, costs.memoryBytes) != 0;
}

bool hasAcceptableParameters(const QString& stored)
{
    // "$argon2id$v=19$m=M,t=T,p=P$SALT$HASH", read by hand. Not with QRegularExpression: its
    // match keeps a JIT stack in a thread_local object, and verify() runs on a worker of the
    // global pool; with MinGW that object is destroyed after its storage is freed, at the worker's
    // exit, and the process then hangs in its own exit (in winpthreads' lock of its keys).
    QStringView rest(stored);
    qint64 memoryKiB = 0;
    qint64 passes = 0;
    qint64 lanes = 0;
    const bool parsed = skipText(rest, u"$argon2id$v=19$m=") && readNumber(rest, 10, memoryKiB) &&
                        skipText(rest, u",t=") && readNumber(rest, 10, passes) && skipText(rest, u",p=") &&
                        readNumber(rest, 3, lanes) && skipText(rest, u"$") && skipBase64(rest) &&
                        skipText(rest, u"$") && skipBase64(rest) && rest.isEmpty();
    return parsed && memoryKiB > 0 && memoryKiB <= maxMemoryKiB && passes > 0 && passes <= maxPasses && lanes == 1;
}

bool verify(const QString& stored, const QString& typed)
{
    if (!sodiumReady() || !hasAcceptableParameters(stored))
        return false;
    const QByteArray storedBytes = stored.toLatin1();
    if (storedBytes.size() >= crypto_pwhash_STRBYTES)
        return false;
    SecretBytes secret(typed);
    return crypto_pwhash_str_verify(storedBytes.constData(), secret.data(), secret.size()) == 0;
}

QCoro::Task<QString> hashAsync(QString password)
{
    QString result = co_await QtConcurrent::run([](QString text) { return hash(text); }, std::move(password));
    co_return result;
}

QCoro::Task<bool> verifyAsync(QString stored, QString typed)
{
    co_return co_await QtConcurrent::run([](QString s, QString t) { return verify(s, t); }, std::move(stored),
                                         std::move(typed));
}

} // namespace PasswordHash
