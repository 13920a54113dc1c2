/*
 * Turns a snapshot of connection facts into text lines and shows them in a list. Refresh asks
 * source_ for a new snapshot, lets StatusLines build the lines and replaces the whole content of
 * the list. OnInitialUpdate fills the list and starts the timer, which calls Refresh on each tick.
 * Texts stay in Windows-1251 until Refresh converts them for Qt.
 */
#include "terminal/settings/InfoPage.h"

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "terminal/core/StrUtils.h"
#include "terminal/settings/ConfigTree.h"

#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace kestra::settings {

std::vector<std::string> StatusLines(const SStatusFacts& f)
{
    std::vector<std::string> lines;
    lines.push_back(W("Сервер: ") + f.server);
    lines.push_back(W("Протокол: LYRA"));
    // Without a connection the list ends after this third line, and the user, market and traffic
    // facts are not looked at.
    if (!f.connected) {
        lines.push_back(W("Соединение не установлено!"));
        return lines;
    }
    lines.push_back(W("Тип сервера: ") + f.serverType);
    lines.push_back(W("Цифровые подписи ") + (f.signingSupported ? W("поддерживаются.") : W("не поддерживаются.")));
    lines.emplace_back();
    lines.push_back(W("Пользователь: ") + f.memberName);
    lines.push_back(W("Идентификатор: ") + f.loginId);
    lines.push_back(W("Тип: ") + f.roleName);
    // Each market name brings its own ", ", so the tail cut below is two characters in either
    // case. With micexMarket "0" and forts set, the line becomes "Рынок: фондовый, ФОРТС"; with no
    // market it is "Рынок".
    std::string market = W("Рынок: ");
    if (f.micexMarket == "0") market += W("фондовый, ");
    if (f.micexMarket == "2") market += W("валютный, ");
    if (f.micexMarket == "3") market += W("ГКО, ");
    if (f.derivatives) market += W("срочный, ");
    if (f.currencyInterface) market += W("валютный, ");
    if (f.rts) market += W("РТС, ");
    if (f.forts) market += W("ФОРТС, ");
    // The closing ", " goes (and with no market at all, the ": ").
    market.resize(market.size() - 2);
    lines.push_back(market);
    lines.emplace_back();
    lines.push_back(W("Отправлено байт: ~") + GroupThousands(std::to_string(f.bytesSent)));
    lines.push_back(W("Принято байт: ~") + GroupThousands(std::to_string(f.bytesReceived)));
    return lines;
}

CFormInfo::CFormInfo(FactsSource source, QWidget* parent)
    : SettingsPage(page::kInfo, parent), source_(std::move(source)), timer_(new QTimer(this))
{
    auto* layout = new QVBoxLayout(this);
    auto* list = new QListWidget(this);
    ui::SetControlId(list, IDC_INFO_LIST);
    ui::KeepNoRowOnFocus(*list);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(list);
    timer_->setInterval(kInfoRefreshMs);
    connect(timer_, &QTimer::timeout, this, [this] { Refresh(); });
}

void CFormInfo::OnInitialUpdate()
{
    // The first fill is done directly, since the timer's first tick comes only after a full
    // interval and the list would be empty until then.
    Refresh();
    timer_->start();
}

void CFormInfo::Refresh()
{
    auto* list = Control<QListWidget>(IDC_INFO_LIST);
    list->clear();
    for (const std::string& line : StatusLines(source_()))
        list->addItem(QString::fromStdString(cp1251::ToUtf8(line)));
}

}  // namespace kestra::settings
