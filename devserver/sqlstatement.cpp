#include "sqlstatement.h"

#include "sqliteerror.h"

#include <sqlite3.h>

TSqlStatement::TSqlStatement(sqlite3 *db, std::string_view sql) : fDb(db)
{
  Check(sqlite3_prepare_v2(fDb, sql.data(), static_cast<int>(sql.size()), &fStmt, nullptr), "prepare");
}

TSqlStatement::~TSqlStatement()
{
  sqlite3_finalize(fStmt);
}

TSqlStatement &TSqlStatement::Bind(int index, std::int64_t value)
{
  Check(sqlite3_bind_int64(fStmt, index, value), "bind");
  return *this;
}

TSqlStatement &TSqlStatement::Bind(int index, std::string_view value)
{
  Check(sqlite3_bind_text64(fStmt, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8), "bind");
  return *this;
}

TSqlStatement &TSqlStatement::BindNull(int index)
{
  Check(sqlite3_bind_null(fStmt, index), "bind");
  return *this;
}

bool TSqlStatement::Step()
{
  const int rc = sqlite3_step(fStmt);
  if (rc == SQLITE_ROW)
    return true;
  if (rc == SQLITE_DONE)
    return false;
  Check(rc, "step");
  return false;
}

void TSqlStatement::Exec()
{
  while (Step()) {
  }
}

void TSqlStatement::Reset()
{
  sqlite3_reset(fStmt);
  sqlite3_clear_bindings(fStmt);
}

std::int64_t TSqlStatement::Int64(int column) const
{
  return sqlite3_column_int64(fStmt, column);
}

int TSqlStatement::Int(int column) const
{
  return sqlite3_column_int(fStmt, column);
}

std::string TSqlStatement::Text(int column) const
{
  const auto *text = sqlite3_column_text(fStmt, column);
  if (!text)
    return {};
  return std::string(reinterpret_cast<const char *>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(fStmt, column)));
}

bool TSqlStatement::IsNull(int column) const
{
  return sqlite3_column_type(fStmt, column) == SQLITE_NULL;
}

void TSqlStatement::Check(int rc, const char *what) const
{
  if (rc != SQLITE_OK)
    throw ESqliteError(std::string("SQLite ") + what + ": " + sqlite3_errmsg(fDb), rc);
}
