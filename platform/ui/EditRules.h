// The key rules of the shared input controls as plain functions: what a
// typed character does to an edit's text and selection, whether it is
// refused and whether that beeps, and the completion of combo-box text.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestra {

inline constexpr char kBackspace = 8;

// An edit's text (Windows-1251) and selection; start == end is a caret.
struct EditState {
    std::string text;
    int selStart = 0;
    int selEnd = 0;
    friend bool operator==(const EditState&, const EditState&) = default;
};

struct KeyOutcome {
    bool accepted = false;  // false: the character is swallowed
    bool beep = false;
    EditState state;  // the edit afterwards (unchanged when refused)
};

// What the edit itself does with a character: the selection is replaced by
// it; backspace deletes the selection or the character before the caret.
EditState InsertChar(const EditState& s, char c);

struct NumEditOptions {
    bool allowMinus = false;
    int maxDigits = 9;
    bool realMode = false;
    int decimals = 0;
    bool readOnly = false;
};

// What the edit itself does with a character its rule let through, at its
// limit of `limit` characters (0 or less: none): the character replaces the
// selection, and where that would make the text longer than the limit the
// edit inserts nothing. So a full edit takes no character typed with no
// selection, wherever its caret stands, and a key typed over selected text
// replaces it. A rule that would leave a text longer than the limit is
// refused the same way: nothing the edit holds is cut to fit.
KeyOutcome WithinLimit(const EditState& before, char c, const KeyOutcome& ruled, int limit);

// Text put into an edit at once (pasted from the clipboard or the
// selection, dropped): each character goes through the edit's `rule` and its
// limit of `limit` characters as if typed in turn, the first over the
// selection. A character `passedOver` names (one the edit writes itself: a
// time's ":", a number's digit groups) is left out, as typing it would leave
// it out; any other the rule or the limit refuses refuses the whole text:
// the edit stays as it was, with a beep. Nothing is cut to fit or taken in
// part; a control character (a line break) is refused as no key types it.
KeyOutcome PasteThrough(const EditState& before, std::string_view text,
                        const std::function<KeyOutcome(const EditState&, char)>& rule, int limit,
                        const std::function<bool(char)>& passedOver = {});

// A number edit: digits, one separator in real mode, a leading minus when
// allowed; limits on decimals and digits; the text normalised after a key.
KeyOutcome NumEditKey(const EditState& before, char c, const NumEditOptions& options);

// The text a number edit shows for a value ("%.*f", blanks between groups
// of three digits when asked).
std::string FormatNumEditValue(double value, int decimals, bool groupDigits);

// A time-of-day edit: digits and backspace pass, other characters are
// swallowed silently; after a digit the text becomes HH:MM:SS.
KeyOutcome DateEditKey(const EditState& before, char c);

// A password edit: backspace, digits and Latin letters pass; others beep.
bool PwdEditAccepts(char c);

// Completion of an edit-style combo box: the first item (in list order)
// that begins with the typed text, compared without regard to case.
struct Completion {
    int index = -1;  // -1: none
    EditState state;
};
// `typed` is the edit after the keystroke. Found: the item's text with the
// completed tail selected (or the typed selection kept when the caret was
// not at the end of the typed text).
Completion CompleteComboText(const std::vector<std::string>& items, const EditState& typed);

}  // namespace kestra
