/*
 * Keeps the registry's keys and values in one SQLite file and serves them through integer handles.
 * A typical call runs under Guarded, finds its handle with EntryOf, gets the connection from
 * Connect, works on rows inside a Transaction and comes back with a result code. Handles hold row
 * numbers or relative paths, not database objects, so they outlive a connection that is closed and
 * opened again. Reads treat a missing file as an empty store, while writes create the file and its
 * tables first. Classes keys are looked up in the user's tree and then the machine's at each use.
 */
#include <kolvex/registry/RegistryStore.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <kolvex/registry/internal/SqliteLibrary.h>

#include <kolvex/automation/CaseFold.h>
#include <kolvex/automation/CodePage.h>
#include <kolvex/registry/Utf8Text.h>
#include <kolvex/registry/internal/SqliteStatement.h>

namespace kx::registry {

namespace fs = std::filesystem;

namespace {

// Another process may hold the store for a while (a long import); wait rather than fail.
constexpr int kBusyTimeoutMs = 30000;

// The rows of the real trees; HKEY_CLASSES_ROOT is a view of two of them.
constexpr int64_t kUserRoot = 1;
constexpr int64_t kMachineRoot = 2;

// Lookups go by the folded name, and the UNIQUE pairs keep two spellings of one name from standing
// side by side under a parent. AUTOINCREMENT keeps the id of a deleted key from being given to a
// later one, so an old handle cannot slide onto another key. The fixed ids of the roots are the
// low bytes of their predefined handles, which EntryOf relies on. IF NOT EXISTS and OR IGNORE let
// the script run over tables that are already there.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER NOT NULL,
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    UNIQUE(parent, folded));
CREATE TABLE IF NOT EXISTS vals(
    key INTEGER NOT NULL,
    name TEXT NOT NULL,
    folded TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(key, folded));
INSERT OR IGNORE INTO keys(id, parent, name, folded) VALUES
    (1, 0, 'HKEY_CURRENT_USER', 'hkey_current_user'),
    (2, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine'),
    (3, 0, 'HKEY_USERS', 'hkey_users'),
    (5, 0, 'HKEY_CURRENT_CONFIG', 'hkey_current_config'),
    (6, 0, 'HKEY_DYN_DATA', 'hkey_dyn_data');
PRAGMA user_version = 2;
)sql";

// Stores of format 1 hold text data in the ANSI code page; format 2 holds them as UTF-8.
constexpr int64_t kCodePageFormat = 1;
constexpr int64_t kFormat = 2;

// A registry result raised inside the store and returned at its edge.
struct RegFailure {
    int32_t nCode;
};

// Extended result codes carry the primary code in their low byte, so the mask folds the variants
// together: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF is 5, which is SQLITE_BUSY and gives
// ERROR_BUSY.
int32_t MapSqlite(int p_nCode) {
    switch (p_nCode & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
        return ERROR_ACCESS_DENIED;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_BUSY;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return ERROR_BADDB;
    case SQLITE_NOMEM:
        return ERROR_OUTOFMEMORY;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    default:
        return ERROR_REGISTRY_IO_FAILED;
    }
}

std::vector<std::string> SplitPath(std::string_view p_sPath) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= p_sPath.size()) {
        size_t next = p_sPath.find('\\', at);
        if (next == std::string_view::npos) {
            next = p_sPath.size();
        }
        if (next > at) {
            parts.emplace_back(p_sPath.substr(at, next - at));
        }
        at = next + 1;
    }
    return parts;
}

std::vector<std::string> Joined(const std::vector<std::string>& p_aHead,
                                const std::vector<std::string>& p_aTail) {
    std::vector<std::string> all = p_aHead;
    all.insert(all.end(), p_aTail.begin(), p_aTail.end());
    return all;
}

const std::vector<std::string>& ClassesPath() {
    static const std::vector<std::string> path{"Software", "Classes"};
    return path;
}

bool CanWrite(const fs::path& p_path, int p_nMode) {
    // AT_EACCESS asks with the effective user and group, which are the ones that count when the
    // file is opened; without it the real ones would be checked.
    return faccessat(AT_FDCWD, p_path.c_str(), p_nMode, AT_EACCESS) == 0;
}

// Whether this process may change the store: the file and its folder (SQLite writes its
// journal beside the file), or the nearest existing folder when the file is still to come.
bool StoreWritable(const std::string& p_sPath) {
    fs::path file = fs::absolute(fs::path(p_sPath));
    std::error_code ec;
    fs::path dir = file.parent_path();
    if (fs::exists(file, ec)) {
        return CanWrite(file, W_OK) && CanWrite(dir, W_OK | X_OK);
    }
    while (!dir.empty() && !fs::exists(dir, ec)) {
        // The root folder is its own parent, so without this stop the climb would never end.
        if (dir == dir.parent_path()) {
            break;
        }
        dir = dir.parent_path();
    }
    return CanWrite(dir, W_OK | X_OK);
}

// One transaction per store call, so that no call sees half of another's change; inside
// an open transaction (InOneTransaction) a call is a savepoint of it.
class Transaction {
public:
    // A null connection stands for an empty store, and then the whole object does nothing.
    // Autocommit is off exactly while a transaction is open, which is how a nested call is
    // recognised. BEGIN IMMEDIATE takes the write lock at the start, so what a writing call reads
    // first cannot be changed by another process before it writes.
    Transaction(sqlite3* p_pDb, bool p_bWrite) : m_pDb(p_pDb) {
        if (m_pDb != nullptr) {
            m_bNested = SqliteLibrary::Get().get_autocommit(m_pDb) == 0;
            SqliteExec(m_pDb, m_bNested ? "SAVEPOINT kx_call" : p_bWrite ? "BEGIN IMMEDIATE" : "BEGIN");
        }
    }
    // Leaving the scope without Commit undoes the call, which is what early returns and exceptions
    // rely on. ROLLBACK TO keeps the savepoint itself open, so RELEASE has to follow. The result
    // is ignored because a destructor must not throw.
    ~Transaction() {
        if (m_pDb != nullptr && !m_bDone) {
            SqliteLibrary::Get().exec(m_pDb, m_bNested ? "ROLLBACK TO kx_call; RELEASE kx_call" : "ROLLBACK",
                                      nullptr, nullptr, nullptr);
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        if (m_pDb != nullptr) {
            SqliteExec(m_pDb, m_bNested ? "RELEASE kx_call" : "COMMIT");
        }
        // Set last, so that an exception from the commit above still leaves the destructor to roll
        // back.
        m_bDone = true;
    }

private:
    sqlite3* m_pDb;
    bool m_bNested = false;
    bool m_bDone = false;
};

// SQLite reports 0 for a database whose user_version was never set; callers compare with
// kCodePageFormat only, so 0 counts as nothing to convert.
int64_t FormatOf(sqlite3* p_pDb) {
    SqliteStatement st(p_pDb, "PRAGMA user_version");
    return st.Step() ? st.ColumnInt(0) : 0;
}

// Runs one store call under the process lock, turning every failure into a result code.
template <typename Fn> int32_t Guarded(std::recursive_mutex& p_mutex, Fn&& p_fn) {
    // The lock is held for the whole of p_fn, which protects the connection and the handle table
    // together. Exceptions stop here, with the more specific types caught before std::exception.
    std::lock_guard lock(p_mutex);
    try {
        return p_fn();
    } catch (const RegFailure& f) {
        return f.nCode;
    } catch (const SqliteError& e) {
        return MapSqlite(e.Code());
    } catch (const std::bad_alloc&) {
        return ERROR_OUTOFMEMORY;
    } catch (const std::exception&) {
        return ERROR_REGISTRY_IO_FAILED;
    }
}

// All the needed bits must be held; having some of them is not enough.
void RequireRights(uint32_t p_nHeld, uint32_t p_nNeeded) {
    if ((p_nHeld & p_nNeeded) != p_nNeeded) {
        throw RegFailure{ERROR_ACCESS_DENIED};
    }
}

} // namespace

// The state shared by the calls: one connection with what is known about it, and the table of open
// handles. The code reads and changes it with mutex held. The static helpers take the connection
// as an argument, so that null can stand for an empty store.
struct [[gnu::visibility("hidden")]] RegistryStore::Impl {
    // What an open handle refers to.
    struct KeyEntry {
        bool bClasses = false;         // a key of the merged HKEY_CLASSES_ROOT view
        int64_t nId = 0;               // a key of a real tree: its row
        std::vector<std::string> aRel; // a classes key: its path below Software\Classes
        // The rights granted when the key was opened or created, already expanded; later calls
        // check against these.
        uint32_t nSam = 0;
    };

    std::recursive_mutex mutex; // taken again by the calls inside InOneTransaction
    sqlite3* pDb = nullptr;
    std::string sPath;
    // The process that opened the connection. SQLite does not allow a connection to be used across
    // a fork, so Connect compares this with getpid().
    pid_t nPid = 0;
    bool bSchema = false;
    bool bUpgraded = false; // the connection's store is known to be in the current format
    std::unordered_map<HKEY, KeyEntry> mHandles;
    // The next number to try. Handles are positive, since 0 means no handle.
    HKEY hNext = 1;

    ~Impl() { Disconnect(); }

    // The two flags describe the connection and so fall with it. The handle table stays, because
    // its entries do not depend on the connection.
    void Disconnect() {
        if (pDb != nullptr) {
            SqliteLibrary::Get().close_v2(pDb);
            pDb = nullptr;
        }
        bSchema = false;
        bUpgraded = false;
    }

    bool HasSchema() {
        SqliteStatement st(
            pDb, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('keys', 'vals')");
        return st.Step() && st.ColumnInt(0) == 2;
    }

    // The connection for the current setting; for a read of a store that does not exist
    // (or has no tables yet) none.
    sqlite3* Connect(bool p_bWrite) {
        // The setting is read again at each call, so a changed environment takes effect with the
        // next one.
        std::string path = CurrentPath();
        if (pDb != nullptr && (path != sPath || getpid() != nPid)) {
            Disconnect(); // another store, or a connection inherited across fork
        }
        // SQLite falls back to a read-only connection when a file asked for read-write is
        // write-protected, so an earlier read may have left one here.
        if (pDb != nullptr && p_bWrite && SqliteLibrary::Get().db_readonly(pDb, "main") == 1) {
            Disconnect(); // opened read-only earlier; it may be writable now
        }
        if (pDb == nullptr) {
            std::error_code ec;
            bool exists = fs::exists(path, ec);
            if (!exists) {
                if (!p_bWrite) {
                    return nullptr;
                }
                // Asked before any folder is made, so that a refused write leaves nothing behind
                // on disk.
                if (!StoreWritable(path)) {
                    throw RegFailure{ERROR_ACCESS_DENIED};
                }
                fs::path dir = fs::absolute(fs::path(path)).parent_path();
                fs::create_directories(dir, ec);
                if (ec) {
                    throw RegFailure{ec == std::errc::permission_denied ? ERROR_ACCESS_DENIED
                                                                        : ERROR_REGISTRY_IO_FAILED};
                }
            }
            sqlite3* db = nullptr;
            // The create flag is given only when the file was missing, so a plain read cannot
            // bring an empty database into being.
            int flags = SQLITE_OPEN_READWRITE | (exists ? 0 : SQLITE_OPEN_CREATE);
            int rc = SqliteLibrary::Get().open_v2(path.c_str(), &db, flags, nullptr);
            if (rc != SQLITE_OK) {
                // SQLite can hand out a connection object even when the open fails, and it must
                // still be closed; closing null does nothing.
                SqliteLibrary::Get().close_v2(db);
                throw RegFailure{MapSqlite(rc)};
            }
            SqliteLibrary::Get().busy_timeout(db, kBusyTimeoutMs);
            SqliteLibrary::Get().extended_result_codes(db, 1);
            pDb = db;
            sPath = path;
            nPid = getpid();
        }
        // A negative answer is not kept: while the tables are missing the question is asked at
        // each call, since another process may create them at any time.
        if (!bSchema) {
            bSchema = HasSchema();
        }
        if (p_bWrite) {
            if (SqliteLibrary::Get().db_readonly(pDb, "main") == 1) {
                throw RegFailure{ERROR_ACCESS_DENIED};
            }
            // The tables come before the format check. A store made here already has the current
            // format, so UpgradeFormat then only sets its flag.
            if (!bSchema) {
                Transaction t(pDb, true);
                SqliteExec(pDb, kSchema);
                t.Commit();
                bSchema = true;
            }
            UpgradeFormat();
        }
        return bSchema ? pDb : nullptr;
    }

    // A store written in the code-page format gets its text data as UTF-8 before its first
    // change, decoded in the code page of this process (the one those texts were written in).
    void UpgradeFormat() {
        // The flag is tested first to spare later writes the query. Any format other than
        // kCodePageFormat needs no conversion.
        if (bUpgraded || FormatOf(pDb) != kCodePageFormat) {
            bUpgraded = true;
            return;
        }
        Transaction t(pDb, true);
        // The first check ran without the write lock, so the format has to be read again under it;
        // decoding the texts twice would garble them.
        if (FormatOf(pDb) != kCodePageFormat) {
            return; // another process was first
        }
        // The rows are collected first, so that the SELECT is finished before the UPDATEs change
        // the table it reads. Types 1, 2 and 7 are REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ.
        std::vector<std::pair<int64_t, std::string>> texts;
        {
            SqliteStatement st(pDb, "SELECT rowid, data FROM vals WHERE type IN (1, 2, 7)");
            while (st.Step()) {
                texts.emplace_back(st.ColumnInt(0), st.ColumnBlob(1));
            }
        }
        const AnsiCodec& codec = AnsiCodec::Current();
        for (const auto& [row, data] : texts) {
            SqliteStatement st(pDb, "UPDATE vals SET data = ?1 WHERE rowid = ?2");
            st.BindBlob(1, codec.Decode(data)).Bind(2, row).Run();
        }
        SqliteExec(pDb, ("PRAGMA user_version = " + std::to_string(kFormat)).c_str());
        t.Commit();
        bUpgraded = true;
    }

    // A value as the store hands it out: the text data of a store that is still in the
    // code-page format (one that could not be written yet) decoded on the way.
    static RegValue Stored(sqlite3* p_pDb, std::string p_sName, uint32_t p_nType, std::string p_sData) {
        // The type is tested first, so the format query runs only for text data.
        if (IsTextType(p_nType) && FormatOf(p_pDb) == kCodePageFormat) {
            p_sData = AnsiCodec::Current().Decode(p_sData);
        }
        return RegValue{std::move(p_sName), p_nType, std::move(p_sData)};
    }

    // Predefined roots need no entry in the table and hold all rights. Their row is the low byte
    // of the handle: HKEY_LOCAL_MACHINE is 0x80000002, which gives row 2, kMachineRoot.
    // HKEY_CLASSES_ROOT has no row and must be caught before that step. A number that is neither a
    // root nor in the table ends the call with ERROR_INVALID_HANDLE.
    KeyEntry EntryOf(HKEY p_hKey) const {
        if (p_hKey == HKEY_CLASSES_ROOT) {
            return KeyEntry{true, 0, {}, KEY_ALL_ACCESS};
        }
        if (IsPredefinedRoot(p_hKey)) {
            return KeyEntry{
                false, static_cast<int64_t>(static_cast<uint32_t>(p_hKey) & 0xFFu), {}, KEY_ALL_ACCESS};
        }
        auto it = mHandles.find(p_hKey);
        if (it == mHandles.end()) {
            throw RegFailure{ERROR_INVALID_HANDLE};
        }
        return it->second;
    }

    HKEY NewHandle(KeyEntry p_entry) {
        // After the counter has wrapped, numbers may still be in use by keys that have stayed
        // open, and these are stepped over.
        while (mHandles.count(hNext) != 0 || hNext <= 0) {
            hNext = hNext <= 0 ? 1 : hNext + 1;
        }
        HKEY h = hNext;
        // Going back to 1 after INT32_MAX avoids a signed overflow. Since the counter moves on, a
        // number just closed is not handed out again at once.
        hNext = h == INT32_MAX ? 1 : h + 1;
        mHandles.emplace(h, std::move(p_entry));
        return h;
    }

    // --- the key tree; p_pDb null means an empty store ---

    static bool IsRoot(int64_t p_nId) { return p_nId >= 1 && p_nId <= 6; }

    static bool KeyExists(sqlite3* p_pDb, int64_t p_nId) {
        // The roots exist even before there is a file, so they can be opened and read as empty
        // keys.
        if (p_pDb == nullptr) {
            return IsRoot(p_nId);
        }
        SqliteStatement st(p_pDb, "SELECT 1 FROM keys WHERE id = ?1");
        st.Bind(1, p_nId);
        return st.Step();
    }

    static std::optional<int64_t> Walk(sqlite3* p_pDb, int64_t p_nFrom,
                                       const std::vector<std::string>& p_aPath) {
        // With no parts to follow, the answer is the starting key itself, but only if it is still
        // there.
        if (p_aPath.empty()) {
            return KeyExists(p_pDb, p_nFrom) ? std::optional<int64_t>(p_nFrom) : std::nullopt;
        }
        if (p_pDb == nullptr) {
            return std::nullopt;
        }
        // One query per part, each starting from the row found before it; the first missing part
        // ends the walk. From row 2, Software\Classes looks for "software" under 2 and then for
        // "classes" under the row that gave.
        int64_t id = p_nFrom;
        for (const auto& part : p_aPath) {
            SqliteStatement st(p_pDb, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
            st.Bind(1, id).BindText(2, text::FoldCase(part));
            if (!st.Step()) {
                return std::nullopt;
            }
            id = st.ColumnInt(0);
        }
        return id;
    }

    // Follows the path like Walk but adds the parts that are missing, so it belongs inside a write
    // transaction, with the starting row known to exist. Parts already present keep their stored
    // spelling.
    static int64_t WalkCreate(sqlite3* p_pDb, int64_t p_nFrom, const std::vector<std::string>& p_aPath,
                              bool& p_bCreated) {
        p_bCreated = false;
        int64_t id = p_nFrom;
        for (const auto& part : p_aPath) {
            std::string folded = text::FoldCase(part);
            SqliteStatement find(p_pDb, "SELECT id FROM keys WHERE parent = ?1 AND folded = ?2");
            find.Bind(1, id).BindText(2, folded);
            if (find.Step()) {
                id = find.ColumnInt(0);
                continue;
            }
            SqliteStatement add(p_pDb, "INSERT INTO keys(parent, name, folded) VALUES (?1, ?2, ?3)");
            add.Bind(1, id).BindText(2, part).BindText(3, folded).Run();
            // The id column is the table's rowid, so this is the new key's id. It holds only
            // because nothing else inserts on this connection while the lock is held.
            id = SqliteLibrary::Get().last_insert_rowid(p_pDb);
            // One flag is enough for the whole path: below a new key nothing exists yet, so once a
            // part is added the last one is new as well.
            p_bCreated = true;
        }
        return id;
    }

    // The rows behind a classes key: the user's first, then the machine's (those that exist).
    static std::vector<int64_t> ClassesRows(sqlite3* p_pDb, const std::vector<std::string>& p_aRel) {
        // For a relative path of .txt this looks for Software\Classes\.txt under row 1 and then
        // under row 2, giving none, one or two rows. Readers depend on the order, since the first
        // row hides the second.
        std::vector<int64_t> rows;
        for (int64_t root : {kUserRoot, kMachineRoot}) {
            if (auto id = Walk(p_pDb, root, Joined(ClassesPath(), p_aRel))) {
                rows.push_back(*id);
            }
        }
        return rows;
    }

    // The rows a read of the entry looks in, in order; none when the key is gone.
    static std::vector<int64_t> ReadRows(sqlite3* p_pDb, const KeyEntry& p_entry) {
        if (p_entry.bClasses) {
            return ClassesRows(p_pDb, p_entry.aRel);
        }
        if (KeyExists(p_pDb, p_entry.nId)) {
            return {p_entry.nId};
        }
        return {};
    }

    // The row a write of the entry changes (a classes key: the user's, made when missing).
    static int64_t WriteRow(sqlite3* p_pDb, const KeyEntry& p_entry) {
        if (p_entry.bClasses) {
            bool created = false;
            // A key that only the machine's tree has is copied here by path alone; the machine's
            // row and its values stay as they are.
            return WalkCreate(p_pDb, kUserRoot, Joined(ClassesPath(), p_entry.aRel), created);
        }
        if (!KeyExists(p_pDb, p_entry.nId)) {
            throw RegFailure{ERROR_KEY_DELETED};
        }
        return p_entry.nId;
    }

    // p_sFolded must already be folded, because it is compared as it stands.
    static std::optional<RegValue> FindValue(sqlite3* p_pDb, int64_t p_nKey, const std::string& p_sFolded) {
        SqliteStatement st(p_pDb, "SELECT name, type, data FROM vals WHERE key = ?1 AND folded = ?2");
        st.Bind(1, p_nKey).BindText(2, p_sFolded);
        if (!st.Step()) {
            return std::nullopt;
        }
        return Stored(p_pDb, st.ColumnText(0), static_cast<uint32_t>(st.ColumnInt(1)), st.ColumnBlob(2));
    }

    static bool HasSubKeys(sqlite3* p_pDb, int64_t p_nKey) {
        SqliteStatement st(p_pDb, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
        st.Bind(1, p_nKey);
        return st.Step();
    }

    static void RemoveKey(sqlite3* p_pDb, int64_t p_nKey) {
        // The recursive query starts with the key itself and adds children level by level until
        // none are left. Values go first: the set is worked out from the keys table, so once the
        // keys were gone their values could no longer be found.
        const char* const tree = "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL "
                                 "SELECT k.id FROM keys k JOIN sub ON k.parent = sub.id) ";
        SqliteStatement vals(p_pDb, std::string(tree) + "DELETE FROM vals WHERE key IN sub");
        vals.Bind(1, p_nKey).Run();
        SqliteStatement keys(p_pDb, std::string(tree) + "DELETE FROM keys WHERE id IN sub");
        keys.Bind(1, p_nKey).Run();
    }

    // A read of a key's contents under the lock: the rights, the connection and the rows the
    // entry reads, in one read transaction that p_fn commits. A key deleted under an open
    // handle gives ERROR_KEY_DELETED; a missing classes or root key, or an empty store, p_nAbsent.
    template <typename Fn> int32_t ReadKey(HKEY p_hKey, uint32_t p_nRights, int32_t p_nAbsent, Fn&& p_fn) {
        return Guarded(mutex, [&]() -> int32_t {
            // The handle and its rights are checked before the store is touched, so a refused call
            // opens no file.
            KeyEntry entry = EntryOf(p_hKey);
            RequireRights(entry.nSam, p_nRights);
            sqlite3* db = Connect(false);
            Transaction t(db, false);
            auto rows = ReadRows(db, entry);
            if (rows.empty()) {
                return entry.bClasses || IsPredefinedRoot(p_hKey) ? p_nAbsent : ERROR_KEY_DELETED;
            }
            // A root key yields its row even without a database, so this point can be reached with
            // rows but no connection for p_fn to use.
            if (db == nullptr) {
                return p_nAbsent;
            }
            return p_fn(db, rows, t);
        });
    }

    // The key a delete call names: a classes key is the user's when it has one.
    static std::optional<int64_t> DeleteTarget(sqlite3* p_pDb, const KeyEntry& p_base,
                                               const std::vector<std::string>& p_aPath) {
        if (p_base.bClasses) {
            auto rows = ClassesRows(p_pDb, Joined(p_base.aRel, p_aPath));
            // Only the first row is taken. When both trees have the key, deleting it uncovers the
            // machine's, and a second delete removes that one.
            return rows.empty() ? std::nullopt : std::optional<int64_t>(rows.front());
        }
        if (!KeyExists(p_pDb, p_base.nId)) {
            throw RegFailure{ERROR_KEY_DELETED};
        }
        return Walk(p_pDb, p_base.nId, p_aPath);
    }
};

RegistryStore::RegistryStore() : m_oImpl(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
RegistryStore::~RegistryStore() = default;

RegistryStore& RegistryStore::Instance() {
    static RegistryStore store;
    return store;
}

// KOLVEX_REGISTRY names the file itself and wins; otherwise the file lies below the configuration
// folder. With neither variable set and HOME=/home/u the result is
// /home/u/.config/kolvex/registry.db. The password database is asked only when HOME is missing or
// empty.
std::string RegistryStore::CurrentPath() {
    const char* reg = std::getenv("KOLVEX_REGISTRY");
    if (reg != nullptr && *reg != '\0') {
        return reg;
    }
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && *xdg == '/') { // a relative value is to be ignored
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        std::string homeDir = home != nullptr ? home : "";
        if (homeDir.empty()) {
            passwd pw{};
            passwd* found = nullptr;
            std::vector<char> buf(16384);
            // A user without an entry gives a return of 0 with found left null, so both are
            // tested. The strings point into buf and are copied before it goes.
            if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr) {
                homeDir = found->pw_dir;
            }
        }
        base = homeDir + "/.config";
    }
    return base + "/kolvex/registry.db";
}

int32_t RegistryStore::Open(HKEY p_hParent, std::string_view p_sPath, uint32_t p_nSam, HKEY& p_hResult) {
    // Cleared before anything can fail, so that a failed call does not leave an old handle with
    // the caller.
    p_hResult = 0;
    return Guarded(m_oImpl->mutex, [&]() -> int32_t {
        Impl& s = *m_oImpl;
        Impl::KeyEntry base = s.EntryOf(p_hParent);
        auto path = SplitPath(p_sPath);
        Impl::KeyEntry entry;
        {
            sqlite3* db = s.Connect(false);
            Transaction t(db, false);
            if (base.bClasses) {
                entry.bClasses = true;
                entry.aRel = Joined(base.aRel, path);
                // An empty path names the merged root itself, which opens even when neither tree
                // has a Software\Classes key.
                if (!entry.aRel.empty() && Impl::ClassesRows(db, entry.aRel).empty()) {
                    return ERROR_FILE_NOT_FOUND;
                }
            } else {
                if (!Impl::KeyExists(db, base.nId)) {
                    return ERROR_KEY_DELETED;
                }
                auto id = Impl::Walk(db, base.nId, path);
                if (!id) {
                    return ERROR_FILE_NOT_FOUND;
                }
                entry.nId = *id;
            }
            t.Commit();
        }
        entry.nSam = ExpandRights(p_nSam);
        // Asking for a write right on a store that cannot be changed fails here rather than at the
        // first write.
        if ((entry.nSam & kWriteRights) != 0 && !StoreWritable(CurrentPath())) {
            return ERROR_ACCESS_DENIED;
        }
        p_hResult = s.NewHandle(std::move(entry));
        return ERROR_SUCCESS;
    });
}

int32_t RegistryStore::Create(HKEY p_hParent, std::string_view p_sPath, uint32_t p_nSam, HKEY& p_hResult,
                              bool& p_bCreated) {
    p_hResult = 0;
    p_bCreated = false;
    return Guarded(m_oImpl->mutex, [&]() -> int32_t {
        Impl& s = *m_oImpl;
        Impl::KeyEntry base = s.EntryOf(p_hParent);
        RequireRights(base.nSam, KEY_CREATE_SUB_KEY);
        auto path = SplitPath(p_sPath);
        if (!StoreWritable(CurrentPath())) {
            return ERROR_ACCESS_DENIED;
        }
        sqlite3* db = s.Connect(true);
        Transaction t(db, true);
        Impl::KeyEntry entry;
        if (base.bClasses) {
            entry.bClasses = true;
            entry.aRel = Joined(base.aRel, path);
            // Classes keys are made in the user's tree, so p_bCreated can be true for a key that
            // the machine's tree already shows in the merged view.
            Impl::WalkCreate(db, kUserRoot, Joined(ClassesPath(), entry.aRel), p_bCreated);
        } else {
            if (!Impl::KeyExists(db, base.nId)) {
                return ERROR_KEY_DELETED;
            }
            // An empty path adds nothing and gives another handle to the parent's own row.
            entry.nId = Impl::WalkCreate(db, base.nId, path, p_bCreated);
        }
        t.Commit();
        entry.nSam = ExpandRights(p_nSam);
        p_hResult = s.NewHandle(std::move(entry));
        return ERROR_SUCCESS;
    });
}

int32_t RegistryStore::Close(HKEY p_hKey) {
    return Guarded(m_oImpl->mutex, [&]() -> int32_t {
        // Closing a predefined root succeeds without effect. Another handle can be closed once; a
        // second time its entry is gone and the answer is ERROR_INVALID_HANDLE.
        if (IsPredefinedRoot(p_hKey)) {
            return ERROR_SUCCESS;
        }
        return m_oImpl->mHandles.erase(p_hKey) != 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    });
}

int32_t RegistryStore::QueryValue(HKEY p_hKey, std::string_view p_sName, uint32_t& p_nType,
                                  std::string& p_sData) {
    return m_oImpl->ReadKey(
        p_hKey, KEY_QUERY_VALUE, ERROR_FILE_NOT_FOUND,
        [&](sqlite3* p_pDb, const std::vector<int64_t>& p_aRows, Transaction& p_oRead) -> int32_t {
            std::string folded = text::FoldCase(p_sName);
            // The first row that has the value wins, so in the merged view the user's value hides
            // the machine's. The outputs are written only on success.
            for (int64_t row : p_aRows) {
                if (auto value = Impl::FindValue(p_pDb, row, folded)) {
                    p_oRead.Commit();
                    p_nType = value->nType;
                    p_sData = std::move(value->sData);
                    return ERROR_SUCCESS;
                }
            }
            return ERROR_FILE_NOT_FOUND;
        });
}

int32_t RegistryStore::SetValue(HKEY p_hKey, std::string_view p_sName, uint32_t p_nType,
                                std::string_view p_sData) {
    return Guarded(m_oImpl->mutex, [&]() -> int32_t {
        Impl& s = *m_oImpl;
        Impl::KeyEntry entry = s.EntryOf(p_hKey);
        RequireRights(entry.nSam, KEY_SET_VALUE);
        if (IsTextType(p_nType) && !IsUtf8(p_sData)) {
            return ERROR_INVALID_PARAMETER; // texts are kept whole, so they must be texts
        }
        if (!StoreWritable(CurrentPath())) {
            return ERROR_ACCESS_DENIED;
        }
        sqlite3* db = s.Connect(true);
        Transaction t(db, true);
        int64_t row = Impl::WriteRow(db, entry);
        // On a conflict only the type and the data are replaced. A value stored as Path and set
        // again as PATH keeps the name Path, and also its row and so its place in the order Values
        // returns.
        SqliteStatement st(
            db, "INSERT INTO vals(key, name, folded, type, data) VALUES (?1, ?2, ?3, ?4, ?5) "
                "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
        st.Bind(1, row)
            .BindText(2, p_sName)
            .BindText(3, text::FoldCase(p_sName))
            .Bind(4, static_cast<int64_t>(p_nType))
            .BindBlob(5, p_sData)
            .Run();
        t.Commit();
        return ERROR_SUCCESS;
    });
}

int32_t RegistryStore::DeleteValue(HKEY p_hKey, std::string_view p_sName) {
    return Guarded(m_oImpl->mutex, [&]() -> int32_t {
        Impl& s = *m_oImpl;
        Impl::KeyEntry entry = s.EntryOf(p_hKey);
        RequireRights(entry.nSam, KEY_SET_VALUE);
        std::string folded = text::FoldCase(p_sName);
        {
            // A look without the write lock comes first, so deleting a value that does not exist
            // creates no store and reports ERROR_FILE_NOT_FOUND even where writing is not allowed.
            // The block ends this transaction before the write begins; left open, it would turn
            // the write into a savepoint of a read.
            sqlite3* db = s.Connect(false);
            Transaction t(db, false);
            bool found = false;
            for (int64_t row : Impl::ReadRows(db, entry)) {
                found = found || (db != nullptr && Impl::FindValue(db, row, folded));
            }
            if (!found) {
                return ERROR_FILE_NOT_FOUND;
            }
        }
        if (!StoreWritable(CurrentPath())) {
            return ERROR_ACCESS_DENIED;
        }
        sqlite3* db = s.Connect(true);
        Transaction t(db, true);
        // The value is searched for again because another process may have removed it between the
        // two transactions.
        for (int64_t row : Impl::ReadRows(db, entry)) { // the first that holds it: the user's first
            if (Impl::FindValue(db, row, folded)) {
                SqliteStatement st(db, "DELETE FROM vals WHERE key = ?1 AND folded = ?2");
                st.Bind(1, row).BindText(2, folded).Run();
                t.Commit();
                return ERROR_SUCCESS;
            }
        }
        return ERROR_FILE_NOT_FOUND;
    });
}

int32_t RegistryStore::DeleteKey(HKEY p_hParent, std::string_view p_sPath, bool p_bTree) {
    return Guarded(m_oImpl->mutex, [&]() -> int32_t {
        Impl& s = *m_oImpl;
        Impl::KeyEntry base = s.EntryOf(p_hParent);
        auto path = SplitPath(p_sPath);
        // The call deletes a key below the parent, never the parent itself, so an empty path is
        // refused, with a code of its own for the roots.
        if (path.empty()) {
            return IsPredefinedRoot(p_hParent) ? ERROR_ACCESS_DENIED : ERROR_INVALID_PARAMETER;
        }
        {
            sqlite3* db = s.Connect(false);
            Transaction t(db, false);
            if (!Impl::DeleteTarget(db, base, path)) {
                return ERROR_FILE_NOT_FOUND;
            }
        }
        if (!StoreWritable(CurrentPath())) {
            return ERROR_ACCESS_DENIED;
        }
        sqlite3* db = s.Connect(true);
        Transaction t(db, true);
        auto target = Impl::DeleteTarget(db, base, path);
        if (!target) {
            return ERROR_FILE_NOT_FOUND;
        }
        // Without p_bTree a key that still has subkeys is kept. Only the row about to be deleted
        // is asked, not the other tree of the merged view.
        if (!p_bTree && Impl::HasSubKeys(db, *target)) {
            return ERROR_ACCESS_DENIED;
        }
        Impl::RemoveKey(db, *target);
        t.Commit();
        return ERROR_SUCCESS;
    });
}

int32_t RegistryStore::SubKeyNames(HKEY p_hKey, std::vector<std::string>& p_aNames) {
    p_aNames.clear();
    return m_oImpl->ReadKey(
        p_hKey, KEY_ENUMERATE_SUB_KEYS, ERROR_SUCCESS,
        [&](sqlite3* p_pDb, const std::vector<int64_t>& p_aRows, Transaction& p_oRead) -> int32_t {
            std::map<std::string, std::string> byFolded; // the user's spelling wins in the merged view
            for (int64_t row : p_aRows) {
                SqliteStatement st(p_pDb, "SELECT folded, name FROM keys WHERE parent = ?1");
                st.Bind(1, row);
                while (st.Step()) {
                    // emplace leaves an entry that is already there alone. With FOO in the user's
                    // tree and Foo and bar in the machine's, the caller gets bar and FOO, ordered
                    // by folded name.
                    byFolded.emplace(st.ColumnText(0), st.ColumnText(1));
                }
            }
            p_oRead.Commit();
            for (auto& [folded, name] : byFolded) {
                p_aNames.push_back(std::move(name));
            }
            return ERROR_SUCCESS;
        });
}

int32_t RegistryStore::Values(HKEY p_hKey, std::vector<RegValue>& p_aValues) {
    p_aValues.clear();
    return m_oImpl->ReadKey(
        p_hKey, KEY_QUERY_VALUE, ERROR_SUCCESS,
        [&](sqlite3* p_pDb, const std::vector<int64_t>& p_aRows, Transaction& p_oRead) -> int32_t {
            // Holds the folded names already returned, so that a machine value is left out when
            // the user has one of the same name. The user's values come first, then the machine's
            // others, each group in row order.
            std::unordered_map<std::string, bool> seen;
            for (int64_t row : p_aRows) {
                SqliteStatement st(p_pDb,
                                   "SELECT folded, name, type, data FROM vals WHERE key = ?1 ORDER BY rowid");
                st.Bind(1, row);
                while (st.Step()) {
                    if (seen.emplace(st.ColumnText(0), true).second) {
                        p_aValues.push_back(Impl::Stored(p_pDb, st.ColumnText(1),
                                                         static_cast<uint32_t>(st.ColumnInt(2)),
                                                         st.ColumnBlob(3)));
                    }
                }
            }
            p_oRead.Commit();
            return ERROR_SUCCESS;
        });
}

// Calls made by p_fnChanges take the recursive lock again and become savepoints of this
// transaction. It must not call Reset or change the store setting, since either would close the
// connection that t still uses.
int32_t RegistryStore::InOneTransaction(const std::function<int32_t()>& p_fnChanges) {
    return Guarded(m_oImpl->mutex, [&]() -> int32_t {
        if (!StoreWritable(CurrentPath())) {
            return ERROR_ACCESS_DENIED;
        }
        sqlite3* db = m_oImpl->Connect(true);
        Transaction t(db, true);
        int32_t rc = p_fnChanges();
        // Any other result leaves t uncommitted, which also undoes the calls inside that had
        // succeeded. An exception has the same effect.
        if (rc == ERROR_SUCCESS) {
            t.Commit();
        }
        return rc;
    });
}

// Predefined roots are not counted, as they never enter the table.
size_t RegistryStore::OpenHandles() {
    std::lock_guard lock(m_oImpl->mutex);
    return m_oImpl->mHandles.size();
}

// Handles given out earlier become invalid, and the next call that needs the store connects
// afresh. hNext is kept, so new handles do not start over with the old numbers.
void RegistryStore::Reset() {
    std::lock_guard lock(m_oImpl->mutex);
    m_oImpl->Disconnect();
    m_oImpl->mHandles.clear();
}

} // namespace kx::registry
