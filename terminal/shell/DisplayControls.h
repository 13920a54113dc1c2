// Small display controls shared by several windows: a colour swatch button,
// a link label, a framed list with tab-separated columns, a picture and the
// label that shows it stretched, and a separator line.
#pragma once
#include "platform/ui/WinIds.h"
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <string>
#include <string_view>

namespace kestra::ui {
class ShellService;
}

// A picture loaded from the program's resources or from bytes.
class CPicture {
public:
    virtual ~CPicture() = default;
    // The resource ":/<type>/<name>" ("SPLASH", "REGISTRY"); false when missing or empty.
    bool LoadFromResource(std::string_view name, std::string_view type);
    bool LoadFromMemory(const void* bytes, std::size_t length);
    bool IsLoaded() const { return !image_.isNull(); }
    // Draws the whole picture stretched to the rectangle; false when none is loaded.
    bool Draw(class QPainter& painter, const QRect& target) const;
    // 0 by 0 when nothing is loaded.
    QSize GetSizeInPixels() const { return image_.size(); }

private:
    QImage image_;
};

// A push button showing a colour swatch; CLR_NONE shows black with a white cross.
class CColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit CColorButton(QWidget* parent = nullptr);
    kestra::ui::ColorRef GetColor() const { return color_; }
    void SetColor(kestra::ui::ColorRef color);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    kestra::ui::ColorRef color_ = kestra::ui::CLR_NONE;
};

// An underlined blue link; a click opens its web address in the browser.
class CHyperLink : public QLabel {
    Q_OBJECT
public:
    // `shell` opens the address (the desktop's when null).
    explicit CHyperLink(QWidget* parent = nullptr, kestra::ui::ShellService* shell = nullptr);
    void SetAddress(std::string address);  // Windows-1251
    const std::string& GetAddress() const { return address_; }
    // The text shown: the window text, or the address when that is empty.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::string address_;
    kestra::ui::ShellService* shell_;
};

// A list whose items are tab-separated cells of one column width, the
// focused item framed in red, the others underlined in black.
class CFramedListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CFramedListBox(QWidget* parent = nullptr);
    void SetColumnWidth(int width) { columnWidth_ = width; }
    int ColumnWidth() const { return columnWidth_; }

private:
    int columnWidth_ = 0;
};

// Shows its picture stretched over the whole label, black without one.
class CStaticPicture : public QWidget {
    Q_OBJECT
public:
    explicit CStaticPicture(QWidget* parent = nullptr);
    CPicture& Picture() { return picture_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    CPicture picture_;
};

// A groove: two one-pixel lines (shadow, then highlight) across the middle,
// vertical when the control is narrower than tall.
class CSeparator : public QWidget {
    Q_OBJECT
public:
    explicit CSeparator(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};
