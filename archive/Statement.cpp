/*
 * Wraps SQLite for the archive: Prepare ties a statement to its connection, Bind, Next, Run and
 * Integer use it, and every failure goes through ArchiveConnection::Fail, which keeps only the
 * first message, so later calls see failed() and stop. Value runs a one-off query for a single
 * integer, and Transaction begins IMMEDIATE and rolls back in its destructor unless Commit
 * succeeds.
 */
#include "archive/Statement.h"

#include "archive/Connection.h"
#include "archive/Schema.h"

namespace tarvik {

bool Statement::Prepare(ArchiveConnection& c, const char* sql, bool persistent) {
    // Finalizing first lets a statement be prepared again without leaking the old one; c_ is set
    // before the failure check so Next can consult the connection.
    Finalize();
    c_ = &c;
    if (c.failed()) return false;
    const unsigned flags = persistent ? SQLITE_PREPARE_PERSISTENT : 0;
    if (sqlite3_prepare_v3(c.db, sql, -1, flags, &stmt_, nullptr) == SQLITE_OK) return true;
    return c.Fail();
}

Statement& Statement::Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement& Statement::Bind(int index, const std::string& text) {
    sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::Bind(int index, std::span<const std::uint8_t> blob) {
    // An empty span may carry a null pointer, which SQLite binds as NULL; a zero-length blob keeps
    // the value non-NULL. SQLITE_STATIC needs the bytes kept alive until the statement is reset.
    if (blob.empty()) sqlite3_bind_zeroblob(stmt_, index, 0);
    else sqlite3_bind_blob(stmt_, index, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
    return *this;
}

Statement& Statement::Bind(int index, const std::optional<std::int64_t>& value) {
    return value ? Bind(index, *value) : BindNull(index);
}

Statement& Statement::BindNull(int index) {
    sqlite3_bind_null(stmt_, index);
    return *this;
}

bool Statement::Next() {
    if (!stmt_ || c_->failed()) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) c_->Fail();
    return false;
}

bool Statement::Run() {
    while (Next()) {
    }
    Reset();
    return !c_->failed();
}

std::optional<std::int64_t> Statement::Integer() {
    std::optional<std::int64_t> value;
    if (Next() && !IsNull(0)) value = Int(0);
    Reset();
    return value;
}

bool ArchiveConnection::Fail(const std::string& what) {
    if (error.empty()) {
        error = path + ": ";
        if (!what.empty()) error += what + ": ";
        error += db ? sqlite3_errmsg(db) : "not open";
        // The low byte is the primary code, so extended corruption codes also count as damage.
        const int code = db ? sqlite3_errcode(db) & 0xFF : SQLITE_OK;
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) error = DamagedArchiveText(path, error);
    }
    return false;
}

bool ArchiveConnection::Exec(const char* sql) {
    if (failed()) return false;
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    return Fail();
}

std::optional<std::int64_t> ArchiveConnection::Value(const char* sql) {
    Statement statement;
    if (!statement.Prepare(*this, sql, false)) return std::nullopt;
    return statement.Integer();
}

Transaction::Transaction(ArchiveConnection& c) : c_(c) { open_ = c_.Exec("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
    if (open_) sqlite3_exec(c_.db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool Transaction::Commit() {
    // After any failure the commit is refused; open_ stays true, so the destructor rolls back.
    if (!open_ || c_.failed()) return false;
    open_ = false;
    if (c_.Exec("COMMIT")) return true;
    sqlite3_exec(c_.db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

}  // namespace tarvik
