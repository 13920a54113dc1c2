#include "zivozarivid/components/DirectoryListBoxEx.h"

#include <QDir>
#include <QFileSystemModel>

namespace kestra::components {

TDirectoryListBoxEx::TDirectoryListBoxEx(QWidget* parent) : QTreeView(parent), model_(new QFileSystemModel(this))
{
    model_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    model_->setReadOnly(true);
    setModel(model_);
    setHeaderHidden(true);
    // Name only: size, kind and date say nothing about a folder here.
    for (int c = 1; c < model_->columnCount(); ++c)
        hideColumn(c);
    SetBorderStyle(TBorderStyle::bsSingle);
    // Like the platform's folder list, it starts at the current folder.
    SetDirectory(QDir::currentPath());
}

void TDirectoryListBoxEx::SetBorderStyle(TBorderStyle style)
{
    borderStyle_ = style;
    setFrameShape(style == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TDirectoryListBoxEx::SetDirectory(const QString& path)
{
    root_ = path;
    setRootIndex(model_->setRootPath(path));
    setCurrentIndex({});
}

QString TDirectoryListBoxEx::Directory() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? model_->filePath(current) : root_;
}

}  // namespace kestra::components
