#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How the server authenticates the mobile interface.
enum class TAuthMode { None, Basic, Jwt };

struct TServerOptionsParseResult;

// Command-line options of tarnwick-devserver.
struct TServerOptions
{
  std::string DbPath = "tarnwick-devserver.db";
  int Port = 8080;
  std::string Bind = "127.0.0.1";
  TAuthMode Auth = TAuthMode::None;
  std::string User;
  std::string Password;
  std::int64_t TokenLifetimeSeconds = 3600;
  std::size_t MaxRequestSize = 1024 * 1024;
  int Threads = 8;
  int MaxConnections = 256;        // open connections at once; more wait in the listen queue
  int DelayMs = 0;                 // every answer this much later (a slow network by hand)
  int RequestTimeoutSeconds = 10;  // for a request's line, headers and body to arrive
  bool SeedLarge = false;
  bool Quiet = false;
  bool ShowHelp = false;
  bool ShowVersion = false;

  // Parses the arguments after the program name. Options take their value
  // either as the next argument or after "=" ("--port 0", "--port=0").
  static TServerOptionsParseResult Parse(const std::vector<std::string> &args);

  static std::string HelpText();
  static const char *AuthModeName(TAuthMode mode);
};

// The result of parsing: the options, or the text of the first error.
struct TServerOptionsParseResult
{
  std::optional<TServerOptions> Options;
  std::string Error;
};
