// The anchor: the same catalogue in SQLite, the way an engineer would reach for it.
//
// Models: a WITHOUT ROWID table keyed by the trimmed model number with COLLATE NOCASE, the
// rest of the record beside it. Links: one (model record number, part number) row per link of
// every Models record (end record included), in file order, links past the end of Parts left
// out (they never match), with an index on the part number built separately so its cost and
// size can be reported.
//
// Keystroke queries use a range predicate that the primary key answers: key >= prefix AND
// key < the prefix's successor. NOCASE folds A-Z to a-z, so the successor is taken in the
// folded alphabet (the prefix lower-cased, its last byte raised by one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace lwbench {

struct SqliteBuild {
    double ModelsSeconds = 0;
    double LinksSeconds = 0;
    double IndexSeconds = 0;
    std::uint64_t ModelsBytes = 0;
    std::uint64_t LinksBytesBeforeIndex = 0;
    std::uint64_t IndexBytes = 0;
    std::int64_t LinkRows = 0;
};

// Builds both databases from the open catalogue, each through a temporary file renamed into
// place. False (with a message on stderr) on failure.
bool BuildSqliteCatalogue(const std::string& modelsDb, const std::string& linksDb,
                          SqliteBuild& report);

// The smallest text that sorts after every text beginning with prefix under NOCASE.
std::string NocaseSuccessor(const std::string& prefix);

class SqliteDb {
public:
    SqliteDb() = default;
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;
    ~SqliteDb() { Close(); }
    // Read-only, immutable=1 (no locking, no change checks), memory-mapped up to 4 GiB.
    bool Open(const std::string& path);
    void Close();
    sqlite3* Handle() const { return db_; }
    sqlite3_stmt* Prepare(const std::string& sql);

private:
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
};

// Keystroke queries on the models database, prepared once.
class SqliteKeystroke {
public:
    bool Open(const std::string& modelsDb);
    void Close() { db_.Close(); }
    // The first 40 rows of the range, every column read; returns the number of rows.
    int First40(const std::string& prefix, std::string* firstKey = nullptr);
    // count(*) of the range, then the first 40 rows; returns the count.
    std::int64_t CountAndFirst40(const std::string& prefix);
    // Every key in NOCASE order, for the order check.
    std::vector<std::string> AllKeys();

private:
    SqliteDb db_;
    sqlite3_stmt* first40_ = nullptr;
    sqlite3_stmt* count_ = nullptr;
};

// Reverse lookup on the links database: the model record numbers linking a part number, once
// per link, in file order.
class SqliteReverse {
public:
    bool Open(const std::string& linksDb);
    std::vector<std::int32_t> ScanWithoutIndex(const std::string& partNumber);
    std::vector<std::int32_t> WithIndex(const std::string& partNumber);

private:
    SqliteDb db_;
    sqlite3_stmt* scan_ = nullptr;
    sqlite3_stmt* indexed_ = nullptr;
};

}  // namespace lwbench
