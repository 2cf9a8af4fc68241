#include "demoseeder.h"

#include "database.h"

#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr std::int64_t kScale = 10000;  // fixed point: four decimal places

// splitmix64: tiny, fast and the same on every platform and library (unlike
// the standard distributions), which keeps the demo data reproducible.
class Random
{
public:
  explicit Random(std::uint64_t seed) : fState(seed) {}
  std::uint64_t Next()
  {
    std::uint64_t z = (fState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A whole number from lo to hi, both included.
  std::int64_t Between(std::int64_t lo, std::int64_t hi)
  {
    return lo + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
  }

private:
  std::uint64_t fState;
};

struct Category
{
  const char *Prefix;     // stock code prefix
  int Company;            // five-digit manufacturer number inside the barcodes
  const char *Supplier;   // reorder code prefix
  std::int64_t MinPrice;  // selling price range in cents
  std::int64_t MaxPrice;
  std::array<const char *, 6> Items;
  std::array<const char *, 2> Variants;
};

const std::array<Category, 19> kCategories = {{
  {"PN",
   12345,
   "ACS",
   99,
   1299,
   {"Ballpoint Pen Blue", "Ballpoint Pen Black", "Gel Pen Red", "Fineliner Black", "Highlighter Yellow",
    "Fountain Pen Cartridges"},
   {"Single", "Pack of 10"}},
  {"PA",
   12346,
   "ACS",
   149,
   2499,
   {"Copy Paper A4 80g", "Notebook A5 Ruled", "Notebook A4 Squared", "Sticky Notes 76x76", "Envelopes C5",
    "Index Cards A7"},
   {"Standard", "Recycled"}},
  {"BT",
   23456,
   "VLT",
   199,
   1499,
   {"Battery AA Alkaline", "Battery AAA Alkaline", "Battery C", "Battery D", "Battery 9V", "Button Cell CR2032"},
   {"2 Pack", "4 Pack"}},
  {"LB",
   34567,
   "BRL",
   249,
   2999,
   {"LED Bulb E27 60W", "LED Bulb E14 40W", "LED Spot GU10", "LED Tube T8 120cm", "Night Light Plug-in",
    "Filament Bulb E27"},
   {"Warm White", "Cool White"}},
  {"TL",
   45678,
   "TFX",
   399,
   4999,
   {"Claw Hammer 450g", "Screwdriver Set", "Adjustable Wrench 8in", "Tape Measure 5m", "Utility Knife",
    "Combination Pliers"},
   {"Standard", "Pro"}},
  {"SC",
   45679,
   "TFX",
   149,
   1999,
   {"Wood Screws 4x40", "Wall Plugs 6mm", "Nails 50mm", "Cable Ties 200mm", "Hex Bolts M8", "Washers M8"},
   {"Box of 100", "Box of 500"}},
  {"CL",
   56789,
   "CLN",
   99,
   899,
   {"Washing-up Liquid", "Glass Cleaner Spray", "Microfibre Cloths", "Bin Bags 60L", "Scouring Pads",
    "Floor Cleaner Lemon"},
   {"Regular", "Large"}},
  {"GD",
   67890,
   "GRD",
   199,
   3499,
   {"Garden Gloves", "Plant Pot 20cm", "Potting Compost 40L", "Garden Twine", "Hose Connector", "Pruning Shears"},
   {"Small", "Large"}},
  {"KT",
   78901,
   "KTW",
   99,
   699,
   {"Cling Film 30m", "Aluminium Foil 10m", "Baking Paper", "Freezer Bags 3L", "Kitchen Roll", "Paper Napkins"},
   {"Single", "Twin Pack"}},
  {"EL",
   89012,
   "VLT",
   199,
   2499,
   {"Extension Lead 4-way", "USB Charger 2-port", "HDMI Cable 2m", "Fuse 13A", "Plug 13A", "USB-C Cable 1m"},
   {"White", "Black"}},
  {"PT",
   90123,
   "DEC",
   299,
   3999,
   {"Wall Paint Brilliant White", "Gloss Paint White", "Paint Brush 2in", "Paint Roller Set", "Masking Tape 25mm",
    "Filler Ready-mixed"},
   {"Small", "Large"}},
  {"AD",
   11223,
   "ACS",
   129,
   999,
   {"Super Glue 3g", "Glue Stick 21g", "Wood Glue 250ml", "Duct Tape Silver", "Clear Tape 19mm", "Double-sided Tape"},
   {"Single", "Multipack"}},
  {"HW",
   22334,
   "KTW",
   149,
   1999,
   {"Coat Hooks", "Picture Hooks", "Door Wedge", "Draught Excluder", "Clothes Pegs", "Storage Box 10L"},
   {"Grey", "White"}},
  {"SF",
   33445,
   "TFX",
   199,
   2999,
   {"Safety Glasses", "Dust Masks FFP2", "Ear Plugs", "Work Gloves", "First Aid Kit", "Hi-vis Vest"},
   {"Size M", "Size L"}},
  {"CR",
   44556,
   "CRC",
   199,
   1999,
   {"Screenwash 5L", "Car Sponge", "De-icer Spray", "Tyre Gauge", "Air Freshener", "Chamois Leather"},
   {"Standard", "Premium"}},
  {"PE",
   55667,
   "PTS",
   149,
   2499,
   {"Dog Chews", "Cat Litter 10L", "Bird Seed 1kg", "Pet Bowl", "Dog Lead", "Fish Food"},
   {"Small", "Large"}},
  {"SN",
   66778,
   "FDS",
   59,
   499,
   {"Salted Crisps 40g", "Milk Chocolate Bar", "Oat Biscuits", "Mixed Nuts 150g", "Fruit Gums", "Mints"},
   {"Single", "Multipack"}},
  {"DR",
   77889,
   "FDS",
   69,
   599,
   {"Still Water 500ml", "Sparkling Water 1L", "Orange Juice 1L", "Cola 330ml", "Iced Tea 500ml", "Apple Juice 1L"},
   {"Single", "6 Pack"}},
  {"FL",
   88990,
   "ACS",
   149,
   1499,
   {"Lever Arch File", "Ring Binder A4", "Document Wallet", "Stapler", "Staples 26/6", "Paper Clips"},
   {"Blue", "Black"}},
}};

std::string Digits(std::int64_t value, int width)
{
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
  return buffer;
}

// A price in cents, ending in 9, as a fixed-point value.
std::int64_t Price(Random &random, std::int64_t minCents, std::int64_t maxCents)
{
  const std::int64_t cents = random.Between(minCents / 10, maxCents / 10) * 10 + 9;
  return cents * (kScale / 100);
}

struct DemoProduct
{
  int Plu;
  std::string StockCode;
  std::string Descr1;
  std::string Descr2;
};

// The products as seeded, in PLU order, for the orders and lists to refer to.
std::vector<DemoProduct> Catalogue()
{
  std::vector<DemoProduct> products;
  int plu = TDemoSeeder::kFirstPlu;
  for (const Category &c : kCategories)
    for (std::size_t item = 0; item < c.Items.size(); ++item)
      for (std::size_t variant = 0; variant < c.Variants.size(); ++variant) {
        const int number = static_cast<int>(item * c.Variants.size() + variant + 1);
        products.push_back({plu++, c.Prefix + Digits(100 + number, 3), c.Items[item], c.Variants[variant]});
      }
  return products;
}

}  // namespace

std::string TDemoSeeder::Ean13(const std::string &body12)
{
  int sum = 0;
  for (std::size_t i = 0; i < 12 && i < body12.size(); ++i)
    sum += (body12[i] - '0') * (i % 2 == 0 ? 1 : 3);
  return body12 + static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string TDemoSeeder::CaseGtin(const std::string &unitEan13)
{
  const std::string body = "1" + unitEan13.substr(0, 12);
  int sum = 0;
  for (std::size_t i = 0; i < body.size(); ++i)
    sum += (body[i] - '0') * (i % 2 == 0 ? 3 : 1);
  return body + static_cast<char>('0' + (10 - sum % 10) % 10);
}

bool TDemoSeeder::SeedDemo()
{
  bool seeded = false;
  fDb.Transaction([&] {
    auto q = fDb.Prepare("SELECT value FROM meta WHERE key = 'seed.demo'");
    if (q.Step())
      return;
    SeedBranches();
    SeedCatalogue();
    SeedLocations();
    SeedPurchaseOrders();
    SeedPickingLists();
    SeedUserData();
    fDb.Prepare("INSERT INTO meta(key, value) VALUES ('seed.demo', '1')").Exec();
    seeded = true;
  });
  return seeded;
}

void TDemoSeeder::SeedBranches()
{
  auto insert = fDb.Prepare("INSERT INTO branch(branchcode, name) VALUES (?1, ?2)");
  insert.Bind(1, std::string(kMainBranch)).Bind(2, std::string("Harbour Street"));
  insert.Exec();
  insert.Reset();
  insert.Bind(1, std::string(kSecondBranch)).Bind(2, std::string("Mill Lane"));
  insert.Exec();
}

void TDemoSeeder::SeedCatalogue()
{
  Random random(20240611);
  auto product =
    fDb.Prepare("INSERT INTO product(plucode, stockcode, descr_1, descr_2, costprice, sellprice, webprice) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  auto stock = fDb.Prepare("INSERT INTO stock(plucode, branchcode, costprice, stocklevel) VALUES (?1, ?2, ?3, ?4)");
  auto barcode = fDb.Prepare("INSERT INTO barcode(barcode, plucode, qty, price, seq) VALUES (?1, ?2, ?3, ?4, ?5)");
  auto reorder = fDb.Prepare("INSERT INTO reordercode(plucode, reordercode, costprice) VALUES (?1, ?2, ?3)");

  const auto products = Catalogue();
  std::size_t index = 0;
  std::int64_t baseSell = 0;
  for (const Category &c : kCategories) {
    for (std::size_t n = 0; n < c.Items.size() * c.Variants.size(); ++n, ++index) {
      const DemoProduct &p = products[index];
      // The second variant of an item costs more: a multiple for a bigger
      // pack, a little more for a colour or size.
      std::int64_t sell = Price(random, c.MinPrice, c.MaxPrice);
      if (n % 2 == 0) {
        baseSell = sell;
      } else {
        const std::string variant = p.Descr2;
        const bool bigger = variant.find("Pack") != std::string::npos || variant.find("500") != std::string::npos;
        const std::int64_t percent = bigger ? random.Between(250, 600) : random.Between(100, 130);
        sell = (baseSell * percent / 100 / 1000) * 1000 + 900;  // ends in .x9
      }
      const std::int64_t cost = sell * 6 / 10 / 100 * 100;  // about 60 %, whole cents
      const std::int64_t web = sell * 95 / 100 / 100 * 100;
      product.Bind(1, p.Plu)
        .Bind(2, p.StockCode)
        .Bind(3, p.Descr1)
        .Bind(4, p.Descr2)
        .Bind(5, cost)
        .Bind(6, sell)
        .Bind(7, web);
      product.Exec();
      product.Reset();

      // Both branches stock most products; every seventh only the main branch.
      stock.Bind(1, p.Plu).Bind(2, std::string(kMainBranch)).Bind(3, cost).Bind(4, random.Between(0, 150) * kScale);
      stock.Exec();
      stock.Reset();
      if (index % 7 != 3) {
        const std::int64_t branchCost = cost + random.Between(-2, 2) * 100;
        stock.Bind(1, p.Plu)
          .Bind(2, std::string(kSecondBranch))
          .Bind(3, branchCost > 0 ? branchCost : cost)
          .Bind(4, random.Between(0, 80) * kScale);
        stock.Exec();
        stock.Reset();
      }

      // Barcodes: every product has its unit barcode (every fourth a UPC-style
      // one with leading zeros), two in three a second unit barcode, one in
      // five a case barcode that stands for 6 or 12 units.
      const std::string item = Digits(static_cast<std::int64_t>(index + 1) * 7 + 100, 5);
      int seq = 0;
      const std::string unit =
        index % 4 == 0 ? Ean13("00" + Digits(c.Company, 5) + item) : Ean13("50" + Digits(c.Company, 5) + item);
      barcode.Bind(1, unit).Bind(2, p.Plu).Bind(3, kScale).Bind(4, sell).Bind(5, seq++);
      barcode.Exec();
      barcode.Reset();
      if (index % 3 != 2) {
        barcode.Bind(1, Ean13("40" + Digits(c.Company, 5) + item))
          .Bind(2, p.Plu)
          .Bind(3, kScale)
          .Bind(4, sell)
          .Bind(5, seq++);
        barcode.Exec();
        barcode.Reset();
      }
      if (index % 5 == 1) {
        const std::int64_t units = index % 2 == 0 ? 12 : 6;
        barcode.Bind(1, Ean13("87" + Digits(c.Company, 5) + item))
          .Bind(2, p.Plu)
          .Bind(3, units * kScale)
          .Bind(4, sell * units * 9 / 10 / 100 * 100)
          .Bind(5, seq++);
        barcode.Exec();
        barcode.Reset();
      }

      // GS1 case labels carry the GTIN-14 of the case: indicator digit 1 and
      // the unit's first twelve digits, a new check digit. The light bulbs
      // delivered by the case of 12 and the first pens have one, so a case
      // label scanned at goods-in finds its product.
      if (index == 2 || (index >= 36 && index <= 38)) {
        barcode.Bind(1, CaseGtin(unit)).Bind(2, p.Plu).Bind(3, 12 * kScale).Bind(4, sell * 12).Bind(5, seq++);
        barcode.Exec();
        barcode.Reset();
      }

      // Reorder codes: one from the usual supplier, every third product a
      // second one from a wholesaler at a slightly higher cost.
      reorder.Bind(1, p.Plu).Bind(2, std::string(c.Supplier) + "-" + Digits(p.Plu * 3 + 10000, 5)).Bind(3, cost);
      reorder.Exec();
      reorder.Reset();
      if (index % 3 == 0) {
        reorder.Bind(1, p.Plu).Bind(2, "WHL" + Digits(p.Plu, 6)).Bind(3, cost + cost / 20 / 100 * 100);
        reorder.Exec();
        reorder.Reset();
      }
    }
  }
}

void TDemoSeeder::SeedLocations()
{
  auto location = fDb.Prepare("INSERT INTO location(location) VALUES (?1)");
  std::vector<std::string> codes;
  for (char aisle = 'A'; aisle <= 'F'; ++aisle)
    for (int bay = 1; bay <= 8; ++bay)
      for (int level = 1; level <= 4; ++level) {
        // "A01-01": formatted in one go (a chain of + on a one-character
        // string makes GCC 12's optimiser report a false overlap).
        char code[32];
        std::snprintf(code, sizeof code, "%c%02d-%02d", aisle, bay, level);
        codes.emplace_back(code);
        location.Bind(1, codes.back());
        location.Exec();
        location.Reset();
      }

  // Each product sits at one or two locations of its category's aisle area.
  Random random(77);
  auto stock = fDb.Prepare("INSERT INTO stocklocation(location, plucode, quantity) VALUES (?1, ?2, ?3)");
  const auto products = Catalogue();
  for (std::size_t i = 0; i < products.size(); ++i) {
    const std::size_t first = (i * 5) % codes.size();
    stock.Bind(1, codes[first]).Bind(2, products[i].Plu).Bind(3, random.Between(1, 60) * kScale);
    stock.Exec();
    stock.Reset();
    if (i % 4 == 0) {
      stock.Bind(1, codes[(first + 97) % codes.size()])
        .Bind(2, products[i].Plu)
        .Bind(3, random.Between(1, 24) * kScale);
      stock.Exec();
      stock.Reset();
    }
  }
}

void TDemoSeeder::SeedPurchaseOrders()
{
  const auto products = Catalogue();
  auto order = fDb.Prepare("INSERT INTO purchaseorder(purchordno, supplier) VALUES (?1, ?2)");
  auto line = fDb.Prepare(
    "INSERT INTO purchaseorderline(purchordno, count, plucode, delivery, delivered, packqty, qty, descr1, descr2) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");

  struct Line
  {
    std::size_t Product;  // index into the catalogue
    std::int64_t PackQty;
    std::int64_t Qty;
    std::int64_t Delivered;
  };
  struct Order
  {
    int No;
    const char *Supplier;
    std::vector<Line> Lines;
  };
  const std::vector<Order> orders = {
    // Stationery, single units.
    {5001,
     "Acme Stationery",
     {{0, 1, 20, 0},
      {1, 1, 20, 0},
      {2, 1, 10, 0},
      {4, 1, 12, 0},
      {12, 1, 5, 0},
      {14, 1, 10, 0},
      {18, 1, 8, 0},
      {20, 1, 15, 0}}},
    // Light bulbs by the case of 12.
    {5002,
     "Brightlight Lamps",
     {{36, 12, 4, 0}, {37, 12, 4, 0}, {38, 12, 2, 0}, {40, 12, 3, 0}, {42, 12, 2, 0}, {46, 12, 1, 0}}},
    // Raised but not yet filled in: no lines.
    {5003, "Fixings Direct", {}},
    // Part of it arrived last week.
    {5004, "Greenleaf Garden Supplies", {{84, 1, 10, 4}, {86, 1, 6, 6}, {88, 1, 20, 0}, {90, 1, 12, 5}, {92, 1, 8, 0}}},
    // Mixed pack sizes; one product on two lines.
    {5005,
     "Northway Wholesale",
     {{96, 1, 24, 0},
      {98, 6, 4, 0},
      {108, 24, 2, 0},
      {132, 1, 10, 0},
      {180, 1, 6, 0},
      {184, 6, 3, 0},
      {204, 6, 5, 0},
      {216, 1, 12, 0},
      {96, 1, 12, 0},
      {150, 1, 4, 0}}},
  };
  for (const Order &o : orders) {
    order.Bind(1, o.No).Bind(2, std::string(o.Supplier));
    order.Exec();
    order.Reset();
    int count = 1;
    for (const Line &l : o.Lines) {
      const DemoProduct &p = products.at(l.Product);
      line.Bind(1, o.No)
        .Bind(2, count++)
        .Bind(3, p.Plu)
        .Bind(4, std::int64_t(0))
        .Bind(5, l.Delivered * kScale)
        .Bind(6, l.PackQty * kScale)
        .Bind(7, l.Qty * kScale)
        .Bind(8, p.Descr1)
        .Bind(9, p.Descr2);
      line.Exec();
      line.Reset();
    }
  }
}

void TDemoSeeder::SeedPickingLists()
{
  const auto products = Catalogue();
  auto list = fDb.Prepare("INSERT INTO pickinglist(pickno, customer) VALUES (?1, ?2)");
  auto line =
    fDb.Prepare("INSERT INTO pickinglistline(pickno, line, plucode, qty, picked) VALUES (?1, ?2, ?3, ?4, ?5)");
  struct Line
  {
    std::size_t Product;
    std::int64_t Qty;     // scaled
    std::int64_t Picked;  // scaled
  };
  struct List
  {
    int No;
    const char *Customer;
    std::vector<Line> Lines;
  };
  const std::vector<List> lists = {
    {7001, "Harbour Cafe", {{1, 5 * kScale, 0}, {36, 2 * kScale, 0}, {78, 10 * kScale, 0}, {196, 24 * kScale, 0}}},
    // Already picked in full.
    {7002,
     "Mill Lane branch transfer",
     {{24, 4 * kScale, 4 * kScale}, {25, 2 * kScale, 2 * kScale}, {60, 1 * kScale, 1 * kScale}}},
    // Partly picked; one product on two lines.
    {7003,
     "Seaview Guest House",
     {{72, 6 * kScale, 2 * kScale},
      {74, 3 * kScale, 0},
      {73, 2 * kScale, 0},
      {100, 1 * kScale, 0},
      {72, 4 * kScale, 0},
      {126, 12 * kScale, 0}}},
    {7004,
     "Town Hall",
     {{0, 50 * kScale, 0},
      {13, 10 * kScale, 0},
      {26, 8 * kScale, 0},
      {27, 8 * kScale, 0},
      {48, 2 * kScale, 0},
      {60, 1 * kScale, 0},
      {84, 6 * kScale, 0},
      {120, 4 * kScale, 0},
      {144, 3 * kScale, 0},
      {210, 20 * kScale, 0}}},
    // Garden twine sold by the metre: a fractional quantity.
    {7005, "Allotment Society", {{90, 25000, 0}}},
  };
  for (const List &l : lists) {
    list.Bind(1, l.No).Bind(2, std::string(l.Customer));
    list.Exec();
    list.Reset();
    int number = 1;
    for (const Line &ln : l.Lines) {
      line.Bind(1, l.No).Bind(2, number++).Bind(3, products.at(ln.Product).Plu).Bind(4, ln.Qty).Bind(5, ln.Picked);
      line.Exec();
      line.Reset();
    }
  }
}

void TDemoSeeder::SeedUserData()
{
  // Two labels already queued for the demo user, so the label screen shows a count.
  fDb.Prepare("INSERT INTO labelprint(usercode, plucode, printcount, price) VALUES (?1, ?2, 2, 0)")
    .Bind(1, std::string(kDemoUser))
    .Bind(2, kFirstPlu)
    .Exec();
}

bool TDemoSeeder::SeedLarge()
{
  bool seeded = false;
  fDb.Transaction([&] {
    auto done = fDb.Prepare("SELECT value FROM meta WHERE key = 'seed.large'");
    if (done.Step())
      return;
    Random random(424242);
    auto product =
      fDb.Prepare("INSERT INTO product(plucode, stockcode, descr_1, descr_2, costprice, sellprice, webprice) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    auto stock = fDb.Prepare("INSERT INTO stock(plucode, branchcode, costprice, stocklevel) VALUES (?1, ?2, ?3, ?4)");
    auto barcode = fDb.Prepare("INSERT INTO barcode(barcode, plucode, qty, price, seq) VALUES (?1, ?2, ?3, ?4, 0)");
    auto orderLine = fDb.Prepare(
      "INSERT INTO purchaseorderline(purchordno, count, plucode, delivery, delivered, packqty, qty, descr1, descr2) "
      "VALUES (?1, ?2, ?3, 0, 0, ?4, ?5, ?6, ?7)");
    auto pickLine =
      fDb.Prepare("INSERT INTO pickinglistline(pickno, line, plucode, qty, picked) VALUES (?1, ?2, ?3, ?4, 0)");
    fDb.Prepare("INSERT INTO purchaseorder(purchordno, supplier) VALUES (?1, 'Benchmark Supplier')")
      .Bind(1, kLargeOrderNo)
      .Exec();
    fDb.Prepare("INSERT INTO pickinglist(pickno, customer) VALUES (?1, 'Benchmark Customer')")
      .Bind(1, kLargePickNo)
      .Exec();

    for (int i = 0; i < kLargeCount; ++i) {
      const int plu = kLargeFirstPlu + i;
      const std::string descr1 = "Bulk Item " + Digits(i + 1, 5);
      const std::string descr2 = "Carton";
      const std::int64_t sell = Price(random, 99, 9999);
      const std::int64_t cost = sell * 6 / 10 / 100 * 100;
      product.Bind(1, plu)
        .Bind(2, "BK" + Digits(i + 1, 5))
        .Bind(3, descr1)
        .Bind(4, descr2)
        .Bind(5, cost)
        .Bind(6, sell)
        .Bind(7, sell);
      product.Exec();
      product.Reset();
      stock.Bind(1, plu).Bind(2, std::string(kMainBranch)).Bind(3, cost).Bind(4, random.Between(0, 500) * kScale);
      stock.Exec();
      stock.Reset();
      barcode.Bind(1, Ean13("20" + Digits(plu, 10))).Bind(2, plu).Bind(3, kScale).Bind(4, sell);
      barcode.Exec();
      barcode.Reset();
      orderLine.Bind(1, kLargeOrderNo)
        .Bind(2, i + 1)
        .Bind(3, plu)
        .Bind(4, kScale)
        .Bind(5, random.Between(1, 20) * kScale)
        .Bind(6, descr1)
        .Bind(7, descr2);
      orderLine.Exec();
      orderLine.Reset();
      pickLine.Bind(1, kLargePickNo).Bind(2, i + 1).Bind(3, plu).Bind(4, random.Between(1, 20) * kScale);
      pickLine.Exec();
      pickLine.Reset();
    }
    fDb.Prepare("INSERT INTO meta(key, value) VALUES ('seed.large', '1')").Exec();
    seeded = true;
  });
  return seeded;
}
