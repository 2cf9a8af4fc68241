#pragma once

#include <QString>

#include <exception>

// The text of an exception, for error events, error overlays and the general
// error report: every place that turns a caught exception into words calls
// this.
//
// Server failures are put in the terms of shop-floor staff (what failed and
// what to do), with the technical detail in brackets for whoever they ask
// for help. Any other std::exception gives its what(); anything else, and an
// empty pointer, "Unknown error".
//
//   } catch (...) {
//     Report(ExceptionText(std::current_exception()));
//   }
//
// Never throws. Safe from any thread.
QString ExceptionText(const std::exception_ptr &failure);
