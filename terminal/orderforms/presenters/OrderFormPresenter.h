// What every order form does the same way: the form's controls are numbered
// (the same number for the same role in every form), the presenter reads and
// writes them through a view and keeps no order of its own; the order window
// owns the order and gives the presenter its host.
#pragma once
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/core/UntakenValues.h"
#include "terminal/orders/NumberNotation.h"
#include "terminal/orders/OrderCombos.h"
#include "terminal/orders/OrderData.h"
#include "terminal/orders/OrderSend.h"

namespace kestra::orderforms {

// The control ids shared by the forms.
namespace ids {
inline constexpr int kAction = 1329;
inline constexpr int kKind = 1330;
inline constexpr int kNumber = 1379;
inline constexpr int kClient = 1168;
inline constexpr int kClientCode = 1278;
inline constexpr int kFirmAccount = 1169;
inline constexpr int kSecurity = 1355;
inline constexpr int kBuy = 1028;
inline constexpr int kSell = 1029;
inline constexpr int kQuantity = 1031;
inline constexpr int kPrice = 1032;
inline constexpr int kSum = 1033;
inline constexpr int kLimit = 1036;
inline constexpr int kMarket = 1035;
inline constexpr int kKillBalance = 1037;
inline constexpr int kFillOrKill = 1038;
inline constexpr int kComment = 1039;
inline constexpr int kSend = 1377;
inline constexpr int kWithdraw = 1378;
inline constexpr int kPocket = 241;
inline constexpr int kTariffs = 1691;
inline constexpr unsigned kCancelCommand = 2;
inline constexpr unsigned kTestOrdersCommand = 33214;
}  // namespace ids

// What the trader has entered in a form, by control: the text of every edit,
// date and time, the state of every radio and check box, and the entry shown
// in every list (its text; empty: none, or the text typed into a list that
// takes typing).
struct FormEntries {
    std::map<int, std::string> texts;
    std::map<int, bool> checks;
    std::map<int, std::string> lists;
};

// The form's controls by number. Radios and checks are "checked" controls.
class IOrderFormView {
public:
    virtual ~IOrderFormView() = default;
    virtual std::string Text(int id) const = 0;
    // A text the control does not hold whole (Holds) is never cut or changed
    // to fit: the control shows none.
    virtual void SetText(int id, const std::string& text) = 0;
    // Whether the control shows `text` whole: an edit no more characters
    // than its length (TextLimit), a date or time picker only a date
    // ("YYYYMMDD") or time ("HHMMSS") that exists, or none (""); any other
    // control whatever it is given.
    virtual bool Holds(int id, const std::string& text) const = 0;
    // The most characters the edit `id` holds; 0 where there is no such
    // limit (or no edit).
    virtual int TextLimit(int id) const = 0;
    virtual bool Checked(int id) const = 0;
    virtual void SetChecked(int id, bool on) = 0;
    virtual void Enable(int id, bool on) = 0;
    virtual bool IsEnabled(int id) const = 0;
    virtual void Show(int id, bool on) = 0;
    virtual bool IsVisible(int id) const = 0;
    // An edit that shows its text and takes no typing (it stays enabled).
    virtual void SetReadOnly(int id, bool on) = 0;
    virtual bool IsReadOnly(int id) const = 0;
    // The control that has the focus (0: none of the form's).
    virtual int Focused() const = 0;
    // Puts the keyboard focus on a control.
    virtual void SetFocus(int id) = 0;
    // Moves a button horizontally to x, widening it by `grow` on each side.
    virtual void MoveButton(int id, int x, int grow) = 0;
    virtual orders::IOrderCombo& Combo(int id) = 0;
    virtual orders::IOrderText& ClientCodeEdit() = 0;
    // Posts a command to the form itself (it runs after the current event).
    virtual void PostToSelf(unsigned id) = 0;
    // The edit `id` is a number edit of the notation: the user can type or
    // paste only such a number into it.
    virtual void SetNotation(int id, const orders::NumberNotation& notation) = 0;
    // Tells the user what keeps "ВВОД" disabled (empty: nothing does).
    virtual void ShowProblem(const std::string& text) = 0;
    // What is entered in the form's controls, the lists `except` left out.
    virtual FormEntries Entries(const std::vector<int>& except) const = 0;
    // Puts entries back as they were; a list's entry that is no longer
    // listed leaves the list as it is.
    virtual void RestoreEntries(const FormEntries& entries) = 0;
};

// The order window as a form sees it.
class IOrderFormHost {
public:
    virtual ~IOrderFormHost() = default;
    // Null once the window has let go of its order (it is closing).
    virtual orders::COrderData* Order() = 0;
    virtual orders::OrderSendServices& SendServices() = 0;
    // Where the kind choice of another form family goes (command 33195).
    virtual orders::IOrderWindowCommands& WindowCommands() = 0;
    virtual void HideWindow() = 0;
    // Closes the window when the "AutoCloseOrder" setting says so.
    virtual void CloseAfterSend() = 0;
    // Closes the window (Esc).
    virtual void Close() = 0;
    // The session's "tariffs_link" when it is a web address, else empty.
    virtual std::string TariffsLink() const = 0;
    // Opens a web address in the browser; false when it could not.
    virtual bool OpenAddress(const std::string& address) = 0;
};

// What a form keeps of the common behaviour of the forms; the defaults are
// the common behaviour itself, and each form says where it departs from it.
struct FormTraits {
    // An order with the validated mark is sent as soon as the form shows it.
    bool sendsMarkedAtOnce = true;
    // A send of such an order hides the window first, and a failed one
    // closes it as a successful one does.
    bool hidesForMarked = true;
    // Esc closes the order window.
    bool closesOnCancel = true;
    // The hidden test-order command opens the generator on the form's order.
    bool testOrders = false;
    // The control that has the keyboard focus when the form is shown.
    int initialFocus = ids::kKind;
};

// A list of a form whose entries stand for rows of a reference table: the
// list's control, the set, the column holding an entry's key (empty: the
// row's own key), what the rows are ("Инструмент", "Клиент", "Счет") and the
// order's parameter that holds the choice (empty: none the form loads from).
struct RowList {
    int id;
    std::string set;
    std::string column;
    std::string caption;
    std::string param = {};
};

// The head every form saves: the firm user's confirmation rule (when
// `firmConfirmRule`), the typed client code, the display list begun afresh,
// the order number of anything but an entry, then the client, trade account
// and instrument.
void SaveOrderHead(IOrderFormView& view, orders::COrderData& order, bool firmConfirmRule);
// The description's "ИЗМЕНИТЬ №<number>: " for a change and, when the form
// describes executions so, "ИСПОЛНИТЬ №<number>: " for an execution; empty
// otherwise.
std::string ActionPrefix(const orders::COrderData& order, bool execution);

class OrderFormPresenter {
public:
    explicit OrderFormPresenter(IOrderFormView& view, IOrderFormHost& host)
        : m_guard(view, *this), m_view(m_guard), m_host(host)
    {
    }
    virtual ~OrderFormPresenter() = default;
    OrderFormPresenter(const OrderFormPresenter&) = delete;
    OrderFormPresenter& operator=(const OrderFormPresenter&) = delete;

    // What this form keeps of the common behaviour.
    virtual FormTraits Traits() const { return {}; }

    // The form is shown: the order is loaded, the focus set, and an order
    // already validated is sent at once by the forms that do so.
    void InitialUpdate();
    // The form goes away: the entered values go back into the order while
    // the window holds it.
    virtual void Destroy();
    // The test-order command: the order as the form shows it, a quantity of
    // one when none is given; null when the form has no such command, or
    // holds back what it shows (a choice gone, a value not taken), which
    // the trader is told.
    orders::COrderData* PrepareTestOrders();
    // A control's click or selection, or a command.
    virtual void OnCommand(int id);
    // The user's click or choice in a control: the form is brought to the
    // newest reference load first (a refill that waits runs now), then
    // OnCommand; and a list chosen again after its choice was gone lets the
    // send buttons follow the form once more.
    void OnUserCommand(int id);
    // The reference tables were reloaded: the form refills its lists and
    // keeps each choice by its key; everything else entered stays as it
    // was, valid or not. A choice whose key is gone becomes "nothing chosen"
    // in the order too, is named on the form's problem line, and the send
    // buttons stay disabled until the user chooses again. When a refill runs
    // is the program's to decide, once for every form: never while the
    // trader acts (a send and its confirmation among it), and before a
    // command of the trader's on the form acts.
    void RefillLists();
    // What keeps the send buttons disabled: the choices gone (a refill's,
    // an order's) and the values the form's controls could not take whole;
    // empty: nothing.
    std::string GoneChoicesText() const;
    // The user typed into an edit (or set a picker): a value the control
    // could not take is now his to give, and what he gives is the control's
    // (OnTextChanged follows).
    void OnUserText(int id);
    // An edit's text changed.
    virtual void OnTextChanged(int id) { (void)id; }

    virtual void LoadFromOrder() = 0;
    virtual void ApplyKindLayout(bool refill) = 0;
    virtual void UpdateControls() = 0;
    virtual void SaveToOrder() = 0;
    // True when the form's kind list may switch the order to the kind
    // without the form being replaced (TakesInPlace decides).
    virtual bool ServesInPlace(int kind) const = 0;
    // The kind chosen in the kind list stays in this form: one the form
    // serves in place (ServesInPlace) that is of the form's own family or
    // whose text carries no field the form lacks.
    bool TakesInPlace(int kind) const;
    // The lists whose entries stand for reference rows; by default the
    // instrument, client and trade-account lists of the order's kind.
    virtual std::vector<RowList> RowLists() const;
    // The lists whose entries are codes of a dictionary or of the trader's
    // own sets (an elevator, a partner firm, an account group, a linked
    // instrument), keyed by the code: a code the order names that its list
    // lacks is held as "nothing chosen" under the list's parameter (see
    // SettleCode), named and keeps the send buttons off as a row gone does.
    virtual std::vector<RowList> CodeLists() const { return {}; }
    // The buttons that send the order or keep it (disabled while a choice is gone).
    virtual std::vector<int> SendButtons() const { return {ids::kSend, ids::kPocket}; }
    // The controls that give a field of the order's text, each with its
    // field: one is enabled only at a kind whose text carries its field
    // (the table that decides which form serves a kind decides it), whatever
    // the form's own rules would offer.
    struct ControlField {
        int id;
        std::string_view param;
    };
    virtual std::vector<ControlField> ControlFields() const { return {}; }
    bool KindTakesControl(int id) const;
    // Greys each control whose field the order's kind's text does not carry.
    void DisableWhatTheKindLacks();

protected:
    // Whether the order holds `param` as the trader gave it for the field
    // its kind's text has of that name.
    bool Given(std::string_view param) const;
    // True while the form saves for itself, not for the trader's send or
    // pocket (NoteUntouched's trial, the end of a refill): a save that tells
    // the trader something (a command form's refusal) says nothing then.
    bool SavingAside() const { return m_noting || m_savingAside; }

public:
    orders::SendResult Send();
    orders::SendResult Withdraw();
    // "&СНЯТЬ" in the forms whose withdrawal that could not go out stays one
    // (their Parts keep no restore): a question the trader cancelled still
    // leaves the order's action as it was, and the form as it shows it; a
    // withdrawal refused keeps the action, and the form shows it.
    orders::SendResult WithdrawKeepingRefused();
    // The order as entered, copied into the pocket.
    bool Pocket();

protected:
    orders::COrderData* Order() const { return m_host.Order(); }
    // The refill's reload of the lists: the form's values into the order,
    // the choices that are gone made "nothing chosen" there, and the order
    // shown again; the refill then puts back what was entered.
    virtual void ReloadLists()
    {
        SaveForm();
        ForgetGoneChoices();
        LoadFromOrder();
    }
    // The form's values into the order (SaveToOrder), a stored flag or code
    // the form could not take among them, whole (StoredFlag). What the
    // trader has given stays the order's: a field the form writes as it
    // showed it untouched (a default of its own, a value its kind forces, a
    // table's) keeps the value the order holds for that field
    // (KeepWhatWasGiven).
    void SaveForm();
    // The order shown anew in the form (LoadFromOrder), and what the form
    // then shows untouched noted (NoteUntouched).
    void ShowOrder();
    // What the form's save writes while the trader gives nothing: noted
    // whenever the form has just shown the order or saved what it holds
    // (at its first showing, after a send, a refill or a change of kind in
    // place), the yardstick by which a save tells the trader's values from
    // the form's own.
    void NoteUntouched();
    // The order's stored flag or code `param`, which the controls `ids` show
    // (a pair of radios, check boxes, a list), read as the transaction's
    // build reads it: the value it takes, or "" where none is stored (the
    // form's default for a new order then stands). One the build refuses is
    // not taken (null): the controls show none of their choices, the form
    // names it as the build does, and nothing is sent until the trader
    // clicks or chooses one of them; until then the order keeps it whole.
    // One no control of the form shows (no `ids`: a linked order's, which
    // its panel shows) is kept whole alike until the form gives it
    // (KindGivesFlag); naming it and holding the send are then the form's
    // own, as it alone knows where the trader gives it.
    std::optional<std::string> StoredFlag(std::string_view param, std::initializer_list<int> ids);
    // The kind gives the flag its value (a side the kind forces): a stored
    // one not taken is the order's no longer.
    void KindGivesFlag(std::string_view param);
    // Whether the stored `param` is one the form could not take.
    bool FlagHeld(std::string_view param) const { return m_untaken.Holds(param); }
    // The value the stored `param` stands for: the one the form could not
    // take, whole, else `shown`, what its controls give.
    std::string FlagOr(std::string_view param, std::string shown) const
    {
        return m_untaken.ValueOr(param, std::move(shown));
    }
    // True while a refill shows the order again and finds each list's choice
    // again by its key: a handler that runs meanwhile leaves the other
    // choices and the values entered as they are (what it does for the
    // trader's own choice alone, it does not do for the refill's).
    bool Refilling() const { return m_refilling; }
    // After a refill has put back what was entered: what the form computes
    // from its instrument's figures (a sum, pieces, a lot) is computed again
    // from the values kept, with the figures as reloaded. Nothing by default.
    virtual void DeriveAgain() {}
    // Settles a code list just filled (its entries keyed by their codes) by
    // the order's code for it (`code`; the code held as gone when the order
    // holds none): that entry, chosen again should it be back; none, held
    // as gone and named by the code, when the list lacks it. An order that
    // names no code takes the first entry when it is a new order's default
    // (orders::TakesFirstEntry); an order loaded from a row, the pocket or a
    // file holds none, named.
    void SettleCode(int id, std::string_view param, const std::string& code);
    // Settles a code list just filled that chooses nothing for an order that
    // names no code (a new order's too) by the order's `param` (trailing
    // blanks dropped) as SettleCode does, where the order names a code or
    // holds one as gone.
    void SettleStoredCode(int id, std::string_view param);
    // The choices the order holds as gone whose lists show none (a form
    // opened on the order after a change of kind, a code its list lacks):
    // named, and the send buttons held off, as a refill's gone rows are.
    void TakeGoneFromOrder();
    // For a form whose quantity, price and sum follow one another: the trader
    // typed into the edit `id`, one of them, which the others now follow.
    void NoteTyped(int id) { m_typed = id; }
    // The edit of quantity, price or sum typed last; 0: none.
    int TypedEdit() const { return m_typed; }
    // Runs again the handler of the edit typed last (`none` when none of them
    // was typed): it stays as typed, and the others follow it as they did
    // when it was typed, with the figures as they are now.
    void RunTypedAgain(const std::map<int, std::function<void()>>& byEdit, const std::function<void()>& none) const;
    // During a refill: the choices whose rows left their tables become
    // "nothing chosen" in the order, so that the lists filled from it choose
    // nothing in their place.
    void ForgetGoneChoices();
    // Sends the order saved from the form, with the rows it was made from,
    // which the send looks up again.
    orders::SendResult SendSaved();
    // The rows the form's lists hold chosen now (a gone choice included, so
    // that nothing is sent for it).
    std::vector<orders::ChosenRowRef> ChosenRows() const;
    void OnActionChanged();
    void OnKindChanged();
    // The common head of SaveToOrder (SaveOrderHead) and a separator.
    void SaveCommonHead(bool firmConfirmRule);
    void SaveCommonTail();
    // A choice in the client or the trade-account list (`id`): a client
    // refills the accounts, an account becomes the order's, and the controls
    // follow. False for any other control.
    bool OnAccountChoice(int id);
    std::string DescriptionPrefix() const;
    // For the forms that follow the rule: a user's edit of an order under
    // confirmation makes it a change (the values written while loading do
    // not), and the action list shows it. Handlers call it first.
    void ConfirmationBecomesChange();
    // A number edit of the form: the view takes only numbers of the
    // notation, and the caption names the edit when its text is none (a
    // value written by the form from the order, a table row or the pocket).
    // Defined again when the notation changes (another instrument's decimals).
    void DefineNumber(int id, const char* utf8Caption, orders::NumberNotation notation);
    // True when every enabled number edit holds a number of its notation or
    // nothing; otherwise the form names the first one that does not, and
    // "ВВОД" is not to be enabled.
    bool NumbersFit();
    // The number a number edit holds, read as NumbersFit reads it (digit
    // groups dropped, a number of its edit's notation): what the form
    // computes a sum, a count or pieces from is the value it names or sends,
    // never a second, looser reading. An empty edit is 0; a value the check
    // refuses, and an estimate ("~3"), are none.
    std::optional<ExactNumber> NumberOf(int id) const;
    // A value the form shows for its kind that another kind's form would
    // read as its own (a limit, a declared margin, which two kinds name
    // alike): held in the order for the way back to this kind, whatever
    // kinds come between; taken back once by this kind's form as it loads.
    void HoldForThisKind(std::string_view param, std::string value);
    std::optional<std::string> TakeHeldForThisKind(std::string_view param);
    // Whether each edit holds nothing or a number the form takes
    // (NumberOf): a figure computed from a value it refuses would show one
    // the send refuses.
    bool NumbersTaken(std::initializer_list<int> ids) const;
    // The number an edit holds as the form takes it; 0 for none.
    ExactNumber TakenNumber(int id) const { return NumberOf(id).value_or(ExactNumber()); }
    // What the form calls its control `id` when it names a value the
    // control could not take: the caption of a number edit (DefineNumber),
    // else the words of the edits every form has; empty: none known.
    virtual std::string ControlCaption(int id) const;
    // The kind shown takes a client (`takes`) or none (the deposit): with
    // none the client code edit shows none, and the code it held is put
    // aside, to be the order's again when a kind with a client comes back.
    void KeepClientCodeFor(bool takes);
    // Set while the form writes the order's values into its controls.
    bool m_loading = false;

public:
    // The fields the order holds as given for the form's kind that the form
    // shows otherwise than the order holds them untouched (a default of its
    // own, a table's in place of the trader's): what it sends would not be
    // what it shows. Noted with NoteUntouched; empty when none.
    const std::vector<std::string>& GivenNotShown() const { return m_givenNotShown; }

private:
    // The view as the form sees it: it keeps the send buttons disabled and
    // the problem line naming a gone choice, whatever the form asks, and
    // sends nothing of its own accord while the lists are refilled.
    class GuardedView final : public IOrderFormView {
    public:
        GuardedView(IOrderFormView& inner, OrderFormPresenter& owner)
            : m_inner(inner), m_owner(owner), m_clientCode(*this)
        {
        }
        // A control that could not take its value stands for that value
        // still (what the order names is saved back whole), while it shows none.
        std::string Text(int id) const override;
        // A value the control does not hold whole is not taken: the control
        // shows none, the value is named, and nothing is sent until the
        // trader gives one.
        void SetText(int id, const std::string& text) override;
        bool Holds(int id, const std::string& text) const override { return m_inner.Holds(id, text); }
        int TextLimit(int id) const override { return m_inner.TextLimit(id); }
        bool Checked(int id) const override { return m_inner.Checked(id); }
        void SetChecked(int id, bool on) override { m_inner.SetChecked(id, on); }
        void Enable(int id, bool on) override;
        bool IsEnabled(int id) const override { return m_inner.IsEnabled(id); }
        void Show(int id, bool on) override { m_inner.Show(id, on); }
        bool IsVisible(int id) const override { return m_inner.IsVisible(id); }
        void SetReadOnly(int id, bool on) override { m_inner.SetReadOnly(id, on); }
        bool IsReadOnly(int id) const override { return m_inner.IsReadOnly(id); }
        int Focused() const override { return m_inner.Focused(); }
        void SetFocus(int id) override { m_inner.SetFocus(id); }
        void MoveButton(int id, int x, int grow) override { m_inner.MoveButton(id, x, grow); }
        orders::IOrderCombo& Combo(int id) override { return m_inner.Combo(id); }
        orders::IOrderText& ClientCodeEdit() override { return m_clientCode; }
        void PostToSelf(unsigned id) override;
        void SetNotation(int id, const orders::NumberNotation& notation) override { m_inner.SetNotation(id, notation); }
        void ShowProblem(const std::string& text) override;
        FormEntries Entries(const std::vector<int>& except) const override { return m_inner.Entries(except); }
        void RestoreEntries(const FormEntries& entries) override { m_inner.RestoreEntries(entries); }
        // The send buttons and the problem line as the form asked for them,
        // and as a gone choice allows.
        void Apply();

    private:
        // The client code edit as the order model fills it: its text goes
        // through the guard as any control's does.
        class ClientCode final : public orders::IOrderText {
        public:
            explicit ClientCode(GuardedView& view) : m_view(view) {}
            void SetText(const std::string& text) override { m_view.SetText(ids::kClientCode, text); }
            void Show(bool on) override { m_view.m_inner.ClientCodeEdit().Show(on); }

        private:
            GuardedView& m_view;
        };

        IOrderFormView& m_inner;
        OrderFormPresenter& m_owner;
        ClientCode m_clientCode;
        std::map<int, bool> m_wanted;  // a send button's enabling as the form asked
        std::string m_problem;         // the problem line as the form asked
    };
    // A choice the refill found gone: its list, its key and the entry it
    // showed, and what the answer says of its row: with its row There, one
    // the order's kind does not offer. Without a key, one an order loaded
    // from a row names but no key finds.
    struct GoneChoice {
        RowList list;
        std::string key;
        std::string shown;
        orders::RowState state = orders::RowState::Gone;
    };
    const GoneChoice* FindGone(int id) const;
    // What names one choice that is gone.
    static std::string GoneText(const GoneChoice& gone);
    // The controls holding a value not taken that the trader sees and types
    // into (one the form hides, or only shows, he cannot give: the order
    // keeps the value whole, and the transaction's build refuses what its
    // field cannot hold).
    std::vector<int> ShownUntaken() const;
    // Something keeps the order from going: a choice gone, a value not taken.
    bool HeldBack() const { return !m_gone.empty() || !ShownUntaken().empty() || !ShownHeldFlags().empty(); }
    // Runs the refill of a reload the form has not been refilled from before
    // the command `id` acts, the kind or action the trader chose chosen
    // again; true when a refill ran.
    bool BringToNewestLoad(int id);
    // Drops the gone choices whose lists hold a choice again; the order
    // then holds that choice, not "nothing chosen".
    void ForgetChosenAgain();
    // The choices a refill holds on to, by key, while it reloads the lists.
    struct Held {
        GoneChoice choice;
        bool shown;
        bool gone;  // its row left its table
    };

    GuardedView m_guard;
    std::vector<GoneChoice> m_gone;
    // The values written into a control that could not hold them whole (an
    // order's twelve-character client code in the five-character edit), by
    // control, and the stored flags and codes not taken (StoredFlag), by
    // parameter with the controls that show them: the controls show none,
    // the form names each, and nothing is sent until the trader types into
    // the control or clicks or chooses one of the flag's. A flag no control
    // of the form shows (a linked order's) is kept by parameter alone: no
    // click on the form gives it, and the form that knows where it is given
    // names it.
    UntakenValues m_untaken;
    // The controls that could not take a value: open to the trader's input
    // (enabled, whatever the form asks: a change's client code too) until
    // the form writes them a value they hold, his own among them.
    std::set<int> m_opened;
    // The client code a kind without a client put aside (KeepClientCodeFor).
    std::string m_clientCodeAside;
    // The held flags the trader sees, and so can give.
    std::vector<UntakenValues::Shared> ShownHeldFlags() const;
    std::vector<Held> m_held;
    // After a save of the form (`before`: the order as it was): each field
    // the save changed without the trader changing it (as the form shows it
    // untouched) that the order holds as given for the form's kind's field,
    // or as given for another kind's where the form's kind's text has no
    // such field, and each field its kind forces, keeps the order's value;
    // a forced one the order held none of it holds none of still. What the
    // kind's text carries and it does not force is given.
    void KeepWhatWasGiven(const orders::COrderData& before);
    // The parameters of the form's lists (RowLists, CodeLists).
    std::set<std::string> ListParams() const;
    std::map<std::string, std::string, std::less<>> m_untouched;
    std::vector<std::string> m_givenNotShown;
    bool m_noting = false;       // NoteUntouched's trial save runs
    bool m_savingAside = false;  // the end of a refill saves what it put back
    bool m_refilling = false;
    unsigned m_refills = 0;  // the refills the form has had
    int m_typed = 0;         // the edit of quantity, price or sum typed last; 0: none
    int m_formKind = -1;     // the kind the form was opened for; -1: none yet

protected:
    IOrderFormView& m_view;
    IOrderFormHost& m_host;

private:
    struct NumberField {
        int id;
        std::string caption;
        orders::NumberNotation notation;
    };
    std::vector<NumberField> m_numbers;
};

// The text that names a number edit holding no number of its notation.
std::string WrongNumberText(const std::string& caption);
// True for an empty text and for a number in any notation: what a form can
// still compute from.
bool IsNumberText(const std::string& text);

}  // namespace kestra::orderforms
