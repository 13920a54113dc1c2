/*
 * Decides which market a board belongs to, from the flags in its row and from fixed lists of board
 * codes. The member predicates read flags through Flag, which finds the row with FindBoard and its
 * remembered index. ListedBoardFlags asks them in a fixed order and turns the first match into one
 * market flag, after GetBoardMarketFlags has checked that "boards" lists the board.
 * ClassifySecurityRow and FindSecurityKey combine that flag with the rows of "securities". The
 * members leave the rows lock to their caller; the free functions take it themselves.
 */
#include "terminal/tables/DataBoards.h"

#include <array>
#include <utility>
#include <vector>

#include "terminal/core/StrUtils.h"
#include "terminal/tables/MergeServices.h"
#include "terminal/tables/ValueKinds.h"

namespace {

constexpr std::array<std::string_view, 7> kFlagColumns = {"stock",      "bond", "rps",    "repo",
                                                          "calc_price", "marg", "repo_cp"};

// Pads a short code with blanks to four characters, as "AB" to "AB  ", so that it equals the
// stored key; longer codes stay as they are.
std::string BoardKey(std::string_view board)
{
    std::string key(board);
    if (key.size() < 4) key.append(4 - key.size(), ' ');
    return key;
}

// The board code without the padding of a key.
std::string_view Code(std::string_view board)
{
    while (!board.empty() && board.back() == ' ')
        board.remove_suffix(1);
    return board;
}

bool OneOf(std::string_view board, std::initializer_list<std::string_view> codes)
{
    for (std::string_view c : codes) {
        if (Code(board) == c) return true;
    }
    return false;
}

}  // namespace

CDataBoards::CDataBoards()
{
    SetName("KestraBoards");
    // The key goes in first, as column 0: HasNoMarket counts on this when it reads the flags from
    // column 1 on.
    GetHeader().AddColumn("etc_secboard", 4, kestra::tables::kKindText, 0);
    for (std::string_view name : kFlagColumns)
        GetHeader().AddColumn(name, 4, kestra::tables::kKindText, -1);
    SetKeyedMode(true);
}

CDataBoards::~CDataBoards() = default;

const CTRow* CDataBoards::FindBoard(std::string_view board) const
{
    if (GetCount() == 0) {
        std::lock_guard lock(m_cacheLock);
        m_cachedIndex = -1;
        m_cachedKey.clear();
        return nullptr;
    }
    const std::string key = BoardKey(board);
    // Held through the search as well, so that index and key are stored as a pair and no other
    // thread sees one without the other.
    std::lock_guard lock(m_cacheLock);
    // The remembered row is used only while it still holds that key.
    if (m_cachedIndex >= 0 && m_cachedIndex < GetCount() && m_cachedKey == key && GetKeyText(m_cachedIndex) == key) {
        return GetRow(m_cachedIndex);
    }
    const int index = FindRowIndex(key);
    // A miss leaves the remembered row as it was.
    if (index < 0) return nullptr;
    m_cachedIndex = index;
    m_cachedKey = key;
    return GetRow(index);
}

void CDataBoards::Reset()
{
    std::lock_guard lock(m_cacheLock);
    m_cachedIndex = -1;
    m_cachedKey.clear();
}

char CDataBoards::Flag(std::string_view board, std::string_view column) const
{
    const int index = GetHeader().FindColumn(column);
    if (index < 0) return 0;
    const CTRow* row = FindBoard(board);
    if (!row) return 0;
    const std::string& text = row->GetText(index);
    return text.empty() ? 0 : text[0];
}

bool CDataBoards::IsRps(std::string_view board) const
{
    // A missing repo_cp counts as '0' here, so a row whose last flags are empty can still be an
    // RPS board.
    const char cp = Flag(board, "repo_cp");
    return Flag(board, "rps") == '1' && (cp == 0 || cp == '0');
}

bool CDataBoards::IsRepo(std::string_view board) const
{
    const char cp = Flag(board, "repo_cp");
    return Flag(board, "repo") == '1' && (cp == 0 || cp == '0');
}

bool CDataBoards::IsRepoCp(std::string_view board) const
{
    // Here rps must be present: with repo_cp '1' and an empty rps, the board is neither this nor
    // IsRpsCp.
    return Flag(board, "repo_cp") == '1' && Flag(board, "rps") == '0';
}

bool CDataBoards::IsRpsCp(std::string_view board) const
{
    return Flag(board, "repo_cp") == '1' && Flag(board, "rps") == '1';
}

bool CDataBoards::IsStockOrBond(std::string_view board) const
{
    const char rps = Flag(board, "rps");
    const char repo = Flag(board, "repo");
    return (Flag(board, "stock") == '1' || Flag(board, "bond") == '1') && (rps == 0 || rps == '0') &&
           (repo == 0 || repo == '0');
}

bool CDataBoards::IsBond(std::string_view board) const { return Flag(board, "bond") == '1'; }

bool CDataBoards::IsCalcPrice(std::string_view board) const { return Flag(board, "calc_price") == '1'; }

bool CDataBoards::HasNoMarket(std::string_view board) const
{
    const CTRow* row = FindBoard(board);
    // An unknown board counts as having no market, the same as one without a '1' in any flag.
    if (!row) return true;
    for (int i = 1; i < GetHeader().GetColumnCount(); ++i) {
        const std::string& text = row->GetText(i);
        if (!text.empty() && text[0] == '1') return false;
    }
    return true;
}

bool CDataBoards::IsCollateralBoard(std::string_view board, std::string_view code)
{
    return OneOf(board, {"FBCB", "FBFX", "FFCB"}) && Code(code) == "GCOLLATERAL";
}

bool CDataBoards::IsKpiBoard(std::string_view board, std::string_view code)
{
    // The board is matched by its first two characters, the code as a whole apart from trailing
    // blanks.
    return board.starts_with("FK") && Code(code) == "FKPI";
}

bool CDataBoards::IsDepositBoard(std::string_view board)
{
    return OneOf(board, {"DEPZ", "CRED", "CBCR", "DPFK", "DPAC", "DPAO"});
}

bool CDataBoards::IsTransferBoard(std::string_view board) { return Code(board) == "TRAN"; }

bool CDataBoards::IsCentralCounterpartyBoard(std::string_view board)
{
    return OneOf(board, {"EQCC", "DFCC", "PSCC", "RPCC"});
}

bool CDataBoards::IsDepositaryBoard(std::string_view board) { return Code(board) == "EQDP"; }

bool CDataBoards::IsMainOrAuction(std::string_view board) { return OneOf(board, {"MAIN", "AUCT"}); }

namespace kestra::tables {

namespace {

// The flags of a board "boards" lists, from "KestraBoards" and the name.
int ListedBoardFlags(const CDataBoards* kestraBoards, std::string_view board)
{
    // Stands in for a missing dictionary: its flags all read as 0, while the tests by board name
    // still work.
    static const CDataBoards kNoBoards;
    const CDataBoards& b = kestraBoards ? *kestraBoards : kNoBoards;
    std::lock_guard lock(b.GetRowsLock());
    // The order decides, since the first match returns: a board with rps and repo both '1' and
    // repo_cp '0' is kMarketRps.
    if (b.IsRps(board)) return kMarketRps;
    if (b.IsRepo(board)) return kMarketRepo;
    if (b.IsRepoCp(board)) return kMarketRepoCp;
    if (b.IsRpsCp(board)) return kMarketRpsCp;
    if (CDataBoards::IsTransferBoard(board)) return kMarketTransfer;
    if (CDataBoards::IsDepositBoard(board)) return kMarketDeposit;
    if (CDataBoards::IsCentralCounterpartyBoard(board)) return kMarketCounterparty;
    if (CDataBoards::IsDepositaryBoard(board)) return kMarketDepositary;
    // Comes before the names below, so "RFND" with no flag set gives 0, while "RFND" with just
    // marg '1' reaches them and gives kMarketStockAndBond.
    if (b.HasNoMarket(board)) return 0;
    if (b.IsStockOrBond(board)) return kMarketStockAndBond;
    const std::string_view head = board.substr(0, 4);
    if (head == "RFND" || head == "SCVC" || head == "NADM" || head == "TADM") return kMarketStockAndBond;
    return 0;
}

}  // namespace

int GetBoardMarketFlags(const BoardReference& reference, std::string_view board)
{
    if (!reference.boards) return 0;
    {
        // The inner scope releases this lock before ListedBoardFlags takes the one of the other
        // set.
        std::lock_guard lock(reference.boards->GetRowsLock());
        if (reference.boards->FindRowIndex(BoardKey(board)) < 0) return 0;
    }
    return ListedBoardFlags(reference.kestraBoards, board);
}

bool IsCounterpartyRepoBoard(const CDataBoards& boards, std::string_view board)
{
    // One lock spans both tests, so they judge the same state of the rows.
    std::lock_guard lock(boards.GetRowsLock());
    return boards.IsRepoCp(board) || boards.IsRpsCp(board);
}

int ClassifySecurityRow(const BoardReference& reference, const CTRow* row)
{
    if (!row) return 0;
    const CTHeader& header = row->GetHeader();
    const int boardColumn = header.GetBoardColumn();
    const int codeColumn = header.GetSecurityColumn();
    if (boardColumn < 0 || codeColumn < 0) return 0;
    const std::string& board = row->GetText(boardColumn);
    if (CDataBoards::IsTransferBoard(board)) return 2;
    // Comparing with == is enough, because the result is a single flag or 0.
    const bool rpsBoard = GetBoardMarketFlags(reference, board) == kMarketRps;
    bool priced = false;
    if (reference.securities) {
        std::lock_guard lock(reference.securities->GetRowsLock());
        const CTRow* security = reference.securities->FindRow(BoardCodeKey(board, row->GetText(codeColumn)));
        const std::string* basePrice = security ? security->GetTextByName("baseprice") : nullptr;
        // No such security, no "baseprice" column and a price of zero all count as unpriced.
        priced = basePrice && kestra::AtoF(*basePrice) != 0;
    }
    if (priced) return rpsBoard ? 4 : 1;
    return rpsBoard ? 3 : 0;
}

std::string FindSecurityKey(const BoardReference& reference, std::string_view code, int mask)
{
    const CTRowSet* securities = reference.securities;
    if (!securities || !reference.kestraBoards) return {};
    // The rows with the code first, then their boards: one set's lock at a time.
    std::vector<std::pair<std::string, std::string>> candidates;  // key, board
    {
        std::lock_guard lock(securities->GetRowsLock());
        const int boardColumn = securities->GetHeader().GetBoardColumn();
        const int codeColumn = securities->GetHeader().GetSecurityColumn();
        if (boardColumn < 0 || codeColumn < 0) return {};
        for (int i = 0; i < securities->GetCount(); ++i) {
            const CTRow& row = *securities->GetRow(i);
            // Key and board are copied as text, because the row may be gone once the lock is
            // released.
            if (row.GetText(codeColumn) == code)
                candidates.emplace_back(securities->GetKeyText(i), row.GetText(boardColumn));
        }
    }
    for (const auto& [key, board] : candidates) {
        bool calcPrice = false;
        {
            std::lock_guard lock(reference.kestraBoards->GetRowsLock());
            calcPrice = reference.kestraBoards->IsCalcPrice(board);
        }
        // The candidates keep the row order, so the first fit wins. A mask of 0 accepts any board
        // that computes prices; a mask of two flags matches none, as a board gets one flag at
        // most.
        if (calcPrice && (GetBoardMarketFlags(reference, board) & mask) == mask) return key;
    }
    return {};
}

}  // namespace kestra::tables
