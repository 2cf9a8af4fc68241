#include "session.h"

#include "events/client.h"
#include "scannerinput.h"

#include <QTest>

namespace GuiTest {

TSession::TSession(const TCapture &capture) : fCapture(capture) {}

TSession::~TSession()
{
  fHost.reset();
  TClient::SetFactory({});
  TClient::SetTimings({});
  ReleaseServers();
}

TScreenHost *TSession::Open(TScreenHost::TField field)
{
  if (fHost)
    qFatal("TSession::Open: this case has its window already");
  fHost = std::make_unique<TScreenHost>(field);
  return fHost.get();
}

void TSession::AddStep(TStage stage, std::function<void()> step)
{
  fSteps.emplace_back(stage, std::move(step));
}

void TSession::End()
{
  RunSteps(TStage::Closing);
  fHost.reset();
  ScannerInput::Settle();
  RunSteps(TStage::Settled);
  TClient::SetFactory({});
  TClient::SetTimings({});
  ReleaseServers();
  RunSteps(TStage::Stopped);
  QVERIFY2(fCapture.Reports.isEmpty(), qPrintable(fCapture.Reports.join(u'\n')));
}

void TSession::RunSteps(TStage stage) const
{
  for (const auto &[when, step] : fSteps)
    if (when == stage)
      step();
}

void TSession::ReleaseServers()
{
  while (!fServers.empty())
    fServers.pop_back();
}

}  // namespace GuiTest
