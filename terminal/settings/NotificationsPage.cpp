/*
 * Shows the alert options on a settings page and writes a change to the settings store as soon as
 * it is made. The presenter turns stored settings into a set of control values and writes single
 * values back, while the form builds the Qt widgets, forwards clicks and typed text to it, and
 * puts its answers on screen. Because filling the path edit raises the same signal as typing, the
 * form marks such fills with a flag, and the path handler writes nothing while it is set.
 */
#include "terminal/settings/NotificationsPage.h"

#include "platform/Cp1251.h"
#include "platform/ui/Services.h"
#include "terminal/core/Config.h"
#include "terminal/settings/ConfigTree.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestra::settings {

NotificationsPresenter::Controls NotificationsPresenter::Load() const
{
    const SMainSettings& main = config_.Main();
    Controls c;
    c.showWindow = main.showWindowOnAlert;
    c.showTable = main.showTableWindow;
    c.playSound = main.playSoundOnAlert;
    // No separate flag is stored for the own sound: a non-empty path is what ticks the box. A
    // stored "a.mp3" gives a ticked box and a usable edit, an empty path gives neither.
    c.ownSound = !main.soundPath.empty();
    c.soundPath = main.soundPath;
    c.pathEnabled = c.ownSound;
    return c;
}

void NotificationsPresenter::SetShowWindow(bool on) { config_.WriteMain(&SMainSettings::showWindowOnAlert, on); }
void NotificationsPresenter::SetShowTable(bool on) { config_.WriteMain(&SMainSettings::showTableWindow, on); }
void NotificationsPresenter::SetPlaySound(bool on) { config_.WriteMain(&SMainSettings::playSoundOnAlert, on); }
void NotificationsPresenter::SetSoundPath(const std::string& path)
{
    config_.WriteMain(&SMainSettings::soundPath, path);
}

// Ticking the box writes nothing by itself, since the store knows an own sound only by its path;
// unticking empties the path both in the store and in the returned controls. The stored text is
// then lost, and ticking again starts from an empty edit.
NotificationsPresenter::Controls NotificationsPresenter::SetOwnSound(Controls controls, bool on)
{
    controls.ownSound = on;
    if (!on) {
        controls.soundPath.clear();
        SetSoundPath({});
    }
    controls.pathEnabled = on;
    return controls;
}

namespace {

}  // namespace

FormCfgSecurityNotifications::FormCfgSecurityNotifications(CConfig& config, ui::FileDialogService& files,
                                                           QWidget* parent)
    : SettingsPage(page::kNotifications, parent), presenter_(config), files_(files)
{
    auto* layout = new QVBoxLayout(this);
    QCheckBox* showWindow = ui::MakeControl<QCheckBox>(this, IDC_NOTIFY_SHOW_WINDOW,
                                                       "Автоматически открывать окно с информацией по оповещению");
    layout->addWidget(showWindow);
    auto* group = new QGroupBox(QString::fromUtf8("При уведомелнии"), this);
    auto* gl = new QGridLayout(group);
    QCheckBox* showTable = ui::MakeControl<QCheckBox>(group, IDC_NOTIFY_SHOW_TABLE, "Показывать таблицу");
    QCheckBox* playSound = ui::MakeControl<QCheckBox>(group, IDC_NOTIFY_PLAY_SOUND, "Проигрывать звук");
    QCheckBox* ownSound = ui::MakeControl<QCheckBox>(group, IDC_NOTIFY_OWN_SOUND, "Пользовательский звук");
    auto* path = new QLineEdit(group);
    ui::SetControlId(path, IDC_NOTIFY_SOUND_PATH);
    auto* browse = new QPushButton(QStringLiteral("..."), group);
    ui::SetControlId(browse, IDC_NOTIFY_BROWSE);
    gl->addWidget(showTable, 0, 0, 1, 2);
    gl->addWidget(playSound, 1, 0, 1, 2);
    gl->addWidget(ownSound, 2, 0, 1, 2);
    gl->addWidget(path, 3, 0);
    gl->addWidget(browse, 3, 1);
    layout->addWidget(group);
    layout->addStretch();

    // The boxes use clicked, which setChecked does not emit, so filling them from Show does not
    // write back to the store.
    connect(showWindow, &QCheckBox::clicked, this, [this](bool on) { presenter_.SetShowWindow(on); });
    connect(showTable, &QCheckBox::clicked, this, [this](bool on) { presenter_.SetShowTable(on); });
    connect(playSound, &QCheckBox::clicked, this, [this](bool on) { presenter_.SetPlaySound(on); });
    // Qt has already flipped the box when clicked arrives, so Current reads the new state; the
    // three plain boxes pass through unchanged and Show redraws the page.
    connect(ownSound, &QCheckBox::clicked, this, [this](bool on) { Show(presenter_.SetOwnSound(Current(), on)); });
    connect(path, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The store takes the path in CP1251, while Qt hands it out as UTF-8.
        if (!showing_) presenter_.SetSoundPath(cp1251::FromUtf8(text.toStdString()));
    });
    connect(browse, &QPushButton::clicked, this, [this] { Browse(); });
}

void FormCfgSecurityNotifications::OnInitialUpdate() { Show(presenter_.Load()); }

NotificationsPresenter::Controls FormCfgSecurityNotifications::Current() const
{
    NotificationsPresenter::Controls c;
    c.showWindow = Control<QCheckBox>(IDC_NOTIFY_SHOW_WINDOW)->isChecked();
    c.showTable = Control<QCheckBox>(IDC_NOTIFY_SHOW_TABLE)->isChecked();
    c.playSound = Control<QCheckBox>(IDC_NOTIFY_PLAY_SOUND)->isChecked();
    c.ownSound = Control<QCheckBox>(IDC_NOTIFY_OWN_SOUND)->isChecked();
    c.soundPath = cp1251::FromUtf8(Control<QLineEdit>(IDC_NOTIFY_SOUND_PATH)->text().toStdString());
    c.pathEnabled = Control(IDC_NOTIFY_SOUND_PATH)->isEnabled();
    return c;
}

void FormCfgSecurityNotifications::Show(const NotificationsPresenter::Controls& c)
{
    // setText below emits textChanged synchronously, so the flag must be raised before it and
    // lowered after; otherwise loading the page would write the path straight back.
    showing_ = true;
    Control<QCheckBox>(IDC_NOTIFY_SHOW_WINDOW)->setChecked(c.showWindow);
    Control<QCheckBox>(IDC_NOTIFY_SHOW_TABLE)->setChecked(c.showTable);
    Control<QCheckBox>(IDC_NOTIFY_PLAY_SOUND)->setChecked(c.playSound);
    Control<QCheckBox>(IDC_NOTIFY_OWN_SOUND)->setChecked(c.ownSound);
    Control<QLineEdit>(IDC_NOTIFY_SOUND_PATH)->setText(QString::fromStdString(cp1251::ToUtf8(c.soundPath)));
    Control(IDC_NOTIFY_SOUND_PATH)->setEnabled(c.pathEnabled);
    Control(IDC_NOTIFY_BROWSE)->setEnabled(c.pathEnabled);
    showing_ = false;
}

void FormCfgSecurityNotifications::Browse()
{
    ui::FileDialogRequest request;
    request.defaultExt = "mp3";
    request.filter = W("MP3 файлы (*.mp3)|*.mp3|WAV файлы (*.wav)|*.wav|Все файлы|*.*|");
    const std::optional<std::string> chosen = files_.Choose(request, this);
    // No choice leaves both the edit and the stored path as they were.
    if (!chosen) return;
    // Through the edit, so the path is stored as typed text is.
    Control<QLineEdit>(IDC_NOTIFY_SOUND_PATH)->setText(QString::fromStdString(cp1251::ToUtf8(*chosen)));
}

}  // namespace kestra::settings
