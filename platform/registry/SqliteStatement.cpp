/*
 * Wraps one prepared SQL statement: the constructor compiles it, the Bind calls fill its
 * parameters and can be chained, Step or Run executes it, and the Column calls read the current
 * row. Every SQLite call goes through the SqliteLibrary table, and failure codes from preparing,
 * binding and stepping become SqliteError.
 */
#include <kolvex/registry/internal/SqliteStatement.h>

#include <kolvex/registry/internal/SqliteLibrary.h>

namespace kx::registry {

namespace {
[[noreturn]] void Fail(sqlite3* p_pDb, int p_nCode) {
    throw SqliteError(p_nCode, p_pDb != nullptr ? SqliteLibrary::Get().errmsg(p_pDb)
                                                : SqliteLibrary::Get().errstr(p_nCode));
}
} // namespace

SqliteStatement::SqliteStatement(sqlite3* p_pDb, std::string_view p_sSql) : m_pDb(p_pDb) {
    int rc = SqliteLibrary::Get().prepare_v2(p_pDb, p_sSql.data(), static_cast<int>(p_sSql.size()), &m_pStmt,
                                             nullptr);
    // The destructor does not run when a constructor throws, so the statement is released here.
    // After a failed prepare it is null, which finalize ignores, leaving the connection's message
    // intact for Fail.
    if (rc != SQLITE_OK) {
        SqliteLibrary::Get().finalize(m_pStmt);
        Fail(m_pDb, rc);
    }
}

SqliteStatement::~SqliteStatement() {
    SqliteLibrary::Get().finalize(m_pStmt);
}

// Parameters count from 1, columns from 0. Bind before the first Step: SQLite refuses new values
// on a statement that has started.
SqliteStatement& SqliteStatement::Bind(int p_nIndex, int64_t p_nValue) {
    int rc = SqliteLibrary::Get().bind_int64(m_pStmt, p_nIndex, p_nValue);
    if (rc != SQLITE_OK) {
        Fail(m_pDb, rc);
    }
    return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary string may be
// passed.
SqliteStatement& SqliteStatement::BindText(int p_nIndex, std::string_view p_sValue) {
    int rc = SqliteLibrary::Get().bind_text64(m_pStmt, p_nIndex, p_sValue.empty() ? "" : p_sValue.data(),
                                              p_sValue.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) {
        Fail(m_pDb, rc);
    }
    return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int p_nIndex, std::string_view p_sBytes) {
    // A null pointer would bind NULL; an empty value is a blob of no bytes.
    int rc = SqliteLibrary::Get().bind_blob64(m_pStmt, p_nIndex, p_sBytes.empty() ? "" : p_sBytes.data(),
                                              p_sBytes.size(), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) {
        Fail(m_pDb, rc);
    }
    return *this;
}

// True means a row is ready to read, false that the statement has finished; another call after
// false would run it again.
bool SqliteStatement::Step() {
    int rc = SqliteLibrary::Get().step(m_pStmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    Fail(m_pDb, rc);
}

void SqliteStatement::Run() {
    while (Step()) {
    }
}

int64_t SqliteStatement::ColumnInt(int p_nColumn) const {
    return SqliteLibrary::Get().column_int64(m_pStmt, p_nColumn);
}

std::string SqliteStatement::ColumnText(int p_nColumn) const {
    // The text call must precede column_bytes because it may convert the value: an integer 42
    // becomes "42", size 2. The copy is needed since the pointer lasts only until the next step.
    // NULL reads as an empty string.
    const auto* text = SqliteLibrary::Get().column_text(m_pStmt, p_nColumn);
    int size = SqliteLibrary::Get().column_bytes(m_pStmt, p_nColumn);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size)) : "";
}

std::string SqliteStatement::ColumnBlob(int p_nColumn) const {
    // SQLite returns a null pointer for a blob of no bytes, so it and NULL both read as empty.
    const void* data = SqliteLibrary::Get().column_blob(m_pStmt, p_nColumn);
    int size = SqliteLibrary::Get().column_bytes(m_pStmt, p_nColumn);
    return data != nullptr ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : "";
}

void SqliteExec(sqlite3* p_pDb, const char* p_sSql) {
    int rc = SqliteLibrary::Get().exec(p_pDb, p_sSql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Fail(p_pDb, rc);
    }
}

} // namespace kx::registry
