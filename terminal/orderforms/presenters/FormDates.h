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

}  // namespace kestra::orderforms
