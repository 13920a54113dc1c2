// Pieces the alert dialogs share: controls made with their numbers, by which
// the dialogs' handlers and the test scripts find them.
#pragma once
#include <QPushButton>
#include <type_traits>

#include "platform/ui/Dialog.h"

namespace kestra::alerts {

template <class T>
T* WithId(T* control, int id)
{
    ui::SetControlId(control, id);
    return control;
}

// A control on parent with the number id and, where T takes one, the text
// utf8 (a literal of this source). A button made here is not auto-default:
// Enter presses the dialog's default button, not the one last clicked.
template <class T>
T* Make(QWidget* parent, int id, const char* utf8 = nullptr)
{
    T* control = ui::MakeControl<T>(parent, id, utf8);
    if constexpr (std::is_same_v<T, QPushButton>) control->setAutoDefault(false);
    return control;
}

inline QPushButton* Button(QWidget* parent, int id, const char* utf8) { return Make<QPushButton>(parent, id, utf8); }

}  // namespace kestra::alerts
