/*
 * Shows the panes through three lists kept in step by index: the pane's data, its widget, and
 * whether that widget was handed in from outside. Changes to the number, width or widget of panes
 * end in Rebuild, which lays the row out anew, while a text change goes straight to the label. The
 * widgets are children of one inner row, which stretches over the bar.
 */
#include "platform/ui/StatusBar.h"

#include "platform/Cp1251.h"
#include <QHBoxLayout>
#include <QLabel>

namespace kestra::ui {

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);
    row_ = new QWidget(this);
    layout_ = new QHBoxLayout(row_);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(2);
    addWidget(row_, 1);
}

void StatusBar::SetPanes(std::vector<StatusPane> panes)
{
    // Hosted controls are deleted here too, not only the labels.
    for (QWidget* w : widgets_)
        delete w;
    widgets_.clear();
    hosted_.clear();
    panes_ = std::move(panes);
    for (std::size_t i = 0; i < panes_.size(); ++i) {
        widgets_.push_back(new QLabel(row_));
        hosted_.push_back(false);
    }
    Rebuild();
}

void StatusBar::InsertPane(std::size_t index, StatusPane pane)
{
    // An index past the end appends: with 3 panes, 9 becomes 3.
    index = std::min(index, panes_.size());
    panes_.insert(panes_.begin() + static_cast<std::ptrdiff_t>(index), std::move(pane));
    widgets_.insert(widgets_.begin() + static_cast<std::ptrdiff_t>(index), new QLabel(row_));
    hosted_.insert(hosted_.begin() + static_cast<std::ptrdiff_t>(index), false);
    Rebuild();
}

void StatusBar::SetPaneText(std::size_t index, std::string_view cp1251Text)
{
    // A bad index throws here, before anything changes. A hosted pane keeps the text too, though
    // its control does not show it.
    panes_.at(index).text = std::string(cp1251Text);
    if (auto* label = qobject_cast<QLabel*>(widgets_[index]); label && !hosted_[index])
        label->setText(QString::fromStdString(cp1251::ToUtf8(cp1251Text)));
}

void StatusBar::SetPaneWidth(std::size_t index, int width)
{
    panes_.at(index).width = width;
    Rebuild();
}

void StatusBar::HostWidget(std::size_t index, QWidget* widget)
{
    delete widgets_.at(index);
    widget->setParent(row_);
    widgets_[index] = widget;
    hosted_[index] = true;
    Rebuild();
}

void StatusBar::Rebuild()
{
    // Deleting a layout item leaves its widget alive, so the same widgets can be added again
    // below.
    while (layout_->count() > 0)
        delete layout_->takeAt(0);
    for (std::size_t i = 0; i < panes_.size(); ++i) {
        const StatusPane& p = panes_[i];
        QWidget* w = widgets_[i];
        // A hosted control may be a QLabel itself: hosted_ keeps its text and frame from being
        // overwritten.
        if (auto* label = qobject_cast<QLabel*>(w); label && !hosted_[i]) {
            label->setFrameShape(p.noBorder ? QFrame::NoFrame : QFrame::Panel);
            label->setFrameShadow(QFrame::Sunken);
            label->setText(QString::fromStdString(cp1251::ToUtf8(p.text)));
        }
        if (p.stretch) {
            w->setMinimumWidth(0);
            w->setMaximumWidth(QWIDGETSIZE_MAX);
            // It takes the room left to it and cuts a longer text there: a
            // long message never widens the window.
            w->setSizePolicy(QSizePolicy::Ignored, w->sizePolicy().verticalPolicy());
            layout_->addWidget(w, 1);
        } else {
            w->setFixedWidth(p.width);
            layout_->addWidget(w, 0);
        }
        // A child added to a parent already on screen stays hidden until shown.
        w->show();
    }
}

}  // namespace kestra::ui
