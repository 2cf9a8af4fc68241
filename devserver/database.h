#pragma once

#include "sqlstatement.h"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

struct sqlite3;

// The server's SQLite database: one connection, guarded by a mutex so that the
// worker threads take turns. Every change runs inside Transaction(), which
// commits when the function returns and rolls everything back when it throws,
// so a refused or failed booking leaves nothing half-written.
//
// Money and quantities are stored as INTEGER holding the fixed-point value
// scaled by 10000, never as REAL.
class TDatabase
{
public:
  // Opens (creating when missing) the database file and creates the schema.
  // ":memory:" gives a private in-memory database.
  explicit TDatabase(const std::string &path);
  ~TDatabase();
  TDatabase(const TDatabase &) = delete;
  TDatabase &operator=(const TDatabase &) = delete;

  // Runs fn inside one write transaction (BEGIN IMMEDIATE ... COMMIT). A call
  // made from inside fn joins the running transaction.
  void Transaction(const std::function<void()> &fn);
  // Runs fn with the connection to itself, for reads.
  void Read(const std::function<void()> &fn);

  // A statement on the connection; only valid inside Transaction() or Read().
  TSqlStatement Prepare(std::string_view sql) { return TSqlStatement(fDb, sql); }

  // Small key/value table for the seeding state.
  std::string Meta(const std::string &key);
  void SetMeta(const std::string &key, const std::string &value);

private:
  void ExecScript(const char *sql);
  void CreateSchema();

  sqlite3 *fDb = nullptr;
  std::recursive_mutex fMutex;
  bool fInTransaction = false;  // guarded by fMutex
};
