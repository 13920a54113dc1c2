// The one answer to "is this key's row there": whether the reference sets
// hold the row in the current server session's whole answer. Every build,
// fill and send of an order asks here, whatever its source (a form, the
// pocket, an order file, a table row, a book), so that none of them takes a
// row for there, or for gone, where another would not.
//
// The sets hold one session's answer at a time. From a login, or a reconnect
// to a session the server began afresh, until that session's answer is read,
// they hold the old session's rows (or none): those are no answer. A row
// found there may be one that left, a row missing may be one coming back,
// and the lists are being updated. Once the answer is read, a row is there
// or gone; a set or a column the answer does not hold holds no row.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "terminal/orders/OrderServices.h"
#include "terminal/tables/ReferenceHold.h"

class CTRow;

namespace kestra::orders {

enum class RowState {
    There,   // in the current session's whole answer
    Gone,    // the current session's whole answer does not hold it
    Unread,  // the current session's answer is still to be read
};

// The reference sets held, as one answer, for as long as this lives.
class ReferenceAnswer {
public:
    // Holds the sets (OrderServices::HoldReferenceSets): taken before any
    // rows lock, again by a thread that holds them already. A reload under
    // way is waited for; with `wait` false it is not, and nothing is held:
    // every row is then Unread.
    explicit ReferenceAnswer(const OrderServices& services, bool wait = true);

    // Whether the sets hold the current session's whole answer.
    bool Current() const { return m_reading.Whole(); }
    // Which answer the sets hold: two answers Current with the same number
    // are one, whatever reconnects came between them (a server that named
    // the same session again); a session begun or an answer read since
    // gives another.
    std::uint64_t Number() const { return m_reading.Answer(); }
    // The row of the reference set `set` that `key` names: the row with that
    // key, or with `column` the first row whose cell there holds it. An
    // empty key names no row.
    RowState Row(std::string_view set, std::string_view column, std::string_view key) const;
    // As Row; a row There is handed to `read` under its set's rows lock.
    RowState Read(std::string_view set, std::string_view column, std::string_view key,
                  const std::function<void(const CTRow&)>& read) const;
    // A code of a dictionary the answer carries (the multi-leg instruments),
    // `listed` or not in it as the sets hold it now.
    RowState Code(bool listed) const;

private:
    const OrderServices& m_services;
    tables::ReferenceReading m_reading;
};

// What stops an order on a row that is not There, in the trader's words:
// the lists being updated while Unread; "<caption> <entry> больше не
// доступен" once Gone. Empty for a row There.
std::string RowRefusal(RowState state, std::string_view caption, std::string_view entry);

}  // namespace kestra::orders
