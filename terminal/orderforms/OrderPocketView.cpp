#include "terminal/orderforms/OrderPocketView.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Frames.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Services.h"
#include "platform/ui/SourceListView.h"
#include "platform/ui/WinIds.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderFileLines.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/orders/Transactions.h"

namespace kestra::orderforms {

namespace {

using ui::ShowBox;
}  // namespace

ui::MenuDef PocketPopupMenu()
{
    using ui::MenuItem;
    return {MenuItem::Command(ID_POCKET_SAVE, W("Сохранить в файл...")),
            MenuItem::Command(ID_POCKET_IMPORT, W("Загрузить из файла...")), MenuItem::Separator(),
            MenuItem::Command(ID_POCKET_EXECUTE, W("&Выполнить операции...")),
            MenuItem::Command(ID_POCKET_DELETE, W("&Удалить операции..."))};
}

// The list's rows as the list widget asks for them.
class COrderPortfolioView::Rows final : public ui::ListSource {
public:
    explicit Rows(PocketList& list) : list_(list) {}
    int RowCount() const override { return list_.RowCount(); }
    std::string Text(int row, int column) override { return list_.Text(row, column); }
    // Each row keeps its order's place in the pocket.
    std::int64_t RowData(int row) const override { return static_cast<std::int64_t>(list_.PocketIndex(row)); }
    std::uint64_t RowKey(int row) const override { return list_.RowKey(row); }
    int RowOfKey(std::uint64_t key) const override { return list_.RowOfKey(key); }

private:
    PocketList& list_;
};

COrderPortfolioView::COrderPortfolioView(IConfigDataStore& pocket, orders::OrderServices& services,
                                         orders::OrderSendServices& send, ui::FileDialogService& files, QWidget* parent)
    : QWidget(parent), pocket_(pocket), services_(services), send_(send), files_(files), list_(services),
      rows_(std::make_unique<Rows>(list_)), grid_(new ui::SourceListView(*rows_, this))
{
    ui::SetControlId(grid_, IDC_POCKET_GRID);
    grid_->SetMultiSelect(true);
    grid_->SetColumns({{W("Тип"), 120},
                       {W("Краткое описание"), 200},
                       {W("Торг. счет"), 90},
                       {W("Примеч."), 80},
                       {W("Клиент"), 90},
                       {W("Инструмент"), 90},
                       {W("К/П"), 40},
                       {W("№"), 60},
                       {W("Вр. созд."), 120}});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
    setFocusPolicy(Qt::StrongFocus);
    grid_->installEventFilter(this);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { TrackMenu(grid_->viewport()->mapToGlobal(at)); });
    Reload();
}

COrderPortfolioView::~COrderPortfolioView()
{
    // The list asks its rows for nothing more.
    delete grid_;
}

bool COrderPortfolioView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            // Closed once the key has been handled: the list goes with the window.
            if (close_) QTimer::singleShot(0, this, close_);
            return true;
        }
        if (key == Qt::Key_Delete) {
            if (HasSelection()) Delete();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void COrderPortfolioView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The list takes the keys as it is: an entry becomes current only when
    // the trader chooses one, so Enter takes nothing he did not choose.
    grid_->setFocus(event->reason());
}

void COrderPortfolioView::TrackMenu(const QPoint& globalPos)
{
    ui::MainFrame* main = ui::Application::Current() ? ui::Application::Current()->GetMainWnd() : nullptr;
    const unsigned id = ui::TrackPopupMenu(PocketPopupMenu(), globalPos, this, [this, main](unsigned command) {
        ui::CmdUI state;
        state.id = command;
        if (command == ID_POCKET_IMPORT)
            state = main ? main->UpdateCommand(command) : state;
        else
            state.Enable(HasSelection());
        return state;
    });
    if (id == 0 || OnCommand(id)) return;
    if (main) main->ExecuteCommand(id);
}

std::unique_ptr<orders::COrderData> COrderPortfolioView::Entry(const std::string& text) const
{
    auto order = std::make_unique<orders::COrderData>(services_);
    if (!order->LoadFromString(text)) return nullptr;
    // What it holds is the order's own: a form takes no list's first entry for it.
    order->SetLoaded(true);
    return order;
}

void COrderPortfolioView::Reload()
{
    grid_->ChangeRows([this] { list_.Reset(pocket_.GetPocketEntriesFrom(0)); });
}

void COrderPortfolioView::ShowAppended()
{
    if (pocket_.PocketSize() < list_.EntryCount()) {
        Reload();
        return;
    }
    list_.Append(pocket_.GetPocketEntriesFrom(list_.EntryCount()));
    grid_->RowsAppended();
}

bool COrderPortfolioView::HasSelection() const
{
    // Asked by the menus' rules: it costs the same for any number of rows.
    return grid_->selectionModel()->hasSelection();
}

bool COrderPortfolioView::Ask(const char* verb, int count)
{
    const std::string text =
        FormatStr(W("%s %d выбранных операций из кармана заявок?").c_str(), W(verb).c_str(), count);
    return ShowBox(this, text, ui::MbIcon::Question, ui::MbButtons::YesNo) == ui::IDYES;
}

std::vector<std::string> COrderPortfolioView::SelectedTexts() const
{
    // The entries as the trader saw them listed.
    std::vector<std::string> chosen;
    for (int row : grid_->SelectedRows())
        chosen.push_back(list_.EntryText(row));
    return chosen;
}

std::vector<std::size_t> COrderPortfolioView::FindEntries(const std::vector<PocketEntry>& entries,
                                                          const std::vector<std::string>& chosen)
{
    // Each text is found by its hash; only those of a chosen length are looked at.
    std::unordered_set<std::size_t> lengths;
    std::unordered_map<std::string_view, std::pair<std::vector<std::size_t>, std::size_t>> places;
    for (const std::string& text : chosen) {
        lengths.insert(text.size());
        places.try_emplace(text);
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i] || !lengths.contains(entries[i]->size())) continue;
        const auto place = places.find(*entries[i]);
        if (place != places.end()) place->second.first.push_back(i);
    }
    // The first of its text not found for one before it, npos when none is left.
    std::vector<std::size_t> found;
    found.reserve(chosen.size());
    for (const std::string& text : chosen) {
        auto& [indices, next] = places.find(text)->second;
        found.push_back(next < indices.size() ? indices[next++] : std::string::npos);
    }
    return found;
}

void COrderPortfolioView::Drop(const std::vector<std::string>& entries)
{
    std::vector<std::pair<std::string, std::optional<std::string>>> dropped;
    for (const std::string& entry : entries)
        dropped.emplace_back(entry, std::nullopt);
    Settle(dropped);
}

void COrderPortfolioView::Settle(const std::vector<std::pair<std::string, std::optional<std::string>>>& entries)
{
    const std::vector<PocketEntry> held = pocket_.GetPocketEntriesFrom(0);
    std::vector<std::string> chosen;
    for (const auto& entry : entries)
        chosen.push_back(entry.first);
    const std::vector<std::size_t> found = FindEntries(held, chosen);
    std::vector<std::pair<PocketEntry, std::optional<std::string>>> changes;
    for (std::size_t i = 0; i < found.size(); ++i)
        if (found[i] != std::string::npos) changes.emplace_back(held[found[i]], entries[i].second);
    if (changes.empty()) return;
    pocket_.ChangePocketEntries(changes);
    Reload();
}

void COrderPortfolioView::Execute()
{
    const std::vector<std::string> chosen = SelectedTexts();
    if (chosen.empty() || !Ask("Совершить", static_cast<int>(chosen.size()))) return;
    // The entries still in the pocket once the question is answered: one that
    // left it meanwhile is not sent.
    const std::vector<PocketEntry> held = pocket_.GetPocketEntriesFrom(0);
    std::vector<std::size_t> found;
    for (std::size_t index : FindEntries(held, chosen))
        if (index != std::string::npos) found.push_back(index);
    std::vector<std::pair<std::string, std::optional<std::string>>> settled;
    // The entries go as one action: once the means of sending fail (the
    // signing, the connection, a session not yet known) the rest stay in
    // the pocket as they are, untried; an entry refused for itself stays,
    // and the next goes on.
    orders::SeveralOrdersSend sending(send_);
    for (std::size_t index : found) {
        if (sending.Stopped()) break;
        const std::string& text = *held[index];
        auto order = Entry(text);
        if (!order) continue;
        const int action = order->GetAction();
        // Only a sent order leaves the pocket; one that did not go stays for
        // another try, as it is now: a change sent as a withdrawal and a new
        // entry whose entry did not go is that entry, which the next try
        // enters alone (the old order is withdrawn already).
        if (sending.Send(*order) == orders::SendResult::Sent) {
            settled.emplace_back(text, std::nullopt);
        } else if (order->GetAction() != action && order->GetAction() == orders::kActionEnter) {
            std::string entered;
            order->SaveToString(entered);
            if (!entered.empty()) settled.emplace_back(text, std::move(entered));
        }
    }
    grid_->clearSelection();
    Settle(settled);
    // Told once the pocket shows what stayed: how many went and how many stayed, and why.
    const int executed = sending.Sent();
    sending.Tell(found.size(), orders::PocketExecutedText(executed, static_cast<int>(found.size()) - executed));
}

void COrderPortfolioView::Delete()
{
    const std::vector<std::string> chosen = SelectedTexts();
    if (chosen.empty() || !Ask("Удалить", static_cast<int>(chosen.size()))) return;
    grid_->clearSelection();
    Drop(chosen);
}

void COrderPortfolioView::SaveToFile()
{
    // What is written is the entries as they were chosen.
    const std::vector<std::string> chosen = SelectedTexts();
    if (chosen.empty()) return;
    ui::FileDialogRequest request;
    request.save = true;
    request.defaultExt = "txt";
    request.filter = W("Стандартные файлы импорта (*.txt;*.tri;*.fli)|*.txt;*.tri;*.fli|Все файлы (*.*)|*.*||");
    const std::optional<std::string> path = files_.Choose(request, this);
    if (!path) return;
    std::error_code ec;
    const std::filesystem::path file = platform::FilePath(*path);
    // Writing over a file the user already has needs a yes.
    if (std::filesystem::exists(file, ec) &&
        ShowBox(this, FormatStr(W("Файл %s уже существует.\nЗаменить его?").c_str(), path->c_str()),
                ui::MbIcon::Question, ui::MbButtons::YesNo) != ui::IDYES)
        return;
    std::vector<std::string> lines;
    for (const std::string& text : chosen) {
        auto order = Entry(text);
        std::string line;
        if (order && order->ExportLine(line)) lines.push_back(std::move(line));
    }
    // Written whole beside the old file and put in its place, with the line
    // ends of every order file: a failed save leaves the old file as it was.
    if (!orders::WriteOrderFileLines(file, lines)) {
        ShowBox(this, W("Ошибка при открытии файла."), ui::MbIcon::Error);
        return;
    }
    grid_->clearSelection();
    ShowBox(this, FormatStr(W("Успешно экспортировано %d операций.").c_str(), static_cast<int>(lines.size())),
            ui::MbIcon::Information);
}

std::unique_ptr<orders::COrderData> COrderPortfolioView::TakeEntry(int row)
{
    if (row < 0 || row >= grid_->RowCount()) return nullptr;
    // The row's own entry, as the pocket holds it now: one gone is nothing.
    PocketEntry entry = list_.RowEntry(row);
    const std::vector<PocketEntry> held = pocket_.GetPocketEntriesFrom(0);
    const std::size_t index = list_.PocketIndex(row);
    if (index >= held.size() || held[index] != entry) {
        const std::size_t found = FindEntries(held, {list_.EntryText(row)}).front();
        entry = found == std::string::npos ? nullptr : held[found];
    }
    if (!entry) return nullptr;
    auto order = Entry(*entry);
    if (!order) return nullptr;
    // An entry of a kind the session does not offer now (an index basket
    // while its instruments are still to be read) stays in the pocket and
    // the trader reads why: no form shows it as another kind.
    if (orders::OrderFormClassForKind(order->GetKind(), services_).empty()) {
        std::string why;
        {
            const tables::ReferenceReading reading = services_.HoldReferenceSets(false);
            why = orders::KindUnavailableText(services_, order->GetKind(), reading.Whole());
        }
        if (!why.empty()) {
            ShowBox(this, why, ui::MbIcon::Error);
            return nullptr;
        }
    }
    pocket_.ChangePocketEntries({{entry, std::nullopt}});
    Reload();
    return order;
}

bool COrderPortfolioView::OnCommand(unsigned id)
{
    switch (id) {
    case ID_POCKET_EXECUTE: Execute(); return true;
    case ID_POCKET_DELETE: Delete(); return true;
    case ID_POCKET_SAVE: SaveToFile(); return true;
    default: return false;
    }
}

}  // namespace kestra::orderforms
