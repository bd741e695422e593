// SPDX-License-Identifier: GPL-3.0-or-later
#include "access/PasswordHash.h"

#include <QByteArray>
#include <QCoro/QCoroFuture>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <sodium.h>

#ifdef TALLYFERN_TEST_HOOKS
#include <atomic>
#endif

using namespace Qt::StringLiterals;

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
    static const QRegularExpression form(
        u"^\\$argon2id\\$v=19\\$m=([0-9]{1,10}),t=([0-9]{1,10}),p=([0-9]{1,3})\\$[A-Za-z0-9+/]+\\$[A-Za-z0-9+/]+$"_s);
    const QRegularExpressionMatch match = form.match(stored);
    if (!match.hasMatch())
        return false;
    const qint64 memoryKiB = match.capturedView(1).toLongLong();
    const qint64 passes = match.capturedView(2).toLongLong();
    return memoryKiB > 0 && memoryKiB <= maxMemoryKiB && passes > 0 && passes <= maxPasses &&
           match.capturedView(3).toInt() == 1;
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
