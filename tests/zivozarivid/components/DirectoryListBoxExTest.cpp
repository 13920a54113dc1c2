#include "zivozarivid/components/DirectoryListBoxEx.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace kestra::components {
namespace {

// Waits until the box's model has read the folder, then gives the names of
// the folders inside it.
QStringList Listed(TDirectoryListBoxEx& box, const QString& folder)
{
    QSignalSpy loaded(box.Model(), &QFileSystemModel::directoryLoaded);
    const QModelIndex at = box.Model()->index(folder);
    const auto seen = [&] {
        for (const QList<QVariant>& args : loaded)
            if (args.at(0).toString() == folder) return true;
        return false;
    };
    while (!seen() && box.Model()->rowCount(at) == 0)
        if (!loaded.wait(10000)) break;
    QStringList names;
    for (int r = 0; r < box.Model()->rowCount(at); ++r)
        names << box.Model()->fileName(box.Model()->index(r, 0, at));
    names.sort();
    return names;
}

// The folder and each of its ancestors up to the top of the file system, the
// folder first.
QStringList PathOf(const QString& folder)
{
    QStringList path;
    QDir d(folder);
    for (;;) {
        path << d.absolutePath();
        if (!d.cdUp()) break;
    }
    return path;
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

// The folders in the order the box shows them, once that order is the
// expected one or five seconds have gone.
QStringList ShownInOrder(TDirectoryListBoxEx& box, const QString& folder, const QStringList& expected)
{
    QFileSystemModel& m = *box.Model();
    const QModelIndex at = m.index(folder);
    QStringList names;
    for (int turn = 0; turn < 500; ++turn) {
        names.clear();
        for (int r = 0; r < m.rowCount(at); ++r)
            names << m.fileName(m.index(r, 0, at));
        if (names == expected) break;
        QTest::qWait(10);
    }
    return names;
}

TEST(DirectoryListBoxExTest, ShowsFoldersByNameWhateverOrderTheyComeIn)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QDir dir(root.path());
    for (const char* name :
         {"kilo", "Echo", "alpha", "Hotel", "delta", "Golf", "bravo", "juliett", "india", "Charlie", "foxtrot"})
        ASSERT_TRUE(dir.mkdir(name));
    // Started in one of them: it is under its parent before the others are
    // read, and still takes its place by name among them.
    TDirectoryListBoxEx box;
    box.SetDirectory(dir.filePath("india"));
    const QStringList expected{"alpha", "bravo", "Charlie", "delta",   "Echo", "foxtrot",
                               "Golf",  "Hotel", "india",   "juliett", "kilo"};
    EXPECT_EQ(ShownInOrder(box, root.path(), expected).join(' ').toStdString(), expected.join(' ').toStdString());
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
    EXPECT_EQ(box.Model()->filePath(box.currentIndex()), f.root.path());
    EXPECT_EQ(Listed(box, f.root.path()), (QStringList{"alpha", "beta"}));
}

// A folder without folders inside still shows: its own entry under its
// ancestors, each of them open, from the top of the file system down; the
// trader goes above it by choosing an ancestor.
TEST(DirectoryListBoxExTest, AFolderWithoutFoldersShowsItsPathAndGoesAboveIt)
{
    Folders f;
    ASSERT_TRUE(f.root.isValid());
    const QString empty = f.dir.filePath("alpha");
    TDirectoryListBoxEx box;
    box.resize(300, 400);
    box.SetDirectory(empty);
    box.show();
    EXPECT_EQ(box.Directory(), empty);
    const QStringList path = PathOf(empty);
    ASSERT_GE(path.size(), 3);
    EXPECT_EQ(path.last(), QDir::rootPath());
    for (const QString& folder : path) {
        SCOPED_TRACE(folder.toStdString());
        const QModelIndex at = box.Model()->index(folder);
        ASSERT_TRUE(at.isValid());
        EXPECT_EQ(box.Model()->filePath(at), folder);
        // Shown: every entry above it is open.
        for (QModelIndex up = at.parent(); up.isValid(); up = up.parent())
            EXPECT_TRUE(box.isExpanded(up));
        box.scrollTo(at);
        EXPECT_TRUE(box.viewport()->rect().intersects(box.visualRect(at)));
    }
    // The parent and then the top of the file system, chosen with the mouse.
    for (const QString& above : {path[1], path.last()}) {
        const QModelIndex at = box.Model()->index(above);
        box.scrollTo(at);
        QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, box.visualRect(at).center());
        EXPECT_EQ(box.Directory(), above);
    }
}

}  // namespace
}  // namespace kestra::components
