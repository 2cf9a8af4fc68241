#include "mobilestore.h"

#include "apierror.h"
#include "database.h"

#include <QString>

#include <algorithm>
#include <charconv>

namespace {

QString Q(const std::string &text)
{
  return QString::fromStdString(text);
}

TCurrency C(std::int64_t scaled)
{
  return TCurrency::FromScaled(scaled);
}

std::string Decimal(TCurrency value)
{
  return value.ToJsonText();
}

// The text of -value, for refusals that name what was to be taken away. Made
// from the text, as the lowest value has no negation that fits.
std::string NegatedDecimal(TCurrency value)
{
  const std::string text = value.ToJsonText();
  if (text.front() == '-')
    return text.substr(1);
  return value.IsZero() ? text : "-" + text;
}

bool IsDigits(const std::string &text)
{
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ParsePlu(const std::string &text, qint32 &plu)
{
  if (text.size() > 10 || !IsDigits(text))
    return false;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), plu);
  return ec == std::errc() && ptr == text.data() + text.size();
}

}  // namespace

bool TMobileStore::ProductExists(qint32 plu)
{
  auto q = fDb.Prepare("SELECT 1 FROM product WHERE plucode = ?1");
  q.Bind(1, plu);
  return q.Step();
}

bool TMobileStore::LocationExists(const std::string &location)
{
  auto q = fDb.Prepare("SELECT 1 FROM location WHERE location = ?1");
  q.Bind(1, location);
  return q.Step();
}

std::optional<TWebProduct> TMobileStore::FindProduct(const std::string &code, bool stock, bool barcodes,
                                                     bool reorderCodes)
{
  std::optional<TWebProduct> result;
  fDb.Read([&] {
    std::optional<qint32> plu;
    auto byBarcode = fDb.Prepare("SELECT plucode FROM barcode WHERE barcode = ?1");
    byBarcode.Bind(1, code);
    if (byBarcode.Step())
      plu = byBarcode.Int(0);
    // Only a 12-digit code is a UPC-A: other 12-character codes (a stock
    // code, say) must not find a barcode that happens to be "0" + the code.
    if (!plu && code.size() == 12 && IsDigits(code)) {
      byBarcode.Reset();
      byBarcode.Bind(1, "0" + code);
      if (byBarcode.Step())
        plu = byBarcode.Int(0);
    }
    if (!plu) {
      auto byStockCode = fDb.Prepare("SELECT plucode FROM product WHERE stockcode = ?1");
      byStockCode.Bind(1, code);
      if (byStockCode.Step())
        plu = byStockCode.Int(0);
    }
    if (!plu) {
      qint32 number = 0;
      if (ParsePlu(code, number) && ProductExists(number))
        plu = number;
    }
    if (!plu)
      return;

    auto q = fDb.Prepare(
      "SELECT plucode, stockcode, descr_1, descr_2, costprice, sellprice, webprice FROM product WHERE plucode = ?1");
    q.Bind(1, *plu);
    if (!q.Step())
      return;
    TWebProduct p;
    p.PLUCode = q.Int(0);
    p.StockCode = Q(q.Text(1));
    p.Descr_1 = Q(q.Text(2));
    p.Descr_2 = Q(q.Text(3));
    p.CostPrice = C(q.Int64(4));
    p.SellPrice = C(q.Int64(5));
    p.WebPrice = C(q.Int64(6));
    if (stock) {
      auto s =
        fDb.Prepare("SELECT branchcode, costprice, stocklevel FROM stock WHERE plucode = ?1 ORDER BY branchcode");
      s.Bind(1, p.PLUCode);
      while (s.Step())
        p.Stock.push_back({Q(s.Text(0)), C(s.Int64(1)), C(s.Int64(2))});
    }
    if (barcodes) {
      auto b = fDb.Prepare("SELECT barcode, qty, price FROM barcode WHERE plucode = ?1 ORDER BY seq, barcode");
      b.Bind(1, p.PLUCode);
      while (b.Step())
        p.Barcode.push_back({p.PLUCode, Q(b.Text(0)), C(b.Int64(1)), C(b.Int64(2))});
    }
    if (reorderCodes) {
      auto r = fDb.Prepare("SELECT reordercode, costprice FROM reordercode WHERE plucode = ?1 ORDER BY rowid");
      r.Bind(1, p.PLUCode);
      while (r.Step())
        p.ReorderCode.push_back({p.PLUCode, Q(r.Text(0)), C(r.Int64(1))});
    }
    result = std::move(p);
  });
  return result;
}

TWebScanItem TMobileStore::AddScannerItem(const std::string &user, qint32 plu, TCurrency qty)
{
  TWebScanItem total;
  fDb.Transaction([&] {
    if (!ProductExists(plu))
      throw EApiError::NotFound("No product has the PLU code " + std::to_string(plu));
    auto q = fDb.Prepare("SELECT qty FROM scanneritem WHERE usercode = ?1 AND plucode = ?2");
    q.Bind(1, user).Bind(2, plu);
    const TCurrency before = q.Step() ? C(q.Int64(0)) : TCurrency();
    total.Qty = before + qty;
    if (total.Qty < TCurrency())
      throw EApiError::Conflict("The scanner list of " + user + " holds " + Decimal(before) + " of product " +
                                std::to_string(plu) + ": cannot take away " + NegatedDecimal(qty));
    fDb
      .Prepare("INSERT INTO scanneritem(usercode, plucode, qty) VALUES (?1, ?2, ?3) "
               "ON CONFLICT(usercode, plucode) DO UPDATE SET qty = excluded.qty")
      .Bind(1, user)
      .Bind(2, plu)
      .Bind(3, total.Qty.Scaled())
      .Exec();
  });
  return total;
}

std::vector<std::pair<qint32, TWebScanItem>> TMobileStore::ScannerList(const std::string &user)
{
  std::vector<std::pair<qint32, TWebScanItem>> items;
  fDb.Read([&] {
    auto q = fDb.Prepare("SELECT plucode, qty FROM scanneritem WHERE usercode = ?1 ORDER BY plucode");
    q.Bind(1, user);
    while (q.Step())
      items.push_back({q.Int(0), TWebScanItem{C(q.Int64(1))}});
  });
  return items;
}

std::optional<TWebPurchaseOrder> TMobileStore::FindPurchaseOrder(qint32 no, bool lines)
{
  std::optional<TWebPurchaseOrder> result;
  fDb.Read([&] {
    auto q = fDb.Prepare("SELECT purchordno FROM purchaseorder WHERE purchordno = ?1");
    q.Bind(1, no);
    if (!q.Step())
      return;
    TWebPurchaseOrder order;
    order.PurchOrdNo = no;
    if (lines) {
      auto l = fDb.Prepare("SELECT count, plucode, delivery, delivered, packqty, qty, descr1, descr2 "
                           "FROM purchaseorderline WHERE purchordno = ?1 ORDER BY count");
      l.Bind(1, no);
      while (l.Step())
        order.Lines.push_back(
          {l.Int(0), l.Int(1), C(l.Int64(2)), C(l.Int64(3)), C(l.Int64(4)), C(l.Int64(5)), Q(l.Text(6)), Q(l.Text(7))});
    }
    result = std::move(order);
  });
  return result;
}

TWebPurchaseOrderLine TMobileStore::SetDelivery(qint32 no, qint32 count, TCurrency delivery)
{
  if (delivery < TCurrency())
    throw EApiError::Unprocessable("A delivery cannot be negative: " + Decimal(delivery));
  TWebPurchaseOrderLine line;
  fDb.Transaction([&] {
    auto order = fDb.Prepare("SELECT 1 FROM purchaseorder WHERE purchordno = ?1");
    order.Bind(1, no);
    if (!order.Step())
      throw EApiError::NotFound("Purchase order " + std::to_string(no) + " does not exist");
    fDb.Prepare("UPDATE purchaseorderline SET delivery = ?3 WHERE purchordno = ?1 AND count = ?2")
      .Bind(1, no)
      .Bind(2, count)
      .Bind(3, delivery.Scaled())
      .Exec();
    auto l = fDb.Prepare("SELECT count, plucode, delivery, delivered, packqty, qty, descr1, descr2 "
                         "FROM purchaseorderline WHERE purchordno = ?1 AND count = ?2");
    l.Bind(1, no).Bind(2, count);
    if (!l.Step())
      throw EApiError::NotFound("Purchase order " + std::to_string(no) + " has no line " + std::to_string(count));
    line = {l.Int(0), l.Int(1), C(l.Int64(2)), C(l.Int64(3)), C(l.Int64(4)), C(l.Int64(5)), Q(l.Text(6)), Q(l.Text(7))};
  });
  return line;
}

TWebBarcode TMobileStore::AddBarcode(const TWebBarcode &barcode)
{
  const std::string code = barcode.Barcode.toStdString();
  if (code.empty() || code.size() > 64)
    throw EApiError::Unprocessable("A barcode must have 1 to 64 characters");
  if (!std::all_of(code.begin(), code.end(), [](unsigned char c) { return c > 0x20 && c < 0x7F; }))
    throw EApiError::Unprocessable("A barcode may hold only printable characters without blanks");
  if (barcode.Qty < TCurrency() || barcode.Price < TCurrency())
    throw EApiError::Unprocessable("A barcode's QTY and PRICE cannot be negative");

  TWebBarcode stored = barcode;
  // One scan of a barcode stands for one unit unless the body says otherwise.
  if (stored.Qty.IsZero())
    stored.Qty = TCurrency::FromInt(1);
  fDb.Transaction([&] {
    if (!ProductExists(barcode.PLUCode))
      throw EApiError::Unprocessable("No product has the PLU code " + std::to_string(barcode.PLUCode));
    auto existing = fDb.Prepare("SELECT plucode, qty, price FROM barcode WHERE barcode = ?1");
    existing.Bind(1, code);
    if (existing.Step()) {
      if (existing.Int(0) != barcode.PLUCode)
        throw EApiError::Conflict("The barcode " + code + " already belongs to product " +
                                  std::to_string(existing.Int(0)));
      stored.Qty = C(existing.Int64(1));
      stored.Price = C(existing.Int64(2));
      return;  // already there: nothing to change
    }
    fDb
      .Prepare("INSERT INTO barcode(barcode, plucode, qty, price, seq) VALUES (?1, ?2, ?3, ?4, "
               "(SELECT COALESCE(MAX(seq), -1) + 1 FROM barcode WHERE plucode = ?2))")
      .Bind(1, code)
      .Bind(2, barcode.PLUCode)
      .Bind(3, stored.Qty.Scaled())
      .Bind(4, stored.Price.Scaled())
      .Exec();
  });
  return stored;
}

std::optional<TWebPickingList> TMobileStore::FindPickingList(qint32 no, bool lines)
{
  std::optional<TWebPickingList> result;
  fDb.Read([&] {
    auto q = fDb.Prepare("SELECT pickno FROM pickinglist WHERE pickno = ?1");
    q.Bind(1, no);
    if (!q.Step())
      return;
    TWebPickingList list;
    list.PickNo = no;
    if (lines) {
      auto l = fDb.Prepare("SELECT plucode, qty, picked FROM pickinglistline WHERE pickno = ?1 ORDER BY line");
      l.Bind(1, no);
      while (l.Step())
        list.Lines.push_back({l.Int(0), C(l.Int64(1)), C(l.Int64(2))});
    }
    result = std::move(list);
  });
  return result;
}

TMobileStore::TPickResult TMobileStore::Pick(qint32 no, qint32 plu, TCurrency picked, const std::string &location)
{
  TPickResult result;
  fDb.Transaction([&] {
    auto list = fDb.Prepare("SELECT 1 FROM pickinglist WHERE pickno = ?1");
    list.Bind(1, no);
    if (!list.Step()) {
      result = {kPickUnknownList, "Picking list " + std::to_string(no) + " does not exist"};
      return;
    }
    struct Line
    {
      int Number;
      TCurrency Qty;
      TCurrency Picked;
    };
    std::vector<Line> lines;
    auto l =
      fDb.Prepare("SELECT line, qty, picked FROM pickinglistline WHERE pickno = ?1 AND plucode = ?2 ORDER BY line");
    l.Bind(1, no).Bind(2, plu);
    while (l.Step())
      lines.push_back({l.Int(0), C(l.Int64(1)), C(l.Int64(2))});
    if (lines.empty()) {
      result = {kPickNotOnList, "Product " + std::to_string(plu) + " is not on picking list " + std::to_string(no)};
      return;
    }
    if (!LocationExists(location)) {
      result = {kPickUnknownLocation, "Location " + location + " does not exist"};
      return;
    }
    // Picking nothing changes nothing, and leaves no record.
    if (picked.IsZero()) {
      result = {0, ""};
      return;
    }

    TCurrency total;
    for (const Line &line : lines)
      total += line.Picked;
    if (total + picked < TCurrency()) {
      result = {kPickBelowZero,
                "Only " + Decimal(total) + " of product " + std::to_string(plu) +
                  " have been picked: cannot take back " + NegatedDecimal(picked)};
      return;
    }

    // A product on several lines fills them in order up to their quantities;
    // anything beyond goes to the first line. Taking back empties the last
    // lines first.
    TCurrency rest = picked;
    if (rest > TCurrency()) {
      for (Line &line : lines) {
        const TCurrency open = line.Qty - line.Picked;
        if (open > TCurrency()) {
          const TCurrency take = std::min(open, rest);
          line.Picked += take;
          rest -= take;
        }
      }
      lines.front().Picked += rest;
    } else {
      for (auto it = lines.rbegin(); it != lines.rend() && rest < TCurrency(); ++it) {
        const TCurrency take = std::min(it->Picked, -rest);
        it->Picked -= take;
        rest += take;
      }
    }
    auto update = fDb.Prepare("UPDATE pickinglistline SET picked = ?3 WHERE pickno = ?1 AND line = ?2");
    for (const Line &line : lines) {
      update.Bind(1, no).Bind(2, line.Number).Bind(3, line.Picked.Scaled());
      update.Exec();
      update.Reset();
    }
    fDb.Prepare("INSERT INTO pick(pickno, line, plucode, location, picked) VALUES (?1, ?2, ?3, ?4, ?5)")
      .Bind(1, no)
      .Bind(2, lines.front().Number)
      .Bind(3, plu)
      .Bind(4, location)
      .Bind(5, picked.Scaled())
      .Exec();
    result = {0, ""};
  });
  return result;
}

std::vector<TWebStockLocation> TMobileStore::BookStockLocations(const std::vector<TWebStockLocation> &items)
{
  if (items.empty())
    throw EApiError::Unprocessable("No stock locations to book");
  std::vector<TWebStockLocation> after;
  fDb.Transaction([&] {
    for (const TWebStockLocation &item : items) {
      const std::string location = item.Location.toStdString();
      if (!LocationExists(location))
        throw EApiError::Unprocessable("Location " + location + " does not exist");
      if (!ProductExists(item.PLUCode))
        throw EApiError::Unprocessable("No product has the PLU code " + std::to_string(item.PLUCode));
      auto q = fDb.Prepare("SELECT quantity FROM stocklocation WHERE location = ?1 AND plucode = ?2");
      q.Bind(1, location).Bind(2, item.PLUCode);
      const TCurrency before = q.Step() ? C(q.Int64(0)) : TCurrency();
      const TCurrency now = before + item.Quantity;
      if (now < TCurrency())
        throw EApiError::Conflict("Location " + location + " holds " + Decimal(before) + " of product " +
                                  std::to_string(item.PLUCode) + ": cannot take away " + NegatedDecimal(item.Quantity));
      if (now.IsZero())
        fDb.Prepare("DELETE FROM stocklocation WHERE location = ?1 AND plucode = ?2")
          .Bind(1, location)
          .Bind(2, item.PLUCode)
          .Exec();
      else
        fDb
          .Prepare("INSERT INTO stocklocation(location, plucode, quantity) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT(location, plucode) DO UPDATE SET quantity = excluded.quantity")
          .Bind(1, location)
          .Bind(2, item.PLUCode)
          .Bind(3, now.Scaled())
          .Exec();
      after.push_back({item.Location, item.PLUCode, now});
    }
  });
  return after;
}

std::vector<TWebStockLocation> TMobileStore::StockLocations(qint32 plu)
{
  std::vector<TWebStockLocation> rows;
  fDb.Read([&] {
    auto q = fDb.Prepare("SELECT location, quantity FROM stocklocation WHERE plucode = ?1 ORDER BY location");
    q.Bind(1, plu);
    while (q.Step())
      rows.push_back({Q(q.Text(0)), plu, C(q.Int64(1))});
  });
  return rows;
}

std::optional<TWebLabelPrint> TMobileStore::FindLabelPrint(const std::string &user, qint32 plu)
{
  std::optional<TWebLabelPrint> result;
  fDb.Read([&] {
    auto q = fDb.Prepare("SELECT printcount, price FROM labelprint WHERE usercode = ?1 AND plucode = ?2");
    q.Bind(1, user).Bind(2, plu);
    if (q.Step())
      result = TWebLabelPrint{plu, q.Int(0), C(q.Int64(1))};
  });
  return result;
}

std::vector<TWebLabelPrint> TMobileStore::LabelPrints(const std::string &user)
{
  std::vector<TWebLabelPrint> rows;
  fDb.Read([&] {
    auto q = fDb.Prepare("SELECT plucode, printcount, price FROM labelprint WHERE usercode = ?1 ORDER BY plucode");
    q.Bind(1, user);
    while (q.Step())
      rows.push_back({q.Int(0), q.Int(1), C(q.Int64(2))});
  });
  return rows;
}

TWebLabelPrint TMobileStore::AddLabelPrint(const std::string &user, const TWebLabelPrint &request)
{
  if (request.Price < TCurrency())
    throw EApiError::Unprocessable("A label price cannot be negative: " + Decimal(request.Price));
  TWebLabelPrint queued{request.PLUCode, 0, TCurrency()};
  fDb.Transaction([&] {
    if (!ProductExists(request.PLUCode))
      throw EApiError::NotFound("No product has the PLU code " + std::to_string(request.PLUCode));
    auto q = fDb.Prepare("SELECT printcount, price FROM labelprint WHERE usercode = ?1 AND plucode = ?2");
    q.Bind(1, user).Bind(2, request.PLUCode);
    std::int64_t count = 0;
    if (q.Step()) {
      count = q.Int64(0);
      queued.Price = C(q.Int64(1));
    }
    const std::int64_t total = count + request.Quantity;
    if (total < 0)
      throw EApiError::Conflict(std::to_string(count) + " labels are queued for product " +
                                std::to_string(request.PLUCode) + ": cannot take away " +
                                std::to_string(-std::int64_t(request.Quantity)));
    if (total > INT32_MAX)
      throw EApiError::Unprocessable("Too many labels");
    queued.Quantity = static_cast<qint32>(total);
    if (!request.Price.IsZero())
      queued.Price = request.Price;
    if (total == 0)
      fDb.Prepare("DELETE FROM labelprint WHERE usercode = ?1 AND plucode = ?2")
        .Bind(1, user)
        .Bind(2, request.PLUCode)
        .Exec();
    else
      fDb
        .Prepare("INSERT INTO labelprint(usercode, plucode, printcount, price) VALUES (?1, ?2, ?3, ?4) "
                 "ON CONFLICT(usercode, plucode) DO UPDATE SET printcount = excluded.printcount, "
                 "price = excluded.price")
        .Bind(1, user)
        .Bind(2, request.PLUCode)
        .Bind(3, total)
        .Bind(4, queued.Price.Scaled())
        .Exec();
  });
  return queued;
}

int TMobileStore::DeleteLabelPrints(const std::string &user)
{
  int removed = 0;
  fDb.Transaction([&] {
    auto q = fDb.Prepare("DELETE FROM labelprint WHERE usercode = ?1");
    q.Bind(1, user);
    q.Exec();
    auto c = fDb.Prepare("SELECT changes()");
    if (c.Step())
      removed = c.Int(0);
  });
  return removed;
}
