#pragma once

// All wire records exchanged with the server's mobile interface, and the
// serializer that reads and writes them.
#include "values/currency.h"
#include "web/jsonserializer.h"
#include "web/systeminfo.h"
#include "web/webbarcode.h"
#include "web/weblabelprint.h"
#include "web/webpickinglist.h"
#include "web/webpickinglistline.h"
#include "web/webpickinglistlinedelivery.h"
#include "web/webpodelivery.h"
#include "web/webproduct.h"
#include "web/webpurchaseorder.h"
#include "web/webpurchaseorderline.h"
#include "web/webreordercode.h"
#include "web/webscanitem.h"
#include "web/webstock.h"
#include "web/webstocklocation.h"
