#include "zivozarivid/components/DirectoryListBoxEx.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kestra::components {
namespace {

TEST(DirectoryListBoxExTest, ListsFoldersOnly)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QDir dir(root.path());
    ASSERT_TRUE(dir.mkdir("alpha"));
    ASSERT_TRUE(dir.mkdir("beta"));
    QFile file(dir.filePath("note.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    TDirectoryListBoxEx box;
    EXPECT_EQ(box.BorderStyle(), TDirectoryListBoxEx::TBorderStyle::Single);
    EXPECT_EQ(box.frameShape(), QFrame::StyledPanel);
    box.SetBorderStyle(TDirectoryListBoxEx::TBorderStyle::None);
    EXPECT_EQ(box.frameShape(), QFrame::NoFrame);

    QSignalSpy loaded(box.Model(), &QFileSystemModel::directoryLoaded);
    box.SetDirectory(root.path());
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(10000));
    const QModelIndex top = box.rootIndex();
    QStringList names;
    for (int r = 0; r < box.Model()->rowCount(top); ++r)
        names << box.Model()->fileName(box.Model()->index(r, 0, top));
    names.sort();
    EXPECT_EQ(names, (QStringList{"alpha", "beta"}));

    EXPECT_EQ(box.Directory(), root.path());
    box.setCurrentIndex(box.Model()->index(dir.filePath("beta")));
    EXPECT_EQ(box.Directory(), dir.filePath("beta"));
}

}  // namespace
}  // namespace kestra::components
