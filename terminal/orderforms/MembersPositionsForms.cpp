/*
 * Runs two forms over the members' positions. The upload form takes a file through two stages with
 * one OK button: OnOk first has PositionsUpload load the lines and, once they are loaded, apply
 * them. The worker's reports come back through OnState, and RefreshControls turns the state into
 * enabled buttons, a running timer or a closing message. The set-up form edits one position: the
 * chosen client, kind, account and instrument make a PositionChoice, the row found for it fills
 * the edits, and OnSend sends what they hold then.
 */
#include "terminal/orderforms/MembersPositionsForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/EditControls.h"
#include "platform/ui/Frames.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/Services.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/WorkAtTop.h"
#include "terminal/orders/OrderServices.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/RowText.h"

namespace kestra::orderforms {

namespace {

using kestra::ui::QUtf8;

// A client's code ("memberid", Windows-1251) as a combo item's data and back.
QVariant MemberData(const std::string& member)
{
    // The code is kept as raw bytes, not as a QString, so it comes back from MemberOf unchanged
    // and findData can match it byte for byte.
    return QByteArray(member.data(), static_cast<qsizetype>(member.size()));
}
// Data that is not set gives an empty string, which FillAccounts takes as no client.
std::string MemberOf(const QVariant& data) { return data.toByteArray().toStdString(); }

// The shared cell lookup under this file's short name.
constexpr auto& Cell = tables::CellText;
std::string Text(const QLineEdit* edit) { return edit ? cp1251::FromUtf8(edit->text().toStdString()) : std::string(); }
// A text longer than the edit holds is never cut to fit: the edit shows
// none. False when it did not fit.
bool SetText(QLineEdit* edit, const std::string& cp1251Text)
{
    // With no edit there is nothing that could fail to fit, so this counts as success.
    if (!edit) return true;
    // Asked before the text is set, because QLineEdit cuts a text longer than its maximum length
    // without a word. The cut number would look like a real one.
    const bool whole = EditHolds(*edit, cp1251Text);
    edit->setText(whole ? QString::fromStdString(cp1251::ToUtf8(cp1251Text)) : QString());
    return whole;
}

// Makes a control one row high and `span` columns wide. The id given here is what the forms'
// Control<T>(id) calls look it up by later.
template <class T>
T* Make(QWidget* parent, int id, QGridLayout* grid, int row, int column, int span = 1)
{
    auto* control = new T(parent);
    ui::SetControlId(control, id);
    grid->addWidget(control, row, column, 1, span);
    return control;
}

// A minus, at most 12 digits and 2 decimals.
void AcceptAmount(QLineEdit* edit)
{
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("-?\\d{0,12}([.,]\\d{0,2})?"), edit));
    // Room for the longest text the pattern lets through: 1 for the minus, 12 digits, 1 separator
    // and 2 decimals make 16.
    edit->setMaxLength(16);
}

// Looks from the widget itself up through its parents; gives null when none of them is a
// ChildFrame.
ui::ChildFrame* ParentFrame(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* frame = qobject_cast<ui::ChildFrame*>(w)) return frame;
    return nullptr;
}

void CloseParentFrame(QWidget* widget)
{
    if (ui::ChildFrame* frame = ParentFrame(widget)) frame->close();
}

// The frame grows to show whole what the form shows now (the progress text
// and the preview button come once loading starts); it never shrinks by itself.
void GrowParentFrame(QWidget* widget)
{
    // expandedTo takes the larger of each dimension: a hint of 400 by 150 over a present size of
    // 380 by 200 gives 400 by 200.
    if (ui::ChildFrame* frame = ParentFrame(widget)) frame->ResizeItself(frame->sizeHint().expandedTo(frame->size()));
}

}  // namespace

// ---- the upload

DlgUploadMembersPositions::DlgUploadMembersPositions(std::shared_ptr<IMembersFormsHost> host,
                                                     std::chrono::milliseconds poll)
    : ui::Form(IDD_UPLOAD_POSITIONS), keptHost_(std::move(host)), host_(*keptHost_)
{
    // The worker tells its end on its own thread; the state reaches the
    // window through its event queue, and not at all once it is gone. Its
    // box and the window's close wait while the trader has a menu or a
    // dialog open or a command running: the answer he is giving is not the
    // box's. The box then stands over the main window, and what he types
    // meanwhile goes on into the window he types in.
    upload_ = std::make_unique<PositionsUpload>(
        host_.UploadCommands(),
        [this](int state) {
            QMetaObject::invokeMethod(
                this, [this, state] { ui::RunAtTop(this, [this, state] { OnState(state); }); }, Qt::QueuedConnection);
        },
        poll);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QUtf8("Выбор файла:"), this), 0, 0);
    Make<QLineEdit>(this, IDC_UPLOAD_FILE, grid, 0, 1, 2);
    auto* browse = Make<QPushButton>(this, IDC_UPLOAD_BROWSE, grid, 0, 3);
    browse->setText(QUtf8("Обзор.."));
    auto* clear = Make<QCheckBox>(this, IDC_UPLOAD_CLEAR, grid, 1, 0, 4);
    clear->setText(QUtf8("Очистить существующие позиции"));
    auto* progress = Make<QLabel>(this, IDC_UPLOAD_PROGRESS, grid, 2, 0, 4);
    progress->setText(QUtf8("- Идёт загрузка данных..."));
    // The label and the preview button are made hidden: OnOk shows the label when loading starts,
    // RefreshControls shows the button once the lines are loaded.
    progress->hide();
    auto* preview = Make<QPushButton>(this, IDC_UPLOAD_PREVIEW, grid, 3, 0);
    preview->setText(QUtf8("Предпросмотр"));
    preview->hide();
    auto* ok = Make<QPushButton>(this, ui::IDOK, grid, 3, 2);
    ok->setText(QUtf8("OK"));
    ok->setDefault(true);
    auto* cancel = Make<QPushButton>(this, ui::IDCANCEL, grid, 3, 3);
    cancel->setText(QUtf8("Отмена"));
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(preview, &QPushButton::clicked, this, [this] { OnPreview(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Post([this] { CloseFrame(); }); });
    // Twice a second while the timer runs, the progress text is made anew and its spinner moves
    // one step.
    timer_.setInterval(500);
    connect(&timer_, &QTimer::timeout, this, [this] { RefreshProgress(); });
}

DlgUploadMembersPositions::~DlgUploadMembersPositions()
{
    // Before the widget goes: the worker may be about to post to it.
    timer_.stop();
    // The callback given to the worker captures this form, so the worker has to be stopped while
    // the form still exists.
    upload_->Stop();
}

// The limits mode is set before the first refresh. No timer starts here, as nothing is being
// loaded yet.
void DlgUploadMembersPositions::OnInitialUpdate()
{
    Control<QCheckBox>(IDC_UPLOAD_CLEAR)->setChecked(true);
    SetLimitsMode(false);
    RefreshControls();
}

// Only enables or disables the clearing box: its tick stays as it was, and OnOk reads it in both
// modes.
void DlgUploadMembersPositions::SetLimitsMode(bool limits)
{
    upload_->SetLimitsMode(limits);
    Control<QCheckBox>(IDC_UPLOAD_CLEAR)->setEnabled(!limits);
}

// A cancelled dialog leaves the path as it was. A path too long for the edit empties it, as
// SetText does not cut.
void DlgUploadMembersPositions::OnBrowse()
{
    ui::FileDialogRequest request;
    if (std::optional<std::string> path = host_.Files().Choose(request, this))
        SetText(Control<QLineEdit>(IDC_UPLOAD_FILE), *path);
}

// The table's name depends on the mode and on the id the upload holds, so it is asked for at each
// press and not kept.
void DlgUploadMembersPositions::OnPreview()
{
    host_.ShowTable(UploadTableName(upload_->LimitsMode(), upload_->TableId()), *this);
}

// Does the step that fits the present state: from choosing it goes to loading, from loaded to
// applying. In any other state a press does nothing.
void DlgUploadMembersPositions::OnOk()
{
    if (state_ == kUploadChoosing) {
        const std::string path = Text(Control<QLineEdit>(IDC_UPLOAD_FILE));
        // A pipe or a device chosen as the file is not waited on.
        const std::optional<std::string> text =
            path.empty() ? std::nullopt : platform::ReadWholeFile(platform::FilePath(path));
        // An empty path and a file that could not be read end the same way: a message, and the
        // state stays at choosing so that another file can be tried.
        if (!text) {
            host_.Boxes().Show(W("Невозможно открыть файл \"") + path + "\"", "", ui::MbIcon::Error);
            return;
        }
        std::vector<std::string> lines;
        // Cuts the text at each line feed and drops one carriage return before it. "a\r\n\r\nb\n"
        // gives "a", "" and "b": blank lines inside stay, while the line feed at the end adds
        // none. A last line without a line feed is kept too.
        for (std::string_view rest = *text; !rest.empty();) {
            const std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lines.emplace_back(line);
        }
        // If loading does not start, nothing has been changed yet and the form stays as it was.
        if (!upload_->StartLoading(std::move(lines))) return;
        // Set without a race with the worker: its report comes through the event queue, so even a
        // load that ends at once reaches OnState only after this method has returned.
        state_ = kUploadLoading;
        Control(IDC_UPLOAD_PROGRESS)->show();
        RefreshControls();
        // Both buttons stay disabled until RefreshControls meets kUploadLoaded, so neither a
        // second start nor a cancel can be pressed meanwhile.
        Control(ui::IDOK)->setEnabled(false);
        Control(ui::IDCANCEL)->setEnabled(false);
    } else if (state_ == kUploadLoaded) {
        // The tick is read now, not when loading began, so the trader can still change it after
        // looking at the preview.
        if (!upload_->StartApplying(Control<QCheckBox>(IDC_UPLOAD_CLEAR)->isChecked())) return;
        state_ = kUploadApplying;
        RefreshControls();
        Control(ui::IDOK)->setEnabled(false);
        Control(ui::IDCANCEL)->setEnabled(false);
        Control(IDC_UPLOAD_PREVIEW)->setEnabled(false);
    }
}

// Runs on the window's thread, where the constructor's callback has brought the state; state_ is
// written on that thread alone and needs no lock.
void DlgUploadMembersPositions::OnState(int state)
{
    state_ = state;
    RefreshControls();
}

void DlgUploadMembersPositions::RefreshProgress()
{
    // No text for a state leaves the label with what it showed last.
    const std::optional<std::string> text =
        UploadProgressText(state_, UploadSpinner(spinner_), upload_->Loaded(), upload_->Total(), upload_->Percent());
    // Runs through 0, 1, 2, 3, 4 and back to 0. Each refresh counts as a step, those outside the
    // timer too.
    spinner_ = (spinner_ + 1) % 5;
    if (text) Control<QLabel>(IDC_UPLOAD_PROGRESS)->setText(QString::fromStdString(cp1251::ToUtf8(*text)));
    GrowParentFrame(this);
}

// Brings the window in line with state_. The timer runs only while loading or applying; the three
// end states close the window through EndWith, and kUploadLoaded offers the second stage of OnOk.
void DlgUploadMembersPositions::RefreshControls()
{
    const int state = state_;
    if (state == kUploadLoading || state == kUploadApplying)
        timer_.start();
    else
        timer_.stop();
    // Called here as well as by the timer, so that the text of a new state shows at once and also
    // in states where the timer is stopped.
    RefreshProgress();
    switch (state) {
    case kUploadRejected:
        EndWith(W("Ошибка при загрузке позиций. Проверьте формат файла данных."), ui::MbIcon::Error);
        break;
    case kUploadLoaded:
        Control(IDC_UPLOAD_PREVIEW)->show();
        // The same button now applies what was loaded: OnOk tells the two meanings apart by
        // state_, not by the caption.
        Control<QPushButton>(ui::IDOK)->setText(QUtf8("Применить"));
        Control(ui::IDOK)->setEnabled(true);
        Control(ui::IDCANCEL)->setEnabled(true);
        GrowParentFrame(this);
        break;
    case kUploadApplied: EndWith(W("Загрузка позиций завершена"), ui::MbIcon::Information); break;
    case kUploadFailed:
        EndWith(W("Ошибка при загрузке позиций. Возможно разорвано соединение с сервером.\n"
                  "Повотрите загрузку позиций"),
                ui::MbIcon::Error);
        break;
    default: break;
    }
}

void DlgUploadMembersPositions::CloseFrame()
{
    Post([this] { CloseParentFrame(this); });
}

// Takes the text by value and moves it into the posted call, which runs with its own copy rather
// than with a reference to the caller's.
void DlgUploadMembersPositions::EndWith(std::string text, ui::MbIcon icon)
{
    // The window goes first, the box after it: the box stands where it
    // hides the least of the window the trader has back, not of this one.
    Post([this, text = std::move(text), icon] {
        // Taken while the form is still inside its window. A QPointer turns null by itself if that
        // window is deleted before the box is shown.
        QPointer<QWidget> over = window();
        // Closing the frame may delete this form and keptHost_ with it. The local copy keeps the
        // host alive for the box, and after the close no member of the form is used.
        const std::shared_ptr<IMembersFormsHost> host = keptHost_;
        CloseParentFrame(this);
        host->Boxes().ShowAside(text, icon, over);
    });
}

// ---- the set-up of one position

FormSetupMembersPositions::FormSetupMembersPositions(std::shared_ptr<IMembersFormsHost> host)
    : ui::Form(IDD_SETUP_POSITIONS), keptHost_(std::move(host)), host_(*keptHost_)
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QUtf8("Клиент:"), this), 0, 0);
    Make<QComboBox>(this, IDC_SETUP_CLIENT, grid, 0, 1, 2);
    Make<QRadioButton>(this, IDC_SETUP_ROUBLES, grid, 1, 0, 3)->setText(QUtf8("Денежные позиции - рубли (EQTV)"));
    Make<QRadioButton>(this, IDC_SETUP_DOLLARS, grid, 2, 0, 3)->setText(QUtf8("Денежные позиции - доллары (EUSD)"));
    Make<QRadioButton>(this, IDC_SETUP_BY_INSTRUMENT, grid, 3, 0, 3)->setText(QUtf8("Позиции по инструменту"));
    Make<QComboBox>(this, IDC_SETUP_INSTRUMENT, grid, 4, 0, 3);
    grid->addWidget(new QLabel(QUtf8("Торговый счет:"), this), 5, 0);
    Make<QComboBox>(this, IDC_SETUP_ACCOUNT, grid, 5, 1, 2);
    grid->addWidget(new QLabel(QUtf8("Стартовая позиция"), this), 6, 0);
    grid->addWidget(new QLabel(QUtf8("Изменение позиции"), this), 6, 1);
    grid->addWidget(new QLabel(QUtf8("Кредит"), this), 6, 2);
    AcceptAmount(Make<QLineEdit>(this, IDC_SETUP_OPENING, grid, 7, 0));
    AcceptAmount(Make<QLineEdit>(this, IDC_SETUP_CHANGE, grid, 7, 1));
    AcceptAmount(Make<QLineEdit>(this, IDC_SETUP_CREDIT, grid, 7, 2));
    auto* send = Make<QPushButton>(this, ui::IDOK, grid, 8, 1);
    send->setText(QUtf8("ВВОД"));
    send->setDefault(true);
    auto* cancel = Make<QPushButton>(this, ui::IDCANCEL, grid, 8, 2);
    cancel->setText(QUtf8("Отмена"));
    auto* problem = Make<QLabel>(this, IDC_SETUP_PROBLEM, grid, 9, 0, 3);
    problem->setWordWrap(true);
    problem->hide();

    // QComboBox::activated comes only from the trader's choice, not from setCurrentIndex, so
    // SetPositionRow can set the combos without starting a search for a position.
    // QRadioButton::clicked likewise does not follow setChecked.
    connect(Control<QComboBox>(IDC_SETUP_CLIENT), &QComboBox::activated, this, [this](int index) {
        // The accounts are filled first, which leaves none chosen; the position is then looked up
        // with that empty account if the choice is by instrument.
        FillAccounts(MemberOf(Control<QComboBox>(IDC_SETUP_CLIENT)->itemData(index)));
        ShowChosenPosition();
    });
    for (int id : {IDC_SETUP_ROUBLES, IDC_SETUP_DOLLARS, IDC_SETUP_BY_INSTRUMENT})
        connect(Control<QRadioButton>(id), &QRadioButton::clicked, this, [this] { ShowChosenPosition(); });
    for (int id : {IDC_SETUP_INSTRUMENT, IDC_SETUP_ACCOUNT})
        connect(Control<QComboBox>(id), &QComboBox::activated, this, [this] { ShowChosenPosition(); });
    // textEdited does not follow setText, so the opening and the change can each write the other's
    // edit without calling each other in a circle.
    connect(Control<QLineEdit>(IDC_SETUP_OPENING), &QLineEdit::textEdited, this, [this] { OpeningEdited(); });
    connect(Control<QLineEdit>(IDC_SETUP_CHANGE), &QLineEdit::textEdited, this, [this] { ChangeEdited(); });
    connect(Control<QLineEdit>(IDC_SETUP_CREDIT), &QLineEdit::textEdited, this, [this] {
        untaken_.Release(IDC_SETUP_CREDIT);
        UpdateControls();
    });
    connect(send, &QPushButton::clicked, this, [this] { OnSend(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Post([this] { CloseFrame(); }); });
}

void FormSetupMembersPositions::OnInitialUpdate()
{
    orders::OrderServices& services = host_.Services();
    auto* clients = Control<QComboBox>(IDC_SETUP_CLIENT);
    auto* instruments = Control<QComboBox>(IDC_SETUP_INSTRUMENT);
    // The clients and the instruments, both of one answer.
    std::optional<tables::ReferenceReading> reading(services.HoldReferenceSets(true));
    if (CTRowSet* accounts = services.ReferenceSet("accounts")) {
        // The rows are read by pointer and index, so the lock is held until the last of them has
        // been copied.
        std::lock_guard lock(accounts->GetRowsLock());
        // A client is held by its code, not its row: the table may be
        // reloaded from the server while the form is open.
        std::vector<std::pair<std::string, std::string>> entries;
        std::vector<std::string> listed;
        for (int i = 0; i < accounts->GetCount(); ++i) {
            const CTRow& row = *accounts->GetRow(i);
            const std::string member = Cell(row, "memberid");
            // A client whose code stands on several rows is listed once, under the name on the
            // first of them.
            if (std::find(listed.begin(), listed.end(), member) != listed.end()) continue;
            listed.push_back(member);
            entries.emplace_back(Cell(row, "membername") + " - (" + member + ")", member);
        }
        // The list sorts its entries.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [text, member] : entries)
            clients->addItem(QString::fromStdString(cp1251::ToUtf8(text)), MemberData(member));
    }
    if (CTRowSet* securities = services.ReferenceSet("securities")) {
        std::lock_guard lock(securities->GetRowsLock());
        // FindColumn gives a negative index for a missing column. Without the code column the list
        // stays empty; without the name column an entry shows as " - (ABC)".
        const int code = securities->GetHeader().FindColumn("etc_seccode");
        const int name = securities->GetHeader().FindColumn("etc_shortname");
        for (int i = 0; code >= 0 && i < securities->GetCount(); ++i) {
            const CTRow& row = *securities->GetRow(i);
            const std::string text = row.GetDisplayText(code);
            if (std::find(instrumentCodes_.begin(), instrumentCodes_.end(), text) != instrumentCodes_.end()) continue;
            // The item's data is the index of its code in this list, so the code goes in first:
            // the first instrument gets 0, the second 1. The codes are copies, so the index still
            // names the same instrument after the table reloads.
            instrumentCodes_.push_back(text);
            const std::string shown = (name >= 0 ? row.GetDisplayText(name) : std::string()) + " - (" + text + ")";
            instruments->addItem(QString::fromStdString(cp1251::ToUtf8(shown)),
                                 static_cast<int>(instrumentCodes_.size()) - 1);
        }
    }
    // Both lists are filled, so the hold on the reference sets is given up here and not at the end
    // of the method.
    reading.reset();
    // QComboBox picks its first entry by itself when it is filled. Without this reset a client
    // nobody chose would count as chosen and could let OK through.
    clients->setCurrentIndex(-1);
    instruments->setCurrentIndex(-1);
    Control<QRadioButton>(IDC_SETUP_ROUBLES)->setChecked(true);
    // setChecked raises no click, so the controls have to be brought in line by hand.
    UpdateControls();
}

// Lists the accounts of one client and leaves none chosen. The old list is cleared before anything
// else, so with no table or no client the combo ends up empty instead of keeping another client's
// accounts.
void FormSetupMembersPositions::FillAccounts(const std::string& member)
{
    auto* combo = Control<QComboBox>(IDC_SETUP_ACCOUNT);
    combo->clear();
    CTRowSet* accounts = host_.Services().ReferenceSet("accounts");
    if (!accounts || member.empty()) return;
    std::lock_guard lock(accounts->GetRowsLock());
    // Prefers "firmaccount" and falls back on "member_account" when the table has no such column.
    const std::string column = accounts->GetHeader().FindColumn("firmaccount") >= 0 ? "firmaccount" : "member_account";
    for (int i = 0; i < accounts->GetCount(); ++i) {
        const CTRow& row = *accounts->GetRow(i);
        // The account's code is its key: a position in the table would name
        // another row once the table reloads.
        if (Cell(row, "memberid") == member) {
            const std::string account = Cell(row, column);
            combo->addItem(QString::fromStdString(cp1251::ToUtf8(account)), MemberData(account));
        }
    }
    combo->setCurrentIndex(-1);
}

// Reads the controls into a PositionChoice; what has not been chosen stays empty. For money both
// `currency` and `instrument` are fixed codes, and the account and instrument combos are not
// looked at.
PositionChoice FormSetupMembersPositions::Choice() const
{
    PositionChoice choice;
    auto* clients = Control<QComboBox>(IDC_SETUP_CLIENT);
    if (clients->currentIndex() >= 0) choice.client = MemberOf(clients->currentData());
    choice.byInstrument = Control<QRadioButton>(IDC_SETUP_BY_INSTRUMENT)->isChecked();
    if (!choice.byInstrument) {
        choice.currency = std::string(kSetupMoneyCurrency);
        choice.instrument =
            std::string(Control<QRadioButton>(IDC_SETUP_ROUBLES)->isChecked() ? kSetupRoubles : kSetupDollars);
        return choice;
    }
    auto* account = Control<QComboBox>(IDC_SETUP_ACCOUNT);
    // For a choice by instrument this field carries the account's code; SetPositionRow reads it
    // back the same way, from CURRCODE into the account combo.
    if (account->currentIndex() >= 0) choice.currency = MemberOf(account->currentData());
    auto* instrument = Control<QComboBox>(IDC_SETUP_INSTRUMENT);
    const int code = instrument->currentIndex() >= 0 ? instrument->currentData().toInt() : -1;
    if (code >= 0 && code < static_cast<int>(instrumentCodes_.size()))
        choice.instrument = instrumentCodes_[static_cast<size_t>(code)];
    return choice;
}

// Shows the row that matches the present choice. Without the table, or without such a row, the
// edits are emptied.
void FormSetupMembersPositions::ShowChosenPosition()
{
    CTRowSet* positions = host_.Services().ServerTable("MEMBERSPOSITIONS");
    if (!positions) return ShowPosition(nullptr);
    // Held until ShowPosition has returned, since the row it reads belongs to the table.
    std::lock_guard lock(positions->GetRowsLock());
    ShowPosition(FindPositionRow(positions, Choice()));
}

// Called with the positions' rows lock held when `row` is not null.
void FormSetupMembersPositions::ShowPosition(const CTRow* row)
{
    // While this is set, OpeningEdited and ChangeEdited return at once, so the row's values are
    // not taken for the trader's typing.
    filling_ = true;
    Control<QLineEdit>(IDC_SETUP_CHANGE)->clear();
    const std::string opening = row ? WithoutBlanks(Cell(*row, "OPENBAL")) : std::string();
    // A value of the row longer than its edit holds shows none, and OK waits
    // until the trader types one: nothing cut goes out.
    untaken_.Clear();
    const auto show = [this](int id, const std::string& value) {
        auto* edit = Control<QLineEdit>(id);
        // Hands on the full value along with whether the edit took it; UpdateControls asks
        // untaken_ whether OK must wait.
        untaken_.Give(id, value, SetText(edit, value), edit->maxLength());
    };
    show(IDC_SETUP_OPENING, opening);
    show(IDC_SETUP_CREDIT, row ? WithoutBlanks(Cell(*row, "LIMIT1")) : std::string());
    // The row's own value, even when the edit could not hold it: later changes are reckoned from
    // it, not from what the edit shows.
    currentOpening_ = opening;
    filling_ = false;
    UpdateControls();
}

void FormSetupMembersPositions::OpeningEdited()
{
    if (filling_) return;
    // The trader has typed an opening of his own, so a value of the row that did not fit no longer
    // holds OK back.
    untaken_.Release(IDC_SETUP_OPENING);
    SetText(Control<QLineEdit>(IDC_SETUP_CHANGE),
            ChangeFromOpening(currentOpening_, Text(Control<QLineEdit>(IDC_SETUP_OPENING))));
    UpdateControls();
}

void FormSetupMembersPositions::ChangeEdited()
{
    if (filling_) return;
    // The opening is released, not the change: the line below replaces the opening with one worked
    // out from the change. If that does not fit, the edit is left empty and UpdateControls
    // disables OK.
    untaken_.Release(IDC_SETUP_OPENING);
    SetText(Control<QLineEdit>(IDC_SETUP_OPENING),
            OpeningFromChange(currentOpening_, Text(Control<QLineEdit>(IDC_SETUP_CHANGE))));
    UpdateControls();
}

// Follows each change of the form. OK needs a client, an opening and no value left that an edit
// could not take; an empty credit does not hold it back.
void FormSetupMembersPositions::UpdateControls()
{
    const bool byInstrument = Control<QRadioButton>(IDC_SETUP_BY_INSTRUMENT)->isChecked();
    Control(IDC_SETUP_INSTRUMENT)->setEnabled(byInstrument);
    Control(IDC_SETUP_ACCOUNT)->setEnabled(byInstrument);
    Control(ui::IDOK)->setEnabled(Control<QComboBox>(IDC_SETUP_CLIENT)->currentIndex() >= 0 &&
                                  !Control<QLineEdit>(IDC_SETUP_OPENING)->text().isEmpty() && untaken_.Empty());
    // Each value of the row an edit could not take is named by the edit's caption.
    static const std::pair<int, const char*> captions[] = {{IDC_SETUP_OPENING, "Стартовая позиция"},
                                                           {IDC_SETUP_CREDIT, "Кредит"}};
    std::string named;
    // The line break goes before each name but the first, so one name alone makes one line.
    for (const auto& [id, caption] : captions)
        if (untaken_.Holds(id)) named += (named.empty() ? "" : "\n") + untaken_.Named(id, W(caption));
    auto* problem = Control<QLabel>(IDC_SETUP_PROBLEM);
    problem->setText(QString::fromStdString(cp1251::ToUtf8(named)));
    problem->setVisible(!named.empty());
}

// Sets the form up from a row of the positions. The combos must have been filled by
// OnInitialUpdate, as the row's codes are looked up in them, and the caller holds the rows lock,
// as ShowPosition needs. A null row leaves the form as it is.
void FormSetupMembersPositions::SetPositionRow(const CTRow* row)
{
    if (!row) return;
    const std::string member = Cell(*row, "MEMBERID");
    const std::string currency = Cell(*row, "CURRCODE");
    const std::string security = Cell(*row, "ETC_SECCODE");
    auto* clients = Control<QComboBox>(IDC_SETUP_CLIENT);
    // A client not in the list gives -1, so none is chosen: the accounts are then emptied and OK
    // stays disabled.
    clients->setCurrentIndex(clients->findData(MemberData(member)));
    FillAccounts(clients->currentIndex() >= 0 ? MemberOf(clients->currentData()) : std::string());
    auto* instruments = Control<QComboBox>(IDC_SETUP_INSTRUMENT);
    auto* accounts = Control<QComboBox>(IDC_SETUP_ACCOUNT);
    // A money position needs both the money currency and one of the two money codes. Any other
    // pair is shown by instrument, with CURRCODE looked up among the client's accounts filled
    // above.
    if (currency == kSetupMoneyCurrency && (security == kSetupRoubles || security == kSetupDollars)) {
        Control<QRadioButton>(security == kSetupRoubles ? IDC_SETUP_ROUBLES : IDC_SETUP_DOLLARS)->setChecked(true);
        instruments->setCurrentIndex(-1);
        accounts->setCurrentIndex(-1);
    } else {
        Control<QRadioButton>(IDC_SETUP_BY_INSTRUMENT)->setChecked(true);
        accounts->setCurrentIndex(accounts->findData(MemberData(currency)));
        // Goes from the code to its index and from the index to the entry, as the entries hold the
        // index. An unknown code chooses nothing.
        const auto code = std::find(instrumentCodes_.begin(), instrumentCodes_.end(), security);
        instruments->setCurrentIndex(code == instrumentCodes_.end()
                                         ? -1
                                         : instruments->findData(static_cast<int>(code - instrumentCodes_.begin())));
    }
    // Shows the row that was given, without searching for it again by the choice.
    ShowPosition(row);
}

// Sends the opening and the credit; the change only helps to work out the opening and does not go
// out. The form then closes without waiting for an answer.
void FormSetupMembersPositions::OnSend()
{
    host_.SendPositionSetup(PositionSetupArgument(Choice(), Text(Control<QLineEdit>(IDC_SETUP_OPENING)),
                                                  Text(Control<QLineEdit>(IDC_SETUP_CREDIT))));
    CloseFrame();
}

void FormSetupMembersPositions::CloseFrame()
{
    Post([this] { CloseParentFrame(this); });
}

}  // namespace kestra::orderforms
