// Forms: a panel of numbered controls (a dialog template without the dialog)
// with the same data exchange as Dialog, hosted by a FormView. A FormView
// sits in an MDI child frame or in a pane of a splitter, and replaces its form
// in place (the order window swaps its form when the order kind changes).
//
//     class CLimitOrderForm : public ui::Form {
//     public:
//         CLimitOrderForm() : Form(IDD_LIMIT_ORDER) { ...controls... ; OnCommand(ID_APPLY, [this] { Apply(); }); }
//         void DoDataExchange(ui::DataExchange& dx) override { dx.Int(1001, qty); }
//     };
//     view->SetForm(std::make_unique<CLimitOrderForm>());
//
// PostCommand keeps the "post to myself" rule: the command runs after the
// current handler (and everything it called) has returned, and never after
// the form was replaced or destroyed.
#pragma once
#include "platform/ui/Commands.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Document.h"
#include <QWidget>
#include <functional>
#include <memory>

class QVBoxLayout;

namespace kestra::ui {

class Form : public QWidget, public CommandTarget {
    Q_OBJECT
public:
    // `formId`: the template number the form is known by.
    explicit Form(int formId, QWidget* parent = nullptr);
    ~Form() override;

    int FormId() const { return formId_; }
    QWidget* Control(int id) const { return FindControl(this, id); }
    template <class T>
    T* Control(int id) const
    {
        return qobject_cast<T*>(Control(id));
    }

    // As for Dialog: true reads and validates, false fills the controls.
    bool UpdateData(bool saveAndValidate = true);
    virtual void DoDataExchange(DataExchange& dx) {}
    // First update once the form is in place; the base fills the controls.
    virtual void OnInitialUpdate() { UpdateData(false); }

    // Runs command `id` after the current handler, offered to this form,
    // then (in a FormView) the view, its document and its frame.
    void PostCommand(unsigned id);
    // The same for any call.
    void Post(std::function<void()> call);

    // The form has been replaced: posted calls are dropped from now on.
    void Retire() { retired_ = true; }
    bool Retired() const { return retired_; }

private:
    int formId_;
    bool retired_ = false;
};

// A view showing one form at a time. Commands reach the form first, then the
// view's own handlers.
class FormView : public View {
    Q_OBJECT
public:
    explicit FormView(QWidget* parent = nullptr);

    Form* GetForm() const { return form_; }
    // Puts `form` where the current one is (which is retired and deleted once
    // control returns to the event loop, so a form may replace itself from
    // its own handler) and runs its first update. The new form.
    Form* SetForm(std::unique_ptr<Form> form);

    bool OnCmdMsg(unsigned id) override;
    bool OnUpdateCmdUI(CmdUI& ui) override;
    bool HasHandler(unsigned id) const override;

private:
    QVBoxLayout* layout_;
    Form* form_ = nullptr;
};

}  // namespace kestra::ui
