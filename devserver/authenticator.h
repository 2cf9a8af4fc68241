#pragma once

#include "httpresponse.h"
#include "jsonwebtoken.h"
#include "serveroptions.h"

#include <cstdint>
#include <string>

// Decides whether a request may use the mobile interface, under the mode the
// server was started with:
//   None  everything is accepted and the Authorization header is ignored;
//   Basic "Authorization: Basic ..." with the configured user and password;
//   Jwt   "Authorization: Bearer TOKEN" with a valid token from IssueToken();
//         Basic credentials serve only to obtain a token.
// Credentials are compared in constant time.
class TAuthenticator
{
public:
  struct TOutcome
  {
    bool Allowed = false;
    std::string Challenge;  // value of WWW-Authenticate for a 401
    std::string Message;    // why the request was refused
    // Basic credentials sent and checked: right or wrong (a malformed value
    // counts as wrong). None for no credentials, another scheme, or a token.
    TCredentialCheck Credentials = TCredentialCheck::None;
  };

  struct TToken
  {
    std::string Token;
    std::int64_t ExpiresAt = 0;  // seconds since the epoch, UTC
  };

  TAuthenticator(TAuthMode mode, std::string user, std::string password, std::int64_t tokenLifetimeSeconds);

  TAuthMode Mode() const { return fMode; }

  // The mode's name as the server description reports it.
  std::string ModeDisplayName() const;

  // For the mobile operations.
  TOutcome Check(const std::string &authorization) const;

  // For the token request: Basic credentials in Basic and Jwt mode.
  TOutcome CheckBasic(const std::string &authorization) const;

  // A fresh token for the configured user, valid for the configured lifetime
  // (at least, rounded up to the next whole second).
  TToken IssueToken() const;

private:
  TOutcome Refuse(std::string message, bool expiredToken = false) const;

  TAuthMode fMode;
  std::string fUser;
  std::string fPassword;
  std::int64_t fTokenLifetimeSeconds;
  TJsonWebToken fTokens;
};
