#include "gs1aitable.h"

#include "gs1elementstring.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace {

using C = TGs1Charset;
using R = TGs1Rule;
using TNumber = TGs1Number;

// A part as written in the table below.
struct TPartDef
{
  TGs1Charset Charset;
  int Min;
  int Max;
  TGs1Rule Rule;
};

// Fixed-length digits ("N6").
constexpr TPartDef N(int length, R rule = R::None)
{
  return {C::Numeric, length, length, rule};
}
// Up to `max` digits ("N..8").
constexpr TPartDef Nv(int max, R rule = R::None)
{
  return {C::Numeric, 1, max, rule};
}
// Up to `max` digits that may be left out (only as the last part).
constexpr TPartDef Nopt(int max, R rule = R::None)
{
  return {C::Numeric, 0, max, rule};
}
// Up to `max` characters of set 82 ("X..20").
constexpr TPartDef X(int max, R rule = R::None)
{
  return {C::Cset82, 1, max, rule};
}
// Exactly `length` characters of set 82 ("X2").
constexpr TPartDef Xf(int length, R rule = R::None)
{
  return {C::Cset82, length, length, rule};
}
// Up to `max` characters of set 82 that may be left out.
constexpr TPartDef Xopt(int max, R rule = R::None)
{
  return {C::Cset82, 0, max, rule};
}
constexpr TPartDef Y(int max)
{
  return {C::Cset39, 1, max, R::None};
}
constexpr TPartDef Z(int max)
{
  return {C::Cset64, 1, max, R::None};
}

// One line of the table: an AI, or a family whose last digit runs from
// `From` to `To` (310n: the decimals 0-5; 703s: the sequence 0-9).
struct TAiDef
{
  const char *AI;  // the AI, or its family without the last digit
  char From;       // 0 for a single AI
  char To;
  const char *Title;
  std::array<TPartDef, 4> Parts;
  TNumber Number = TNumber::None;
};

constexpr TPartDef kNone{C::Numeric, 0, 0, R::None};

// Shorthands for the families of measures (six digits, the AI's last digit
// the decimals 0-5) and amounts.
constexpr TAiDef Measure(const char *family, const char *title)
{
  return {family, '0', '5', title, {N(6), kNone, kNone, kNone}, TNumber::Decimals};
}

// clang-format off
// The GS1 Application Identifiers, in numerical order.
constexpr std::array kTable{
  // Identification keys and their attributes.
  TAiDef{"00", 0, 0, "SSCC", {N(18, R::CheckDigit)}},
  TAiDef{"01", 0, 0, "GTIN", {N(14, R::CheckDigit)}},
  TAiDef{"02", 0, 0, "CONTENT", {N(14, R::CheckDigit)}},
  TAiDef{"03", 0, 0, "MTO GTIN", {N(14, R::CheckDigit)}},
  TAiDef{"10", 0, 0, "BATCH/LOT", {X(20)}},
  TAiDef{"11", 0, 0, "PROD DATE", {N(6, R::DateOrMonth)}},
  TAiDef{"12", 0, 0, "DUE DATE", {N(6, R::DateOrMonth)}},
  TAiDef{"13", 0, 0, "PACK DATE", {N(6, R::DateOrMonth)}},
  TAiDef{"15", 0, 0, "BEST BEFORE or BEST BY", {N(6, R::DateOrMonth)}},
  TAiDef{"16", 0, 0, "SELL BY", {N(6, R::DateOrMonth)}},
  TAiDef{"17", 0, 0, "USE BY OR EXPIRY", {N(6, R::DateOrMonth)}},
  TAiDef{"20", 0, 0, "VARIANT", {N(2)}},
  TAiDef{"21", 0, 0, "SERIAL", {X(20)}},
  TAiDef{"22", 0, 0, "CPV", {X(20)}},
  TAiDef{"235", 0, 0, "TPX", {X(28)}},
  TAiDef{"240", 0, 0, "ADDITIONAL ID", {X(30)}},
  TAiDef{"241", 0, 0, "CUST. PART No.", {X(30)}},
  TAiDef{"242", 0, 0, "MTO VARIANT", {Nv(6)}},
  TAiDef{"243", 0, 0, "PCN", {X(20)}},
  TAiDef{"250", 0, 0, "SECONDARY SERIAL", {X(30)}},
  TAiDef{"251", 0, 0, "REF. TO SOURCE", {X(30)}},
  TAiDef{"253", 0, 0, "GDTI", {N(13, R::CheckDigit), Xopt(17)}},
  TAiDef{"254", 0, 0, "GLN EXTENSION COMPONENT", {X(20)}},
  TAiDef{"255", 0, 0, "GCN", {N(13, R::CheckDigit), Nopt(12)}},
  TAiDef{"30", 0, 0, "VAR. COUNT", {Nv(8)}, TNumber::Whole},
  // Trade measures (31nn, 32nn, 35nn, 36nn) and logistic measures (33nn,
  // 34nn and the ", log" ones of 35nn and 36nn).
  Measure("310", "NET WEIGHT (kg)"),
  Measure("311", "LENGTH (m)"),
  Measure("312", "WIDTH (m)"),
  Measure("313", "HEIGHT (m)"),
  Measure("314", "AREA (m²)"),
  Measure("315", "NET VOLUME (l)"),
  Measure("316", "NET VOLUME (m³)"),
  Measure("320", "NET WEIGHT (lb)"),
  Measure("321", "LENGTH (in)"),
  Measure("322", "LENGTH (ft)"),
  Measure("323", "LENGTH (yd)"),
  Measure("324", "WIDTH (in)"),
  Measure("325", "WIDTH (ft)"),
  Measure("326", "WIDTH (yd)"),
  Measure("327", "HEIGHT (in)"),
  Measure("328", "HEIGHT (ft)"),
  Measure("329", "HEIGHT (yd)"),
  Measure("330", "GROSS WEIGHT (kg)"),
  Measure("331", "LENGTH (m), log"),
  Measure("332", "WIDTH (m), log"),
  Measure("333", "HEIGHT (m), log"),
  Measure("334", "AREA (m²), log"),
  Measure("335", "VOLUME (l), log"),
  Measure("336", "VOLUME (m³), log"),
  Measure("337", "KG PER m²"),
  Measure("340", "GROSS WEIGHT (lb)"),
  Measure("341", "LENGTH (in), log"),
  Measure("342", "LENGTH (ft), log"),
  Measure("343", "LENGTH (yd), log"),
  Measure("344", "WIDTH (in), log"),
  Measure("345", "WIDTH (ft), log"),
  Measure("346", "WIDTH (yd), log"),
  Measure("347", "HEIGHT (in), log"),
  Measure("348", "HEIGHT (ft), log"),
  Measure("349", "HEIGHT (yd), log"),
  Measure("350", "AREA (in²)"),
  Measure("351", "AREA (ft²)"),
  Measure("352", "AREA (yd²)"),
  Measure("353", "AREA (in²), log"),
  Measure("354", "AREA (ft²), log"),
  Measure("355", "AREA (yd²), log"),
  Measure("356", "NET WEIGHT (t oz)"),
  Measure("357", "NET VOLUME (oz)"),
  Measure("360", "NET VOLUME (qt)"),
  Measure("361", "NET VOLUME (gal.)"),
  Measure("362", "VOLUME (qt), log"),
  Measure("363", "VOLUME (gal.), log"),
  Measure("364", "VOLUME (in³)"),
  Measure("365", "VOLUME (ft³)"),
  Measure("366", "VOLUME (yd³)"),
  Measure("367", "VOLUME (in³), log"),
  Measure("368", "VOLUME (ft³), log"),
  Measure("369", "VOLUME (yd³), log"),
  TAiDef{"37", 0, 0, "COUNT", {Nv(8)}, TNumber::Whole},
  // Amounts: the AI's last digit gives the decimals.
  TAiDef{"390", '0', '9', "AMOUNT", {Nv(15)}, TNumber::Decimals},
  TAiDef{"391", '0', '9', "AMOUNT", {N(3, R::Currency), Nv(15)}, TNumber::AfterCurrency},
  TAiDef{"392", '0', '9', "PRICE", {Nv(15)}, TNumber::Decimals},
  TAiDef{"393", '0', '9', "PRICE", {N(3, R::Currency), Nv(15)}, TNumber::AfterCurrency},
  TAiDef{"394", '0', '3', "PRCNT OFF", {N(4)}, TNumber::Decimals},
  TAiDef{"395", '0', '5', "PRICE/UoM", {N(6)}, TNumber::Decimals},
  TAiDef{"400", 0, 0, "ORDER NUMBER", {X(30)}},
  TAiDef{"401", 0, 0, "GINC", {X(30)}},
  TAiDef{"402", 0, 0, "GSIN", {N(17, R::CheckDigit)}},
  TAiDef{"403", 0, 0, "ROUTE", {X(30)}},
  TAiDef{"410", 0, 0, "SHIP TO LOC", {N(13, R::CheckDigit)}},
  TAiDef{"411", 0, 0, "BILL TO", {N(13, R::CheckDigit)}},
  TAiDef{"412", 0, 0, "PURCHASE FROM", {N(13, R::CheckDigit)}},
  TAiDef{"413", 0, 0, "SHIP FOR LOC", {N(13, R::CheckDigit)}},
  TAiDef{"414", 0, 0, "LOC No.", {N(13, R::CheckDigit)}},
  TAiDef{"415", 0, 0, "PAY TO", {N(13, R::CheckDigit)}},
  TAiDef{"416", 0, 0, "PROD/SERV LOC", {N(13, R::CheckDigit)}},
  TAiDef{"417", 0, 0, "PARTY", {N(13, R::CheckDigit)}},
  TAiDef{"420", 0, 0, "SHIP TO POST", {X(20)}},
  TAiDef{"421", 0, 0, "SHIP TO POST", {N(3, R::Country), X(9)}},
  TAiDef{"422", 0, 0, "ORIGIN", {N(3, R::Country)}},
  TAiDef{"423", 0, 0, "COUNTRY - INITIAL PROCESS.", {TPartDef{C::Numeric, 3, 15, R::Countries}}},
  TAiDef{"424", 0, 0, "COUNTRY - PROCESS.", {N(3, R::Country)}},
  TAiDef{"425", 0, 0, "COUNTRY - DISASSEMBLY", {TPartDef{C::Numeric, 3, 15, R::Countries}}},
  TAiDef{"426", 0, 0, "COUNTRY - FULL PROCESS", {N(3, R::Country)}},
  TAiDef{"427", 0, 0, "ORIGIN SUBDIVISION", {X(3)}},
  // Ship-to and return-to data of parcels.
  TAiDef{"4300", 0, 0, "SHIP TO COMP", {X(35)}},
  TAiDef{"4301", 0, 0, "SHIP TO NAME", {X(35)}},
  TAiDef{"4302", 0, 0, "SHIP TO ADD1", {X(70)}},
  TAiDef{"4303", 0, 0, "SHIP TO ADD2", {X(70)}},
  TAiDef{"4304", 0, 0, "SHIP TO SUB", {X(70)}},
  TAiDef{"4305", 0, 0, "SHIP TO LOC", {X(70)}},
  TAiDef{"4306", 0, 0, "SHIP TO REG", {X(70)}},
  TAiDef{"4307", 0, 0, "SHIP TO COUNTRY", {Xf(2, R::CountryAlpha2)}},
  TAiDef{"4308", 0, 0, "SHIP TO PHONE", {X(30)}},
  TAiDef{"4309", 0, 0, "SHIP TO GEO", {N(20, R::LatLong)}},
  TAiDef{"4310", 0, 0, "RTN TO COMP", {X(35)}},
  TAiDef{"4311", 0, 0, "RTN TO NAME", {X(35)}},
  TAiDef{"4312", 0, 0, "RTN TO ADD1", {X(70)}},
  TAiDef{"4313", 0, 0, "RTN TO ADD2", {X(70)}},
  TAiDef{"4314", 0, 0, "RTN TO SUB", {X(70)}},
  TAiDef{"4315", 0, 0, "RTN TO LOC", {X(70)}},
  TAiDef{"4316", 0, 0, "RTN TO REG", {X(70)}},
  TAiDef{"4317", 0, 0, "RTN TO COUNTRY", {Xf(2, R::CountryAlpha2)}},
  TAiDef{"4318", 0, 0, "RTN TO POST", {X(20)}},
  TAiDef{"4319", 0, 0, "RTN TO PHONE", {X(30)}},
  TAiDef{"4320", 0, 0, "SRV DESCRIPTION", {X(35)}},
  TAiDef{"4321", 0, 0, "DANGEROUS GOODS", {N(1, R::YesNo)}},
  TAiDef{"4322", 0, 0, "AUTH TO LEAVE", {N(1, R::YesNo)}},
  TAiDef{"4323", 0, 0, "SIG REQUIRED", {N(1, R::YesNo)}},
  TAiDef{"4324", 0, 0, "NOT BEF DEL DT", {N(6, R::Date), N(4, R::Time)}},
  TAiDef{"4325", 0, 0, "NOT AFT DEL DT", {N(6, R::Date), N(4, R::Time)}},
  TAiDef{"4326", 0, 0, "REL DATE", {N(6, R::Date)}},
  TAiDef{"4330", 0, 0, "MAX TEMP F.", {N(6), Xopt(1, R::Minus)}},
  TAiDef{"4331", 0, 0, "MAX TEMP C.", {N(6), Xopt(1, R::Minus)}},
  TAiDef{"4332", 0, 0, "MIN TEMP F.", {N(6), Xopt(1, R::Minus)}},
  TAiDef{"4333", 0, 0, "MIN TEMP C.", {N(6), Xopt(1, R::Minus)}},
  // Sector and national AIs.
  TAiDef{"7001", 0, 0, "NSN", {N(13)}},
  TAiDef{"7002", 0, 0, "MEAT CUT", {X(30)}},
  TAiDef{"7003", 0, 0, "EXPIRY TIME", {N(6, R::Date), N(4, R::Time)}},
  TAiDef{"7004", 0, 0, "ACTIVE POTENCY", {Nv(4)}},
  TAiDef{"7005", 0, 0, "CATCH AREA", {X(12)}},
  TAiDef{"7006", 0, 0, "FIRST FREEZE DATE", {N(6, R::Date)}},
  TAiDef{"7007", 0, 0, "HARVEST DATE", {N(6, R::Date), Nopt(6, R::Date)}},
  TAiDef{"7008", 0, 0, "AQUATIC SPECIES", {X(3)}},
  TAiDef{"7009", 0, 0, "FISHING GEAR TYPE", {X(10)}},
  TAiDef{"7010", 0, 0, "PROD METHOD", {X(2)}},
  TAiDef{"7011", 0, 0, "TEST BY DATE", {N(6, R::Date), Nopt(4, R::Time)}},
  TAiDef{"7020", 0, 0, "REFURB LOT", {X(20)}},
  TAiDef{"7021", 0, 0, "FUNC STAT", {X(20)}},
  TAiDef{"7022", 0, 0, "REV STAT", {X(20)}},
  TAiDef{"7023", 0, 0, "GIAI - ASSEMBLY", {X(30)}},
  TAiDef{"703", '0', '9', "PROCESSOR # s", {N(3, R::Country), X(27)}},
  TAiDef{"7040", 0, 0, "UIC+EXT", {N(1), Xf(1), Xf(1), Xf(1)}},
  TAiDef{"7041", 0, 0, "UFRGT UNIT TYPE", {X(4)}},
  TAiDef{"710", 0, 0, "NHRN PZN", {X(20)}},
  TAiDef{"711", 0, 0, "NHRN CIP", {X(20)}},
  TAiDef{"712", 0, 0, "NHRN CN", {X(20)}},
  TAiDef{"713", 0, 0, "NHRN DRN", {X(20)}},
  TAiDef{"714", 0, 0, "NHRN AIM", {X(20)}},
  TAiDef{"715", 0, 0, "NHRN NDC", {X(20)}},
  TAiDef{"716", 0, 0, "NHRN AIC", {X(20)}},
  TAiDef{"723", '0', '9', "CERT # s", {Xf(2), X(28)}},
  TAiDef{"7240", 0, 0, "PROTOCOL", {X(20)}},
  TAiDef{"7241", 0, 0, "AIDC MEDIA TYPE", {N(2)}},
  TAiDef{"7242", 0, 0, "VCN", {X(25)}},
  TAiDef{"7250", 0, 0, "DOB", {N(8, R::LongDate)}},
  TAiDef{"7251", 0, 0, "DOB TIME", {N(12, R::LongDateTime)}},
  TAiDef{"7252", 0, 0, "BIO SEX", {N(1, R::BiologicalSex)}},
  TAiDef{"7253", 0, 0, "FAMILY NAME", {X(40)}},
  TAiDef{"7254", 0, 0, "GIVEN NAME", {X(40)}},
  TAiDef{"7255", 0, 0, "SUFFIX", {X(10)}},
  TAiDef{"7256", 0, 0, "FULL NAME", {X(90)}},
  TAiDef{"7257", 0, 0, "PERSON ADDR", {X(70)}},
  TAiDef{"7258", 0, 0, "BIRTH SEQUENCE", {N(1), Xf(1, R::Slash), N(1)}},
  TAiDef{"7259", 0, 0, "BABY", {X(40)}},
  TAiDef{"8001", 0, 0, "DIMENSIONS", {N(14)}},
  TAiDef{"8002", 0, 0, "CMT No.", {X(20)}},
  TAiDef{"8003", 0, 0, "GRAI", {N(1), N(13, R::CheckDigit), Xopt(16)}},
  TAiDef{"8004", 0, 0, "GIAI", {X(30)}},
  TAiDef{"8005", 0, 0, "PRICE PER UNIT", {N(6)}},
  TAiDef{"8006", 0, 0, "ITIP", {N(14, R::CheckDigit), N(4, R::Pieces)}},
  TAiDef{"8007", 0, 0, "IBAN", {X(34, R::Iban)}},
  TAiDef{"8008", 0, 0, "PROD TIME", {N(6, R::Date), N(2, R::Hour), Nopt(4, R::MinuteSecond)}},
  TAiDef{"8009", 0, 0, "OPTSEN", {X(50)}},
  TAiDef{"8010", 0, 0, "CPID", {Y(30)}},
  TAiDef{"8011", 0, 0, "CPID SERIAL", {Nv(12, R::NoLeadingZero)}},
  TAiDef{"8012", 0, 0, "VERSION", {X(20)}},
  TAiDef{"8013", 0, 0, "GMN", {X(25, R::CheckPair)}},
  TAiDef{"8014", 0, 0, "MUDI", {X(25, R::CheckPair)}},
  TAiDef{"8017", 0, 0, "GSRN - PROVIDER", {N(18, R::CheckDigit)}},
  TAiDef{"8018", 0, 0, "GSRN - RECIPIENT", {N(18, R::CheckDigit)}},
  TAiDef{"8019", 0, 0, "SRIN", {Nv(10)}},
  TAiDef{"8020", 0, 0, "REF No.", {X(25)}},
  TAiDef{"8026", 0, 0, "ITIP CONTENT", {N(14, R::CheckDigit), N(4, R::Pieces)}},
  TAiDef{"8030", 0, 0, "DIGSIG", {Z(90)}},
  TAiDef{"8110", 0, 0, "COUPON", {X(70)}},
  TAiDef{"8111", 0, 0, "POINTS", {N(4)}},
  TAiDef{"8112", 0, 0, "COUPON", {X(70)}},
  TAiDef{"8200", 0, 0, "PRODUCT URL", {X(70)}},
  TAiDef{"90", 0, 0, "INTERNAL", {X(30)}},
  TAiDef{"9", '1', '9', "INTERNAL", {X(90)}},
};

// ISO 3166-1 numeric country codes (the list of Debian's iso-codes 4.15).
constexpr std::array<short, 249> kCountries{
  4, 8, 10, 12, 16, 20, 24, 28, 31, 32, 36, 40, 44, 48, 50, 51, 52, 56, 60, 64, 68, 70, 72, 74, 76, 84, 86, 90, 92, 96,
  100, 104, 108, 112, 116, 120, 124, 132, 136, 140, 144, 148, 152, 156, 158, 162, 166, 170, 174, 175, 178, 180, 184,
  188, 191, 192, 196, 203, 204, 208, 212, 214, 218, 222, 226, 231, 232, 233, 234, 238, 239, 242, 246, 248, 250, 254,
  258, 260, 262, 266, 268, 270, 275, 276, 288, 292, 296, 300, 304, 308, 312, 316, 320, 324, 328, 332, 334, 336, 340,
  344, 348, 352, 356, 360, 364, 368, 372, 376, 380, 384, 388, 392, 398, 400, 404, 408, 410, 414, 417, 418, 422, 426,
  428, 430, 434, 438, 440, 442, 446, 450, 454, 458, 462, 466, 470, 474, 478, 480, 484, 492, 496, 498, 499, 500, 504,
  508, 512, 516, 520, 524, 528, 531, 533, 534, 535, 540, 548, 554, 558, 562, 566, 570, 574, 578, 580, 581, 583, 584,
  585, 586, 591, 598, 600, 604, 608, 612, 616, 620, 624, 626, 630, 634, 638, 642, 643, 646, 652, 654, 659, 660, 662,
  663, 666, 670, 674, 678, 682, 686, 688, 690, 694, 702, 703, 704, 705, 706, 710, 716, 724, 728, 729, 732, 740, 744,
  748, 752, 756, 760, 762, 764, 768, 772, 776, 780, 784, 788, 792, 795, 796, 798, 800, 804, 807, 818, 826, 831, 832,
  833, 834, 840, 850, 854, 858, 860, 862, 876, 882, 887, 894,
};

// ISO 3166-1 alpha-2 country codes (the same list).
constexpr const char *kCountriesAlpha2 =
  "AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BQ BR BS BT BV BW BY BZ CA "
  "CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK DM DO DZ EC EE EG EH ER ES ET FI FJ FK FM FO FR GA "
  "GB GD GE GF GG GH GI GL GM GN GP GQ GR GS GT GU GW GY HK HM HN HR HT HU ID IE IL IM IN IO IQ IR IS IT JE JM JO JP "
  "KE KG KH KI KM KN KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME MF MG MH MK ML MM MN MO MP MQ MR MS "
  "MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF PG PH PK PL PM PN PR PS PT PW PY QA RE RO RS "
  "RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST SV SX SY SZ TC TD TF TG TH TJ TK TL TM TN TO TR TT TV TW "
  "TZ UA UG UM US UY UZ VA VC VE VG VI VN VU WF WS YE YT ZA ZM ZW";

// ISO 4217 numeric currency codes (Debian's iso-codes 4.15).
constexpr std::array<short, 181> kCurrencies{
  8, 12, 32, 36, 44, 48, 50, 51, 52, 60, 64, 68, 72, 84, 90, 96, 104, 108, 116, 124, 132, 136, 144, 152, 156, 170, 174,
  188, 191, 192, 203, 208, 214, 222, 230, 232, 238, 242, 262, 270, 292, 320, 324, 328, 332, 340, 344, 348, 352, 356,
  360, 364, 368, 376, 388, 392, 398, 400, 404, 408, 410, 414, 417, 418, 422, 426, 430, 434, 446, 454, 458, 462, 480,
  484, 496, 498, 504, 512, 516, 524, 532, 533, 548, 554, 558, 566, 578, 586, 590, 598, 600, 604, 608, 634, 643, 646,
  654, 682, 690, 694, 702, 704, 706, 710, 728, 748, 752, 756, 760, 764, 776, 780, 784, 788, 800, 807, 818, 826, 834,
  840, 858, 860, 882, 886, 901, 925, 926, 927, 928, 929, 930, 931, 932, 933, 934, 936, 938, 940, 941, 943, 944, 946,
  947, 948, 949, 950, 951, 952, 953, 955, 956, 957, 958, 959, 960, 961, 962, 963, 964, 965, 967, 968, 969, 970, 971,
  972, 973, 975, 976, 977, 978, 979, 980, 981, 984, 985, 986, 990, 994, 997, 999,
};

// Pairs of AIs that must not meet in one code ("n" stands for any digit):
// they carry the same fact, or one rules the other out.
struct TExclusion
{
  const char *A;
  const char *B;
};
constexpr std::array kExclusions{
  TExclusion{"01", "02"},     TExclusion{"01", "03"},     TExclusion{"01", "37"},     TExclusion{"01", "255"},
  TExclusion{"01", "8006"},   TExclusion{"21", "235"},    TExclusion{"390n", "391n"}, TExclusion{"392n", "393n"},
  TExclusion{"392n", "395n"}, TExclusion{"393n", "395n"}, TExclusion{"395n", "8005"}, TExclusion{"394n", "8111"},
  TExclusion{"420", "421"},   TExclusion{"422", "426"},   TExclusion{"423", "426"},   TExclusion{"424", "426"},
  TExclusion{"425", "426"},   TExclusion{"8017", "8018"},
};

// AIs that GS1 allows only together with (at least one of) others. Each
// line is one requirement; an AI may have several lines, all of which
// must hold.
struct TRequirement
{
  const char *AI;     // "n" stands for any digit
  const char *OneOf;  // AIs, space-separated
};
constexpr std::array kRequirements{
  TRequirement{"02", "37"},
  TRequirement{"37", "02 8026"},
  TRequirement{"10", "01 02 03 8006 8026"},
  TRequirement{"11", "01 02 03 8006 8026"},
  TRequirement{"13", "01 02 03 8006 8026"},
  TRequirement{"15", "01 02 03 8006 8026"},
  TRequirement{"16", "01 02 03 8006 8026"},
  TRequirement{"17", "01 02 03 8006 8026"},
  TRequirement{"21", "01 03 8006"},
  TRequirement{"22", "01"},
  TRequirement{"235", "01"},
  TRequirement{"250", "01"},
  TRequirement{"250", "21"},
  TRequirement{"254", "414"},
  TRequirement{"30", "01 02"},
  // Trade measures go with a GTIN; logistic ones with a GTIN or an SSCC.
  TRequirement{"31nn", "01 02"},
  TRequirement{"32nn", "01 02"},
  TRequirement{"337n", "01 02"},
  TRequirement{"33nn", "00 01 02"},
  TRequirement{"34nn", "00 01 02"},
  TRequirement{"350n", "01 02"},
  TRequirement{"351n", "01 02"},
  TRequirement{"352n", "01 02"},
  TRequirement{"35nn", "00 01 02"},
  TRequirement{"360n", "01 02"},
  TRequirement{"361n", "01 02"},
  TRequirement{"36nn", "00 01 02"},
  // A price of a variable measure trade item: its GTIN and what was
  // measured or counted.
  TRequirement{"392n", "01"},
  TRequirement{"392n", "30 31nn 32nn 35nn 36nn"},
  TRequirement{"393n", "01"},
  TRequirement{"393n", "30 31nn 32nn 35nn 36nn"},
  TRequirement{"395n", "30 31nn 32nn 35nn 36nn"},
  TRequirement{"422", "01 02"},
  TRequirement{"423", "01 02"},
  TRequirement{"424", "01 02"},
  TRequirement{"425", "01 02"},
  TRequirement{"426", "01 02"},
  TRequirement{"430n", "00"},
  TRequirement{"431n", "00"},
  TRequirement{"432n", "00"},
  TRequirement{"7041", "00"},
  TRequirement{"71n", "01"},
  TRequirement{"7240", "01 8006"},
  TRequirement{"8111", "255"},
};

// GS1 Digital Link: the primary keys of a URI path and the qualifiers that
// may follow each, in this order, each one at most once. A key with two
// lines takes the qualifiers of one line only.
struct TDigitalLinkKey
{
  const char *Key;
  const char *Qualifiers;  // space-separated, in path order
};
constexpr std::array kDigitalLinkKeys{
  TDigitalLinkKey{"00", ""},       TDigitalLinkKey{"01", "22 10 21"}, TDigitalLinkKey{"01", "235"},
  TDigitalLinkKey{"253", ""},      TDigitalLinkKey{"255", ""},        TDigitalLinkKey{"401", ""},
  TDigitalLinkKey{"402", ""},      TDigitalLinkKey{"414", "254"},     TDigitalLinkKey{"414", "7040"},
  TDigitalLinkKey{"417", "7040"},  TDigitalLinkKey{"8003", ""},       TDigitalLinkKey{"8004", ""},
  TDigitalLinkKey{"8006", "22 10 21"}, TDigitalLinkKey{"8010", "8011"}, TDigitalLinkKey{"8013", ""},
  TDigitalLinkKey{"8017", "8019"}, TDigitalLinkKey{"8018", "8019"},
};
// clang-format on

constexpr QStringView kCset82 = u"!\"%&'()*+,-./0123456789:;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
constexpr QStringView kCset32 = u"23456789ABCDEFGHJKLMNPQRSTUVWXYZ";

bool IsDigit(QChar c)
{
  return c >= u'0' && c <= u'9';
}

bool InCharset(QChar c, TGs1Charset charset)
{
  const char16_t u = c.unicode();
  switch (charset) {
  case C::Numeric: return IsDigit(c);
  case C::Cset82: return kCset82.contains(c);
  case C::Cset39: return IsDigit(c) || (u >= u'A' && u <= u'Z') || u == u'#' || u == u'-' || u == u'/';
  case C::Cset64: return IsDigit(c) || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'-' || u == u'_';
  }
  return false;
}

// Set 64 is base64 with "=" as padding: up to two at the end only.
bool InCset64(QStringView text)
{
  qsizetype end = text.size();
  while (end > 0 && text[end - 1] == u'=' && text.size() - end < 2)
    --end;
  if (end == 0)
    return false;
  for (qsizetype i = 0; i < end; ++i)
    if (!InCharset(text[i], C::Cset64))
      return false;
  return true;
}

// "n" in a pattern stands for any digit.
bool Matches(QStringView ai, QLatin1StringView pattern)
{
  if (ai.size() != pattern.size())
    return false;
  for (qsizetype i = 0; i < ai.size(); ++i)
    if (pattern[i] != QLatin1Char('n') ? ai[i] != QChar(pattern[i]) : !IsDigit(ai[i]))
      return false;
  return true;
}

QString Label(const QString &ai)
{
  return u'(' + ai + u')';
}

// The table expanded: every AI by its number.
const QHash<QString, TGs1Ai> &Table()
{
  static const QHash<QString, TGs1Ai> table = [] {
    QHash<QString, TGs1Ai> result;
    for (const TAiDef &def : kTable) {
      const QString base = QString::fromLatin1(def.AI);
      const char from = def.From != 0 ? def.From : '\0';
      const char to = def.From != 0 ? def.To : '\0';
      for (char last = from; last <= to; ++last) {
        TGs1Ai ai;
        ai.AI = def.From != 0 ? base + QLatin1Char(last) : base;
        ai.Title = QString::fromUtf8(def.Title);
        ai.Number = def.Number;
        for (const TPartDef &part : def.Parts) {
          if (part.Max == 0)
            break;
          ai.Parts.push_back(TGs1Part{part.Charset, part.Min, part.Max, part.Rule});
          ai.MinLength += part.Min;
          ai.MaxLength += part.Max;
        }
        const int prefix = ai.AI.first(2).toInt();
        ai.Predefined = prefix <= 4 || (prefix >= 11 && prefix <= 20) || (prefix >= 31 && prefix <= 36) || prefix == 41;
        result.insert(ai.AI, ai);
        if (def.From == 0)
          break;
      }
    }
    return result;
  }();
  return table;
}

bool IsCountry(int code)
{
  return std::binary_search(kCountries.begin(), kCountries.end(), code);
}

bool ValidDate(int year, int month, int day, bool wholeMonth)
{
  if (month < 1 || month > 12)
    return false;
  const int days = QDate(year, month, 1).daysInMonth();
  return (day >= 1 && day <= days) || (wholeMonth && day == 0);
}

bool ValidTime(int hours, int minutes)
{
  return hours >= 0 && hours <= 23 && minutes >= 0 && minutes <= 59;
}

// ISO 13616: two letters of a country, two check digits, up to 30 letters
// and digits; moved round and read as a number, it leaves 1 modulo 97.
bool IsIban(QStringView iban)
{
  if (iban.size() < 5)
    return false;
  for (qsizetype i = 0; i < iban.size(); ++i) {
    const QChar c = iban[i];
    const bool letter = c >= u'A' && c <= u'Z';
    if (i < 2 ? !letter : i < 4 ? !IsDigit(c) : !(letter || IsDigit(c)))
      return false;
  }
  const QString country = iban.first(2).toString();
  if (!QLatin1StringView(kCountriesAlpha2).contains(country))
    return false;
  int remainder = 0;
  const QString moved = iban.mid(4).toString() + iban.first(4).toString();
  for (QChar c : moved) {
    const int value = IsDigit(c) ? c.digitValue() : c.unicode() - u'A' + 10;
    remainder = (value >= 10 ? remainder * 100 : remainder * 10) + value;
    remainder %= 97;
  }
  return remainder == 1;
}

// Checks one part's content rule; `element` takes the date it names.
bool CheckRule(TGs1Rule rule, QStringView part, TGs1Element &element, const QDate &today, QString &what)
{
  const auto number = [&](qsizetype from, qsizetype length) { return part.mid(from, length).toInt(); };
  switch (rule) {
  case R::None: return true;
  case R::CheckDigit:
    what = QStringLiteral("Wrong Check Digit In ");
    return TGs1AiTable::CheckDigit(part.chopped(1)) == part.back().digitValue();
  case R::CheckPair:
    what = QStringLiteral("Wrong Check Characters In ");
    return part.size() >= 3 && TGs1AiTable::CheckPair(part.chopped(2)) == part.last(2);
  case R::Date:
  case R::DateOrMonth: {
    what = QStringLiteral(" Is Not A Date");
    if (part.size() != 6)
      return false;
    const int year = TGs1ElementString::Year(number(0, 2), today);
    const int month = number(2, 2);
    const int day = number(4, 2);
    if (!ValidDate(year, month, day, rule == R::DateOrMonth))
      return false;
    if (!element.Date)
      element.Date = QDate(year, month, day == 0 ? QDate(year, month, 1).daysInMonth() : day);
    return true;
  }
  case R::LongDate:
  case R::LongDateTime: {
    what = QStringLiteral(" Is Not A Date");
    const int year = number(0, 4);
    if (!ValidDate(year, number(4, 2), number(6, 2), false))
      return false;
    if (rule == R::LongDateTime && !ValidTime(number(8, 2), number(10, 2))) {
      what = QStringLiteral(" Is Not A Time");
      return false;
    }
    if (!element.Date)
      element.Date = QDate(year, number(4, 2), number(6, 2));
    return true;
  }
  case R::Time:
    what = QStringLiteral(" Is Not A Time");
    return part.size() == 4 && ValidTime(number(0, 2), number(2, 2));
  case R::Hour: what = QStringLiteral(" Is Not A Time"); return number(0, 2) <= 23;
  case R::MinuteSecond:
    what = QStringLiteral(" Is Not A Time");
    return (part.size() == 2 || part.size() == 4) && number(0, 2) <= 59 && (part.size() == 2 || number(2, 2) <= 59);
  case R::Country: what = QStringLiteral(" Is Not An ISO Country Code"); return IsCountry(number(0, 3));
  case R::Countries:
    what = QStringLiteral(" Is Not An ISO Country Code");
    if (part.size() % 3 != 0)
      return false;
    for (qsizetype i = 0; i < part.size(); i += 3)
      if (!IsCountry(number(i, 3)))
        return false;
    return true;
  case R::Currency:
    what = QStringLiteral(" Is Not An ISO Currency Code");
    return std::binary_search(kCurrencies.begin(), kCurrencies.end(), number(0, 3));
  case R::CountryAlpha2:
    what = QStringLiteral(" Is Not An ISO Country Code");
    return part.size() == 2 && part[0].isUpper() && part[1].isUpper() &&
      QLatin1StringView(kCountriesAlpha2).contains(part.toString());
  case R::YesNo: what = QStringLiteral(" Must Be 0 Or 1"); return part == u"0" || part == u"1";
  case R::Iban: what = QStringLiteral(" Is Not An IBAN"); return IsIban(part);
  case R::LatLong:
    what = QStringLiteral(" Is Not A Latitude And Longitude");
    return part.first(10).toLongLong() <= 1800000000LL && part.mid(10).toLongLong() <= 3600000000LL;
  case R::NoLeadingZero: what = QStringLiteral(" Starts With 0"); return part.front() != u'0';
  case R::Pieces: {
    what = QStringLiteral(" Names No Piece Of Its Total");
    const int piece = number(0, 2);
    const int total = number(2, 2);
    return piece >= 1 && piece <= total;
  }
  case R::Minus: what = QStringLiteral(" Holds A Character Not Allowed"); return part.isEmpty() || part == u"-";
  case R::Slash: what = QStringLiteral(" Holds A Character Not Allowed"); return part == u"/";
  case R::BiologicalSex:
    what = QStringLiteral(" Is Not A Sex Code");
    return part == u"0" || part == u"1" || part == u"2" || part == u"9";
  }
  return false;
}

// Whole digits with leading zeros dropped ("0" stays).
QString Whole(QStringView digits)
{
  qsizetype first = 0;
  while (first + 1 < digits.size() && digits[first] == u'0')
    ++first;
  return digits.mid(first).toString();
}

// `digits` with `decimals` of them after the point, exactly.
QString DecimalText(QStringView digits, int decimals)
{
  if (decimals == 0)
    return Whole(digits);
  QString padded = digits.toString();
  if (padded.size() <= decimals)
    padded = QString(decimals + 1 - padded.size(), u'0') + padded;
  const qsizetype point = padded.size() - decimals;
  return Whole(QStringView(padded).first(point)) + u'.' + padded.mid(point);
}

// A measure or amount AI whose last digit is its decimals: its family
// ("310" for 3103), else empty. Two members of a family are the same fact.
QStringView Family(const QString &ai)
{
  if (ai.size() == 4 && ai[0] == u'3' && ((ai[1] >= u'1' && ai[1] <= u'6') || ai[1] == u'9'))
    return QStringView(ai).first(3);
  return {};
}

QString Names(const QList<QLatin1StringView> &ais)
{
  QString text;
  for (qsizetype i = 0; i < ais.size(); ++i) {
    if (i > 0)
      text += i + 1 == ais.size() ? QStringLiteral(" Or ") : QStringLiteral(", ");
    text += u'(' + QString(ais[i]) + u')';
  }
  return text;
}

}  // namespace

const TGs1Ai *TGs1AiTable::Find(QStringView ai)
{
  const auto &table = Table();
  const auto found = table.constFind(ai.toString());
  return found == table.constEnd() ? nullptr : &found.value();
}

const TGs1Ai *TGs1AiTable::Match(QStringView data)
{
  for (qsizetype length = 2; length <= 4 && length <= data.size(); ++length)
    if (const TGs1Ai *ai = Find(data.first(length)))
      return ai;
  return nullptr;
}

QStringList TGs1AiTable::All()
{
  QStringList all = Table().keys();
  all.sort();
  return all;
}

TGs1Error TGs1AiTable::CheckValue(TGs1Element &element, const QDate &today, QString &text)
{
  const TGs1Ai *ai = Find(element.AI);
  const QString label = Label(element.AI);
  if (!ai) {
    text = QStringLiteral("Unknown AI ") + label;
    return TGs1Error::UnknownAI;
  }
  const QString &value = element.Value;
  if (value.size() < ai->MinLength || value.isEmpty()) {
    text = label + QStringLiteral(" Is Cut Short");
    return TGs1Error::CutShort;
  }
  if (value.size() > ai->MaxLength) {
    text = label + QStringLiteral(" Is Too Long");
    return TGs1Error::TooLong;
  }
  element.Title = ai->Title;
  element.Date.reset();
  element.Decimal.clear();

  qsizetype pos = 0;
  for (std::size_t i = 0; i < ai->Parts.size(); ++i) {
    const TGs1Part &part = ai->Parts[i];
    const bool last = i + 1 == ai->Parts.size();
    const qsizetype length = last ? value.size() - pos : std::min<qsizetype>(part.Max, value.size() - pos);
    const QStringView piece = QStringView(value).mid(pos, length);
    pos += length;
    if (piece.size() < part.Min || piece.size() > part.Max) {
      text = label + (piece.size() < part.Min ? QStringLiteral(" Is Cut Short") : QStringLiteral(" Is Too Long"));
      return piece.size() < part.Min ? TGs1Error::CutShort : TGs1Error::TooLong;
    }
    if (piece.isEmpty())
      continue;  // an optional part left out
    const bool charsetOk = part.Charset == C::Cset64
      ? InCset64(piece)
      : std::all_of(piece.begin(), piece.end(), [&](QChar c) { return InCharset(c, part.Charset); });
    if (!charsetOk) {
      text = label +
        (part.Charset == C::Numeric ? QStringLiteral(" Must Be Digits")
                                    : QStringLiteral(" Holds A Character Not Allowed"));
      return TGs1Error::WrongKind;
    }
    QString what;
    if (!CheckRule(part.Rule, piece, element, today, what)) {
      const bool checkCharacters = part.Rule == R::CheckDigit || part.Rule == R::CheckPair;
      text = checkCharacters ? what + label : label + what;
      return checkCharacters ? TGs1Error::CheckDigit : TGs1Error::WrongKind;
    }
  }

  const int decimals = element.AI.back().digitValue();
  switch (ai->Number) {
  case TNumber::None: break;
  case TNumber::Whole: element.Decimal = Whole(value); break;
  case TNumber::Decimals: element.Decimal = DecimalText(value, decimals); break;
  case TNumber::AfterCurrency: element.Decimal = DecimalText(QStringView(value).mid(3), decimals); break;
  }
  return TGs1Error::None;
}

TGs1Error TGs1AiTable::CheckTogether(std::vector<TGs1Element> &elements, QString &text)
{
  const QString scanOwn = QStringLiteral(", Scan The Item's Own Barcode");
  // Repeats: the same value again is dropped, another value is a conflict.
  for (std::size_t i = 0; i < elements.size(); ++i) {
    for (std::size_t j = i + 1; j < elements.size();) {
      if (elements[j].AI != elements[i].AI) {
        ++j;
        continue;
      }
      if (elements[j].Value != elements[i].Value) {
        text =
          Label(elements[i].AI) + QStringLiteral(" And ") + Label(elements[j].AI) + QStringLiteral(" Differ") + scanOwn;
        return TGs1Error::Conflict;
      }
      elements.erase(elements.begin() + static_cast<std::ptrdiff_t>(j));
    }
  }
  const auto conflict = [&](const QString &a, const QString &b) {
    text = Label(a) + QStringLiteral(" And ") + Label(b) + QStringLiteral(" Exclude Each Other") + scanOwn;
    return TGs1Error::Conflict;
  };
  for (std::size_t i = 0; i < elements.size(); ++i) {
    for (std::size_t j = i + 1; j < elements.size(); ++j) {
      const QString &a = elements[i].AI;
      const QString &b = elements[j].AI;
      const QStringView family = Family(a);
      if (!family.isEmpty() && family == Family(b))
        return conflict(a, b);
      for (const TExclusion &pair : kExclusions) {
        const QLatin1StringView x(pair.A);
        const QLatin1StringView y(pair.B);
        if ((Matches(a, x) && Matches(b, y)) || (Matches(a, y) && Matches(b, x)))
          return conflict(a, b);
      }
    }
  }
  for (const TGs1Element &element : elements) {
    for (const TRequirement &requirement : kRequirements) {
      if (!Matches(element.AI, QLatin1StringView(requirement.AI)))
        continue;
      const QList<QLatin1StringView> oneOf = QLatin1StringView(requirement.OneOf).tokenize(u' ').toContainer();
      const bool met = std::any_of(elements.begin(), elements.end(), [&](const TGs1Element &other) {
        return std::any_of(oneOf.begin(), oneOf.end(), [&](QLatin1StringView ai) { return Matches(other.AI, ai); });
      });
      if (!met) {
        text = Label(element.AI) + QStringLiteral(" Needs ") + Names(oneOf) + scanOwn;
        return TGs1Error::Pairing;
      }
    }
  }
  return TGs1Error::None;
}

bool TGs1AiTable::IsPrimaryKey(QStringView ai)
{
  return std::any_of(kDigitalLinkKeys.begin(), kDigitalLinkKeys.end(),
                     [&](const TDigitalLinkKey &key) { return ai == QLatin1StringView(key.Key); });
}

bool TGs1AiTable::AreQualifiers(QStringView key, const QStringList &qualifiers)
{
  for (const TDigitalLinkKey &line : kDigitalLinkKeys) {
    if (key != QLatin1StringView(line.Key))
      continue;
    // The qualifiers must be a subsequence of the line, in its order.
    const QList<QLatin1StringView> allowed = QLatin1StringView(line.Qualifiers).tokenize(u' ').toContainer();
    qsizetype next = 0;
    bool fits = true;
    for (const QString &qualifier : qualifiers) {
      while (next < allowed.size() && allowed[next] != qualifier)
        ++next;
      if (next == allowed.size()) {
        fits = false;
        break;
      }
      ++next;
    }
    if (fits)
      return true;
  }
  return false;
}

QString TGs1AiTable::CheckPair(QStringView text)
{
  // Each character's place in set 82 times a prime, the rightmost
  // character weighted 2, the next 3, 5, 7, ...; the sum modulo 1021 as
  // two characters of set 32.
  static constexpr std::array<int, 23> kPrimes{2,  3,  5,  7,  11, 13, 17, 19, 23, 29, 31, 37,
                                               41, 43, 47, 53, 59, 61, 67, 71, 73, 79, 83};
  int sum = 0;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const qsizetype place = kCset82.indexOf(text[i]);
    const qsizetype fromRight = n - 1 - i;
    if (place < 0 || fromRight >= qsizetype(kPrimes.size()))
      return {};
    sum += int(place) * kPrimes[std::size_t(fromRight)];
  }
  sum %= 1021;
  return QString(kCset32[sum / 32]) + kCset32[sum % 32];
}

int TGs1AiTable::CheckDigit(QStringView digits)
{
  int sum = 0;
  int weight = 3;
  for (qsizetype i = digits.size() - 1; i >= 0; --i) {
    sum += digits[i].digitValue() * weight;
    weight = 4 - weight;
  }
  return (10 - sum % 10) % 10;
}
