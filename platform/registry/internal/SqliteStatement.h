#pragma once
// One prepared SQLite statement, finalized when it goes out of scope. Values are bound,
// never spliced into the SQL text. A failing call throws SqliteError with SQLite's code.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace kx::registry {

class SqliteError : public std::runtime_error {
public:
    SqliteError(int p_nCode, const std::string& p_sWhat) : std::runtime_error(p_sWhat), m_nCode(p_nCode) {}
    int Code() const { return m_nCode; }

private:
    int m_nCode;
};

class SqliteStatement {
public:
    SqliteStatement(sqlite3* p_pDb, std::string_view p_sSql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& Bind(int p_nIndex, int64_t p_nValue);
    SqliteStatement& BindText(int p_nIndex, std::string_view p_sValue);
    SqliteStatement& BindBlob(int p_nIndex, std::string_view p_sBytes);

    // Runs to the next row: true when a row is there, false when done.
    bool Step();
    // Runs a statement that returns no rows.
    void Run();

    int64_t ColumnInt(int p_nColumn) const;
    std::string ColumnText(int p_nColumn) const;
    std::string ColumnBlob(int p_nColumn) const;

private:
    sqlite3* m_pDb;
    sqlite3_stmt* m_pStmt = nullptr;
};

// Runs SQL without parameters (schema and transaction statements only).
void SqliteExec(sqlite3* p_pDb, const char* p_sSql);

} // namespace kx::registry
