// The poll answer as the data store takes it: the bitmap of tables with
// news, the header part (session marker, update token) and one block per
// flagged table, merged into tables of every kind: keyed with prices,
// keyless, a position table, a snapshot table and an order book.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "terminal/core/AutoBuffer.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/SubscriptionHandle.h"

namespace {

struct TableDef {
    const char* name;
    const char* columns;
};

const TableDef kTables[] = {
    {"SECURITIES", "SECBOARD^Board^4^^1^T\nSECCODE^Code^12^^1^T\nETC_DECIMALS^Dec^2^^0^I\nETC_MINSTEP^Step^8^^0^I\n"
                   "ETC_LAST^Last^12^^0^P\nETC_TIME^Time^6^^0^t\n\x02\n"},
    {"ORDERS", "ORDERNO^N^10^^1^I\nBUYSELL^Side^1^^0^T\nPRICE^Price^12^^0^D\nQTY^Qty^8^^0^I\n\x02\n"},
    {"MEMBERSPOSITIONS", "ACC^Acc^12^^1^T\nCURRENTPOS^Pos^12^^0^I\nETC_QTYNET^Net^12^^0^F\n\x02\n"},
    {"ALLTRADES", "TRADENO^N^10^^0^I\nTRADE_PRICE^P^12^^0^D\nETC_TRADETYPE^T^1^^0^T\n\x02\n"},
    {"BIDSTQBRSBER", ""},
};

}  // namespace

namespace {

// One store for the whole run (making one is slow); every run starts its
// tables empty, as a table that was just opened again is.
struct Store {
    CDataStorage store;
    std::vector<std::shared_ptr<CTableProcess>> tables;

    Store()
    {
        for (const TableDef& def : kTables) {
            auto table = std::make_shared<CTableData>(def.name, &store.GetTableServices());
            auto added = store.AddTable(table);
            if (*def.columns) {
                CAutoBuffer header;
                header.Append(def.columns);
                table->ReadHeader(header);
            }
            kestra::tables::SubscriptionHandle handle(added);
            store.MoveSubscriptionToEnd(handle);
            tables.push_back(added);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Store* s = new Store;
    for (const auto& table : s->tables)
        table->SetResetOnNextUpdate(true);
    // Two answers in a row: the second merges into what the first left.
    for (int round = 0; round < 2; ++round) {
        CAutoBuffer answer;
        answer.Append(std::string_view(reinterpret_cast<const char*>(data), size));
        s->store.ApplyTableUpdates(&answer);
    }
    // The run leaves the store as it found it: libFuzzer reruns and
    // leak-checks every run that ends holding more memory than it started
    // with, and the next answer's session marker is then a first one again.
    for (const auto& table : s->tables) {
        table->SetResetOnNextUpdate(true);
        table->ApplyUpdate(nullptr);
    }
    s->store.ClearSessionMarker();
    return 0;
}
