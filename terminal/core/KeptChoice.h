// The one rule by which a list that is filled, or filled again, settles its
// entry, for every list of every form, dialog and page: the choice kept (the
// trader's, or the one the window loaded), found by its key; none when the
// list no longer offers it, and that choice named, never replaced by
// another entry; a list's default (its first entry) only where nothing was
// ever chosen: a new order, a new alert.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace kestra {

struct KeptPick {
    int index = -1;     // the entry chosen; -1: none
    bool gone = false;  // the choice kept is not listed: named until the trader chooses
};

// The entry of a list of `count` entries, each keyed by `keyAt`, for the
// choice kept (`kept`: its key; empty: nothing was ever chosen). `fallback`
// is the entry where nothing was ever chosen (-1: none, the list takes no
// default); it stands in for nothing else.
KeptPick PickKept(int count, const std::function<std::string(int)>& keyAt, std::string_view kept, int fallback);

}  // namespace kestra
