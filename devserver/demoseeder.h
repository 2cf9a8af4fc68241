#pragma once

#include <cstdint>
#include <string>

class TDatabase;

// Fills the database with a small demo shop: two branches, a catalogue of
// household, hardware and stationery products with EAN-13 barcodes (some with
// leading zeros, several per product), supplier reorder codes, per-branch
// stock, storage locations that match kLocationMask, stock at locations, five
// purchase orders and five picking lists. The data is the same on every run:
// a fixed-seed generator, never the clock.
class TDemoSeeder
{
public:
  // Storage locations are aisle A-F, bay 01-08, level 01-04: "C04-02".
  static constexpr const char *kLocationMask = "^[A-F][0-9]{2}-[0-9]{2}$";
  static constexpr const char *kMainBranch = "01";
  static constexpr const char *kSecondBranch = "02";
  static constexpr const char *kDemoUser = "DEMO";

  static constexpr int kFirstPlu = 1001;
  static constexpr int kLargeFirstPlu = 100001;
  static constexpr int kLargeCount = 10000;
  static constexpr int kLargeOrderNo = 9001;
  static constexpr int kLargePickNo = 9002;

  explicit TDemoSeeder(TDatabase &db) : fDb(db) {}

  // Seeds the demo shop once; a database that already holds it is left alone.
  // Returns true when it seeded.
  bool SeedDemo();
  // Adds the benchmark data (10,000 products, order 9001, picking list 9002)
  // once. Returns true when it seeded.
  bool SeedLarge();

  // The EAN-13 code of a 12-digit body: the body followed by its check digit.
  static std::string Ean13(const std::string &body12);
  // The GTIN-14 of a case of the unit: indicator 1, the unit's first twelve
  // digits, the mod-10 check digit.
  static std::string CaseGtin(const std::string &unitEan13);

private:
  void SeedBranches();
  void SeedCatalogue();
  void SeedLocations();
  void SeedPurchaseOrders();
  void SeedPickingLists();
  void SeedUserData();

  TDatabase &fDb;
};
