// A window's one auxiliary MDI pop-up: a view of the caller's choosing shown
// next to an anchor point; showing it again replaces the previous one, and it
// closes itself when another window is activated or Esc is pressed. Its
// document keeps no layout.
#pragma once
#include "terminal/shell/DiaMDIChild.h"
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace kestra::ui {
class DocTemplate;
class Document;
class View;
}  // namespace kestra::ui

namespace kestra::shell {

class COncePopup;

// The pop-up's frame: knows the COncePopup that showed it, through which a
// pop-up view reaches its caller (frame, then its COncePopup, then the owner).
class COncePopupFrame : public CDiaMDIChild {
    Q_OBJECT
public:
    explicit COncePopupFrame(QWidget* parent = nullptr);
    ~COncePopupFrame() override;

    COncePopup* GetPopup() const { return popup_; }
    void SetPopup(COncePopup* popup) { popup_ = popup; }

    // Posts WM_CLOSE to itself.
    void PostClose();
    // Closes itself when another frame of the area becomes active.
    void WatchActivation(QMdiArea& area);

private:
    class EscapeWatcher;
    void OnSubWindowActivated(QMdiSubWindow* active);

    COncePopup* popup_ = nullptr;
    bool wasActive_ = false;
};

class COncePopup {
public:
    COncePopup() = default;
    // Closes the pop-up's documents without asking to save.
    virtual ~COncePopup();
    COncePopup(const COncePopup&) = delete;
    COncePopup& operator=(const COncePopup&) = delete;

    int offsetX = 5;
    int offsetY = 5;
    std::optional<int> anchorX;  // screen point the pop-up's top-left is placed from
    std::optional<int> anchorY;
    // The view to show (the view class).
    std::function<ui::View*()> viewFactory;
    // The document (one of no kind, keeping no layout, when unset).
    std::function<std::unique_ptr<ui::Document>()> documentFactory;
    // The caller's object, for the view to reach; not owned.
    QObject* owner = nullptr;

    // Replaces any pop-up shown before with a new one at anchor + offset,
    // activated. `main`: the frame to show it in (the application's main
    // window when null). The new frame; null when none could be made.
    COncePopupFrame* Show(ui::MainFrame* main = nullptr);

    ui::DocTemplate* GetTemplate() const { return template_.get(); }
    // The pop-up's frame while it is open.
    COncePopupFrame* GetFrame() const { return frame_; }

private:
    void CloseCurrent();

    std::unique_ptr<ui::DocTemplate> template_;
    QPointer<COncePopupFrame> frame_;
};

}  // namespace kestra::shell
