#include "platform/SqlFunctions.h"

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

// Named after the library file, so that ".load libkestrowan_sqlite" and load_extension() find it unasked.
extern "C" __attribute__((visibility("default"))) int sqlite3_kestrowansqlite_init(sqlite3* db, char** errorMessage,
                                                                                   const sqlite3_api_routines* api)
{
    SQLITE_EXTENSION_INIT2(api);
    const int rc = RegisterCatalogFunctions(db);
    if (rc != SQLITE_OK && errorMessage)
        *errorMessage = sqlite3_mprintf("kestrowan_sqlite: %s", sqlite3_errstr(rc));
    return rc;
}
