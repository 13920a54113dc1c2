// Signing of order transactions while an order command is framed: the
// signed text, the two signing methods behind their prefixes, the switches
// that turn signing off after a failure, and the journal lines.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kestra {

class CMessageProSigner;
class CertificateSigner;

inline constexpr std::string_view kMessageProPrefix = "<SMEPRO> ";
inline constexpr std::string_view kSignedPrefix = "<SIGNED> ";

// The session's order number ("OrderNum" of the login answer), increased
// each time a signed text is built. Safe to use from any thread.
class OrderNumberCounter {
public:
    void Set(std::int64_t value);
    // The session parameter's text; a text that is not a number gives 0.
    void SetFromText(std::string_view orderNum);
    std::int64_t Current() const;
    // Increases the number by one and returns the new value.
    std::int64_t Next();

private:
    mutable std::mutex mutex_;  // guards value_
    std::int64_t value_ = 0;
};

// The signed text of an order: the next order number as exactly six digits
// (leading zeros, or its last six digits), the transaction name padded with
// blanks or cut to 24 characters, and the transaction text.
std::string BuildSignedData(OrderNumberCounter& orderNumber, std::string_view name, std::string_view text);

// Where the event journal of the data store takes records.
class JournalSink {
public:
    virtual ~JournalSink() = default;
    virtual void AddJournalRecord(int type, const std::string& text) = 0;
};

// The signing switches of the main settings (kept in memory by the
// settings store).
class SigningSwitches {
public:
    virtual ~SigningSwitches() = default;
    virtual bool MessageProSigningOn() const = 0;  // "SignTransWithMessagePro"
    virtual bool SignTransOn() const = 0;          // "SignTrans"
    virtual void SwitchSignTransOff() = 0;
};

// What the signing step tells the trader (Windows-1251 texts): the cause of
// a failure, and that signing is now off.
class SigningUi {
public:
    virtual ~SigningUi() = default;
    virtual void ShowError(const std::string& text) = 0;    // error icon
    virtual void ShowMessage(const std::string& text) = 0;  // OK button only
};

// What a failed signing tells is part of the outcome of the trader's action
// whose order it was: its texts (the cause, and that signing is now off when
// it is) are kept here for that action's one box, shown when the action
// ends, in the window it ran in. From the failure until the trader has
// closed that box the notice is pending, and no order goes: he has not yet
// read that signing is off. Any thread.
class SigningNotice final : public SigningUi {
public:
    void ShowError(const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    // Before a send: what an earlier signing told and nobody took is let go.
    void Forget();
    // The send's signing failed: what it told becomes the pending notice.
    void Failed();
    // The texts of the failure, one under the other; empty when it told none.
    std::string Told() const;
    bool Pending() const;
    // The trader has closed the box that carries it.
    void Answered();

private:
    mutable std::mutex mutex_;  // guards told_, pending_
    std::vector<std::string> told_;
    bool pending_ = false;
};

struct OrderSigningServices {
    OrderNumberCounter& orderNumber;
    SigningSwitches& switches;
    CMessageProSigner& messagePro;
    CertificateSigner& certificateSigner;
    JournalSink& journal;
    SigningUi& ui;
};

// First method: the signature as one Base64 line; empty after a failure,
// which is shown with the signer's reason. The switch stays on.
std::string SignOrderMessagePro(OrderSigningServices& services, std::string_view name, std::string_view text);

// Second method, when "SignTrans" is on: on entry `io` holds the name; on
// success it holds the signature (one Base64 line) and true is returned.
// A failure switches "SignTrans" off, shows the reason, writes the journal
// record of type 2 and leaves the name in `io`.
bool SignOrderCapicom(OrderSigningServices& services, std::string& io, std::string_view text);

enum class OrderTextKind { Plain, Signed, SigningFailed };

struct OrderText {
    OrderTextKind kind = OrderTextKind::Plain;
    // What follows the command's kind letters: "name text", or a prefix and
    // the signature; empty when signing failed.
    std::string text;
};

// The journal line (type 1) of an order that was not sent because its
// signing failed.
std::string OrderNotSentJournalText(std::string_view transactionText);

// The order framing's signing step: signs as the switches say. When signing
// fails nothing may be sent: the caller completes the command locally
// without an answer; the failure has been told to the signing's ui and
// journaled here.
OrderText ComposeOrderText(OrderSigningServices& services, std::string_view name, std::string_view text);

}  // namespace kestra
