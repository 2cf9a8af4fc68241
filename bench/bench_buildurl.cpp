// URL building of the server client: the per-request cost of turning a
// resource and its query parameters into the URL that goes on the wire.
#include "web/urlparam.h"
#include "web/webclient.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

const TWebClient &Client()
{
  static const TWebClient client(u"https://tarnwick.example"_s, u"scanner"_s, u"pw"_s);
  return client;
}

// The product lookup: one code, one embed list.
void BM_BuildURL_Product(benchmark::State &state)
{
  const TURLParams params{{u"code"_s, u"4006381333931"_s}, {u"embed"_s, u"stock,barcode,reordercode"_s}};
  for (auto _ : state)
    benchmark::DoNotOptimize(Client().BuildURL(u"/product"_s, params));
}
BENCHMARK(BM_BuildURL_Product);

// Five parameters, some needing escapes (blanks, "&", non-ASCII), one empty.
void BM_BuildURL_FiveParams(benchmark::State &state)
{
  const TURLParams params{{u"code"_s, u"A B&C"_s},
                          {u"embed"_s, u"stock,barcode,reordercode"_s},
                          {u"branch"_s, u"M\u00fcnchen 01"_s},
                          {u"limit"_s, std::int64_t(250)},
                          {u"empty"_s, QString()}};
  for (auto _ : state)
    benchmark::DoNotOptimize(Client().BuildURL(u"/api/labelprinting/U1/42"_s, params));
}
BENCHMARK(BM_BuildURL_FiveParams);

void BM_JoinPath(benchmark::State &state)
{
  for (auto _ : state)
    benchmark::DoNotOptimize(TWebClient::JoinPath(u"https://tarnwick.example:8080"_s, u"/scannerlink/U1/42"_s));
}
BENCHMARK(BM_JoinPath);

}  // namespace

BENCHMARK_MAIN();
