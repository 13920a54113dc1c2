#include "terminal/orderforms/OrderFormWidget.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QVariant>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/CellTextDelegate.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/EditControls.h"
#include "platform/ui/QtConvert.h"
#include "terminal/orderforms/FormEdit.h"
#include "terminal/orderforms/QtOrderCombo.h"

namespace kestra::orderforms {

namespace {
using kestra::ui::Q;
using kestra::ui::S;
// The property of a paired radio that names its partner.
constexpr const char* kRadioPartner = "radioPartner";
}  // namespace

namespace {

// A caption clicked like a button: the address it opens is the form's business.
class LinkLabel final : public QLabel {
public:
    LinkLabel(const QString& caption, std::function<void()> clicked) : QLabel(caption), clicked_(std::move(clicked))
    {
        setCursor(Qt::PointingHandCursor);
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
        QPalette p = palette();
        p.setColor(QPalette::WindowText, QColor(0, 0, 255));
        setPalette(p);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) clicked_();
        QLabel::mouseReleaseEvent(e);
    }

private:
    std::function<void()> clicked_;
};

// The problem line: as high as its words need at its width, so that every
// line of it (three choices gone at once) is read whole, where a layout short
// of room would squeeze it to one line and cut the text at top and bottom.
class ProblemLine : public QLabel {
public:
    QSize minimumSizeHint() const override
    {
        QSize size = QLabel::minimumSizeHint();
        if (!text().isEmpty() && width() > 0) size.setHeight(std::max(size.height(), heightForWidth(width())));
        return size;
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QLabel::resizeEvent(e);
        // Narrower, the words take more lines.
        if (e->size().width() != e->oldSize().width()) updateGeometry();
    }
};

}  // namespace

class OrderFormWidget::ComboAdapter : public QtOrderCombo {
public:
    using QtOrderCombo::QtOrderCombo;
};

// The pane the form's rows scroll in. It asks for the room of all of its
// rows; where the form gets less, the rows scroll, and the pane moves only to
// keep the control the trader works in in view, no further than it must.
class OrderFormWidget::RowsPane final : public QScrollArea {
public:
    explicit RowsPane(QWidget* rows)
    {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        // A click on the form's background leaves the keyboard where it was.
        setFocusPolicy(Qt::NoFocus);
        setWidget(rows);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (following_) Follow(now);
        });
    }
    QSize sizeHint() const override
    {
        const QWidget* rows = widget();
        return rows ? rows->sizeHint() + QSize(2 * frameWidth(), 2 * frameWidth()) : QScrollArea::sizeHint();
    }
    // The form has opened, shown from its top left; from now on the pane
    // follows the focus.
    void StartFollowing() { following_ = true; }
    bool focusNextPrevChild(bool next) override
    {
        // The focus moves on; the pane follows it as it follows any move,
        // not the scroll area's margin of 50 pixels beyond the control.
        return QWidget::focusNextPrevChild(next);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The rows ask for other room (a list filled, a row shown): the
        // form and the window it stands in hear of it.
        if (o == widget() && e->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(o, e);
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QScrollArea::resizeEvent(e);
        // A pane made lower (the problem line takes more lines) keeps the
        // focused control in view.
        if (following_) Follow(QApplication::focusWidget());
    }

private:
    void Follow(QWidget* focus)
    {
        QWidget* rows = widget();
        if (!focus || !rows || !rows->isAncestorOf(focus)) return;
        // The control of the rows the focus is in (a list's edit is part of its list).
        QWidget* control = focus;
        while (control->parentWidget() != rows)
            control = control->parentWidget();
        QRect at = control->geometry();
        // A control of the first or last row brings the form's edge with it.
        const QMargins edge = rows->layout() ? rows->layout()->contentsMargins() : QMargins();
        if (at.top() <= edge.top()) at.setTop(0);
        if (at.left() <= edge.left()) at.setLeft(0);
        if (at.bottom() >= rows->height() - 1 - edge.bottom()) at.setBottom(rows->height() - 1);
        if (at.right() >= rows->width() - 1 - edge.right()) at.setRight(rows->width() - 1);
        // The least move that shows the control whole; its top left when it
        // is larger than the pane.
        const auto follow = [](QScrollBar* bar, int from, int length, int seen) {
            const int now = bar->value();
            if (from < now || length > seen)
                bar->setValue(from);
            else if (from + length > now + seen)
                bar->setValue(from + length - seen);
        };
        follow(horizontalScrollBar(), at.x(), at.width(), viewport()->width());
        follow(verticalScrollBar(), at.y(), at.height(), viewport()->height());
    }

    bool following_ = false;
};

namespace {

// Vertical dialog units of the forms' templates: eighths of the height of
// the 8-point dialog font they are laid out in.
int TemplateUnits(const QWidget& form, int units)
{
    QFont font = form.font();
    font.setPointSize(8);
    return std::max(1, (units * QFontMetrics(font).height() + 4) / 8);
}

}  // namespace

OrderFormWidget::OrderFormWidget(int formId, IOrderFormHost& host)
    : ui::Form(formId), m_host(host), m_grid(new QGridLayout), m_buttons(new QGridLayout)
{
    // Rows as close as the templates set them: two units apart, each as
    // high as its highest control.
    const int gap = TemplateUnits(*this, 2);
    const int margin = TemplateUnits(*this, 4);
    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(margin, margin, margin, gap);
    m_grid->setVerticalSpacing(gap);
    rowsLayout->addLayout(m_grid);
    // Room to spare goes below the last row.
    rowsLayout->addStretch(1);
    m_pane = new RowsPane(rows);

    auto* below = new QVBoxLayout;
    below->setContentsMargins(margin, gap, margin, margin);
    below->setSpacing(gap);
    MakeProblemLine();
    below->addWidget(m_problem);
    m_buttons->setVerticalSpacing(gap);
    below->addLayout(m_buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pane, 1);
    layout->addLayout(below);
    // The form opens from its top left, wherever its first focus is; the
    // trader's moves are followed once it is up.
    Post([pane = m_pane] { pane->StartFollowing(); });
}

OrderFormWidget::~OrderFormWidget()
{
    // The values just entered go to the next form of the same order.
    if (m_presenter) m_presenter->Destroy();
}

void OrderFormWidget::OnInitialUpdate()
{
    if (m_presenter) m_presenter->InitialUpdate();
}

void OrderFormWidget::MakeProblemLine()
{
    // Below the rows, above the buttons, its room kept while it is hidden:
    // neither the rows nor the buttons move when a problem comes or goes.
    m_problem = new ProblemLine;
    m_problem->setWordWrap(true);
    QSizePolicy policy = m_problem->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_problem->setSizePolicy(policy);
    m_problem->setMinimumHeight(m_problem->fontMetrics().height());
    ui::SetControlId(m_problem, kProblemLineId);
    m_problem->hide();
}

QWidget* OrderFormWidget::Find(int id) const { return Control(id); }

void OrderFormWidget::Track(int id, QWidget* widget, int row, int column, int columns)
{
    ui::SetControlId(widget, id);
    // "ВВОД" is never below the fold: the form's buttons stand below its rows' pane.
    const bool button = id == ids::kSend || id == ids::kWithdraw || id == ids::kPocket;
    (button ? m_buttons : m_grid)->addWidget(widget, row, column, 1, columns);
    m_visible[id] = true;
}

QGridLayout* OrderFormWidget::GridOf(QWidget* control) const
{
    return m_buttons->indexOf(control) >= 0 ? m_buttons : m_grid;
}

void OrderFormWidget::AddLabel(int id, const char* utf8, int row, int column)
{
    Track(id, new QLabel(QString::fromUtf8(utf8)), row, column);
}

void OrderFormWidget::AddEdit(int id, int maxLength, int row, int column)
{
    auto* edit = new FormEdit;
    edit->setMaxLength(maxLength);
    Track(id, edit, row, column);
    // Only the user's typing runs the form's arithmetic, never the texts
    // the form writes itself.
    connect(edit, &QLineEdit::textEdited, this, [this, id] { UserChanged(id); });
}

void OrderFormWidget::UserChanged(int id)
{
    // What the trader types or pastes into a capitals edit comes out in
    // capitals before the form reads it; a text the form writes (the code
    // the order names) stays in the letters it has.
    if (m_upperCase.count(id) != 0)
        if (auto* edit = qobject_cast<QLineEdit*>(Find(id)); edit && edit->text() != edit->text().toUpper()) {
            const int at = edit->cursorPosition();
            edit->setText(edit->text().toUpper());
            edit->setCursorPosition(at);
        }
    m_editing = id;
    ControlTextChanged(id);
    m_editing = 0;
}

namespace {

using FormDate = FormPicker<QDateEdit>;
using FormTime = FormPicker<QTimeEdit>;

}  // namespace

void OrderFormWidget::AddDate(int id, int row, int column)
{
    auto* date = new FormDate(QDate::currentDate());
    date->setCalendarPopup(true);
    date->setDisplayFormat("dd.MM.yyyy");
    date->WatchCalendar();
    Track(id, date, row, column);
    // The trader's date is his to give where the form could not take the order's.
    date->OnPicked([this, id] {
        if (!m_writing) UserChanged(id);
    });
}

void OrderFormWidget::AddTime(int id, int row, int column)
{
    auto* time = new FormTime(QTime::currentTime());
    time->setDisplayFormat("HH:mm:ss");
    Track(id, time, row, column);
    time->OnPicked([this, id] {
        if (!m_writing) UserChanged(id);
    });
}

void OrderFormWidget::SetNotation(int id, const orders::NumberNotation& notation)
{
    if (auto* edit = qobject_cast<FormEdit*>(Find(id))) edit->SetNotation(notation);
}

void OrderFormWidget::ShowProblem(const std::string& text)
{
    // The line stands below the rows' pane, always in view: nothing scrolls for it.
    // A problem names a server's texts of any length: the line and the tip
    // are given what the screen shows of it.
    const QString shown = Q(ui::ShownOnScreen(text, *this));
    m_problem->setText(shown);
    m_problem->setVisible(!text.empty());
    m_problem->updateGeometry();
    if (QWidget* send = Find(ids::kSend)) send->setToolTip(shown);
}

FormEntries OrderFormWidget::Entries(const std::vector<int>& except) const
{
    FormEntries entries;
    for (auto [id, edit] : NumberedControls<QLineEdit>(*this))
        entries.texts[id] = S(edit->text());
    for (auto [id, date] : NumberedControls<QDateEdit>(*this))
        entries.texts[id] = Text(id);
    for (auto [id, time] : NumberedControls<QTimeEdit>(*this))
        entries.texts[id] = Text(id);
    for (auto [id, button] : NumberedControls<QAbstractButton>(*this))
        if (button->isCheckable()) entries.checks[id] = button->isChecked();
    for (auto [id, combo] : NumberedControls<QComboBox>(*this)) {
        if (std::find(except.begin(), except.end(), id) != except.end()) continue;
        entries.lists[id] = combo->currentIndex() >= 0 ? S(combo->itemText(combo->currentIndex())) : "";
        // A list that takes typing: the text typed, which may name no entry.
        if (combo->isEditable()) entries.texts[id] = S(combo->currentText());
    }
    return entries;
}

void OrderFormWidget::RestoreEntries(const FormEntries& entries)
{
    for (auto [id, edit] : NumberedControls<QLineEdit>(*this))
        if (auto it = entries.texts.find(id); it != entries.texts.end() && S(edit->text()) != it->second)
            SetEditText(edit, Q(it->second));
    for (auto [id, date] : NumberedControls<QDateEdit>(*this))
        if (auto it = entries.texts.find(id); it != entries.texts.end()) SetText(id, it->second);
    for (auto [id, time] : NumberedControls<QTimeEdit>(*this))
        if (auto it = entries.texts.find(id); it != entries.texts.end()) SetText(id, it->second);
    for (auto [id, button] : NumberedControls<QAbstractButton>(*this))
        if (auto it = entries.checks.find(id); it != entries.checks.end() && button->isCheckable())
            button->setChecked(it->second);
    for (auto [id, combo] : NumberedControls<QComboBox>(*this)) {
        auto it = entries.lists.find(id);
        if (it == entries.lists.end()) continue;
        const int at = it->second.empty() ? -1 : combo->findText(Q(it->second));
        if (at >= 0 || it->second.empty()) combo->setCurrentIndex(at);
        if (auto typed = entries.texts.find(id); combo->isEditable() && typed != entries.texts.end())
            combo->setEditText(Q(typed->second));
    }
}

void OrderFormWidget::AddCombo(int id, int row, int column)
{
    auto* combo = new QComboBox;
    Track(id, combo, row, column);
    m_combos[id] = std::make_unique<ComboAdapter>(combo);
    connect(combo, &QComboBox::activated, this, [this, id] { ControlCommand(id); });
}

void OrderFormWidget::AddButton(int id, const char* utf8, int row, int column)
{
    auto* button = new QPushButton(QString::fromUtf8(utf8));
    Track(id, button, row, column);
    connect(button, &QPushButton::clicked, this, [this, id] { ControlCommand(id); });
    if (id == ids::kSend) SetDefaultButton(id);
}

void OrderFormWidget::SetDefaultButton(int id)
{
    if (auto* old = qobject_cast<QPushButton*>(Find(m_defaultButton))) old->setDefault(false);
    m_defaultButton = id;
    if (auto* button = qobject_cast<QPushButton*>(Find(id))) button->setDefault(true);
}

void OrderFormWidget::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // After the key's own handling: closing the window takes the form with it.
        Post([this] { ControlCommand(static_cast<int>(ids::kCancelCommand)); });
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        QWidget* focus = focusWidget();
        // Lists and grids keep Enter for themselves.
        if (!qobject_cast<QAbstractItemView*>(focus)) {
            auto* button = qobject_cast<QPushButton*>(focus);
            if (!button || !isAncestorOf(button)) button = qobject_cast<QPushButton*>(Find(m_defaultButton));
            if (button && button->isVisible() && button->isEnabled()) button->click();
            return;
        }
    }
    ui::Form::keyPressEvent(event);
}

void OrderFormWidget::AddRadio(int id, const char* utf8, int row, int column)
{
    auto* radio = new QRadioButton(QString::fromUtf8(utf8));
    radio->setAutoExclusive(false);  // the presenter sets both buttons of a pair
    Track(id, radio, row, column);
    connect(radio, &QRadioButton::clicked, this, [this, id, radio] {
        // A pair of radios: the other one of the pair is cleared by the click.
        static const std::map<int, int> partner{
            {ids::kBuy, ids::kSell}, {ids::kSell, ids::kBuy}, {ids::kLimit, ids::kMarket}, {ids::kMarket, ids::kLimit}};
        SetChecked(id, true);
        auto it = partner.find(id);
        if (it != partner.end())
            SetChecked(it->second, false);
        else if (const QVariant paired = radio->property(kRadioPartner); paired.isValid())
            SetChecked(paired.toInt(), false);
        ControlCommand(id);
    });
}

void OrderFormWidget::PairRadios(int first, int second)
{
    if (QWidget* radio = Find(first)) radio->setProperty(kRadioPartner, second);
    if (QWidget* radio = Find(second)) radio->setProperty(kRadioPartner, first);
}

void OrderFormWidget::AddClientRows(int& row, int labelId)
{
    AddLabel(ids::kNumber, "№", ++row, 0);
    AddLabel(labelId, "&Клиент", ++row, 0);
    AddCombo(ids::kClient, row, 1);
    AddEdit(ids::kClientCode, 5, ++row, 1);
    AddLabel(labelId + 1, "&Торг. счет", ++row, 0);
    AddCombo(ids::kFirmAccount, row, 1);
}

int OrderFormWidget::AddCompactHead()
{
    int row = 0;
    AddCombo(ids::kKind, row, 0);
    AddCombo(ids::kAction, row, 1);
    AddLabel(ids::kNumber, "№", ++row, 0);
    AddCombo(ids::kClient, ++row, 0);
    AddEdit(ids::kClientCode, 5, row, 1);
    AddCombo(ids::kFirmAccount, ++row, 0);
    AddCombo(ids::kSecurity, row, 1);
    return row;
}

void OrderFormWidget::AddSendButtons(int& row)
{
    AddButton(ids::kSend, "ВВОД", ++row, 0);
    AddButton(ids::kWithdraw, "&СНЯТЬ", row, 1);
    AddButton(ids::kPocket, "В карман >>", ++row, 1);
}

void OrderFormWidget::AddLink(int id, const char* utf8, int row, int column)
{
    Track(id, new LinkLabel(QString::fromUtf8(utf8), [this, id] { ControlCommand(id); }), row, column);
}

void OrderFormWidget::AddCheck(int id, const char* utf8, int row, int column)
{
    auto* check = new QCheckBox(QString::fromUtf8(utf8));
    Track(id, check, row, column);
    connect(check, &QCheckBox::clicked, this, [this, id] { ControlCommand(id); });
}

std::string OrderFormWidget::Text(int id) const
{
    QWidget* w = Find(id);
    // A pasted TAB or line break is no part of a value.
    auto typed = [](const QString& text) {
        std::string value = S(text);
        std::erase_if(value, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
        return value;
    };
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return typed(edit->text());
    if (auto* combo = qobject_cast<QComboBox*>(w)) return typed(combo->currentText());
    if (auto* date = dynamic_cast<FormDate*>(w)) return date->IsNone() ? "" : S(date->date().toString("yyyyMMdd"));
    if (auto* time = dynamic_cast<FormTime*>(w)) return time->IsNone() ? "" : S(time->time().toString("HHmmss"));
    if (auto* label = qobject_cast<QLabel*>(w)) return S(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return S(button->text());
    return {};
}

namespace {

// Only the whole "YYYYMMDD" of a date that exists: the toolkit's own reading
// would take "2026123" as the 3rd of December.
QDate DateOf(const QDateEdit& picker, const std::string& text)
{
    if (!orders::IsDateText(text)) return {};
    const QDate d = QDate::fromString(Q(text), "yyyyMMdd");
    return d.isValid() && d >= picker.minimumDate() && d <= picker.maximumDate() ? d : QDate();
}

QTime TimeOf(const std::string& text)
{
    return orders::IsTimeText(text) ? QTime::fromString(Q(text), "HHmmss") : QTime();
}

}  // namespace

bool OrderFormWidget::Holds(int id, const std::string& text) const
{
    QWidget* w = Find(id);
    if (auto* date = qobject_cast<QDateEdit*>(w)) return text.empty() || DateOf(*date, text).isValid();
    if (qobject_cast<QTimeEdit*>(w)) return text.empty() || TimeOf(text).isValid();
    return EditHoldsWhole(w, text);
}

int OrderFormWidget::TextLimit(int id) const { return EditTextLimit(Find(id)); }

void OrderFormWidget::SetText(int id, const std::string& text)
{
    QWidget* w = Find(id);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // Values are shown again after every keystroke (a link panel's after
        // each of its own): the caret stays where the user is typing. A text
        // longer than the edit holds is never cut to fit: it shows none.
        SetEditWhole(edit, text);
    } else if (auto* date = dynamic_cast<FormDate*>(w)) {
        // Only a date that exists; anything else shows none, never today's.
        const bool writing = std::exchange(m_writing, true);
        if (const QDate d = DateOf(*date, text); d.isValid())
            date->SetValue(d.startOfDay());
        else
            date->SetNone();
        m_writing = writing;
    } else if (auto* time = dynamic_cast<FormTime*>(w)) {
        const bool writing = std::exchange(m_writing, true);
        if (const QTime t = TimeOf(text); t.isValid())
            time->SetValue(QDateTime(time->date(), t));
        else
            time->SetNone();
        m_writing = writing;
    } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->isEditable()) {
        // A list that takes typing shows the text as typed (a counterparty's
        // code); a list that takes none shows no text written to it.
        combo->setEditText(Q(text));
    } else if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(Q(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(Q(text));
}

bool OrderFormWidget::Checked(int id) const
{
    auto* button = qobject_cast<QAbstractButton*>(Find(id));
    return button && button->isChecked();
}

void OrderFormWidget::SetChecked(int id, bool on)
{
    if (auto* button = qobject_cast<QAbstractButton*>(Find(id))) button->setChecked(on);
}

void OrderFormWidget::Enable(int id, bool on)
{
    if (QWidget* w = Find(id)) w->setEnabled(on);
}

bool OrderFormWidget::IsEnabled(int id) const
{
    QWidget* w = Find(id);
    return w && w->isEnabled();
}

void OrderFormWidget::Show(int id, bool on)
{
    if (QWidget* w = Find(id)) {
        w->setVisible(on);
        m_visible[id] = on;
    }
}

bool OrderFormWidget::IsVisible(int id) const
{
    // Asked before the form is on screen too: what the form was told, not Qt's state.
    auto it = m_visible.find(id);
    return it != m_visible.end() && it->second;
}

void OrderFormWidget::SetReadOnly(int id, bool on) { SetEditReadOnly(Find(id), on); }

bool OrderFormWidget::IsReadOnly(int id) const { return IsEditReadOnly(Find(id)); }

void OrderFormWidget::UpperCase(int id) { m_upperCase.insert(id); }

void OrderFormWidget::SetFocus(int id) { FocusControl(Find(id)); }

void OrderFormWidget::MoveButton(int id, int x, int grow)
{
    QWidget* w = Find(id);
    if (!w) return;
    w->setMinimumWidth(w->sizeHint().width() + 2 * grow);
    // The grid places the buttons, so x orders the moved buttons of one row
    // from left to right: they share out their cells by it.
    constexpr const char* kX = "movedToX";
    w->setProperty(kX, x);
    QGridLayout* grid = GridOf(w);
    int row = 0, column = 0, span = 0;
    grid->getItemPosition(grid->indexOf(w), &row, &column, &span, &span);
    std::vector<std::pair<int, QWidget*>> moved;  // x, button
    std::vector<int> columns;
    for (int i = 0; i < grid->count(); ++i) {
        QWidget* button = grid->itemAt(i)->widget();
        int r = 0, c = 0;
        grid->getItemPosition(i, &r, &c, &span, &span);
        if (!button || r != row || !button->property(kX).isValid()) continue;
        moved.emplace_back(button->property(kX).toInt(), button);
        columns.push_back(c);
    }
    std::stable_sort(moved.begin(), moved.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::sort(columns.begin(), columns.end());
    for (const auto& entry : moved)
        grid->removeWidget(entry.second);
    for (std::size_t k = 0; k < moved.size(); ++k)
        grid->addWidget(moved[k].second, row, columns[k]);
}

orders::IOrderCombo& OrderFormWidget::Combo(int id)
{
    auto it = m_combos.find(id);
    if (it == m_combos.end()) {
        // A list the form has not got: an empty stand-in keeps the model's fill calls harmless.
        auto* combo = new QComboBox(this);
        combo->hide();
        ui::SetControlId(combo, id);
        it = m_combos.emplace(id, std::make_unique<ComboAdapter>(combo)).first;
    }
    return *it->second;
}

void OrderFormWidget::PostToSelf(unsigned id)
{
    Post([this, id] { m_presenter->OnCommand(static_cast<int>(id)); });
}

}  // namespace kestra::orderforms
