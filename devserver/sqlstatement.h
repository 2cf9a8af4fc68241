#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// One prepared SQLite statement. Values go in only through bound parameters
// (numbered from 1), never by building SQL text from input.
class TSqlStatement
{
public:
  TSqlStatement(sqlite3 *db, std::string_view sql);
  ~TSqlStatement();
  TSqlStatement(const TSqlStatement &) = delete;
  TSqlStatement &operator=(const TSqlStatement &) = delete;

  TSqlStatement &Bind(int index, std::int64_t value);
  TSqlStatement &Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
  TSqlStatement &Bind(int index, std::string_view value);
  TSqlStatement &BindNull(int index);

  // Advances to the next row; false when there is none left.
  bool Step();
  // Runs a statement that returns no rows.
  void Exec();
  // Clears the bindings and rewinds, ready for the next Bind/Step round.
  void Reset();

  std::int64_t Int64(int column) const;
  int Int(int column) const;
  std::string Text(int column) const;
  bool IsNull(int column) const;

private:
  void Check(int rc, const char *what) const;

  sqlite3 *fDb;
  sqlite3_stmt *fStmt = nullptr;
};
