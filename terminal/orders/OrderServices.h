// What the order model needs of the session, the settings store and the data
// store: one interface the application implements over its real services and
// tests implement over table fixtures. Everything runs on the UI thread.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "terminal/core/GrainPurchase.h"
#include "terminal/tables/ReferenceHold.h"

class CTRow;
class CTRowSet;
class CTableProcess;
class CDataBoards;
class CEnumData;

namespace kestra::orders {

// The settings store's switches that decide which order kinds are offered.
struct OrderSwitches {
    bool indexOrders = false;
    bool portfolioOrders = false;
    bool negotiatedDeals = false;
    bool rts = false;
    bool forts = false;
};

class OrderServices {
public:
    virtual ~OrderServices() = default;

    // ---- the logged-in session
    // A parameter of the login answer ("MicexMarket", "MicexInterface",
    // "SubType", "Subrk", "BrokerTag", "RepoRateType", "FaceValueType"...);
    // empty when the login gave none.
    virtual std::string SessionParameter(std::string_view name) const = 0;
    // The user's role code ("FIRMA", "BROKR", "CLIEN"...).
    virtual std::string UserRole() const = 0;
    virtual std::string LoginName() const = 0;
    // A boolean user right of the login by its name ("only_confirmtrans",
    // "only_confirmrecv", "right_stop_orders", "right_DU"...).
    virtual bool HasUserRight(std::string_view right) const = 0;

    // ---- the settings store
    // The account type text ("FUND", "CURR", "FO", "FUND+"...).
    virtual std::string AccountType() const = 0;
    // "Replace_CP_BS".
    virtual bool ReplaceCounterpartyBuySell() const = 0;
    // "ExtraAccount".
    virtual std::string ExtraAccount() const = 0;
    virtual OrderSwitches Switches() const = 0;
    // The value the user last sent under a parameter name; empty when none.
    virtual std::string LastUsedValue(std::string_view name) const = 0;
    virtual void SetLastUsedValue(std::string_view name, std::string_view value) = 0;
    // The grain purchase-form window's choices, kept while the program runs.
    virtual SGrainPurchase GrainPurchase() const = 0;
    virtual void SetGrainPurchase(const SGrainPurchase& choice) = 0;

    // ---- the data store; row sets are read under their rows lock by the caller
    // An open server table's rows ("SECURITIES", "MEMBERSPOSITIONS"...), null when not open.
    virtual CTRowSet* ServerTable(std::string_view name) const = 0;
    // The same table as a whole, for a window to subscribe to its changes
    // (null when the table is not open).
    virtual std::shared_ptr<CTableProcess> ServerTableProcess(std::string_view name) const = 0;
    // A reference row set ("securities", "accounts", "boards", "AccountGroups",
    // "strategies"...), null when there is none.
    virtual CTRowSet* ReferenceSet(std::string_view name) const = 0;
    // The rows of a reference table (0 when there is none).
    virtual int ReferenceRows(std::string_view name) const = 0;
    // Holds the reference sets for as long as the result lives: a reload (a
    // reconnect) clears and reads them again only while nothing holds them,
    // so what is read under the hold is one whole answer, and a row found
    // stays. While a reload has them, the caller waits for it to end (the
    // user is told that the lists are being updated); with `wait` false it
    // does not, and the result holds nothing (Held() is false). Whole() says
    // whether a row missing is gone or may be coming back. Taken with no rows
    // lock held.
    virtual tables::ReferenceReading HoldReferenceSets(bool wait) const = 0;
    // A command of the trader on the order form is about to act: when the
    // reference tables were loaded anew since the form was last refilled
    // (the refill waits for the top, or its notice has not come yet), the
    // refill runs now, so that the command acts on the lists of the newest
    // load. A reload under way is waited for. Nothing when the form has
    // been refilled from the newest load already.
    virtual void RefillBeforeCommand() = 0;
    // The boards dictionary with its predicates; null before reference data.
    virtual const CDataBoards* Boards() const = 0;
    virtual const CEnumData* Enumeration(std::string_view name) const = 0;
    // Market class bits of a board (kestra::tables::BoardMarketFlag).
    virtual int BoardMarketFlags(std::string_view board) const = 0;
    // The instrument class of a "securities" row (0 to 4).
    virtual int InstrumentClass(const CTRow& row) const = 0;
    // A record of the event journal.
    virtual void AddJournalRecord(int type, const std::string& text) = 0;
    // A warning the user reads and confirms (exclamation icon).
    virtual void ShowWarning(const std::string& text) = 0;
};

// Whether the user's role deals for the own firm only ("CLIEN", "SUBRK"):
// its partner is fixed.
inline bool OwnFirmOnly(const OrderServices& s)
{
    const std::string role = s.UserRole();
    return role == "CLIEN" || role == "SUBRK";
}
// The code of the logged-in user's own firm: the firm part of a login name is
// its first seven characters, and a firm code pads it to twelve with zeros,
// as the deal texts carry it.
inline std::string OwnFirmCode(const OrderServices& s) { return s.LoginName().substr(0, 7) + "00000"; }

}  // namespace kestra::orders
