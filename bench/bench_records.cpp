// Reading and writing wire records against nlohmann's own DOM parse of the
// same text (the floor a record reader is measured against).
#include "web/webrecords.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

TCurrency Scaled(std::int64_t value)
{
  return TCurrency::FromScaled(value);
}

const std::string &ProductText()
{
  static const std::string text = [] {
    TWebProduct p;
    p.PLUCode = 123456;
    p.StockCode = QStringLiteral("HOSE-25-GREEN");
    p.Descr_1 = QStringLiteral("Garden hose, 25 m");
    p.Descr_2 = QStringLiteral("Green, with fittings");
    p.CostPrice = Scaled(125000);
    p.SellPrice = Scaled(199900);
    p.WebPrice = Scaled(189900);
    for (int i = 0; i < 1000; ++i)
      p.Stock.push_back({QStringLiteral("B%1").arg(i), Scaled(120000 + i * 37), Scaled(i * 10000 + 2500)});
    for (int i = 0; i < 3; ++i)
      p.Barcode.push_back({p.PLUCode, QStringLiteral("400638133393%1").arg(i), Scaled(10000), Scaled(199900)});
    p.ReorderCode.push_back({p.PLUCode, QStringLiteral("SUP-0042"), Scaled(118000)});
    return TJsonSerializer::Write(p);
  }();
  return text;
}

const std::string &OrderText()
{
  static const std::string text = [] {
    TWebPurchaseOrder o;
    o.PurchOrdNo = 1234;
    for (int i = 0; i < 10000; ++i) {
      TWebPurchaseOrderLine l;
      l.Count = i + 1;
      l.PLUCode = 100000 + i;
      l.Delivery = Scaled((i % 7) * 5000);
      l.Delivered = Scaled((i % 3) * 10000);
      l.PackQty = Scaled(120000);
      l.Qty = Scaled(100000 + (i % 11) * 2500);
      l.Descr1 = QStringLiteral("Product %1").arg(i);
      l.Descr2 = QStringLiteral("Pack of 12");
      o.Lines.push_back(l);
    }
    return TJsonSerializer::Write(o);
  }();
  return text;
}

void ParseFloor(benchmark::State &state, const std::string &text)
{
  for (auto _ : state) {
    auto doc = nlohmann::ordered_json::parse(text);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

template <class R> void ReadRecord(benchmark::State &state, const std::string &text)
{
  for (auto _ : state) {
    R record;
    TJsonSerializer::Read(text, record);
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

template <class R> void ReadRecordFromTree(benchmark::State &state, const std::string &text)
{
  const auto doc = nlohmann::ordered_json::parse(text);
  for (auto _ : state) {
    R record;
    TJsonSerializer::FromJson(doc, record);
    benchmark::DoNotOptimize(record);
  }
}

template <class R> void WriteRecord(benchmark::State &state, const std::string &text)
{
  R record;
  TJsonSerializer::Read(text, record);
  for (auto _ : state) {
    std::string out = TJsonSerializer::Write(record);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void DumpFloor(benchmark::State &state, const std::string &text)
{
  const auto doc = nlohmann::ordered_json::parse(text);
  for (auto _ : state) {
    std::string out = doc.dump();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void BM_Product_ParseFloor(benchmark::State &s)
{
  ParseFloor(s, ProductText());
}
void BM_Product_Read(benchmark::State &s)
{
  ReadRecord<TWebProduct>(s, ProductText());
}
void BM_Product_ReadFromTree(benchmark::State &s)
{
  ReadRecordFromTree<TWebProduct>(s, ProductText());
}
void BM_Product_Write(benchmark::State &s)
{
  WriteRecord<TWebProduct>(s, ProductText());
}
void BM_Product_DumpFloor(benchmark::State &s)
{
  DumpFloor(s, ProductText());
}
void BM_PurchaseOrder_ParseFloor(benchmark::State &s)
{
  ParseFloor(s, OrderText());
}
void BM_PurchaseOrder_Read(benchmark::State &s)
{
  ReadRecord<TWebPurchaseOrder>(s, OrderText());
}
void BM_PurchaseOrder_ReadFromTree(benchmark::State &s)
{
  ReadRecordFromTree<TWebPurchaseOrder>(s, OrderText());
}
void BM_PurchaseOrder_Write(benchmark::State &s)
{
  WriteRecord<TWebPurchaseOrder>(s, OrderText());
}
void BM_PurchaseOrder_DumpFloor(benchmark::State &s)
{
  DumpFloor(s, OrderText());
}

}  // namespace

BENCHMARK(BM_Product_ParseFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Product_Read)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Product_ReadFromTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Product_Write)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Product_DumpFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PurchaseOrder_ParseFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PurchaseOrder_Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PurchaseOrder_ReadFromTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PurchaseOrder_Write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PurchaseOrder_DumpFloor)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
