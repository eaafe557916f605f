#pragma once
// SQLite, loaded at the store's first connection rather than with the program: most starts
// find no store file and never need it, and loading it costs every start its relocations.
// The library stays loaded to the end of the process.

#include <sqlite3.h>

namespace kx::registry {

class SqliteLibrary {
public:
    // The loaded library; throws SqliteError (SQLITE_ERROR) when it cannot be loaded.
    static const SqliteLibrary& Get();

    decltype(&::sqlite3_open_v2) open_v2 = nullptr;
    decltype(&::sqlite3_close_v2) close_v2 = nullptr;
    decltype(&::sqlite3_busy_timeout) busy_timeout = nullptr;
    decltype(&::sqlite3_extended_result_codes) extended_result_codes = nullptr;
    decltype(&::sqlite3_db_readonly) db_readonly = nullptr;
    decltype(&::sqlite3_get_autocommit) get_autocommit = nullptr;
    decltype(&::sqlite3_last_insert_rowid) last_insert_rowid = nullptr;
    decltype(&::sqlite3_exec) exec = nullptr;
    decltype(&::sqlite3_errmsg) errmsg = nullptr;
    decltype(&::sqlite3_errstr) errstr = nullptr;
    decltype(&::sqlite3_prepare_v2) prepare_v2 = nullptr;
    decltype(&::sqlite3_finalize) finalize = nullptr;
    decltype(&::sqlite3_step) step = nullptr;
    decltype(&::sqlite3_bind_int64) bind_int64 = nullptr;
    decltype(&::sqlite3_bind_text64) bind_text64 = nullptr;
    decltype(&::sqlite3_bind_blob64) bind_blob64 = nullptr;
    decltype(&::sqlite3_column_int64) column_int64 = nullptr;
    decltype(&::sqlite3_column_text) column_text = nullptr;
    decltype(&::sqlite3_column_blob) column_blob = nullptr;
    decltype(&::sqlite3_column_bytes) column_bytes = nullptr;

private:
    SqliteLibrary() = default;
};

} // namespace kx::registry
