// The folder list box: the folders under a starting folder as a tree (files
// are not listed), with its border style as a property.
#pragma once
#include <QTreeView>

class QFileSystemModel;

namespace kestra::components {

class TDirectoryListBoxEx : public QTreeView {
public:
    enum class TBorderStyle { None, Single };

    explicit TDirectoryListBoxEx(QWidget* parent = nullptr);

    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);

    // The folder whose sub-folders are listed; the chosen folder starts there.
    void SetDirectory(const QString& path);
    // The chosen folder: the current entry, or the starting folder.
    QString Directory() const;
    QFileSystemModel* Model() const { return model_; }

private:
    QFileSystemModel* model_;
    QString root_;
    TBorderStyle borderStyle_ = TBorderStyle::Single;
};

}  // namespace kestra::components
