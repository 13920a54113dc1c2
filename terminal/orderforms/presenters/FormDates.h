// The dates and times the order forms show in their pickers: what a stored
// "YYYYMMDD" or "HHMMSS" gives, and today or now when it gives nothing.
#pragma once
#include <string>

namespace kestra::orderforms {

// Today's date as "YYYYMMDD" (local time).
std::string TodayText();
// The time now as "HHMMSS" (local time).
std::string NowTimeText();
// A stored "StopDate" for a date control: trimmed, padded on the right with
// '0' to 8 characters; empty when it is no date that exists.
std::string StoredDateText(const std::string& stored);
// A stored time ("ActivationTime") for a time control: trimmed, ":" removed,
// padded on the right with '0' to 6 characters; empty when it is no time of day.
std::string StoredTimeText(const std::string& stored);
// What a picker is to show of a stored date or time: the date or time it
// names; today or now where none is stored (a new order's default); and
// where the stored text names none that exists, that text as it is, which
// the picker does not take (it shows none and the form names the text),
// never today or now in its place.
std::string DateToShow(const std::string& stored);
std::string TimeToShow(const std::string& stored);

}  // namespace kestra::orderforms
