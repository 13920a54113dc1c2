// The boards dictionary "KestraBoards" with the predicates that put a board
// into a market, and the market flags and classes built on them.
#pragma once
#include <mutex>
#include <string>
#include <string_view>

#include "terminal/tables/CTRowSet.h"

class CDataBoards : public CTRowSet {
public:
    // Named "KestraBoards", keyed by "etc_secboard", with its columns.
    CDataBoards();
    ~CDataBoards() override;

    // The board's row (by its code, padded as the key is), or null. The row
    // found last is remembered. The predicates read the rows: call them under
    // the rows lock.
    const CTRow* FindBoard(std::string_view board) const;
    // Forgets the remembered row (the rows are about to change).
    void Reset();

    bool IsRps(std::string_view board) const;
    bool IsRepo(std::string_view board) const;
    bool IsRepoCp(std::string_view board) const;
    bool IsRpsCp(std::string_view board) const;
    bool IsStockOrBond(std::string_view board) const;
    bool IsBond(std::string_view board) const;
    bool IsCalcPrice(std::string_view board) const;
    bool HasNoMarket(std::string_view board) const;
    static bool IsCollateralBoard(std::string_view board, std::string_view code);
    static bool IsKpiBoard(std::string_view board, std::string_view code);
    static bool IsDepositBoard(std::string_view board);
    static bool IsTransferBoard(std::string_view board);
    static bool IsCentralCounterpartyBoard(std::string_view board);
    static bool IsDepositaryBoard(std::string_view board);
    static bool IsMainOrAuction(std::string_view board);

private:
    // '1', '0' or 0 when the row, the column or the value is missing (a
    // short reference line leaves the last flags empty).
    char Flag(std::string_view board, std::string_view column) const;

    // Guards the remembered row, which lookups from any thread update.
    mutable std::mutex m_cacheLock;
    mutable int m_cachedIndex = -1;
    mutable std::string m_cachedKey;
};

namespace kestra::tables {

// Market flags of a board (bits).
enum BoardMarketFlag : int {
    kMarketRps = 1,
    kMarketDeposit = 2,
    kMarketRepo = 4,
    kMarketStockAndBond = 8,
    kMarketCounterparty = 16,
    kMarketDepositary = 32,
    kMarketRepoCp = 64,
    kMarketRpsCp = 128,
    kMarketTransfer = 256,
};

// The reference sets the classification reads. The functions below take
// each set's rows lock in turn and never two at once, so they may run while
// any server table's rows lock is held (a merge's lookups).
struct BoardReference {
    const CTRowSet* boards = nullptr;  // "boards", keyed by etc_boardid
    const CDataBoards* kestraBoards = nullptr;
    const CTRowSet* securities = nullptr;  // "securities", keyed by board and code
};

int GetBoardMarketFlags(const BoardReference& reference, std::string_view board);
// A REPO or RPS board with the central counterparty.
bool IsCounterpartyRepoBoard(const CDataBoards& boards, std::string_view board);
// 0 no security row; 2 transfer board; with a base price 4 (RPS board) or 1;
// without one 3 (RPS board) or 0.
int ClassifySecurityRow(const BoardReference& reference, const CTRow* row);
// The key of the first "securities" row with the code whose board computes
// prices and has every flag of the mask, or empty. A key, not a position:
// the worker thread may reload the set between this lock and the caller's.
std::string FindSecurityKey(const BoardReference& reference, std::string_view code, int mask);

}  // namespace kestra::tables
