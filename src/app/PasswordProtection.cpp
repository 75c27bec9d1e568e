/*
 * Turns passwords into libsodium's self-describing hash text, checks typed passwords against it,
 * and runs the Set, Unset and Verify modes of the password dialog. Each mode returns a Step for
 * the dialog. Set and Unset both end in StoreProtection, which writes the user name, hash and
 * on/off flag as catalog settings in one transaction. Admit reads a file's protection straight
 * from its table, before the catalog is otherwise set up, and asks the person only when protection
 * is on. Every hashing call first checks SodiumReady.
 */
#include "app/PasswordProtection.h"

#include "app/clsCatalog.h"
#include "platform/Database.h"
#include "platform/UserSettings.h"

#include <sodium.h>

namespace PasswordProtection
{

namespace
{
// The function-local static runs sodium_init once and keeps its answer. After a failed start,
// EncodePassword returns empty text and PasswordMatches returns false.
bool SodiumReady()
{
    // sodium_init may be called any number of times; below 0 the library cannot work at all.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// UnsetProtection and VerifyStored both report a wrong user name with this same text.
QString IncorrectUsername()
{
    return QStringLiteral("Incorrect username.");
}
} // namespace

// Uses libsodium's interactive time and memory limits. Any failure gives an empty QString, which
// SetProtection reports as a shortage of memory.
QString EncodePassword(const QString& password)
{
    if (!SodiumReady())
        return QString();
    QByteArray plain = password.toUtf8();
    // STRBYTES holds the whole hash text with its terminating nul, and fromLatin1 reads up to that
    // nul.
    char hash[crypto_pwhash_STRBYTES];
    const int failed = crypto_pwhash_str(hash, plain.constData(), static_cast<unsigned long long>(plain.size()),
                                         crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    // Wipes the UTF-8 copy of the password whether hashing worked or not.
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return failed ? QString() : QString::fromLatin1(hash);
}

// The stored text carries its own salt and limits, so a hash made under other limits still
// verifies.
bool PasswordMatches(const QString& typed, const QString& stored)
{
    if (typed.isEmpty() || stored.isEmpty() || !SodiumReady())
        return false;
    QByteArray plain = typed.toUtf8();
    // Reverses the fromLatin1 in EncodePassword.
    const QByteArray hash = stored.toLatin1();
    const bool matches = crypto_pwhash_str_verify(hash.constData(), plain.constData(),
                                                  static_cast<unsigned long long>(plain.size())) == 0;
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    return matches;
}

// Only the exact text "True" counts; an unset flag reads as the default "False".
bool IsProtected(clsCatalog& catalog)
{
    return catalog.Setting(clsCatalog::PasswordProtected) == QLatin1String("True");
}

namespace
{
// Writes the three protection settings together, so a failure leaves the protection as it was.
Step StoreProtection(clsCatalog& catalog, const QString& userName, const QString& hash, bool on,
                     const QString& doneMessage)
{
    Database* db = catalog.database();
    if (!db)
        return {false, QStringLiteral("No catalog is open.")};
    // The writes run in order and stop at the first error, whose message is the one reported.
    Transaction transaction(*db);
    DbError error = transaction.error();
    if (error.ok())
        error = catalog.SetSetting(clsCatalog::ProtectName, userName);
    if (error.ok())
        error = catalog.SetSetting(clsCatalog::ProtectPassword, hash);
    if (error.ok())
        error = catalog.SetSetting(clsCatalog::PasswordProtected, on);
    if (error.ok())
        error = transaction.Commit();
    if (!error.ok())
        return {false, QStringLiteral("The password protection could not be changed: %1").arg(error.message)};
    return {true, doneMessage};
}
} // namespace

Step SetProtection(clsCatalog& catalog, const QString& userName, const QString& password, const QString& verify)
{
    // The match is checked first, so "" against "x" reports a mismatch rather than an empty
    // password.
    if (password != verify)
        return {false, QStringLiteral("The verify password does not match.")};
    // An empty password could never be verified, and the catalog would be locked for good.
    if (password.isEmpty())
        return {false, QStringLiteral("Please type a password: a catalog cannot be protected by an empty one.")};
    const QString hash = EncodePassword(password);
    if (hash.isEmpty())
        return {false, QStringLiteral("The password could not be encoded: the system is short of memory.")};
    return StoreProtection(catalog, userName, hash, true,
                           QStringLiteral("An encrypted password has been set for the data."));
}

Step UnsetProtection(clsCatalog& catalog, const QString& userName, const QString& password)
{
    // Compared case by case as plain QString equality.
    if (userName != catalog.Setting(clsCatalog::ProtectName))
        return {false, IncorrectUsername()};
    if (!PasswordMatches(password, catalog.Setting(clsCatalog::ProtectPassword)))
        return {false, QStringLiteral("Invalid password for user.")};
    // Both settings are left empty, so PasswordMatches refuses any password until a new one is
    // set.
    return StoreProtection(catalog, QString(), QString(), false,
                           QStringLiteral("The password has been successfully unset."));
}

Step VerifyProtection(clsCatalog& catalog, const QString& userName, const QString& password)
{
    // Reads both settings afresh on each press of OK.
    return VerifyStored({catalog.Setting(clsCatalog::ProtectName), catalog.Setting(clsCatalog::ProtectPassword)},
                        userName, password);
}

Step VerifyStored(const StoredPassword& stored, const QString& userName, const QString& password)
{
    if (userName != stored.userName)
        return {false, IncorrectUsername()};
    if (!PasswordMatches(password, stored.hash))
        return {false, QStringLiteral("Invalid password on password protected data.")};
    // An empty message means the dialog closes with nothing shown.
    return {true, QString()};
}

std::optional<StoredPassword> StoredProtection(Database& db)
{
    // Queries the table directly rather than through clsCatalog::Setting, which may add a settings
    // row. A missing table or an empty table both count as unprotected.
    if (!db.TableExists(QStringLiteral("Catalog")))
        return std::nullopt;
    Result<std::unique_ptr<Recordset>> rows =
        db.OpenRecordset(QStringLiteral("SELECT [PasswordProtected],[ProtectName],[ProtectPassword] FROM [Catalog]"),
                         RecordsetType::ForwardOnly, true);
    if (!rows || rows.value()->Eof())
        return std::nullopt;
    Recordset& rs = *rows.value();
    if (!rs.Value(0).toBool())
        return std::nullopt;
    return StoredPassword{rs.Value(1).toString(), rs.Value(2).toString()};
}

bool Admit(Database& db)
{
    const std::optional<StoredPassword> stored = StoredProtection(db);
    // An unprotected file is admitted without asking anyone.
    return !stored || Ui().VerifyPassword(*stored);
}

QString LastUsername()
{
    // One value kept in the user's settings and shared by every catalog.
    return UserSettings::Get(QStringLiteral("LastUsername"));
}

void SetLastUsername(const QString& userName)
{
    UserSettings::Set(QStringLiteral("LastUsername"), userName);
}

} // namespace PasswordProtection
