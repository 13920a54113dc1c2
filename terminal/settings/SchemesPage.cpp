/*
 * Runs a settings page that works on whole sets of settings, handing the real saving, loading and
 * switching to the config store. Small text helpers convert between the store's flat strings and
 * what the widgets show. Opening the page fills the lists with their signals blocked and then
 * calls the update methods once, so that buttons and member state match the selection. The scheme
 * id and profile number kept there are what the button handlers later act on. The file actions
 * steer the store by setting its explicit file around the calls, while the remembered file name
 * outlives the page.
 */
#include "terminal/settings/SchemesPage.h"

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/EditControls.h"
#include "platform/ui/Services.h"
#include "terminal/core/Config.h"
#include "terminal/settings/ConfigTree.h"

#include "platform/ui/QtConvert.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestra::settings {

namespace {

using kestra::ui::Q;
// Qt text passes through UTF-8 and ends up in CP1251, the encoding this page hands to the store
// and the file dialog.
std::string Text(const QString& text) { return cp1251::FromUtf8(text.toStdString()); }

// The wait cursor while the store reads or writes whole files.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; the destructor
    // gives it on early returns too.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

std::string SchemeDescriptionText(std::string_view desc)
{
    // "a~b" becomes "a\r\nb": three characters turn into four, so the reserved size is a starting
    // point, not a bound.
    std::string out;
    out.reserve(desc.size());
    for (char c : desc) {
        if (c == '~')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

// Cuts at each tab and keeps empty names, because a name's position is its profile number: A, tab,
// tab, B gives A, an empty name and B as numbers 0, 1 and 2. A tab at the very end adds no further
// name, so within the limit, text written by JoinProfileNames comes back with the same count.
std::vector<std::string> SplitProfileNames(std::string_view text, int maxProfile)
{
    std::vector<std::string> names;
    // The size is tested before a name is added, so <= lets through maxProfile + 1 names: with
    // maxProfile 9 the tenth is added at size 9 and the loop stops at size 10.
    while (!text.empty() && static_cast<int>(names.size()) <= maxProfile) {
        const std::size_t tab = text.find('\t');
        names.emplace_back(text.substr(0, tab));
        text = tab == std::string_view::npos ? std::string_view() : text.substr(tab + 1);
    }
    return names;
}

// The tab after the last name keeps an empty last name alive: {"A", ""} gives A and two tabs,
// which SplitProfileNames reads back as two names.
std::string JoinProfileNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text.append(name).append(1, '\t');
    return text;
}

// Entries 0 to 8 give "1" to "9"; anything else, -1 included, gives "A", so callers must rule out
// an empty selection first.
std::string ScreenSuffix(int entry) { return entry >= 0 && entry < 9 ? std::to_string(entry + 1) : std::string("A"); }

std::string& CFormSchemes::RememberedFile()
{
    // One string for the whole process, shared by the page's instances and empty at the start;
    // callers change it through the returned reference.
    static std::string file;
    return file;
}

CFormSchemes::CFormSchemes(CConfig& config, ui::MessageBoxService& boxes, ui::FileDialogService& files,
                           SchemesPageServices services, QWidget* parent)
    : SettingsPage(page::kSchemes, parent), config_(config), boxes_(boxes), files_(files),
      services_(std::move(services))
{
    auto* layout = new QVBoxLayout(this);

    auto* standard = new QGroupBox(QString::fromUtf8("Стандартные настройки"), this);
    auto* sl = new QHBoxLayout(standard);
    auto* schemes = new QListWidget(standard);
    ui::SetControlId(schemes, IDC_SCHEMES_LIST);
    ui::KeepNoRowOnFocus(*schemes);
    auto* description = new QPlainTextEdit(standard);
    description->setReadOnly(true);
    ui::SetControlId(description, IDC_SCHEMES_DESCRIPTION);
    auto* loadScheme = new QPushButton(QString::fromUtf8("Загрузить"), standard);
    ui::SetControlId(loadScheme, IDC_SCHEMES_LOAD);
    sl->addWidget(schemes);
    sl->addWidget(description);
    sl->addWidget(loadScheme, 0, Qt::AlignTop);
    layout->addWidget(standard);
    connect(schemes, &QListWidget::currentRowChanged, this, [this] { OnSchemeChanged(); });
    connect(loadScheme, &QPushButton::clicked, this, [this] { OnLoadScheme(); });

    auto* user = new QGroupBox(QString::fromUtf8("Пользовательские настройки"), this);
    auto* ul = new QGridLayout(user);
    auto* profiles = new QListWidget(user);
    // Sorting makes a row index differ from the profile number, so each item carries its number in
    // Qt::UserRole.
    profiles->setSortingEnabled(true);
    ui::SetControlId(profiles, IDC_PROFILES_LIST);
    ui::KeepNoRowOnFocus(*profiles);
    auto* name = new QLineEdit(user);
    name->setMaxLength(kMaxProfileNameLength);
    ui::SetControlId(name, IDC_PROFILE_NAME);
    auto* saveName = new QPushButton(QString::fromUtf8("Сохранить имя"), user);
    ui::SetControlId(saveName, IDC_PROFILE_SAVE_NAME);
    auto* choose = new QPushButton(QString::fromUtf8("Выбрать"), user);
    ui::SetControlId(choose, IDC_PROFILE_CHOOSE);
    auto* import = new QPushButton(QString::fromUtf8("Импортировать"), user);
    ui::SetControlId(import, IDC_PROFILE_IMPORT);
    ul->addWidget(profiles, 0, 0, 4, 1);
    ul->addWidget(name, 0, 1);
    ul->addWidget(saveName, 1, 1);
    ul->addWidget(choose, 2, 1);
    ul->addWidget(import, 3, 1);
    layout->addWidget(user);
    connect(profiles, &QListWidget::currentRowChanged, this, [this] { UpdateProfileControls(); });
    connect(saveName, &QPushButton::clicked, this, [this] { OnSaveName(); });
    connect(choose, &QPushButton::clicked, this, [this] { OnChooseProfile(true); });
    connect(import, &QPushButton::clicked, this, [this] { OnChooseProfile(false); });

    auto* file = new QGroupBox(QString::fromUtf8("Настройки:"), this);
    auto* fl = new QHBoxLayout(file);
    auto* inFile = new QCheckBox(QString::fromUtf8("В файле:"), file);
    ui::SetControlId(inFile, IDC_SETTINGS_IN_FILE);
    auto* path = new QLineEdit(file);
    path->setMaxLength(kMaxSettingsPathLength);
    ui::SetControlId(path, IDC_SETTINGS_PATH);
    auto* browse = new QPushButton(QString::fromUtf8("..."), file);
    ui::SetControlId(browse, IDC_SETTINGS_BROWSE);
    auto* save = new QPushButton(QString::fromUtf8("Сохранить"), file);
    ui::SetControlId(save, IDC_SETTINGS_SAVE);
    auto* load = new QPushButton(QString::fromUtf8("Загрузить"), file);
    ui::SetControlId(load, IDC_SETTINGS_LOAD);
    for (QWidget* w : {static_cast<QWidget*>(inFile), static_cast<QWidget*>(path), static_cast<QWidget*>(browse),
                       static_cast<QWidget*>(save), static_cast<QWidget*>(load)})
        fl->addWidget(w);
    layout->addWidget(file);
    // The signal is clicked rather than toggled: OnInFile unticks the box itself when the path is
    // refused, and that must not call it again.
    connect(inFile, &QCheckBox::clicked, this, [this](bool on) { OnInFile(on); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(save, &QPushButton::clicked, this, [this] { OnSaveFile(); });
    connect(load, &QPushButton::clicked, this, [this] { OnLoadFile(); });

    auto* screen = new QGroupBox(QString::fromUtf8("Экран:"), this);
    auto* scl = new QHBoxLayout(screen);
    auto* clear = new QPushButton(QString::fromUtf8("Очистить настройки"), screen);
    ui::SetControlId(clear, IDC_SCREEN_CLEAR);
    auto* copy = new QPushButton(QString::fromUtf8("Копировать в:"), screen);
    ui::SetControlId(copy, IDC_SCREEN_COPY);
    auto* target = new QComboBox(screen);
    // Index 0 is screen 1 and index 9 the client screen, the order ScreenSuffix counts on;
    // reordering the entries would copy to the wrong screen.
    for (int i = 1; i <= 9; ++i)
        target->addItem(QString::fromUtf8("Экран ") + QString::number(i));
    target->addItem(QString::fromUtf8("Экран К (информации по клиенту)"));
    target->setCurrentIndex(-1);
    ui::SetControlId(target, IDC_SCREEN_TARGET);
    scl->addWidget(clear);
    scl->addWidget(copy);
    scl->addWidget(target);
    layout->addWidget(screen);
    connect(clear, &QPushButton::clicked, this, [this] { OnClearScreen(); });
    connect(copy, &QPushButton::clicked, this, [this] { OnCopyScreen(); });
    layout->addStretch();
}

void CFormSchemes::OnInitialUpdate()
{
    rows_ = services_.schemes ? services_.schemes() : std::vector<SchemeRow>();
    auto* schemes = Control<QListWidget>(IDC_SCHEMES_LIST);
    {
        // Filling the list and setting its row could fire currentRowChanged on the way; the
        // blocked signals are replaced by the single OnSchemeChanged call below.
        const QSignalBlocker quiet(schemes);
        schemes->clear();
        for (const SchemeRow& row : rows_)
            schemes->addItem(Q(row.name));
        if (!rows_.empty()) schemes->setCurrentRow(0);
    }
    OnSchemeChanged();

    auto* profiles = Control<QListWidget>(IDC_PROFILES_LIST);
    {
        const QSignalBlocker quiet(profiles);
        profiles->clear();
        const std::vector<std::string> names = SplitProfileNames(config_.GetProfileNames(), CConfig::kMaxProfileNumber);
        for (std::size_t n = 0; n < names.size(); ++n) {
            auto* item = new QListWidgetItem(Q(names[n]));
            // The number is the name's position in the stored text and stays with the item when
            // sorting moves it.
            item->setData(Qt::UserRole, static_cast<int>(n));
            profiles->addItem(item);
        }
        // Runs after the list is full, since each added item may still shift the sorted rows. With
        // no match no row is selected here, a case UpdateProfileControls handles.
        for (int i = 0; i < profiles->count(); ++i)
            if (profiles->item(i)->data(Qt::UserRole).toInt() == config_.GetProfileNumber()) profiles->setCurrentRow(i);
    }
    UpdateProfileControls();

    const std::string& remembered = RememberedFile();
    // Called for an empty name too, which replaces whatever explicit file was set before the page
    // opened.
    config_.SetExplicitFile(platform::FilePath(remembered));
    ShowWhole(Control<QLineEdit>(IDC_SETTINGS_PATH), Q(remembered));
    Control<QCheckBox>(IDC_SETTINGS_IN_FILE)->setChecked(!remembered.empty());
    EnablePath();
}

void CFormSchemes::OnSchemeChanged()
{
    const int row = Control<QListWidget>(IDC_SCHEMES_LIST)->currentRow();
    // Covers -1 for no selection as well as an index past rows_. A scheme with an empty id also
    // leaves the load button off, as OnLoadScheme has nothing to ask for.
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        schemeId_.clear();
        Control<QPlainTextEdit>(IDC_SCHEMES_DESCRIPTION)->clear();
    } else {
        schemeId_ = rows_[static_cast<std::size_t>(row)].id;
        Control<QPlainTextEdit>(IDC_SCHEMES_DESCRIPTION)
            ->setPlainText(Q(SchemeDescriptionText(rows_[static_cast<std::size_t>(row)].desc)));
    }
    Control(IDC_SCHEMES_LOAD)->setEnabled(!schemeId_.empty());
}

void CFormSchemes::OnLoadScheme()
{
    if (schemeId_.empty()) return;
    if (!config_.LoadServerProfile(schemeId_))
        boxes_.Show(W("Не удалось загрузить шаблон."), {}, ui::MbIcon::Error, ui::MbButtons::Ok);
}

void CFormSchemes::UpdateProfileControls()
{
    QListWidgetItem* item = Control<QListWidget>(IDC_PROFILES_LIST)->currentItem();
    auto* name = Control<QLineEdit>(IDC_PROFILE_NAME);
    // Without a selection the controls go off and profile_ keeps its last value; disabled buttons
    // send no clicks, so nothing acts on it.
    if (!item) {
        Control(IDC_PROFILE_CHOOSE)->setEnabled(false);
        Control(IDC_PROFILE_IMPORT)->setEnabled(false);
        name->clear();
        name->setEnabled(false);
        Control(IDC_PROFILE_SAVE_NAME)->setEnabled(false);
        return;
    }
    profile_ = item->data(Qt::UserRole).toInt();
    Control(IDC_PROFILE_CHOOSE)->setEnabled(true);
    Control(IDC_PROFILE_IMPORT)->setEnabled(profile_ != config_.GetProfileNumber());
    ShowWhole(name, item->text());
    name->setEnabled(true);
    Control(IDC_PROFILE_SAVE_NAME)->setEnabled(true);
}

void CFormSchemes::OnSaveName()
{
    const std::optional<std::string> typed = ui::TextWithin(*this, IDC_PROFILE_NAME, kMaxProfileNameLength);
    if (!typed) return;
    const QString name = Q(*typed);
    if (name.isEmpty()) {
        boxes_.Show(W("Имя профиля не должно быть пустым!"), {}, ui::MbIcon::None, ui::MbButtons::Ok);
        return;
    }
    auto* profiles = Control<QListWidget>(IDC_PROFILES_LIST);
    QListWidgetItem* selected = profiles->currentItem();
    if (!selected) return;
    // The list's own prefix search: renaming to its own name, or to the
    // beginning of another name, is refused too.
    for (int i = 0; i < profiles->count(); ++i) {
        // The list text is tested against the typed name, not the reverse: with Trading in the
        // list, trad is refused and Trading2 is accepted.
        if (profiles->item(i)->text().startsWith(name, Qt::CaseInsensitive)) {
            boxes_.Show(W("Имя профиля должно быть уникальным!"), {}, ui::MbIcon::None, ui::MbButtons::Ok);
            return;
        }
    }
    {
        // Renaming and sorting can move the item; the pointer stays valid, and selecting it again
        // keeps the same profile current. Blocked signals keep UpdateProfileControls from running
        // in between.
        const QSignalBlocker quiet(profiles);
        selected->setText(name);
        profiles->sortItems();
        profiles->setCurrentItem(selected);
    }
    std::vector<std::string> names(static_cast<std::size_t>(profiles->count()));
    for (int i = 0; i < profiles->count(); ++i) {
        // Names go back by number, not by row: rows Bonds (1) and Main (0) give Main, Bonds,
        // stored as Main, tab, Bonds, tab. A number outside the vector is skipped rather than
        // written past its end.
        const int number = profiles->item(i)->data(Qt::UserRole).toInt();
        if (number >= 0 && number < static_cast<int>(names.size()))
            names[static_cast<std::size_t>(number)] = Text(profiles->item(i)->text());
    }
    config_.SetProfileNames(JoinProfileNames(names));
}

void CFormSchemes::OnChooseProfile(bool makeCurrent)
{
    if (profile_ < 0) return;
    // A profile whose file is refused changes nothing; the store told why.
    if (!config_.TakeProfile(profile_, makeCurrent)) return;
    // The chosen profile may be the current one now: its buttons say so.
    UpdateProfileControls();
    BringWindowToTop();
}

void CFormSchemes::BringWindowToTop()
{
    // The reload closed and reopened windows; the settings window comes back on top.
    if (services_.bringToTop) services_.bringToTop();
}

void CFormSchemes::EnablePath()
{
    const bool on = Control<QCheckBox>(IDC_SETTINGS_IN_FILE)->isChecked();
    Control(IDC_SETTINGS_PATH)->setEnabled(on);
    Control(IDC_SETTINGS_BROWSE)->setEnabled(on);
}

void CFormSchemes::OnInFile(bool on)
{
    if (on) {
        const std::optional<std::string> checked = ui::TextWithin(*this, IDC_SETTINGS_PATH, kMaxSettingsPathLength);
        // The typed path is checked before the store sees it; on failure the box is put back, so
        // the page does not claim a file that is not in force.
        if (!checked) {
            Control<QCheckBox>(IDC_SETTINGS_IN_FILE)->setChecked(false);
            EnablePath();
            return;
        }
        const std::string& path = *checked;
        if (path.empty())
            OnBrowse();
        else
            config_.SetExplicitFile(platform::FilePath(path));
    } else {
        // Switching off also forgets the file for the next opening of the page; the text stays in
        // the disabled edit.
        config_.SetExplicitFile({});
        RememberedFile().clear();
    }
    EnablePath();
}

void CFormSchemes::OnBrowse()
{
    ui::FileDialogRequest request;
    request.save = true;
    request.initialPath = Text(Control<QLineEdit>(IDC_SETTINGS_PATH)->text());
    const std::optional<std::string> chosen = files_.Choose(request, this);
    if (chosen) {
        auto* path = Control<QLineEdit>(IDC_SETTINGS_PATH);
        ShowWhole(path, Q(*chosen));
        path->setCursorPosition(static_cast<int>(path->text().size()));
        config_.SetExplicitFile(platform::FilePath(*chosen));
        RememberedFile() = *chosen;
    }
    EnablePath();
}

void CFormSchemes::OnSaveFile()
{
    const std::optional<std::string> path = ui::TextWithin(*this, IDC_SETTINGS_PATH, kMaxSettingsPathLength);
    if (!path) return;
    WaitCursor wait;
    // The explicit file is set before both saves and cleared after them, so it steers just this
    // one save.
    config_.SetExplicitFile(platform::FilePath(*path));
    config_.SaveMainSettings(false);
    config_.SaveUserFile();
    config_.SetExplicitFile({});
}

void CFormSchemes::OnLoadFile()
{
    const std::optional<std::string> path = ui::TextWithin(*this, IDC_SETTINGS_PATH, kMaxSettingsPathLength);
    if (!path) return;
    {
        WaitCursor wait;
        config_.SetExplicitFile(platform::FilePath(*path));
        config_.ReloadUserFile(true);
        config_.SetExplicitFile({});
    }
    BringWindowToTop();
}

void CFormSchemes::OnClearScreen()
{
    // No question first.
    if (services_.closeAllWindows) services_.closeAllWindows();
    // Deleted after the closing call, so sections written by windows during that call go too.
    config_.DeleteProfileSections();
}

void CFormSchemes::OnCopyScreen()
{
    const int entry = Control<QComboBox>(IDC_SCREEN_TARGET)->currentIndex();
    if (entry < 0) {
        boxes_.Show(W("Необходимо выбрать экран для копирования."), {}, ui::MbIcon::None, ui::MbButtons::Ok);
        return;
    }
    // One save under the target screen's name. It is the user's explicit
    // ask, so it writes also while saving at close is switched off.
    const std::string current = config_.GetProfileId();
    config_.SetProfileId(ScreenSuffix(entry));
    config_.SaveMainSettings(false);
    config_.SetProfileId(current);
}

}  // namespace kestra::settings
