// The values a window gave its controls that the controls could not take
// whole (an order's twelve-character client code in a five-character edit,
// an alert's target value longer than its edit, a stored date no picker
// shows, a stored side neither of a pair of radios stands for). One place
// keeps them, for the order forms, their linked-order panels, the position
// set-up and the SMS alert editor alike: each value is kept whole by its
// control's number (or, shown by several controls together, by its name)
// while the controls show none, it is named in the trader's words, it is
// released when the trader gives a control of it a value of his own, and
// while one is kept what the window sends waits. No control ever cuts or
// changes what it was given.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kestra {

// Whether a byte is one no text of the system may carry: a control byte
// (below 0x20, or 0x7F), or 0x98, which Windows-1251 does not define.
bool UntakenByte(char c);

// The trader's words for a value a field or a control does not take, the
// same wherever it is refused (a transaction's build, a form, a dialog): one
// longer than the `width` characters it holds, and one it does not read.
std::string ValueTooWideText(const std::string& value, const std::string& caption, int width);
std::string ValueNotReadText(const std::string& value, const std::string& caption);
// The words for a value carrying a byte no text of the system carries (UntakenByte).
std::string ValueByteText(const std::string& caption);
// The words for a value a control could not take: too wide for its `width`
// characters when it is longer, else (`width` 0, a picker given no date that
// exists) not read; a value carrying a byte no text of the system carries,
// by that byte.
std::string NotTakenText(const std::string& value, const std::string& caption, int width);

class UntakenValues {
public:
    // The control `id` was given `value`, which it shows whole (`taken`) or
    // not at all: a value not taken is kept, with the `width` of characters
    // the control holds (0: it holds no such value at all, as a picker holds
    // no date that does not exist); a value taken releases what the control
    // held. Returns `taken`.
    bool Give(int id, const std::string& value, bool taken, int width = 0);
    // The controls `ids` show one value together (a pair of radios, check
    // boxes, a list of codes), `value`, which the window calls `name`: one
    // they show none of (not `taken`) is kept whole for all of them alike;
    // one taken releases what they held. Returns `taken`.
    bool Give(const std::string& name, std::vector<int> ids, const std::string& value, bool taken);
    // The trader gave the control his own value (he typed, he picked, he
    // clicked): what it held, alone or with the controls it shows it with,
    // is no longer the window's. True when it held one.
    bool Release(int id);
    // The window gave the value it calls `name` itself: the one kept is no
    // longer the window's. True when one was kept.
    bool Release(std::string_view name);
    void Clear()
    {
        m_held.clear();
        m_shared.clear();
    }

    // Whether the control holds a value, its own or one it shows with others.
    bool Holds(int id) const;
    // Whether the control holds a value of its own.
    bool HoldsOwn(int id) const { return m_held.count(id) != 0; }
    // Whether the value the window calls `name` is kept.
    bool Holds(std::string_view name) const { return m_shared.find(name) != m_shared.end(); }
    // The value the window calls `name`: the one kept whole, else `shown`,
    // what its controls give.
    std::string ValueOr(std::string_view name, std::string shown) const;
    bool Empty() const { return m_held.empty() && m_shared.empty(); }
    // The controls holding a value of their own, by number.
    std::vector<int> Controls() const;
    // The value the control stands for: the one of its own it could not
    // take, else `shown`, what it shows.
    std::string ValueOr(int id, std::string shown) const;
    // What names the value of its own the control `id` holds, under the
    // control's `caption`; empty when it holds none.
    std::string Named(int id, const std::string& caption) const;

    // A value kept for several controls: what the window calls it, the
    // controls that show it, and the value whole.
    struct Shared {
        std::string name;
        std::vector<int> ids;
        std::string value;
    };
    // The values kept for several controls, by name. The window names each
    // as its own reader of the value words it.
    std::vector<Shared> SharedValues() const;

private:
    struct Held {
        std::string value;
        int width = 0;
    };
    std::map<int, Held> m_held;
    std::map<std::string, Shared, std::less<>> m_shared;
};

}  // namespace kestra
