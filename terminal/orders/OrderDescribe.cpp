// The display list and one-line description of an order that reaches the
// pocket without a form: pocket copies and imported orders.
#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderData.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/RowText.h"

namespace kestra::orders {

namespace {

using tables::CellText;

// Gate for DescribeOrder: a kind outside these ranges, such as 6, 13, 14 or 25, keeps the display
// list and description it already has.
bool Described(int kind)
{
    return (kind >= 0 && kind <= 5) || (kind >= 7 && kind <= 12) || (kind >= 15 && kind <= 24) || kind == 42 ||
           kind == 43;
}

// Chooses both the second half of the display list and the wording of the description. Kinds 21,
// 23 and 24 are not in it, though their texts are also of addressed orders: they take the ordinary
// list with volume, price and execution condition.
bool NegotiatedGroup(int kind) { return kind == 15 || kind == 16 || kind == 17 || kind == 20 || kind == 43; }

// The kind's words inside a description. Kinds without a case give an empty text; of those, 18 and
// 19 get their wording directly in DescribeOrder.
std::string KindText(int kind)
{
    switch (kind) {
    case 1: return W("Заявка по сумме");
    case 5: return W("инд. заявка");
    case 7: return W("Стоп");
    case 8: return W("Связанная заявка ");
    case 9: return W("Заявка по исполнении");
    case 10: return W("Плавающий стоп");
    case 11: return W("Неконкурентная заявка");
    case 15: return W("Безадресная заявка");
    case 16: return W("Адресная заявка");
    case 17: return W("Адресная заявка по сумме");
    case 20: return W("Безадресная заявка РЕПО-М");
    case 21: return W("Адресная заявка РЕПО-М");
    case 22: return W("Заявка РЕПО с ЦК");
    case 23: return W("Адресное РЕПО с ЦК");
    case 24: return W("Адресное РЕПО с корзиной");
    case 43: return W("СВОП-Адресная заявка");
    default: return {};
    }
}

}  // namespace

std::string COrderData::WithdrawalDescription() const
{
    // The number is inserted as text, just as the parameter holds it, so an order without
    // "OrderNum" ends in a bare "№".
    return FormatStr(W("СНЯТЬ %s №%s").c_str(), KindText(m_kind).c_str(), GetParamValue("OrderNum").c_str());
}

// Works in two passes: the display list first, which also writes the derived parameters
// (AccountName, SecurityName and the "_Text" ones), then the description. The second pass reuses
// the instrument name and entry type found by the first, so the order of the two matters.
void COrderData::DescribeOrder()
{
    if (!Described(m_kind)) return;
    auto v = [this](std::string_view name) { return GetParamValue(name); };
    // The null value makes SetParam keep what the parameter holds and change only its caption;
    // while recording, the call also adds the name to the list. The sequence of these calls is
    // therefore the sequence of the displayed lines.
    auto caption = [this](std::string_view name, std::string_view text) {
        const std::string c(text);
        SetParam(name, nullptr, nullptr, &c);
    };

    BeginDisplayList(true);
    if (m_action != kActionEnter) {
        caption("OrderNum", W("№ заявки"));
        AddDisplaySeparator();
    }
    // Falls back to the bare account code when the table is absent or has no matching row.
    // Trailing blanks in the cell do not prevent a match, and the first match ends the search.
    std::string client = v("Account");
    if (CTRowSet* accounts = m_services->ReferenceSet("accounts")) {
        std::lock_guard lock(accounts->GetRowsLock());
        for (int i = 0; i < accounts->GetCount(); ++i) {
            const CTRow& row = *accounts->GetRow(i);
            if (TrimRight(CellText(row, "memberid")) == client) {
                client += " - " + CellText(row, "membername");
                break;
            }
        }
    }
    SetTextParam("AccountName", client, W("Клиент"));
    caption("FirmAccount", W("Торговый счет"));
    std::string instrument;
    if (m_kind == 5) {
        instrument = W("Индекс");
        caption("SecurityName", instrument);
    } else {
        // The raw key stands in for the name when the table or the row is not found. The row is
        // read only while the rows lock is held; just the copied text outlives the block.
        const std::string key = v("SecurityKey");
        instrument = key;
        if (CTRowSet* securities = m_services->ReferenceSet("securities")) {
            std::lock_guard lock(securities->GetRowsLock());
            if (const CTRow* row = securities->FindRow(key))
                instrument = CellText(*row, "etc_shortname") + " - " + CellText(*row, "etc_boardname");
        }
        SetTextParam("SecurityName", instrument, W("Инструмент"));
    }
    if (m_kind == 16 || m_kind == 17 || m_kind == 21 || m_kind == 43) caption("Partner", W("Партнер"));
    AddDisplaySeparator();
    SetTextParam("BuySell_Text", GetDirectionText(), W("Операция"));

    // Stays empty except for kinds 4 and 22, and an empty type counts as entry by quantity, like
    // "Q". It is declared out here because the description of kind 22 reads it again.
    std::string entryType;
    if (NegotiatedGroup(m_kind)) {
        if (v("Repo") == "1") caption("Rate", W("Ставка РЕПО"));
        if (m_kind == 16 || m_kind == 17) caption("Compensation", W("% Возмещение"));
        caption("SettleCode", W("Код расчетов"));
        caption("MatchRef", W("Ссылка"));
        caption("BrokerRef", W("Примечание"));
        EndDisplayList();
    } else {
        if (m_kind == 4 || m_kind == 22) entryType = v("ValueEntryType");
        if (entryType.empty() || entryType == "Q") caption("Volume", W("Объем"));
        // A market order lists no price. Any value but "M", an empty one included, is shown as a
        // limit order.
        if (v("MarketLimit") != "M") caption("Price", W("Цена"));
        AddDisplaySeparator();
        SetTextParam("MarketLimit_Text", W(v("MarketLimit") == "M" ? "Рыночная" : "Лимитированная"), W("Тип"));
        const std::string imm = v("ImmCancel");
        // "N" and "W" are the two special cases; every other value, also an empty one, reads as
        // staying in the queue.
        SetTextParam("ImmCancel_Text",
                     W(imm == "N"   ? "Немедленно или отклонить"
                       : imm == "W" ? "Снять остаток"
                                    : "Поставить в очередь"),
                     W("Условие исполнения"));
        const std::string mm = v("MMaker");
        if (mm == "M" || mm == "Y") SetTextParam("MMaker_Text", W("Да"), W("Заявка маркет-мейкера"));
        // Only "G" gives ">="; anything else, an absent parameter included, gives "<=".
        auto compare = [](const std::string& c) { return std::string(c == "G" ? ">=" : "<="); };
        if (m_kind >= 7 && m_kind <= 10) {
            AddDisplaySeparator();
            SetTextParam("StopCondition_Text", compare(v("StopCondition")), W("Стоп-сравнение"));
            caption("StopPrice", W("Стоп-цена"));
            if (m_kind == 10) caption("PriceStep", W("Шаг цены"));
            caption("StopDate", W("Действует по"));
        }
        // Kinds 8 to 10 describe a second order after the stop fields. Kind 10 lists a price step
        // for it in place of a side and a volume, and kind 9 adds a third order only when
        // "Link_Ext2" is "2".
        if (m_kind >= 8 && m_kind <= 10) {
            AddDisplaySeparator();
            if (m_kind != 10)
                SetTextParam("Link_BuySell_Text", W(v("Link_BuySell") == "B" ? "Купить" : "Продать"),
                             W("Заявка 2 - Операция"));
            SetTextParam("Link_Compare_Text", compare(v("Link_Compare")), W("Заявка 2 - Сравнение"));
            if (m_kind != 10) caption("Link_Volume", W("Заявка 2 - Объем"));
            caption("Link_StopPrice", W("Заявка 2 - Цена"));
            if (m_kind == 10) caption("StopPriceStep", W("Заявка 2 - Шаг цены"));
            if (m_kind == 9 && v("Link_Ext2") == "2") {
                AddDisplaySeparator();
                SetTextParam("Link_BuySell2_Text", W(v("Link_BuySell2") == "B" ? "Купить" : "Продать"),
                             W("Заявка 3 - Операция"));
                SetTextParam("Link_Compare2_Text", compare(v("Link_Compare2")), W("Заявка 3 - Сравнение"));
                caption("Link_Volume2", W("Заявка 3 - Объем"));
                caption("Link_StopPrice2", W("Заявка 3 - Цена"));
            }
        }
        AddDisplaySeparator();
        caption("BrokerRef", W("Примечание"));
        EndDisplayList();
        // Comes after recording has ended, so "Sum" gets its caption without joining the display
        // list.
        if (entryType == "V") caption("Sum", W("Сумма"));
    }

    const std::string kindText = KindText(m_kind);
    // Anything but "B" counts as a sale here, an empty side included.
    const bool buy = v("BuySell") == "B";
    const std::string direction = W(buy ? "КУПИТЬ" : "ПРОДАТЬ");
    const std::string change = m_action == kActionChange ? W("ИЗМЕНИТЬ №") + v("OrderNum") + ": " : std::string();
    // The part of "Reports" before the first colon: "123:45" gives "123". Without a colon, find
    // returns npos and substr keeps the whole value.
    const std::string deal = v("Reports").substr(0, v("Reports").find(':'));
    std::string d;
    // Withdrawal is tested first because its text is the same for all kinds; the later branches go
    // by kind.
    if (m_action == kActionWithdraw) {
        d = WithdrawalDescription();
    } else if (NegotiatedGroup(m_kind)) {
        d = change + kindText + " " + direction + " " + instrument + W(" Курс ") + v("Price") + W(" Объем ") +
            v("Volume");
    } else if (m_kind == 1 || m_kind == 11 || m_kind == 5) {
        d = change + kindText + " " + direction + " " + (m_kind == 5 ? W("индекс") : instrument) + W(" Сумма ") +
            v("Sum");
    } else if (m_kind == 18) {
        d = W("Отчет ") + instrument + W(" Сделка № ") + deal + " " + direction + W(" Кол-во: ") + v("Volume") +
            W(" Цена: ") + v("Price");
    } else if (m_kind == 19) {
        d = W("Отказ от исполнения ") + instrument + W(" Сделка № ") + deal + " " + W(buy ? "ЗАПЛАТИТЬ" : "ПОЛУЧИТЬ") +
            W(" Кол-во: ") + v("Volume") + W(" Цена: ") + v("Price");
    } else if (m_kind == 21 || m_kind == 23) {
        // The addressed REPO with the central counterparty carries no price:
        // it reads like the addressed REPO-M, as its own form describes it.
        d = change + kindText + " " + direction + " " + instrument + W(" Сумма РЕПО ") + v("RepoOrderValue") +
            W(" Объем ") + v("Volume");
    } else if (m_kind == 22) {
        const std::string side = W(buy ? "П/К" : "К/П");
        // Changing order 7 as a purchase at 5 for 10 gives "ИЗМЕНИТЬ №7: Заявка РЕПО с ЦК П/К",
        // the instrument, then "Ставка 5% Объем 10". With entry type "V" the sum takes the place
        // of the volume.
        d = change + kindText + " " + side + " " + instrument + W(" Ставка ") + v("Price") + "%" +
            (entryType.empty() || entryType == "Q" ? W(" Объем ") + v("Volume") : W(" Сумма ") + v("Sum"));
    } else if (m_kind == 24) {
        d = change + kindText + " " + direction + " " + instrument + W(" Сумма РЕПО ") + v("RepoOrderValue");
    } else {
        // Reached by kinds 0, 2 to 4, 7 to 10, 12 and 42, the only ones whose text names an
        // execution; otherwise the prefix is that of a change, or empty.
        const std::string prefix = m_action == kActionExecute ? W("ИСПОЛНИТЬ №") + v("OrderNum") + ": " : change;
        d = prefix + kindText + " " + direction + " " + instrument + W(" Курс ") + v("Price") + W(" Объем ") +
            v("Volume");
    }
    m_description = std::move(d);
}

}  // namespace kestra::orders
