/*
 * Feeds enumeration text to the store and checks what it keeps and how far it reads. A block is a
 * name line followed by code^text lines and closed by an empty line; a line holding the byte 2
 * ends the whole section.
 */
#include <gtest/gtest.h>

#include "terminal/core/AutoBuffer.h"
#include "terminal/tables/EnumerationStore.h"

using namespace kestra::tables;

namespace {

// On request, rest receives what the load left unread in the buffer.
void Load(EnumerationStore& store, const std::string& text, std::string* rest = nullptr)
{
    CAutoBuffer buffer;
    buffer.Append(text);
    store.LoadEnumerations(buffer);
    if (rest) *rest = std::string(buffer.View());
}

}  // namespace

TEST(EnumerationStoreTest, BlocksDuplicatesAndTheEnd)
{
    EnumerationStore store;
    std::string rest;
    Load(store,
         "\n\nSecStatus\nN^Торгуется\nS^Приостановлена^надолго\n\n"
         "Side\nB^Покупка\nS\n\n"
         "SecStatus\nN^другое\n\n"
         "Empty\n\n"
         "Cut\nX^1\n\x02\nY^2\n\nAFTER\n",
         &rest);
    EXPECT_EQ(rest, "Y^2\n\nAFTER\n");
    EXPECT_TRUE(store.IsLoaded());
    // SecStatus, Side and Cut: the repeated SecStatus adds nothing, and a block without items is
    // not stored.
    EXPECT_EQ(store.GetCount(), 3u);
    const CEnumData* status = store.FindEnumeration("SecStatus");
    ASSERT_TRUE(status);
    EXPECT_EQ(*status->FindText("N"), "Торгуется");  // the first of two wins
    // Only the first ^ separates code from text; later ones belong to the text.
    EXPECT_EQ(*status->FindText("S"), "Приостановлена^надолго");
    // The length is std::string::size, so it counts bytes, not letters.
    EXPECT_EQ(status->GetMaxTextLength(), static_cast<int>(std::string("Приостановлена^надолго").size()));
    EXPECT_EQ(*store.FindEnumeration("Side")->FindText("S"), "");
    EXPECT_EQ(store.FindEnumeration("Empty"), nullptr);
    // The end mark also closes a block still open, keeping the items read so far.
    EXPECT_EQ(*store.FindEnumeration("Cut")->FindText("X"), "1");
    EXPECT_EQ(store.FindEnumeration("Cut")->FindText("Y"), nullptr);
}

// While loaded, the store still consumes a further section up to its end mark, so the reader of
// the next section starts at the right place, but it takes over neither new blocks nor new texts.
TEST(EnumerationStoreTest, ASecondLoadIsReadAndDropped)
{
    EnumerationStore store;
    Load(store, "A\n1^one\n\n\x02\n");
    std::string rest;
    Load(store, "B\n2^two\n\nA\n1^uno\n\n\x02\nDESCRIPTIONS\n", &rest);
    EXPECT_EQ(rest, "DESCRIPTIONS\n");
    EXPECT_EQ(store.FindEnumeration("B"), nullptr);
    EXPECT_EQ(*store.FindEnumeration("A")->FindText("1"), "one");

    // Clearing lifts the loaded state, so the next load is stored again.
    store.ClearEnumerations();
    EXPECT_FALSE(store.IsLoaded());
    Load(store, "B\n2^two\n\n\x02\n");
    EXPECT_EQ(store.FindEnumeration("A"), nullptr);
    EXPECT_EQ(*store.FindEnumeration("B")->FindText("2"), "two");
}
