#include "SqliteCatalogue.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

#include "BenchSupport.h"
#include "catalogue/Records.h"
#include "catalogue/modLwInTl.h"

namespace lwbench {

namespace {

bool Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s: %s\n", sql, error ? error : "?");
        sqlite3_free(error);
        return false;
    }
    return true;
}

double Seconds(Clock::time_point from) {
    return static_cast<double>(ElapsedNs(from, Clock::now())) / 1e9;
}

std::uint64_t PageBytes(sqlite3* db) {
    std::int64_t pages = 0, pageSize = 0;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) pages = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) pageSize = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return static_cast<std::uint64_t>(pages * pageSize);
}

// A fresh database for bulk loading: no journal, no syncs until the end, a large cache.
sqlite3* CreateForLoading(const std::string& path) {
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "sqlite: cannot create %s\n", path.c_str());
        sqlite3_close(db);
        return nullptr;
    }
    if (!Exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-1048576;")) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

bool Finish(sqlite3* db, const std::string& temp, const std::string& path) {
    const bool ok = sqlite3_close(db) == SQLITE_OK;
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, path, ec);
    return ok && !ec;
}

std::string Text(sqlite3_stmt* st, int column) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, column))) : std::string();
}

}  // namespace

bool BuildSqliteCatalogue(const std::string& modelsDb, const std::string& linksDb,
                          SqliteBuild& report) {
    const std::int32_t modelCount = lw::ModelCount();
    const std::int32_t partCount = lw::PartCount();

    // Models: the records in file order, end record left out (it is no model).
    {
        const std::string temp = modelsDb + ".tmp";
        sqlite3* db = CreateForLoading(temp);
        if (!db) return false;
        const auto start = Clock::now();
        if (!Exec(db,
                  "CREATE TABLE models(key TEXT PRIMARY KEY COLLATE NOCASE, type_indx INTEGER, "
                  "brand_indx INTEGER, fiche TEXT, links BLOB) WITHOUT ROWID; BEGIN;"))
            return false;
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO models VALUES(?1, ?2, ?3, ?4, ?5)", -1, &insert, nullptr);
        lw::ModelRecord rec;
        for (std::int32_t n = 1; n < modelCount; ++n) {
            lw::PeekModel(n, rec);
            const std::string_view key = lw::Trimmed(rec.MdlNmbr);
            const std::string_view fiche = lw::Trimmed(rec.FicheRef);
            sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(insert, 2, rec.TypeIndx);
            sqlite3_bind_int(insert, 3, rec.BrandIndx);
            sqlite3_bind_text(insert, 4, fiche.data(), static_cast<int>(fiche.size()), SQLITE_STATIC);
            sqlite3_bind_blob(insert, 5, rec.PrtRcrdNmbr, sizeof rec.PrtRcrdNmbr, SQLITE_STATIC);
            if (sqlite3_step(insert) != SQLITE_DONE) {
                std::fprintf(stderr, "sqlite: insert model %d: %s\n", n, sqlite3_errmsg(db));
                return false;
            }
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        if (!Exec(db, "COMMIT;")) return false;
        report.ModelsSeconds = Seconds(start);
        report.ModelsBytes = PageBytes(db);
        if (!Finish(db, temp, modelsDb)) return false;
    }

    // Links: every Models record's links up to the first zero, the end record's too.
    {
        const std::string temp = linksDb + ".tmp";
        sqlite3* db = CreateForLoading(temp);
        if (!db) return false;
        auto start = Clock::now();
        if (!Exec(db, "CREATE TABLE links(model INTEGER NOT NULL, part TEXT NOT NULL); BEGIN;"))
            return false;
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO links(model, part) VALUES(?1, ?2)", -1, &insert, nullptr);
        // Part numbers by record number, padding on the right removed (the scan compares all
        // 16 bytes, so equal padded numbers are equal right-trimmed ones).
        std::vector<std::string> partNumbers(static_cast<std::size_t>(partCount) + 1);
        lw::PartRecord part;
        for (std::int32_t p = 1; p <= partCount; ++p) {
            lw::PeekPart(p, part);
            std::string_view number = lw::Untrimmed(part.PrtNmbr);
            while (!number.empty() && number.back() == ' ') number.remove_suffix(1);
            partNumbers[static_cast<std::size_t>(p)] = std::string(number);
        }
        lw::ModelRecord rec;
        for (std::int32_t n = 1; n <= modelCount; ++n) {
            lw::PeekModel(n, rec);
            for (const std::int32_t link : rec.PrtRcrdNmbr) {
                if (link == 0) break;
                if (link < 1 || link > partCount) continue;
                const std::string& number = partNumbers[static_cast<std::size_t>(link)];
                sqlite3_bind_int(insert, 1, n);
                sqlite3_bind_text(insert, 2, number.data(), static_cast<int>(number.size()),
                                  SQLITE_STATIC);
                if (sqlite3_step(insert) != SQLITE_DONE) {
                    std::fprintf(stderr, "sqlite: insert link: %s\n", sqlite3_errmsg(db));
                    return false;
                }
                sqlite3_reset(insert);
                ++report.LinkRows;
            }
        }
        sqlite3_finalize(insert);
        if (!Exec(db, "COMMIT;")) return false;
        report.LinksSeconds = Seconds(start);
        report.LinksBytesBeforeIndex = PageBytes(db);

        start = Clock::now();
        if (!Exec(db, "CREATE INDEX links_part ON links(part);")) return false;
        report.IndexSeconds = Seconds(start);
        report.IndexBytes = PageBytes(db) - report.LinksBytesBeforeIndex;
        if (!Finish(db, temp, linksDb)) return false;
    }
    return true;
}

std::string NocaseSuccessor(const std::string& prefix) {
    std::string s = prefix;
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    while (!s.empty() && static_cast<unsigned char>(s.back()) == 0xFF) s.pop_back();
    if (s.empty()) return std::string(64, '\xFF');
    s.back() = static_cast<char>(static_cast<unsigned char>(s.back()) + 1);
    return s;
}

bool SqliteDb::Open(const std::string& path) {
    Close();
    const std::string uri = "file:" + path + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "sqlite: cannot open %s: %s\n", path.c_str(), sqlite3_errmsg(db_));
        Close();
        return false;
    }
    return Exec(db_, "PRAGMA mmap_size=4294967296;");
}

void SqliteDb::Close() {
    for (sqlite3_stmt* st : statements_) sqlite3_finalize(st);
    statements_.clear();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

sqlite3_stmt* SqliteDb::Prepare(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s: %s\n", sql.c_str(), sqlite3_errmsg(db_));
        return nullptr;
    }
    statements_.push_back(st);
    return st;
}

bool SqliteKeystroke::Open(const std::string& modelsDb) {
    if (!db_.Open(modelsDb)) return false;
    first40_ = db_.Prepare(
        "SELECT key, type_indx, brand_indx, fiche, links FROM models "
        "WHERE key >= ?1 AND key < ?2 ORDER BY key LIMIT 40");
    count_ = db_.Prepare("SELECT count(*) FROM models WHERE key >= ?1 AND key < ?2");
    return first40_ && count_;
}

int SqliteKeystroke::First40(const std::string& prefix, std::string* firstKey) {
    const std::string upper = NocaseSuccessor(prefix);
    sqlite3_bind_text(first40_, 1, prefix.data(), static_cast<int>(prefix.size()), SQLITE_STATIC);
    sqlite3_bind_text(first40_, 2, upper.data(), static_cast<int>(upper.size()), SQLITE_STATIC);
    int rows = 0;
    while (sqlite3_step(first40_) == SQLITE_ROW) {
        if (rows == 0 && firstKey) *firstKey = Text(first40_, 0);
        benchmark::DoNotOptimize(sqlite3_column_text(first40_, 0));
        benchmark::DoNotOptimize(sqlite3_column_int(first40_, 1));
        benchmark::DoNotOptimize(sqlite3_column_int(first40_, 2));
        benchmark::DoNotOptimize(sqlite3_column_text(first40_, 3));
        benchmark::DoNotOptimize(sqlite3_column_blob(first40_, 4));
        ++rows;
    }
    sqlite3_reset(first40_);
    return rows;
}

std::int64_t SqliteKeystroke::CountAndFirst40(const std::string& prefix) {
    const std::string upper = NocaseSuccessor(prefix);
    sqlite3_bind_text(count_, 1, prefix.data(), static_cast<int>(prefix.size()), SQLITE_STATIC);
    sqlite3_bind_text(count_, 2, upper.data(), static_cast<int>(upper.size()), SQLITE_STATIC);
    std::int64_t count = 0;
    if (sqlite3_step(count_) == SQLITE_ROW) count = sqlite3_column_int64(count_, 0);
    sqlite3_reset(count_);
    First40(prefix);
    return count;
}

std::vector<std::string> SqliteKeystroke::AllKeys() {
    std::vector<std::string> keys;
    sqlite3_stmt* st = db_.Prepare("SELECT key FROM models ORDER BY key");
    if (!st) return keys;
    while (sqlite3_step(st) == SQLITE_ROW) keys.push_back(Text(st, 0));
    sqlite3_reset(st);
    return keys;
}

bool SqliteReverse::Open(const std::string& linksDb) {
    if (!db_.Open(linksDb)) return false;
    scan_ = db_.Prepare("SELECT model FROM links NOT INDEXED WHERE part = ?1");
    indexed_ = db_.Prepare("SELECT model FROM links INDEXED BY links_part WHERE part = ?1 ORDER BY rowid");
    return scan_ && indexed_;
}

namespace {

std::vector<std::int32_t> Models(sqlite3_stmt* st, const std::string& partNumber) {
    std::string number = partNumber;
    while (!number.empty() && number.back() == ' ') number.pop_back();
    sqlite3_bind_text(st, 1, number.data(), static_cast<int>(number.size()), SQLITE_STATIC);
    std::vector<std::int32_t> out;
    while (sqlite3_step(st) == SQLITE_ROW) out.push_back(sqlite3_column_int(st, 0));
    sqlite3_reset(st);
    return out;
}

}  // namespace

std::vector<std::int32_t> SqliteReverse::ScanWithoutIndex(const std::string& partNumber) {
    return Models(scan_, partNumber);
}

std::vector<std::int32_t> SqliteReverse::WithIndex(const std::string& partNumber) {
    return Models(indexed_, partNumber);
}

}  // namespace lwbench
