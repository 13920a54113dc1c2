// The folder list box: the folders under a starting folder (at first the
// current folder) as a tree (files are not listed), with its border style as
// a property.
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

public:
    explicit TDirectoryListBoxEx(QWidget* parent = nullptr);

    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);
    void setBorderStyle(TBorderStyle style) { SetBorderStyle(style); }

    // The folder whose sub-folders are listed; the chosen folder starts there.
    void SetDirectory(const QString& path);
    // The chosen folder: the current entry, or the starting folder.
    QString Directory() const;
    QFileSystemModel* Model() const { return model_; }

private:
    QFileSystemModel* model_;
    QString root_;
    TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
};

}  // namespace kestra::components
