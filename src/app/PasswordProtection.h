#pragma once
#include "platform/UserInterface.h"

#include <QString>

#include <optional>

class clsCatalog;
class Database;

// A catalog's user name and password, and the checks of the password dialog's three modes. The protection is
// a gate in this program: the catalog file itself is not encrypted, and other programs can read it.
//
// The password is stored as an Argon2id hash made by libsodium (salt and parameters kept in the text), so the
// stored text never reveals the password and each check costs an attacker real time and memory.
namespace PasswordProtection
{

// Modes of the password dialog.
enum Mode { Set = 2, Unset = 3, Verify = 4 };

// The stored form of a password; empty when it cannot be made (the system is out of memory).
QString EncodePassword(const QString& password);
// Whether the typed password is the one stored; never for an empty password or an empty stored text. The
// comparison takes the same time whichever character differs.
bool PasswordMatches(const QString& typed, const QString& stored);

bool IsProtected(clsCatalog& catalog);

// What pressing OK in a mode leads to: done (the dialog closes), or a message and another try.
struct Step {
    bool done = false;
    QString message; // shown with the program's message box; empty when there is nothing to say
};

// Set: stores the user name and the password's hash and turns protection on, all in one transaction.
Step SetProtection(clsCatalog& catalog, const QString& userName, const QString& password, const QString& verify);
// Unset: with the right user name and password, turns protection off and forgets both.
Step UnsetProtection(clsCatalog& catalog, const QString& userName, const QString& password);
// Verify: whether the user name and password open the catalog.
Step VerifyProtection(clsCatalog& catalog, const QString& userName, const QString& password);
// The same against what a file stores.
Step VerifyStored(const StoredPassword& stored, const QString& userName, const QString& password);

// What the file stores when its protection is on; none when it is off or the file keeps no readable settings
// (a template; damage there, which other programs read past anyway: the protection is a gate in this program,
// not in the file). Reads only, so that a file asked about is left as it is.
std::optional<StoredPassword> StoredProtection(Database& db);
// Whether the file may be read or changed: yes when it is not protected, otherwise the person is asked for
// the user name and password (the command-line tool takes them from its options).
bool Admit(Database& db);

// The user name typed last in the dialog, offered again next time.
QString LastUsername();
void SetLastUsername(const QString& userName);

} // namespace PasswordProtection
