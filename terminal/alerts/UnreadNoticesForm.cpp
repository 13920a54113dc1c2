#include "terminal/alerts/UnreadNoticesForm.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "platform/Cp1251.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Frames.h"

namespace kestra::alerts {
namespace {

// Dialog units of the viewer's layout (268 x 98, "MS Shell Dlg" 8) in pixels.
QRect Dlu(int x, int y, int w, int h) { return QRect(x * 7 / 4, y * 13 / 8, w * 7 / 4, h * 13 / 8); }

QPushButton* Button(QWidget* parent, int id, const char* text, QRect place)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    ui::SetControlId(button, id);
    button->setGeometry(place);
    return button;
}

}  // namespace

FormSpectatorNotifications::FormSpectatorNotifications(Services services, QWidget* parent)
    : ui::View(parent), services_(std::move(services))
{
    // Controls in the order of the form's template.
    QPushButton* close = Button(this, IDC_NOTICE_CLOSE, "Закрыть", Dlu(7, 78, 50, 14));
    close->setDefault(true);
    next_ = Button(this, IDC_NOTICE_NEXT, "Следующее", Dlu(201, 78, 60, 14));
    text_ = new QPlainTextEdit(this);
    ui::SetControlId(text_, IDC_NOTICE_TEXT);
    text_->setReadOnly(true);
    text_->setGeometry(Dlu(7, 7, 254, 65));
    previous_ = Button(this, IDC_NOTICE_PREVIOUS, "Предыдущее", Dlu(138, 78, 60, 14));
    QPushButton* all = Button(this, IDC_NOTICE_ALL_EVENTS, "Все события...", Dlu(60, 78, 60, 14));
    setMinimumSize(Dlu(0, 0, 268, 98).size());

    connect(next_, &QPushButton::clicked, this, [this] { OnNext(); });
    connect(previous_, &QPushButton::clicked, this, [this] { OnPrevious(); });
    connect(close, &QPushButton::clicked, this, [this] { OnClose(); });
    connect(all, &QPushButton::clicked, this, [this] { OnAllEvents(); });
}

FormSpectatorNotifications::~FormSpectatorNotifications() { OnDestroy(); }

void FormSpectatorNotifications::SetMessages(const std::vector<std::string>* unread)
{
    unread_ = unread;
    ShowCurrent();
}

void FormSpectatorNotifications::OnInitialUpdate()
{
    ui::View::OnInitialUpdate();
    if (ui::ChildFrame* frame = GetParentFrame()) frame->adjustSize();
    ShowCurrent();
}

void FormSpectatorNotifications::ShowCurrent()
{
    ui::ChildFrame* frame = GetParentFrame();
    if (!unread_ || unread_->empty()) {
        next_->setEnabled(false);
        previous_->setEnabled(false);
        if (frame) frame->raise();
        return;
    }
    const int count = static_cast<int>(unread_->size());
    if (current_ < 0) current_ = 0;
    if (current_ >= count) current_ = count - 1;
    if (highestViewed_ < current_) highestViewed_ = current_;
    const std::string& text = (*unread_)[static_cast<std::size_t>(current_)];
    // The notice starts with the table's server name, then the time in brackets.
    const std::size_t bracket = text.find('[');
    if (services_.showTableWindow && services_.showTableWindow() && services_.activateTable)
        services_.activateTable(text.substr(0, bracket));
    // Notice texts break lines with CR LF; the edit wants bare line feeds.
    std::string shown = bracket == std::string::npos ? std::string() : text.substr(bracket);
    for (std::size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at))
        shown.erase(at, 1);
    text_->setPlainText(QString::fromStdString(cp1251::ToUtf8(shown)));
    next_->setEnabled(current_ < count - 1);
    previous_->setEnabled(current_ > 0);
    if (frame) frame->raise();
}

void FormSpectatorNotifications::OnNext()
{
    ++current_;
    ShowCurrent();
}

void FormSpectatorNotifications::OnPrevious()
{
    --current_;
    ShowCurrent();
}

void FormSpectatorNotifications::OnClose() { CloseFrame(); }

void FormSpectatorNotifications::CloseFrame()
{
    QTimer::singleShot(0, this, [this] {
        if (ui::ChildFrame* frame = GetParentFrame()) frame->close();
    });
}

void FormSpectatorNotifications::OnAllEvents()
{
    if (services_.showEventLog) services_.showEventLog();
    if (unread_ && services_.removeRead) services_.removeRead(unread_->size());
    // Everything is gone already: nothing more to remove when the view goes.
    unread_ = nullptr;
    CloseFrame();
}

void FormSpectatorNotifications::OnDestroy()
{
    if (destroyed_) return;
    destroyed_ = true;
    // Position 0 up to the highest one shown: exactly the notices the user
    // has seen, whatever arrived at the tail since. The list itself is not
    // read here: the main frame may be going already.
    if (unread_ && services_.removeRead) services_.removeRead(static_cast<std::size_t>(highestViewed_) + 1);
}

}  // namespace kestra::alerts
