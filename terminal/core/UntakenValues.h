// The values a window gave its controls that the controls could not take
// whole (an order's twelve-character client code in a five-character edit,
// an alert's target value longer than its edit, a stored date no picker
// shows). One place keeps them, for the order forms, their linked-order
// panels, the position set-up and the SMS alert editor alike: each value is
// kept whole by its control's number while the control shows none, it is
// named in the trader's words, it is released when the trader gives the
// control a value of his own, and while one is kept what the window sends
// waits. No control ever cuts or changes what it was given.
#pragma once
#include <map>
#include <string>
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
    // The trader gave the control his own value (he typed, he picked): what
    // it held is no longer the window's. True when it held one.
    bool Release(int id);
    void Clear() { m_held.clear(); }

    bool Holds(int id) const { return m_held.count(id) != 0; }
    bool Empty() const { return m_held.empty(); }
    // The controls holding a value, by number.
    std::vector<int> Controls() const;
    // The value the control stands for: the one it could not take, else
    // `shown`, what it shows.
    std::string ValueOr(int id, std::string shown) const;
    // What names the value the control `id` holds, under the control's
    // `caption`; empty when it holds none.
    std::string Named(int id, const std::string& caption) const;

private:
    struct Held {
        std::string value;
        int width = 0;
    };
    std::map<int, Held> m_held;
};

}  // namespace kestra
