#pragma once
// The archive's statement layer: every SQLite call of the archive goes through it. The first call
// that fails records SQLite's message on the connection at once (before a rollback or another call
// can replace it); later calls see `failed()` and do nothing more. Transactions roll back unless
// committed.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tarvik {

struct ArchiveConnection;

// A prepared statement; binds by position from 1, finalized with its owner.
class Statement {
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { Finalize(); }

    bool Prepare(ArchiveConnection& c, const char* sql, bool persistent = true);
    void Finalize() {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, const std::string& text);
    Statement& Bind(int index, std::span<const std::uint8_t> blob);
    Statement& Bind(int index, const std::optional<std::int64_t>& value);  // NULL when empty
    Statement& BindNull(int index);

    // One step: true with a row to read; false when done or after an error (recorded).
    bool Next();
    // Runs to the end and resets; false after an error (recorded).
    bool Run();
    // The first column of the first row, or nullopt (no row, NULL, or an error); resets.
    std::optional<std::int64_t> Integer();
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
    bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::optional<std::int64_t> OptionalInt(int column) const {
        return IsNull(column) ? std::nullopt : std::optional<std::int64_t>(Int(column));
    }
    std::span<const std::uint8_t> Blob(int column) const {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
        return {data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
    }
    std::string Text(int column) const {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }

private:
    ArchiveConnection* c_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// A write transaction; rolled back unless committed. Begin IMMEDIATE takes the write lock at once,
// so a busy archive is waited for here and not half-way through.
class Transaction {
public:
    explicit Transaction(ArchiveConnection& c);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    bool Commit();

private:
    ArchiveConnection& c_;
    bool open_ = false;
};

}  // namespace tarvik
