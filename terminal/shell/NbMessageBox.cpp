/*
 * Turns a numeric box type into a request with icon, buttons and a check box, shows it through the
 * box service and keeps the check box's state for GetCheck. The check box captions are shared by
 * the whole process and read under a mutex each time a box is shown.
 */
#include "terminal/shell/NbMessageBox.h"

#include "platform/ui/Application.h"
#include "platform/ui/Frames.h"
#include <mutex>

using namespace kestra;

namespace {

std::mutex g_captionsMutex;  // guards the two captions
std::string g_inform = "Do not show again";
std::string g_ask = "Do not ask again";

// The low four bits choose the buttons: 0x24 gives 4, Yes and No. A value not listed gets OK
// alone.
ui::MbButtons ButtonsOf(unsigned type)
{
    switch (type & 0xFu) {
    case MB_OKCANCEL: return ui::MbButtons::OkCancel;
    case MB_YESNOCANCEL: return ui::MbButtons::YesNoCancel;
    case MB_YESNO: return ui::MbButtons::YesNo;
    case MB_RETRYCANCEL: return ui::MbButtons::RetryCancel;
    default: return ui::MbButtons::Ok;
    }
}

// The next four bits choose the icon: 0x24 gives 0x20, the question mark.
ui::MbIcon IconOf(unsigned type)
{
    switch (type & 0xF0u) {
    case MB_ICONERROR: return ui::MbIcon::Error;
    case MB_ICONQUESTION: return ui::MbIcon::Question;
    case MB_ICONWARNING: return ui::MbIcon::Warning;
    case MB_ICONINFORMATION: return ui::MbIcon::Information;
    default: return ui::MbIcon::None;
    }
}

}  // namespace

CnbMessageBox::CnbMessageBox(ui::MessageBoxService& boxes, QWidget* owner) : boxes_(boxes), owner_(owner) {}

void CnbMessageBox::SetCheckCaptions(std::string inform, std::string ask)
{
    std::lock_guard lock(g_captionsMutex);
    g_inform = std::move(inform);
    g_ask = std::move(ask);
}

// Returns a copy made under the lock, so a later SetCheckCaptions cannot change it. 0x40 has no
// button bits and gets g_inform, 0x24 gets g_ask.
std::string CnbMessageBox::CheckCaptionFor(unsigned type)
{
    std::lock_guard lock(g_captionsMutex);
    return (type & 0xFu) != 0 ? g_ask : g_inform;
}

int CnbMessageBox::DoMessageBox(std::string_view text, unsigned type, unsigned)
{
    type_ = type;
    ui::MessageBoxRequest request;
    request.text = text;
    request.icon = IconOf(type);
    request.buttons = ButtonsOf(type);
    request.checkText = CheckCaptionFor(type);
    // The box opens with the state from SetCheck or from this object's previous showing.
    request.checked = check_;
    QWidget* owner = owner_;
    if (!owner)
        if (ui::Application* app = ui::Application::Current()) owner = app->GetMainWnd();
    const ui::MessageBoxResult result = boxes_.Show(request, owner);
    check_ = result.checked;
    return result.button;
}
