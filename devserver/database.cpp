#include "database.h"

#include "sqliteerror.h"

#include <sqlite3.h>

namespace {

constexpr const char *kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS meta (
  key   TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS branch (
  branchcode TEXT PRIMARY KEY,
  name       TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS product (
  plucode   INTEGER PRIMARY KEY,
  stockcode TEXT NOT NULL UNIQUE,
  descr_1   TEXT NOT NULL,
  descr_2   TEXT NOT NULL,
  costprice INTEGER NOT NULL,
  sellprice INTEGER NOT NULL,
  webprice  INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS stock (
  plucode    INTEGER NOT NULL REFERENCES product(plucode),
  branchcode TEXT NOT NULL REFERENCES branch(branchcode),
  costprice  INTEGER NOT NULL,
  stocklevel INTEGER NOT NULL,
  PRIMARY KEY (plucode, branchcode)
);
CREATE TABLE IF NOT EXISTS barcode (
  barcode TEXT PRIMARY KEY,
  plucode INTEGER NOT NULL REFERENCES product(plucode),
  qty     INTEGER NOT NULL,
  price   INTEGER NOT NULL,
  seq     INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS barcode_plucode ON barcode(plucode, seq);
CREATE TABLE IF NOT EXISTS reordercode (
  plucode     INTEGER NOT NULL REFERENCES product(plucode),
  reordercode TEXT NOT NULL,
  costprice   INTEGER NOT NULL,
  PRIMARY KEY (plucode, reordercode)
);
CREATE TABLE IF NOT EXISTS location (
  location   TEXT PRIMARY KEY
);
CREATE TABLE IF NOT EXISTS stocklocation (
  location TEXT NOT NULL REFERENCES location(location),
  plucode  INTEGER NOT NULL REFERENCES product(plucode),
  quantity INTEGER NOT NULL CHECK (quantity >= 0),
  PRIMARY KEY (location, plucode)
);
CREATE INDEX IF NOT EXISTS stocklocation_plucode ON stocklocation(plucode);
CREATE TABLE IF NOT EXISTS scanneritem (
  usercode TEXT NOT NULL,
  plucode  INTEGER NOT NULL REFERENCES product(plucode),
  qty      INTEGER NOT NULL,
  PRIMARY KEY (usercode, plucode)
);
CREATE TABLE IF NOT EXISTS purchaseorder (
  purchordno INTEGER PRIMARY KEY,
  supplier   TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS purchaseorderline (
  purchordno INTEGER NOT NULL REFERENCES purchaseorder(purchordno),
  count      INTEGER NOT NULL,
  plucode    INTEGER NOT NULL REFERENCES product(plucode),
  delivery   INTEGER NOT NULL,
  delivered  INTEGER NOT NULL,
  packqty    INTEGER NOT NULL,
  qty        INTEGER NOT NULL,
  descr1     TEXT NOT NULL,
  descr2     TEXT NOT NULL,
  PRIMARY KEY (purchordno, count)
);
CREATE TABLE IF NOT EXISTS pickinglist (
  pickno   INTEGER PRIMARY KEY,
  customer TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS pickinglistline (
  pickno  INTEGER NOT NULL REFERENCES pickinglist(pickno),
  line    INTEGER NOT NULL,
  plucode INTEGER NOT NULL REFERENCES product(plucode),
  qty     INTEGER NOT NULL,
  picked  INTEGER NOT NULL,
  PRIMARY KEY (pickno, line)
);
CREATE INDEX IF NOT EXISTS pickinglistline_plucode ON pickinglistline(pickno, plucode);
CREATE TABLE IF NOT EXISTS pick (
  id       INTEGER PRIMARY KEY,
  pickno   INTEGER NOT NULL,
  line     INTEGER NOT NULL,
  plucode  INTEGER NOT NULL,
  location TEXT NOT NULL,
  picked   INTEGER NOT NULL,
  at       TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);
CREATE TABLE IF NOT EXISTS labelprint (
  usercode   TEXT NOT NULL,
  plucode    INTEGER NOT NULL REFERENCES product(plucode),
  printcount INTEGER NOT NULL,
  price      INTEGER NOT NULL,
  PRIMARY KEY (usercode, plucode)
);
)SQL";

}  // namespace

TDatabase::TDatabase(const std::string &path)
{
  const int rc =
    sqlite3_open_v2(path.c_str(), &fDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = fDb ? sqlite3_errmsg(fDb) : sqlite3_errstr(rc);
    sqlite3_close(fDb);
    fDb = nullptr;
    throw ESqliteError("cannot open the database " + path + ": " + message, rc);
  }
  sqlite3_extended_result_codes(fDb, 0);
  sqlite3_busy_timeout(fDb, 5000);
  // WAL keeps the file consistent across crashes and lets a sqlite3 shell read
  // while the server writes. (In-memory databases stay in their own mode.)
  // synchronous=FULL syncs the log on every commit, so a booking that was
  // answered 200 survives a power cut too, not only a crash of the server
  // (NORMAL may lose the last commits then). It costs a few milliseconds a
  // booking, far less than a terminal's pace.
  ExecScript("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
  Transaction([this] { CreateSchema(); });
}

TDatabase::~TDatabase()
{
  sqlite3_close(fDb);
}

void TDatabase::ExecScript(const char *sql)
{
  char *error = nullptr;
  const int rc = sqlite3_exec(fDb, sql, nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::string message = error ? error : sqlite3_errstr(rc);
    sqlite3_free(error);
    throw ESqliteError("SQLite: " + message, rc);
  }
}

void TDatabase::CreateSchema()
{
  ExecScript(kSchema);
}

void TDatabase::Transaction(const std::function<void()> &fn)
{
  std::lock_guard lock(fMutex);
  if (fInTransaction) {
    // Already inside this thread's transaction: the outer one commits.
    fn();
    return;
  }
  ExecScript("BEGIN IMMEDIATE");
  fInTransaction = true;
  try {
    fn();
    fInTransaction = false;
    ExecScript("COMMIT");
  } catch (...) {
    fInTransaction = false;
    sqlite3_exec(fDb, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void TDatabase::Read(const std::function<void()> &fn)
{
  std::lock_guard lock(fMutex);
  fn();
}

std::string TDatabase::Meta(const std::string &key)
{
  std::string value;
  Read([&] {
    auto q = Prepare("SELECT value FROM meta WHERE key = ?1");
    q.Bind(1, key);
    if (q.Step())
      value = q.Text(0);
  });
  return value;
}

void TDatabase::SetMeta(const std::string &key, const std::string &value)
{
  Transaction([&] {
    Prepare("INSERT INTO meta(key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value")
      .Bind(1, key)
      .Bind(2, value)
      .Exec();
  });
}
