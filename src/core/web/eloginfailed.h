#pragma once

// A failure of the token request ("/api/jwt"), that is of the login to the
// server rather than of the operation the user asked for. The exception keeps
// its own class and message (an EHTTPException stays one) and is marked with
// ILoginFailure, so whoever shows it can say that the login failed:
//
//   throw ELoginFailed<EHTTPException>(response);
//   ...
//   catch (const ILoginFailure &) { ... "Login to the server failed" ... }
class ILoginFailure
{
public:
  virtual ~ILoginFailure() = default;
};

template <class E> class ELoginFailed : public E, public ILoginFailure
{
public:
  using E::E;
};
