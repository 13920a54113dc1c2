/*
 * Edits the frame look of one window while its settings are open. The page widget builds the
 * controls and passes their events to the presenter, which reads the whole look from the document,
 * changes one field and writes it back, so colours, sizes and alignment take effect at once. The
 * stretch switch differs: its tick stays in the check box until a command of the OK menu writes
 * it. Load must run before the two size edits are heeded, and it keeps the look and stretch that
 * Cancel writes back.
 */
#include "terminal/settings/WindowColorsPage.h"

#include "platform/Cp1251.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/EditControls.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/Services.h"
#include "platform/ui/WinIds.h"
#include "terminal/settings/ColorButton.h"
#include "terminal/settings/ConfigTree.h"
#include "terminal/settings/TableColorsPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>

namespace kestra::settings {

namespace {

// The colour buttons by the frame's colour order.
constexpr int kColorButtons[] = {IDC_FRAME_BORDER, IDC_FRAME_ACTIVE_TEXT, IDC_FRAME_INACTIVE_TEXT,
                                 IDC_FRAME_ACTIVE_BACK, IDC_FRAME_INACTIVE_BACK};
// The position is the alignment number that TitleFormat takes: 0 left, 1 centre, 2 right.
constexpr int kFrameAlignIds[] = {IDC_FRAME_LEFT, IDC_FRAME_CENTRE, IDC_FRAME_RIGHT};

// The position found also indexes FrameLook::colors, so kColorButtons must keep the order of that
// array. Gives -1 for a control that is no colour button.
int ColorIndex(int button)
{
    for (int i = 0; i < 5; ++i)
        if (kColorButtons[i] == button) return i;
    return -1;
}

}  // namespace

// Centre gives 0x8025 and right 0x8026; any other number falls back to left, the bare 0x8024.
unsigned TitleFormat(int alignment) { return kTitleFormatBase + (alignment == 1 ? 1u : alignment == 2 ? 2u : 0u); }

// The centre bit is tested first, so a format with both bits set, such as 0x8027, reads as
// centred.
int TitleAlignment(unsigned format) { return (format & 1u) ? 1 : (format & 2u) ? 2 : 0; }

FrameLook DefaultFrameLook()
{
    FrameLook look;
    look.colors = {ui::Rgb(200, 200, 200), ui::Rgb(255, 255, 255), ui::Rgb(155, 155, 155), ui::Rgb(50, 80, 130),
                   ui::Rgb(30, 50, 90)};
    look.captionHeight = 15;
    look.borderWidth = 2;
    // kTitleFormatBase plus 1: a centred title.
    look.titleFormat = 0x8025;
    return look;
}

// ---- presenter

void WindowColorsPresenter::Load()
{
    // While this is false, OnCaptionHeight and OnBorderWidth return at once, so an edit being
    // filled can't write a half-loaded page back to the document.
    loaded_ = false;
    const FrameLook look = doc_.Look();
    cancelLook_ = look;
    cancelStretch_ = doc_.Stretch();
    for (int i = 0; i < 5; ++i)
        view_.SetColor(kColorButtons[i], look.colors[static_cast<std::size_t>(i)]);
    view_.ShowStretch(!doc_.IsChart());
    view_.SetStretch(cancelStretch_);
    view_.SetBorderWidth(look.borderWidth);
    view_.SetCaptionHeight(look.captionHeight);
    view_.SetAlignment(TitleAlignment(look.titleFormat));
    loaded_ = true;
}

// Changes the one colour in a copy of the look. With no colour picked, value_or keeps the old one
// and the same look is written again.
void WindowColorsPresenter::OnColorButton(int button)
{
    const int index = ColorIndex(button);
    if (index < 0) return;
    FrameLook look = doc_.Look();
    std::uint32_t& color = look.colors[static_cast<std::size_t>(index)];
    color = view_.PickColor(color).value_or(color);
    view_.SetColor(button, color);
    doc_.SetLook(look);
}

// Runs on each change of the edit's text. Typing 15 passes through 1, which the view accepts and
// the clamp raises to 8 for the document, while the edit keeps what was typed. Likewise 25 is
// stored as 23, but 30 is refused by the view and the look stays as it was.
void WindowColorsPresenter::OnCaptionHeight()
{
    int value = 0;
    if (!loaded_ || !view_.ReadCaptionHeight(value)) return;
    // Below or above the spin's range: the nearer end of it.
    FrameLook look = doc_.Look();
    look.captionHeight = std::clamp(value, kMinCaptionHeight, kSystemCaptionHeight);
    doc_.SetLook(look);
}

// Unlike the caption height, a width outside 0 to 3 is not brought to the nearer end: the document
// keeps its old width.
void WindowColorsPresenter::OnBorderWidth()
{
    int value = 0;
    if (!loaded_ || !view_.ReadBorderWidth(value) || value < 0 || value > kBorderWidthMax) return;
    FrameLook look = doc_.Look();
    look.borderWidth = value;
    doc_.SetLook(look);
}

void WindowColorsPresenter::OnAlignment()
{
    const int index = view_.Alignment();
    if (index < 0) return;
    FrameLook look = doc_.Look();
    look.titleFormat = TitleFormat(index);
    doc_.SetLook(look);
}

void WindowColorsPresenter::OnOk()
{
    // Zero means no command was chosen; nothing is applied and the page stays open.
    if (const unsigned command = view_.ShowOkMenu()) OnMenu(command);
}

// A chart's check box is hidden but still has a state; the test keeps that state out of the
// chart's document.
void WindowColorsPresenter::ApplyStretch(IWindowColorsDocument& doc, bool on)
{
    if (!doc.IsChart()) doc.SetStretch(on);
}

void WindowColorsPresenter::OnMenu(unsigned command)
{
    // Read once, before any command acts, so that this document and the others get the same value.
    const bool stretch = view_.Stretch();
    switch (command) {
    case ID_SETTINGS_APPLY_CLOSE:
        ApplyStretch(doc_, stretch);
        doc_.CloseSettings();
        break;
    // This document already has the look from the live edits and needs only the stretch; the
    // others of its kind get both. The settings stay open afterwards.
    case ID_SETTINGS_APPLY_ALL: {
        const std::string kind = doc_.Kind();
        const FrameLook look = doc_.Look();
        ApplyStretch(doc_, stretch);
        for (const std::unique_ptr<IWindowColorsDocument>& other : doc_.Others()) {
            if (other->Kind() != kind) continue;
            other->SetLook(look);
            ApplyStretch(*other, stretch);
        }
        break;
    }
    case ID_SETTINGS_APPLY_NEW:
        // The stretch goes first, so the document already holds it when the template is saved.
        ApplyStretch(doc_, stretch);
        doc_.SaveAsTemplate();
        break;
    default: break;
    }
}

void WindowColorsPresenter::OnCancel()
{
    doc_.SetLook(cancelLook_);
    // The stretch can differ here because two of the menu's commands write it and leave the page
    // open. Only this document is put back, not the others that were given the look.
    if (!doc_.IsChart() && doc_.Stretch() != cancelStretch_) doc_.SetStretch(cancelStretch_);
    doc_.CloseSettings();
}

void WindowColorsPresenter::OnReset()
{
    doc_.SetLook(DefaultFrameLook());
    // Refills the controls from the document, so a stretch tick not yet applied is dropped as
    // well.
    Load();
}

// ---- page widget

CFormCfgWndColors::CFormCfgWndColors(std::unique_ptr<IWindowColorsDocument> doc, ui::ColorDialogService& colors,
                                     QWidget* parent)
    : SettingsPage(page::kWindowColors, parent), doc_(std::move(doc)), colors_(colors), presenter_(*doc_, *this)
{
    // The presenter holds references to the document and to this page, so doc_ has to stay
    // declared before presenter_: it is then built first and destroyed last.
    auto* layout = new QGridLayout(this);
    const auto addButton = [this](QGridLayout* grid, int row, int id, const char* label) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        auto* b = new CColorButton(this);
        ui::SetControlId(b, id);
        grid->addWidget(b, row, 1);
        connect(b, &QPushButton::clicked, this, [this, id] { presenter_.OnColorButton(id); });
    };
    auto* active = new QGroupBox(QString::fromUtf8("Заголовок активного окна"), this);
    auto* al = new QGridLayout(active);
    addButton(al, 0, IDC_FRAME_ACTIVE_BACK, "Фон:");
    addButton(al, 1, IDC_FRAME_ACTIVE_TEXT, "Текст:");
    layout->addWidget(active, 0, 0);
    auto* inactive = new QGroupBox(QString::fromUtf8("Заголовок неактивного окна"), this);
    auto* il = new QGridLayout(inactive);
    addButton(il, 0, IDC_FRAME_INACTIVE_BACK, "Фон:");
    addButton(il, 1, IDC_FRAME_INACTIVE_TEXT, "Текст:");
    layout->addWidget(inactive, 0, 1);
    auto* sizes = new QGridLayout;
    addButton(sizes, 0, IDC_FRAME_BORDER, "Обрамление окна:");
    const auto addEdit = [this, sizes](int row, int edit, int spinId, const char* label, int min, int max) {
        sizes->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        auto* e = new QLineEdit(this);
        ui::SetControlId(e, edit);
        auto* spin = new QSpinBox(this);
        ui::SetControlId(spin, spinId);
        spin->setRange(min, max);
        sizes->addWidget(e, row, 1);
        sizes->addWidget(spin, row, 2);
        // Connected after setRange, which may itself move the spin's value and would otherwise
        // fill the edit. The link runs one way: the spin writes the edit, and the edit's
        // textChanged reaches the presenter.
        connect(spin, &QSpinBox::valueChanged, e, [e](int v) { e->setText(QString::number(v)); });
    };
    addEdit(1, IDC_FRAME_CAPTION_HEIGHT, IDC_FRAME_CAPTION_SPIN, "Высота заголовка:", kMinCaptionHeight,
            kSystemCaptionHeight);
    addEdit(2, IDC_FRAME_BORDER_WIDTH, IDC_FRAME_BORDER_SPIN, "Толщина обрамления:", 0, kBorderWidthMax);
    layout->addLayout(sizes, 1, 0, 1, 2);
    auto* align = new QHBoxLayout;
    const char* alignTexts[] = {"&Слева", "&По центру", "Сп&рава"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(alignTexts[i]), this);
        ui::SetControlId(radio, kFrameAlignIds[i]);
        align->addWidget(radio);
        // clicked comes from the user and not from setChecked, so SetAlignment fills the radios
        // without writing to the document.
        connect(radio, &QRadioButton::clicked, this, [this] { presenter_.OnAlignment(); });
    }
    layout->addLayout(align, 2, 0, 1, 2);
    auto* stretch = new QCheckBox(QString::fromUtf8("Растягивать таблицу по ширине окна"), this);
    ui::SetControlId(stretch, IDC_FRAME_STRETCH);
    layout->addWidget(stretch, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    const auto addCommand = [this, buttons](int id, const char* text, void (WindowColorsPresenter::*handler)()) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        ui::SetControlId(b, id);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, handler] { (presenter_.*handler)(); });
    };
    addCommand(IDC_COLORS_OK, "OK", &WindowColorsPresenter::OnOk);
    addCommand(IDC_COLORS_CANCEL, "Отмена", &WindowColorsPresenter::OnCancel);
    addCommand(IDC_FRAME_RESET, "Сброс настроек", &WindowColorsPresenter::OnReset);
    layout->addLayout(buttons, 4, 0, 1, 2);

    // Serves typed text and spin steps alike. The controls are looked up by id, so this has to
    // follow their creation.
    connect(Control<QLineEdit>(IDC_FRAME_CAPTION_HEIGHT), &QLineEdit::textChanged, this, [this] {
        if (!filling_) presenter_.OnCaptionHeight();
    });
    connect(Control<QLineEdit>(IDC_FRAME_BORDER_WIDTH), &QLineEdit::textChanged, this, [this] {
        if (!filling_) presenter_.OnBorderWidth();
    });
}

void CFormCfgWndColors::SetColor(int button, std::uint32_t color)
{
    if (auto* b = dynamic_cast<CColorButton*>(Control(button))) b->SetColor(color);
}

void CFormCfgWndColors::SetCaptionHeight(int value)
{
    filling_ = true;
    Control<QLineEdit>(IDC_FRAME_CAPTION_HEIGHT)->setText(QString::number(value));
    auto* spin = Control<QSpinBox>(IDC_FRAME_CAPTION_SPIN);
    // Keeps the spin from answering with its own value: the edit goes on showing the look's height
    // even where it lies outside the spin's range.
    QSignalBlocker block(spin);
    ShowWhole(spin, value);
    filling_ = false;
}

void CFormCfgWndColors::SetBorderWidth(int value)
{
    filling_ = true;
    Control<QLineEdit>(IDC_FRAME_BORDER_WIDTH)->setText(QString::number(value));
    auto* spin = Control<QSpinBox>(IDC_FRAME_BORDER_SPIN);
    QSignalBlocker block(spin);
    ShowWhole(spin, value);
    filling_ = false;
}

// Accepts 1 to 26, wider than the spin's 8 to 23, so that the first digit of a two-digit height
// raises no message; the presenter then clamps.
bool CFormCfgWndColors::ReadCaptionHeight(int& value)
{
    return ui::ExchangeData(*this, true, [&](ui::DataExchange& dx) {
        dx.Int(IDC_FRAME_CAPTION_HEIGHT, value);
        dx.MinMax(IDC_FRAME_CAPTION_HEIGHT, value, kCaptionHeightMin, kCaptionHeightMax);
    });
}

bool CFormCfgWndColors::ReadBorderWidth(int& value)
{
    return ui::ExchangeData(*this, true, [&](ui::DataExchange& dx) {
        dx.Int(IDC_FRAME_BORDER_WIDTH, value);
        dx.MinMax(IDC_FRAME_BORDER_WIDTH, value, 0, kBorderWidthMax);
    });
}

// The index goes straight into the array and must be 0 to 2, which is all TitleAlignment returns.
void CFormCfgWndColors::SetAlignment(int index) { Control<QRadioButton>(kFrameAlignIds[index])->setChecked(true); }

int CFormCfgWndColors::Alignment() const
{
    for (int i = 0; i < 3; ++i)
        if (Control<QRadioButton>(kFrameAlignIds[i])->isChecked()) return i;
    // No radio is checked; OnAlignment then leaves the look alone.
    return -1;
}

void CFormCfgWndColors::ShowStretch(bool shown) { Control(IDC_FRAME_STRETCH)->setVisible(shown); }

void CFormCfgWndColors::SetStretch(bool on) { Control<QCheckBox>(IDC_FRAME_STRETCH)->setChecked(on); }

bool CFormCfgWndColors::Stretch() const { return Control<QCheckBox>(IDC_FRAME_STRETCH)->isChecked(); }

std::optional<std::uint32_t> CFormCfgWndColors::PickColor(std::uint32_t current)
{
    return colors_.Choose(current, this);
}

unsigned CFormCfgWndColors::ShowOkMenu()
{
    const ui::MenuDef menu = {
        ui::MenuItem::Command(ID_SETTINGS_APPLY_CLOSE, W("Применить и закрыть")),
        ui::MenuItem::Command(ID_SETTINGS_APPLY_ALL, W("Применить ко всем объектам данного типа")),
        ui::MenuItem::Command(ID_SETTINGS_APPLY_NEW, W("Применять к новым объектам данного типа"))};
    QWidget* ok = Control(IDC_COLORS_OK);
    // The point is the lower left corner of the OK button, so the menu opens beneath it.
    return ui::TrackPopupMenu(menu, ok->mapToGlobal(QPoint(0, ok->height())), window());
}

}  // namespace kestra::settings
