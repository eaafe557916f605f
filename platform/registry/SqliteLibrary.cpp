/*
 * Opens SQLite at run time and fills a table of function pointers, one symbol name at a time, for
 * the rest of the registry code to call through. The first Get runs Load; once that succeeds,
 * later calls return the same table. A library that will not open or lacks a symbol raises
 * SqliteError, so no caller receives a partly filled table.
 */
#include <kolvex/registry/internal/SqliteLibrary.h>

#include <string>

#include <dlfcn.h>

#include <kolvex/registry/internal/SqliteStatement.h>

#ifndef KX_SQLITE_LIBRARY
#define KX_SQLITE_LIBRARY "libsqlite3.so.0"
#endif

namespace kx::registry {

namespace {
// The text is put together here because errmsg and errstr belong to the very library that failed
// to load.
[[noreturn]] void CannotLoad(const std::string& p_sWhy) {
    throw SqliteError(SQLITE_ERROR, "cannot load SQLite (" KX_SQLITE_LIBRARY "): " + p_sWhy);
}

// F is deduced from the member, whose type comes from SQLite's header, so the cast gives the right
// signature only if the name matches the member. The compiler cannot check that pairing.
template <class F> void Bind(void* p_pHandle, const char* p_sName, F& p_fn) {
    void* s = ::dlsym(p_pHandle, p_sName);
    if (s == nullptr) {
        CannotLoad(std::string("it has no ") + p_sName);
    }
    p_fn = reinterpret_cast<F>(s);
}

const SqliteLibrary* Load(SqliteLibrary* p_pLib) {
    // RTLD_NOW makes unresolved functions fail here rather than at a later call.
    void* handle = ::dlopen(KX_SQLITE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        CannotLoad(why != nullptr ? why : "?");
    }
    SqliteLibrary& l = *p_pLib;
    Bind(handle, "sqlite3_open_v2", l.open_v2);
    Bind(handle, "sqlite3_close_v2", l.close_v2);
    Bind(handle, "sqlite3_busy_timeout", l.busy_timeout);
    Bind(handle, "sqlite3_extended_result_codes", l.extended_result_codes);
    Bind(handle, "sqlite3_db_readonly", l.db_readonly);
    Bind(handle, "sqlite3_get_autocommit", l.get_autocommit);
    Bind(handle, "sqlite3_last_insert_rowid", l.last_insert_rowid);
    Bind(handle, "sqlite3_exec", l.exec);
    Bind(handle, "sqlite3_errmsg", l.errmsg);
    Bind(handle, "sqlite3_errstr", l.errstr);
    Bind(handle, "sqlite3_prepare_v2", l.prepare_v2);
    Bind(handle, "sqlite3_finalize", l.finalize);
    Bind(handle, "sqlite3_step", l.step);
    Bind(handle, "sqlite3_bind_int64", l.bind_int64);
    Bind(handle, "sqlite3_bind_text64", l.bind_text64);
    Bind(handle, "sqlite3_bind_blob64", l.bind_blob64);
    Bind(handle, "sqlite3_column_int64", l.column_int64);
    Bind(handle, "sqlite3_column_text", l.column_text);
    Bind(handle, "sqlite3_column_blob", l.column_blob);
    Bind(handle, "sqlite3_column_bytes", l.column_bytes);
    return p_pLib; // the handle is never closed: connections may outlive any owner here
}
} // namespace

const SqliteLibrary& SqliteLibrary::Get() {
    // Kept to the end of the process, past the static destructors that close connections; a
    // failed load is tried again at the next call.
    static SqliteLibrary s_oLib;
    static const SqliteLibrary* s_pLoaded = Load(&s_oLib);
    return *s_pLoaded;
}

} // namespace kx::registry
