// The folder list box: the path of the current folder from the top of the
// file system down, each of its ancestors open, and the folders inside it,
// as a tree of folders (files are not listed); any of them can be chosen or
// opened. Its border style is a property.
#pragma once
#include <QTreeView>

class QFileSystemModel;

namespace kestra::components {

class TDirectoryListBoxEx : public QTreeView {
    Q_OBJECT

public:
    // Unscoped: forms name the values as TDirectoryListBoxEx::bsNone.
    enum TBorderStyle { bsNone, bsSingle };
    Q_ENUM(TBorderStyle)

private:
    Q_PROPERTY(TBorderStyle BorderStyle READ BorderStyle WRITE setBorderStyle)
    // The tree's step to the right per level, taken within what a screen
    // shows (the tree's own property takes any number).
    Q_PROPERTY(int indentation READ indentation WRITE setIndentation)

public:
    explicit TDirectoryListBoxEx(QWidget* parent = nullptr);

    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);
    void setBorderStyle(TBorderStyle style) { SetBorderStyle(style); }
    void setIndentation(int i);

    // The current folder: its ancestors are opened down to it, and it is the
    // chosen entry, open on the folders inside it.
    void SetDirectory(const QString& path);
    // The chosen folder: the current entry, or the folder last set.
    QString Directory() const;
    QFileSystemModel* Model() const { return model_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFileSystemModel* model_;
    QString root_;
    TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
};

}  // namespace kestra::components
