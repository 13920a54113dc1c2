#include "zivozarivid/components/DirectoryListBoxEx.h"

#include <QDir>
#include <QFileSystemModel>

#include "zivozarivid/components/core/ScreenBounds.h"

namespace kestra::components {

TDirectoryListBoxEx::TDirectoryListBoxEx(QWidget* parent) : QTreeView(parent), model_(new QFileSystemModel(this))
{
    model_->setFilter(QDir::Dirs | QDir::Drives | QDir::NoDotAndDotDot);
    model_->setReadOnly(true);
    setModel(model_);
    setHeaderHidden(true);
    // Name only: size, kind and date say nothing about a folder here.
    for (int c = 1; c < model_->columnCount(); ++c)
        hideColumn(c);
    // By name, as the trader reads a list of folders; the file system's own
    // order is whatever its index made of the names. The model sorts the
    // folders under its root path, which is the top of the file system.
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
    SetBorderStyle(TBorderStyle::bsSingle);
    // Like the platform's folder list, it starts at the current folder.
    SetDirectory(QDir::currentPath());
}

void TDirectoryListBoxEx::SetBorderStyle(TBorderStyle style)
{
    borderStyle_ = style;
    setFrameShape(style == TBorderStyle::bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TDirectoryListBoxEx::setIndentation(int i) { QTreeView::setIndentation(BoundedExtent(i)); }

void TDirectoryListBoxEx::paintEvent(QPaintEvent* event)
{
    // Set as the tree's own property, the step may be any number.
    if (indentation() != BoundedExtent(indentation())) QTreeView::setIndentation(BoundedExtent(indentation()));
    QTreeView::paintEvent(event);
}

void TDirectoryListBoxEx::SetDirectory(const QString& path)
{
    root_ = QDir(path).absolutePath();
    // The whole tree from the top of the file system, so that every ancestor
    // of the folder is there to be opened, and the folder shows even when it
    // holds no folders.
    model_->setRootPath(QDir::rootPath());
    setRootIndex(QModelIndex());
    const QModelIndex folder = model_->index(root_);
    for (QModelIndex i = folder; i.isValid(); i = i.parent())
        expand(i);
    setCurrentIndex(folder);
    scrollTo(folder);
}

QString TDirectoryListBoxEx::Directory() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? model_->filePath(current) : root_;
}

}  // namespace kestra::components
