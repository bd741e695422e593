// SPDX-License-Identifier: GPL-3.0-or-later
// PgConnection where the build has no PostgreSQL client library (the Windows cross build: its
// toolchain carries no libpq). Every connection fails with that reason, so a lab machine says why
// it cannot reach its server; no connection object ever exists, so the rest is never reached.
#include "lab/PgConnection.h"

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<PgConnection> noClient(QString* error)
{
    if (error)
        *error = u"This build of Tallyfern has no PostgreSQL client (libpq): it cannot reach a lab server."_s;
    return nullptr;
}

} // namespace

PgConnection::~PgConnection() = default;

std::unique_ptr<PgConnection> PgConnection::open(const QString&, QString* error)
{
    return noClient(error);
}

std::unique_ptr<PgConnection> PgConnection::openAs(const QString&, const QString&, const QString&, QString* error,
                                                   QByteArray* sqlState)
{
    if (sqlState)
        sqlState->clear();
    return noClient(error);
}

std::unique_ptr<PgConnection> PgConnection::openAgain(QString* error) const
{
    return noClient(error);
}

PgResult PgConnection::exec(const char*, const QList<QByteArray>&)
{
    return {};
}

bool PgConnection::forEachRow(const char*, const QList<QByteArray>&, const std::function<void(const PgRow&)>&,
                              QString* error)
{
    noClient(error);
    return false;
}

bool PgConnection::isBroken() const
{
    return true;
}

QString PgConnection::errorMessage() const
{
    QString error;
    noClient(&error);
    return error;
}

bool PgConnection::reset()
{
    return false;
}

QString PgConnection::user() const
{
    return {};
}

bool PgConnection::usesTls() const
{
    return false;
}

std::optional<QString> PgConnection::waitForNotification(int)
{
    return std::nullopt;
}

QByteArray PgConnection::quoteLiteral(const QByteArray&)
{
    return {};
}

QByteArray PgConnection::encryptPassword(const QString&, const QString&)
{
    return {};
}
