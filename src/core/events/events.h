#pragma once

// The event bus and the whole event catalogue, for screens and their tasks.

#include "events/eventbus.h"

#include "events/busyevent.h"
#include "events/codeevent.h"
#include "events/errorevent.h"
#include "events/finishedevent.h"
#include "events/labelprintevent.h"
#include "events/locationevent.h"
#include "events/notfoundevent.h"
#include "events/pickinglistevent.h"
#include "events/picknoevent.h"
#include "events/ponoevent.h"
#include "events/productevent.h"
#include "events/purchaseorderevent.h"
#include "events/purchaseorderlineevent.h"
#include "events/quantityevent.h"
