// The status bar as a row of panes addressed by index (two panes may share an
// id): fixed-width or stretching panes holding a text or a hosted control.
// The pane list and its layout maths are plain; StatusBar shows them.
#pragma once
#include <QStatusBar>
#include <string>
#include <vector>

class QHBoxLayout;

namespace kestra::ui {

struct StatusPane {
    StatusPane() = default;
    StatusPane(unsigned id, int width, bool stretch = false, bool noBorder = false, std::string text = {})
        : id(id), width(width), stretch(stretch), noBorder(noBorder), text(std::move(text))
    {
    }

    unsigned id = 0;
    int width = 0;  // pixels; ignored when stretching
    bool stretch = false;
    bool noBorder = false;
    std::string text;  // Windows-1251
};

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    void SetPanes(std::vector<StatusPane> panes);
    void InsertPane(std::size_t index, StatusPane pane);
    std::size_t PaneCount() const { return panes_.size(); }
    const StatusPane& Pane(std::size_t index) const { return panes_.at(index); }

    void SetPaneText(std::size_t index, std::string_view cp1251Text);
    const std::string& PaneText(std::size_t index) const { return panes_.at(index).text; }
    void SetPaneWidth(std::size_t index, int width);
    // Puts a control over the pane (the status bar takes ownership).
    void HostWidget(std::size_t index, QWidget* widget);
    QWidget* PaneWidget(std::size_t index) const { return widgets_.at(index); }

private:
    void Rebuild();

    std::vector<StatusPane> panes_;
    std::vector<QWidget*> widgets_;  // a QLabel or the hosted control per pane
    std::vector<bool> hosted_;
    QWidget* row_ = nullptr;
    QHBoxLayout* layout_ = nullptr;
};

}  // namespace kestra::ui
