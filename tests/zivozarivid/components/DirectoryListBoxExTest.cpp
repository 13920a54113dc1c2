#include "zivozarivid/components/DirectoryListBoxEx.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kestra::components {
namespace {

// Waits until the box's model has read the folder, then gives the names it lists.
QStringList Listed(TDirectoryListBoxEx& box, const QString& folder)
{
    QSignalSpy loaded(box.Model(), &QFileSystemModel::directoryLoaded);
    const auto seen = [&] {
        for (const QList<QVariant>& args : loaded)
            if (args.at(0).toString() == folder) return true;
        return false;
    };
    while (!seen() && box.Model()->rowCount(box.rootIndex()) == 0)
        if (!loaded.wait(10000)) break;
    QStringList names;
    const QModelIndex top = box.rootIndex();
    for (int r = 0; r < box.Model()->rowCount(top); ++r)
        names << box.Model()->fileName(box.Model()->index(r, 0, top));
    names.sort();
    return names;
}

struct Folders {
    Folders()
    {
        dir = QDir(root.path());
        dir.mkdir("alpha");
        dir.mkdir("beta");
        QFile file(dir.filePath("note.txt"));
        file.open(QIODevice::WriteOnly);
    }
    QTemporaryDir root;
    QDir dir;
};

TEST(DirectoryListBoxExTest, ListsFoldersOnly)
{
    Folders f;
    ASSERT_TRUE(f.root.isValid());
    TDirectoryListBoxEx box;
    EXPECT_EQ(box.BorderStyle(), TDirectoryListBoxEx::TBorderStyle::bsSingle);
    EXPECT_EQ(box.frameShape(), QFrame::StyledPanel);
    box.SetBorderStyle(TDirectoryListBoxEx::TBorderStyle::bsNone);
    EXPECT_EQ(box.frameShape(), QFrame::NoFrame);

    box.SetDirectory(f.root.path());
    EXPECT_EQ(Listed(box, f.root.path()), (QStringList{"alpha", "beta"}));
    EXPECT_EQ(box.Directory(), f.root.path());
    box.setCurrentIndex(box.Model()->index(f.dir.filePath("beta")));
    EXPECT_EQ(box.Directory(), f.dir.filePath("beta"));
}

// Like the platform's folder list, a new box shows the current folder.
TEST(DirectoryListBoxExTest, StartsAtTheCurrentFolder)
{
    Folders f;
    ASSERT_TRUE(f.root.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(f.root.path()));
    TDirectoryListBoxEx box;
    QDir::setCurrent(before);
    EXPECT_EQ(box.Directory(), f.root.path());
    EXPECT_EQ(box.Model()->filePath(box.rootIndex()), f.root.path());
    EXPECT_EQ(Listed(box, f.root.path()), (QStringList{"alpha", "beta"}));
}

}  // namespace
}  // namespace kestra::components
