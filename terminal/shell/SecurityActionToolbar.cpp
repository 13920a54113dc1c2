/*
 * Runs an instrument search box that can drop down in two ways: the combo box's own list, opened
 * from its button, and a completer popup over the same items, opened by OpenList. Both report
 * through notify_, and chosen_ tells a closing after a choice from one without. quiet_ counts the
 * panel's own operations in progress, during which a closing is not reported. The box belongs to
 * the tool bar's widgets and is held by a QPointer, so the methods that use it test it first;
 * CreateSearchBox has to run before they have any effect.
 */
#include "terminal/shell/SecurityActionToolbar.h"

#include "platform/Cp1251.h"
#include "terminal/shell/DialogParts.h"
#include "terminal/shell/InputControls.h"
#include "terminal/shell/ToolBarControls.h"
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>

namespace kestra::shell {
namespace {

constexpr int kBoxWidth = 200;
constexpr int kListHeight = 150;
constexpr int kActionFontPixels = 12;

// The command box (Enter sends "Найти") that also reports its own list
// opening and closing.
class SearchComboBox : public CommandComboBox {
public:
    std::function<void()> aboutToOpen;
    std::function<void()> closed;

    explicit SearchComboBox(QWidget* parent) : CommandComboBox(ID_SEARCH_FIND, parent) {}
    void showPopup() override
    {
        if (aboutToOpen) aboutToOpen();
        CommandComboBox::showPopup();
    }
    void hidePopup() override
    {
        // Read before the base class hides the list. hidePopup can also be called with the list
        // already closed, as CloseList does, and that must not count as a closing.
        bool wasOpen = view() && view()->isVisible();
        CommandComboBox::hidePopup();
        if (wasOpen && closed) closed();
    }
};

// Item data: the row set's name and the row's key, bytes as stored.
QVariant RefData(const InstrumentRef& ref)
{
    // ItemRef reads this pair back in the same order and accepts exactly two parts. Byte arrays
    // spare the key a text conversion on the way.
    return QVariant::fromValue(
        QByteArrayList{QByteArray::fromStdString(ref.rowSet), QByteArray::fromStdString(ref.key)});
}

}  // namespace

// Changes the panel makes itself are not reported as the user's.
struct SecurityActionToolbar::Quiet {
    // A count rather than a flag lets these scopes nest: reporting resumes when the outermost one
    // ends. It is tested where either list closes.
    explicit Quiet(SecurityActionToolbar& t) : owner(t) { ++owner.quiet_; }
    ~Quiet() { --owner.quiet_; }
    SecurityActionToolbar& owner;
};

SecurityActionToolbar::SecurityActionToolbar(QObject* parent) : QObject(parent) {}

SecurityActionToolbar::~SecurityActionToolbar() = default;

void SecurityActionToolbar::CreateSearchBox(QToolBar& bar, const ui::ActionRegistry* actions)
{
    auto* box = new SearchComboBox(&bar);
    box->setObjectName(QString::number(kSearchBoxId));
    box->setFixedWidth(kBoxWidth);
    // The division rounds down: a 16 pixel line gives 150 / 16 = 9 rows. The lower bound of 1
    // keeps a zero font height from dividing by zero.
    box->setMaxVisibleItems(kListHeight / std::max(1, box->fontMetrics().height()));
    box->setFont(BarControlFont(kActionFontPixels));
    box->lineEdit()->setObjectName(QString::number(kSearchEditId));
    box_ = box;

    PlaceOverItem(bar, actions, ID_SEARCH_BOX_PLACE, box);

    // Typing goes on while the list shows: the list forwards keys to the edit.
    auto* list = new QCompleter(box->model(), box);
    // Every item is offered whatever the edit holds, since the items are already the result of a
    // search.
    list->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    list->setCaseSensitivity(Qt::CaseInsensitive);
    // Attached by setWidget instead of being made the edit's own completer, so typing does not
    // open this popup by itself; OpenList does it with complete().
    list->setWidget(box->lineEdit());
    list_ = list;
    WatchListClosing();

    connect(box, &CommandComboBox::EditChanged, this, [this] {
        if (notify_.editChanged) notify_.editChanged();
    });
    connect(box, &CommandComboBox::Command, this, [this](unsigned id) {
        if (notify_.command) notify_.command(id);
    });
    connect(list, qOverload<const QModelIndex&>(&QCompleter::activated), this, [this](const QModelIndex& index) {
        chosen_ = true;
        // The unfiltered popup keeps the model's order, so its row is also the box's index. It is
        // set before selEndOk so that the handler finds the choice through SelectedIndex.
        box_->setCurrentIndex(index.row());
        if (notify_.selEndOk) notify_.selEndOk();
    });
    connect(box, qOverload<int>(&QComboBox::activated), this, [this](int) {
        chosen_ = true;
        if (notify_.selEndOk) notify_.selEndOk();
    });
    box->aboutToOpen = [this] {
        chosen_ = false;
        if (notify_.dropDown) notify_.dropDown();
    };
    box->closed = [this] {
        // Tested at once, not in the timer: CloseList's Quiet has already ended by the time the
        // timer runs.
        if (quiet_ > 0) return;
        // A choice is reported after the list hides: decide once events settle.
        QTimer::singleShot(0, this, [this] {
            if (!chosen_ && notify_.selEndCancel) notify_.selEndCancel();
            chosen_ = false;
        });
    };
}

void SecurityActionToolbar::WatchListClosing()
{
    // The completer's popup is a separate widget from the box's list, so hidePopup does not cover
    // it and its hide event is watched instead. The same delayed decision follows, and the timer
    // is bound to the owner, so a pending call is dropped if the owner is destroyed. The filter
    // returns false to let the popup handle the event as usual.
    class HideWatcher : public QObject {
    public:
        HideWatcher(SecurityActionToolbar* owner, QObject* parent) : QObject(parent), owner_(owner) {}
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Hide && owner_->quiet_ == 0)
                QTimer::singleShot(0, owner_, [o = owner_] {
                    if (!o->chosen_ && o->notify_.selEndCancel) o->notify_.selEndCancel();
                    o->chosen_ = false;
                });
            return false;
        }

    private:
        SecurityActionToolbar* owner_;
    };
    list_->popup()->installEventFilter(new HideWatcher(this, list_));
}

std::string SecurityActionToolbar::GetSearchText() const
{
    return box_ ? FromQt(box_->lineEdit()->text()) : std::string();
}

void SecurityActionToolbar::SetSearchText(std::string_view text)
{
    if (!box_) return;
    box_->lineEdit()->setText(ToQt(text));
    box_->lineEdit()->setCursorPosition(box_->lineEdit()->text().size());
}

void SecurityActionToolbar::ClearItems()
{
    Quiet quiet(*this);
    if (!box_) return;
    // Going down, each removal leaves the indexes still to be visited unchanged.
    for (int i = box_->count() - 1; i >= 0; --i)
        box_->removeItem(i);
}

void SecurityActionToolbar::AddItem(std::string_view text, const InstrumentRef& ref)
{
    Quiet quiet(*this);
    if (box_) box_->addItem(ToQt(text), RefData(ref));
}

void SecurityActionToolbar::InsertUserText(int index, std::string_view text)
{
    Quiet quiet(*this);
    if (box_) box_->insertItem(index, ToQt(text));
}

void SecurityActionToolbar::DeleteItem(int index)
{
    Quiet quiet(*this);
    if (box_) box_->removeItem(index);
}

int SecurityActionToolbar::ItemCount() const { return box_ ? box_->count() : 0; }

int SecurityActionToolbar::SelectedIndex() const { return box_ ? box_->currentIndex() : -1; }

std::optional<InstrumentRef> SecurityActionToolbar::ItemRef(int index) const
{
    if (!box_ || index < 0 || index >= box_->count()) return std::nullopt;
    QVariant data = box_->itemData(index);
    // Items from InsertUserText carry no data and end here, which is how callers tell them from
    // instruments.
    if (!data.isValid()) return std::nullopt;
    QByteArrayList parts = data.value<QByteArrayList>();
    if (parts.size() != 2) return std::nullopt;
    return InstrumentRef{parts[0].toStdString(), parts[1].toStdString()};
}

std::string SecurityActionToolbar::ItemText(int index) const
{
    return box_ && index >= 0 && index < box_->count() ? FromQt(box_->itemText(index)) : std::string();
}

void SecurityActionToolbar::OpenList()
{
    Quiet quiet(*this);
    if (!box_ || box_->count() == 0) return;
    // Forgets an earlier choice; otherwise closing this list without choosing would pass for a
    // choice and selEndCancel would not be sent.
    chosen_ = false;
    box_->setCurrentIndex(-1);
    list_->setCompletionPrefix(QString());
    list_->complete();
    list_->popup()->setCurrentIndex(QModelIndex());
}

void SecurityActionToolbar::CloseList()
{
    Quiet quiet(*this);
    if (!box_) return;
    // Hiding delivers the hide event while quiet_ is still raised, so the watcher stays silent.
    // Either list may be the open one, so both are closed.
    if (list_ && list_->popup()->isVisible()) list_->popup()->hide();
    box_->hidePopup();
}

bool SecurityActionToolbar::IsListOpen() const
{
    return box_ && ((list_ && list_->popup()->isVisible()) || (box_->view() && box_->view()->isVisible()));
}

}  // namespace kestra::shell
