/*
 * Turns an order's name and text into what is sent: plain text, or a prefix and a Base64 signature
 * from one of two signers. ComposeOrderText picks the path from the switches, and both signing
 * paths build the same numbered text from the shared counter. A failure gives an empty
 * SigningFailed result, is told to the ui and journaled, so the caller must check the kind before
 * sending. SigningNotice is a ui that collects those texts: Forget before a send, Failed after a
 * failure, Answered once the box is closed.
 */
#include "terminal/core/OrderSigning.h"

#include <charconv>
#include <cstdio>

#include "platform/Cp1251.h"
#include "terminal/core/Base64.h"
#include "terminal/core/MessageProSigner.h"
#include "terminal/core/SignerErrors.h"
#include "terminal/core/SignerStore.h"
#include "terminal/core/StrUtils.h"

namespace kestra {

namespace {

constexpr int kJournalOrder = 1;
constexpr int kJournalMessage = 2;

}  // namespace

void OrderNumberCounter::Set(std::int64_t value)
{
    std::lock_guard lock(mutex_);
    value_ = value;
}

// Leading blanks and tabs are skipped by hand because from_chars accepts none. Parsing stops at
// the first non-digit, so " 41;" gives 41 and the next signed text starts with 000042; a value too
// large for 64 bits gives 0.
void OrderNumberCounter::SetFromText(std::string_view orderNum)
{
    while (!orderNum.empty() && (orderNum.front() == ' ' || orderNum.front() == '\t'))
        orderNum.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(orderNum.data(), orderNum.data() + orderNum.size(), value);
    Set(ec == std::errc{} ? value : 0);
}

std::int64_t OrderNumberCounter::Current() const
{
    std::lock_guard lock(mutex_);
    return value_;
}

std::int64_t OrderNumberCounter::Next()
{
    std::lock_guard lock(mutex_);
    return ++value_;
}

// The number is used up even when signing then fails, so a failed order leaves a gap. The
// transaction text starts at offset 30, after 6 and 24 characters.
std::string BuildSignedData(OrderNumberCounter& orderNumber, std::string_view name, std::string_view text)
{
    const std::string number = std::to_string(orderNumber.Next());
    std::string data = AlignRight(number, 6, '0');
    data += AlignLeft(name, 24, ' ');
    data += text;
    return data;
}

std::string SignOrderMessagePro(OrderSigningServices& services, std::string_view name, std::string_view text)
{
    const std::string data = BuildSignedData(services.orderNumber, name, text);
    std::string signedBytes;
    if (!services.messagePro.Sign(data, signedBytes)) {
        services.ui.ShowError(services.messagePro.GetLastErrorText());
        return {};
    }
    return EncodeBase64(signedBytes);
}

bool SignOrderCapicom(OrderSigningServices& services, std::string& io, std::string_view text)
{
    if (!services.switches.SignTransOn()) return false;
    // `io` doubles as the buffer for the data to sign, so the name is kept to be put back on
    // failure.
    const std::string name = io;
    std::string der;
    int code;
    try {
        io = BuildSignedData(services.orderNumber, name, text);
        code = services.certificateSigner.Sign(io, der);
    } catch (const std::exception&) {
        // An exception counts as a failure without a code: -1 turns signing off but shows no box,
        // which needs a positive code.
        code = -1;
    }
    if (code == signer_error::kOk && !der.empty()) {
        io = EncodeBase64(der);
        return true;
    }
    services.switches.SwitchSignTransOff();
    if (code > 0) {
        char number[32];
        std::snprintf(number, sizeof number, "%#x", static_cast<unsigned>(code));
        services.ui.ShowMessage(W("Невозможно подписать заявку.\nОшибка ") + number + ": " +
                                GetMessageProErrorText(code) + ".");
    }
    io = name;
    services.journal.AddJournalRecord(kJournalMessage, W("Ошибка при подписывании. Подписывание отключено!"));
    return false;
}

void SigningNotice::ShowError(const std::string& text)
{
    std::lock_guard lock(mutex_);
    told_.push_back(text);
}

void SigningNotice::ShowMessage(const std::string& text) { ShowError(text); }

void SigningNotice::Forget()
{
    std::lock_guard lock(mutex_);
    // Texts of a pending failure stay, or the cause would be lost before the trader has read it.
    if (!pending_) told_.clear();
}

void SigningNotice::Failed()
{
    std::lock_guard lock(mutex_);
    pending_ = true;
}

std::string SigningNotice::Told() const
{
    std::lock_guard lock(mutex_);
    std::string text;
    for (const std::string& line : told_)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

bool SigningNotice::Pending() const
{
    std::lock_guard lock(mutex_);
    return pending_;
}

void SigningNotice::Answered()
{
    std::lock_guard lock(mutex_);
    pending_ = false;
    told_.clear();
}

std::string OrderNotSentJournalText(std::string_view transactionText)
{
    return W("ОШИБКА! Заявка не отправлена: не удалось подписать заявку: ") + std::string(transactionText);
}

// MessagePro wins when both switches are on, and its failure falls back neither to the other
// signer nor to plain text. SignOrderCapicom turns its own switch off on failure, so a later order
// is composed plain.
OrderText ComposeOrderText(OrderSigningServices& services, std::string_view name, std::string_view text)
{
    if (services.switches.MessageProSigningOn()) {
        const std::string signature = SignOrderMessagePro(services, name, text);
        if (!signature.empty()) return {OrderTextKind::Signed, std::string(kMessageProPrefix) + signature};
    } else if (services.switches.SignTransOn()) {
        std::string io(name);
        if (SignOrderCapicom(services, io, text)) return {OrderTextKind::Signed, std::string(kSignedPrefix) + io};
        services.ui.ShowError(W("Ошибка при отправке подписанной заявки. Подпись заявок отключена"));
    } else {
        return {OrderTextKind::Plain, std::string(name) + " " + std::string(text)};
    }
    services.journal.AddJournalRecord(kJournalOrder, OrderNotSentJournalText(text));
    return {OrderTextKind::SigningFailed, {}};
}

}  // namespace kestra
