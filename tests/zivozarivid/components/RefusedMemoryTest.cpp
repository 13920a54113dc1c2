// Memory refused to a component: the table asked for rows or columns in code
// raises the refusal to its caller and stays in step with what it holds; a
// component painting with no memory for its image paints nothing (nothing
// reaches the window layer, which ends a host without a guard) and paints
// again once memory is there. The program's own operator new refuses large
// blocks while a test asks it to.
#include <QApplication>
#include <QImage>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

#include "zivozarivid/components/InfoTable.h"
#include "zivozarivid/components/panels/ActivePanel.h"
#include "zivozarivid/components/panels/PanelManager.h"

namespace {

// Blocks of this many bytes or more are refused; none while it is the largest.
std::atomic<std::size_t> refuseFrom{static_cast<std::size_t>(-1)};

void* Allocate(std::size_t n)
{
    if (n >= refuseFrom.load(std::memory_order_relaxed)) throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace kestra::components {
namespace {

// While alive, blocks of `bytes` or more are refused.
class MemoryRefused {
public:
    explicit MemoryRefused(std::size_t bytes) { refuseFrom.store(bytes); }
    ~MemoryRefused() { refuseFrom.store(static_cast<std::size_t>(-1)); }
    MemoryRefused(const MemoryRefused&) = delete;
    MemoryRefused& operator=(const MemoryRefused&) = delete;
};

TEST(RefusedMemoryTest, RowsAndColumnsRefusedReachTheCallerAndTheTableStaysInStep)
{
    TInfoTable table;
    table.resize(300, 200);
    table.SetColsCount(3);
    table.SetRowsCount(3);
    table.show();
    {
        // Blocks of 32 KB refused: the list of 5000 rows, and the 700 cells
        // of a row.
        const MemoryRefused refused(32 * 1024);
        EXPECT_THROW(table.SetRowsCount(5000), std::bad_alloc);
        EXPECT_THROW(table.SetColsCount(700), std::bad_alloc);
    }
    EXPECT_EQ(table.GetColsCount(), 3);
    EXPECT_EQ(table.TotalRowsHeight(), table.GetRowsCount() * table.GetDefRowHeight());
    for (int r = 0; r < table.GetRowsCount(); ++r)
        ASSERT_EQ(table.GetRows(r)->Count(), 3);
    EXPECT_EQ(table.grab().toImage().size(), QSize(300, 200));
    // With memory back, the same counts are had.
    table.SetColsCount(700);
    EXPECT_EQ(table.GetColsCount(), 700);
    EXPECT_EQ(table.GetRows(0)->Count(), 700);
    table.SetColsCount(3);
    table.SetRowsCount(5000);
    EXPECT_EQ(table.GetRowsCount(), 5000);
}

TEST(RefusedMemoryTest, CountsBeyondTheTablesBoundsAreRefusedWithTheTablesError)
{
    TInfoTable table;
    table.SetRowsCount(3);
    EXPECT_THROW(table.SetRowsCount(500001), EInfoTableExcept);
    EXPECT_THROW(table.SetColsCount(1025), EInfoTableExcept);
    EXPECT_EQ(table.GetRowsCount(), 3);
    EXPECT_EQ(table.GetColsCount(), 0);
    table.SetColsCount(1024);
    EXPECT_THROW(table.AddColumn(), EInfoTableExcept);
    EXPECT_EQ(table.GetColsCount(), 1024);
}

// The buffer a table of 2000 x 1500 paints into (9 MB) refused.
TEST(RefusedMemoryTest, ATableWithNoMemoryForItsBufferPaintsNothingUntilThereIs)
{
    TInfoTable table;
    table.resize(300, 200);
    table.SetColsCount(2);
    table.SetRowsCount(10);
    table.show();
    table.grab();
    {
        const MemoryRefused refused(1024 * 1024);
        table.resize(2000, 1500);
        table.grab();
        EXPECT_TRUE(table.GetBuffer().IsEmpty());
    }
    table.grab();
    EXPECT_EQ(table.GetBuffer().Width(), 2000);
    EXPECT_EQ(table.GetBuffer().Height(), 1500);
}

// The title bar of a panel 3000 wide and 4096 high (37 MB) refused.
TEST(RefusedMemoryTest, APanelWithNoMemoryForItsTitleBarPaintsNothingUntilThereIs)
{
    InitPanelUnit();
    {
        QWidget host;
        host.resize(400, 300);
        auto* panel = new TActivePanel(&host);
        panel->Initialize();
        panel->ChangeBounds(0, 0, 3000, 5000);
        host.show();
        {
            const MemoryRefused refused(1024 * 1024);
            panel->SetTitleHeight(4096);
            host.grab();
            EXPECT_TRUE(panel->TitleBitmap().IsEmpty());
        }
        host.grab();
        EXPECT_EQ(panel->TitleBitmap().Width(), 3000);
        EXPECT_EQ(panel->TitleBitmap().Height(), 4096);
    }
    FinalizePanelUnit();
}

}  // namespace
}  // namespace kestra::components
