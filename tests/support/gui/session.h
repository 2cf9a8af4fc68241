#pragma once

#include "screenfixture.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace GuiTest {

// One case of a screen test, from its window to its tear-down. It keeps what
// the case's screens reach (the window with its stack, the servers) and ends
// the case in the one order that works (End):
//
//  1. the file's own closing steps (TStage::Closing), e.g. emptying the stack
//     and checking that the screen went with it;
//  2. the window and its stack: the screens are released, which may post
//     steps and leave pool tasks running;
//  3. Settle: every pool task finished and every queued step run, so nothing
//     is left that could still use the client, a server or a screen;
//  4. the file's steps for the settled application (TStage::Settled), e.g.
//     ending a subscription of its own;
//  5. the server client dropped, and the client factory and timings a test
//     set put back to the program's: the client's kept-alive connection would
//     otherwise hold up a server's shutdown until the idle connection timed
//     out;
//  6. the servers, the last one kept first (a server goes before the shop it
//     answers from);
//  7. the file's last steps (TStage::Stopped);
//  8. the check that no error report was made during the case.
//
// Every step runs even when one before it failed a check, so the next case
// starts from nothing.
//
//   GuiTest::TCapture fCapture;
//   GuiTest::TSession fSession{fCapture};
//   TShop *fShop = nullptr;                // kept by fSession
//   GuiTest::TScreenHost *fHost = nullptr;  // kept by fSession
//
//   void init()
//   {
//     fShop = fSession.Keep(std::make_unique<TShop>());
//     GuiTest::ResetSettings(fShop->BaseURL());
//     fHost = fSession.Open();
//     ...
//   }
//   void cleanup() { fSession.End(); }
//
// UI thread only. What Keep and Open return belongs to the session and is
// gone after End.
class TSession
{
public:
  // Where End runs a file's own steps.
  enum class TStage { Closing, Settled, Stopped };

  // `capture` outlives the session; End checks its error reports.
  explicit TSession(const TCapture &capture);
  // Releases what a case left open in End's order, without its checks.
  ~TSession();
  TSession(const TSession &) = delete;
  TSession &operator=(const TSession &) = delete;

  // Makes the window of the case (see TScreenHost), once per case.
  TScreenHost *Open(TScreenHost::TField field = TScreenHost::TField::None);
  // The window of the case; null before Open and after End.
  TScreenHost *Host() const { return fHost.get(); }

  // Keeps a server, or anything a server answers from, until End.
  template <class T> T *Keep(std::unique_ptr<T> server);

  // A step of the file's own that every End from now on runs at `stage`,
  // after the steps added before it. Usually added in initTestCase.
  void AddStep(TStage stage, std::function<void()> step);

  // Ends the case: the order above.
  void End();

private:
  void RunSteps(TStage stage) const;
  void ReleaseServers();

  const TCapture &fCapture;
  std::vector<std::pair<TStage, std::function<void()>>> fSteps;
  std::vector<std::shared_ptr<void>> fServers;  // in the order kept
  std::unique_ptr<TScreenHost> fHost;
};

}  // namespace GuiTest

template <class T> T *GuiTest::TSession::Keep(std::unique_ptr<T> server)
{
  T *kept = server.get();
  fServers.push_back(std::shared_ptr<void>(std::move(server)));
  return kept;
}
