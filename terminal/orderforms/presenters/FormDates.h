// The dates and times the order forms show in their pickers: a stored date
// or time as the transaction's build reads it, and today or now where none
// is stored.
#pragma once
#include <string>

namespace kestra::orderforms {

// Today's date as "YYYYMMDD" (local time).
std::string TodayText();
// The time now as "HHMMSS" (local time).
std::string NowTimeText();
// What a picker of an order (of `kind`) is to show of its stored "StopDate"
// or "ActivationTime": today or now where none is stored (a new order's
// default); the date or time the build takes, as the picker writes it
// ("YYYYMMDD", "HHMMSS"); and a text the build refuses as it is, which the
// picker does not hold (it shows none and the form names the text), never
// padded, cut or replaced by today or now. A date picker holds what the
// build's reader of dates takes, a time picker only "HHMMSS".
std::string DateToShow(const std::string& stored);
std::string TimeToShow(int kind, const std::string& stored);

}  // namespace kestra::orderforms
