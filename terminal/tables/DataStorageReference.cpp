// Reference data and filters: the reference row sets, the reference answer
// (reference blocks, dictionaries, one column description per server table),
// the permanent tables, and the six filter commands with their texts.
#include <algorithm>
#include <initializer_list>
#include <vector>

#include "terminal/core/AutoBuffer.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/DataBoards.h"
#include "terminal/tables/RowSetSettingsView.h"
#include "terminal/tables/StoreReferenceLookup.h"

namespace netcmd = kestra::netcmd;

namespace {

constexpr std::string_view kEndOfBlock = "\x01";
constexpr std::string_view kEndOfAll = "\x02";

struct ColumnDef {
    const char* name;
    int width = 1;
    int kind = 0;
    int key = -1;
};

struct SetDef {
    const char* name;
    bool keyed;
    std::vector<ColumnDef> columns;
};

// Columns of the exchange's instrument sets; "securities" adds the base price.
std::vector<ColumnDef> InstrumentColumns(bool withBasePrice)
{
    std::vector<ColumnDef> columns = {{"etc_secboard", 4, 0, 0},
                                      {"etc_boardname", 30},
                                      {"etc_seccode", 12, 0, 1},
                                      {"etc_shortname", 10},
                                      {"etc_lotsize"},
                                      {"etc_minstep"},
                                      {"etc_decimals"},
                                      {"opentime"},
                                      {"closetime"},
                                      {"facevalue"}};
    if (withBasePrice) columns.push_back({"baseprice"});
    return columns;
}

// The reference row sets with their columns (name, width, kind, key order).
const std::vector<SetDef> kReferenceSets = {
    {"tables", true, {{"mtes_Name", 1, 0, 0}, {"mtes_Description"}, {"mtes_TableFlags"}, {"mtes_OutFields"}}},
    {"securities", true, InstrumentColumns(true)},
    {"KestraBoards", true, {}},  // CDataBoards
    {"indexinfo", true, InstrumentColumns(false)},
    {"assetinfo",
     true,
     {{"etc_asset", 12, 0, 1},
      {"etc_shortname", 10},
      {"etc_name", 30},
      {"etc_decimals", 1},
      {"etc_discount_l", 6},
      {"etc_discount_h", 6}}},
    {"currency", true, {{"etc_currcode", 4, 0, 0}, {"etc_name", 40}, {"etc_crossrate", 10}, {"etc_repoprice", 16}}},
    {"tags",
     true,
     {{"etc_currcode", 4, 0, 0}, {"etc_tag", 4, 0, 1}, {"etc_bankaccid", 12, 0, 2}, {"etc_description", 40}}},
    {"bankaccid", true, {{"etc_bankaccid", 12, 0, 0}}},
    {"strategies", true, {{"seckey", 16, 0, 0}, {"strategy", 50, 0, 1}, {"limit"}}},
    {"AccountGroups", false, {{"group"}, {"account"}, {"clients"}}},
    {"forts_securities",
     true,
     {{"etc_secboard", 4},
      {"etc_boardname", 30},
      {"etc_seccode", 25, 0, 0},
      {"etc_shortname"},
      {"etc_lotsize", 1, 1},
      {"etc_minstep", 1, 1},
      {"etc_decimals", 1, 1},
      {"opentime", 1, 1},
      {"closetime", 1, 1},
      {"buy_deposit", 1, 1},
      {"sell_deposit", 1, 1},
      {"facevalue", 1, 1}}},
    {"rts_securities",
     true,
     {{"etc_secboard", 7},
      {"etc_boardname"},
      {"etc_seccode", 7},
      {"etc_shortname"},
      {"etc_lotsize"},
      {"etc_minstep"},
      {"etc_decimals"},
      {"opentime"},
      {"closetime"},
      {"facevalue"},
      {"issueid", 10, 1, 0},
      {"curr"},
      {"depo"},
      {"curr_price"}}},
    {"accounts",
     true,
     {{"memberid", 5, 0, 0},
      {"membername"},
      {"firmaccount", 12, 0, 1},
      {"etc_type"},
      {"bankaccid", 12},
      {"contract_number", 50},
      {"contract_date", 10, 6}}},
    {"forts_accounts", true, {{"forts_memberid", 10, 1}, {"memberid"}, {"membername"}, {"member_account", 3, 0, 0}}},
    {"rts_accounts",
     true,
     {{"extid", 10, 1}, {"memberid", 1, 0, 0}, {"membername"}, {"firmaccount", 7, 0, 1}, {"curr", 7}, {"depo", 7}}},
    {"boards", true, {{"etc_boardid", 4, 0, 0}, {"etc_boardname", 30}, {"etc_status"}, {"etc_marketid"}}},
    {"forts_boards", true, {{"etc_boardid", 4, 0, 0}, {"etc_boardname", 30}, {"etc_status"}, {"etc_marketid"}}},
    {"rts_boards", true, {{"etc_boardid", 4, 0, 0}, {"etc_boardname"}, {"etc_status"}, {"etc_marketid"}}},
    {"rts_paycond", true, {{"id", 1, 0, 0}, {"name"}}},
    {"schemes", true, {{"id", 1, 0, 0}, {"name"}, {"desc"}}},
};

// Server tables open for the whole session, whatever the windows do.
constexpr std::string_view kPermanentTables[] = {
    "MESSAGES",   "USERMESSAGES", "TESYSTIME", "TSSTATUS",      "MEMBERSPOSITIONS", "PORTFOL",        "SECURITIES",
    "BCMESSAGES", "SHORDERS",     "FUTORDER",  "FO_SECURITIES", "FO_SHORDERS",      "FO_PORTFLIMITS", "FO_DMCASH"};

bool IsEnd(std::string_view line) { return line == kEndOfBlock || line == kEndOfAll; }

// Whether the table's rows have columns (a table without rows counts as having them).
bool HasColumns(const CTableProcess& table)
{
    const CTRowSet* rows = table.GetRowSet();
    if (!rows) return true;
    std::lock_guard lock(rows->GetRowsLock());
    return rows->GetHeader().GetColumnCount() > 0;
}

// The sets whose rows carry an instrument's decimals and minimum step.
bool HasInstrumentSteps(std::string_view name)
{
    return name == "securities" || name == "indexinfo" || name == "rts_securities" || name == "forts_securities" ||
           name == "fo_secinfo";
}

// "'a','b'" of the texts; empty for none.
std::string QuotedList(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& item : items)
        out.append("'").append(item).append("',");
    if (!out.empty()) out.pop_back();
    return out;
}

}  // namespace

void CDataStorage::BuildReferenceSets()
{
    m_referenceSets.reserve(kReferenceSets.size());
    for (const SetDef& def : kReferenceSets) {
        std::unique_ptr<CTRowSet> rows;
        if (std::string_view(def.name) == "KestraBoards") {
            // The boards dictionary defines its own columns and key.
            auto boards = std::make_unique<CDataBoards>();
            m_boards = boards.get();
            rows = std::move(boards);
        } else {
            rows = std::make_unique<CTRowSet>();
            rows->SetName(def.name);
            for (const ColumnDef& column : def.columns) {
                rows->GetHeader().AddColumn(column.name, column.width, column.kind, column.key);
            }
            rows->SetKeyedMode(def.keyed);
        }
        rows->GetRowsLock().SetRank(kestra::tables::LockRank::ReferenceSet);
        auto view = std::make_unique<kestra::tables::RowSetSettingsView>(*rows);
        m_referenceSets.push_back({def.name, std::move(rows), std::move(view)});
    }
}

bool CDataStorage::LoadReferenceData()
{
    m_referenceLoaded.store(false);
    auto* session = Session();
    if (!session) return false;
    // The answer is the current session's only while no newer one begins
    // before it is read.
    const std::uint64_t asked = m_referenceHold.Session();
    auto command = std::make_shared<kestra::CNetCmd>(netcmd::kReference);
    command->SetAutoDelete(false);
    session->ExtendTimeout(kReferenceTimeoutSeconds);
    session->SendAndWait(command, std::chrono::milliseconds(-1));
    session->ExtendTimeout(-kReferenceTimeoutSeconds);
    const kestra::OrionReqPtr answer = command->GetAnswer();
    if (!answer) return false;
    CAutoBuffer buffer(answer->GetCount() + 1);
    buffer.Append(answer->View());
    LoadReferenceTables(buffer, asked);
    kestra::tables::SetReferenceLookup(m_lookup.get());
    m_referenceLoaded.store(true);
    return true;
}

void CDataStorage::LoadReferenceTables(CAutoBuffer& answer, std::uint64_t asked)
{
    if (asked == 0) asked = m_referenceHold.Session();
    kestra::tables::ServerTableFactory* factory = m_factory;
    std::vector<std::string> tableNames;
    std::vector<std::string> markNotes;
    {
        // From the first set cleared to the last one read no window reads
        // them: a window reading them would take a row still to come for a
        // gone one. The windows read while no reload runs; this waits for
        // the one reading now, and nothing here waits for a window.
        std::lock_guard reload(m_referenceHold);
        std::lock_guard resubscribe(m_resubscribeLock);
        m_referenceLoad.fetch_add(1);
        for (const ReferenceSet& set : m_referenceSets) {
            if (set.name == "AccountGroups") continue;
            std::lock_guard lock(set.rows->GetRowsLock());
            set.rows->Clear();
            // The code index numbers the rows: it goes with them.
            if (set.name == "securities") m_codeIndex.Clear();
        }
        m_boards->Reset();
        if (factory) factory->ResetDerivatives();

        bool last = false;
        while (!last && answer.GetCount() > 0)
            ReadReferenceBlock(answer, last, markNotes);

        const auto hasRows = [this](const char* name) {
            CTRowSet* set = GetReferenceSet(name);
            std::lock_guard lock(set->GetRowsLock());
            return set->GetCount() > 0;
        };
        m_rtsPresent.store(hasRows("rts_securities") && hasRows("rts_boards"));
        m_fortsPresent.store(hasRows("forts_securities") && hasRows("forts_boards"));
        if (m_setup.settings) m_setup.settings->SetMarketsPresent(m_rtsPresent.load(), m_fortsPresent.load());

        CTRowSet& tables = *GetReferenceSet("tables");
        {
            std::lock_guard lock(tables.GetRowsLock());
            m_portfolioPresent.store(tables.FindRowIndex("PORTFOL") >= 0);
            const int nameColumn = std::max(tables.GetHeader().FindColumn("mtes_Name"), 0);
            tables.ForEachRow([&](const CTRow& row) { tableNames.push_back(row.GetText(nameColumn)); });
        }
        if (factory) {
            factory->RebuildDerivatives();
            factory->LoadEnumerations(answer);
        }
        // Read: a row missing now is gone, unless the server's session began
        // afresh since the answer was asked for. Said before the sets are let
        // go, so a window that waited for them knows it as it reads them,
        // while the tables' descriptions below are still being read.
        m_referenceHold.AnswerRead(asked);
    }
    for (const std::string& note : markNotes)
        AddJournalLine(note);
    if (!factory) return;

    // The descriptions follow the "tables" rows in order.
    auto* session = Session();
    const int market = session ? kestra::AtoI(session->GetParameter("MicexMarket")) : 0;
    const bool repo = m_setup.settings && m_setup.settings->HasRepoAccess();
    std::lock_guard resubscribe(m_resubscribeLock);
    for (const std::string& name : tableNames) {
        if (answer.GetCount() == 0) break;
        TablePtr table = factory->CreateServerTable(name);
        if (!table) break;
        const bool permanent =
            std::find(std::begin(kPermanentTables), std::end(kPermanentTables), name) != std::end(kPermanentTables) ||
            (name == "FUTSYSMESSAGES" && m_fortsPresent.load()) || (name == "RTSSYSMESSAGES" && m_rtsPresent.load()) ||
            (name == "RPTRADES" && repo);
        const auto describe = [&](CTableProcess& described, CAutoBuffer& description) {
            if (permanent) {
                described.SetPermanent(true);
                described.SetRefreshFlag(1);
            }
            const bool last = factory->ReadHeader(described, description);
            const CTRowSet* rows = described.GetRowSet();
            if ((market == 0 || market == 2) && rows && rows->GetHeader().GetBuySellColumn() >= 0 &&
                name != "RPTRADES") {
                factory->SetBuySellRelabel(described, true);
            }
            return last;
        };
        const std::string_view unread = answer.View();
        const bool lastDescription = describe(*table, answer);
        // A table registered before keeps its rows and windows, and its
        // header as far as the server still sends its columns.
        const TablePtr registered = Register(table, false);
        if (registered != table && HasColumns(*registered)) {
            // The server may have changed the table since (a column gone, a
            // new one, another order): the registered table reads the lines
            // by this description, matched to its columns by name.
            factory->TakeDescription(*registered, *table);
        } else if (registered != table) {
            // A window opened before the description came registered the
            // table without columns, and a table without columns drops every
            // block the server sends it: that table takes the description.
            // (The answer's bytes stay where they are until it is read on.)
            CAutoBuffer description;
            description.Append(unread.substr(0, unread.size() - answer.GetCount()));
            describe(*registered, description);
            // The caption and snapshot mode the description gives, and the
            // windows told that the columns came.
            registered->OnAdded();
            registered->Reapply();
        }
        if (lastDescription) break;
    }
}

std::optional<CDataStorage::TableDescription> CDataStorage::FindTableDescription(std::string_view name) const
{
    const CTRowSet& tables = *GetReferenceSet("tables");
    std::lock_guard lock(tables.GetRowsLock());
    const CTHeader& header = tables.GetHeader();
    const int nameColumn = std::max(header.FindColumn("mtes_Name"), 0);
    const int descriptionColumn = header.FindColumn("mtes_Description");
    const int flagsColumn = header.FindColumn("mtes_TableFlags");
    std::optional<TableDescription> found;
    tables.ForEachRow([&](const CTRow& row) {
        if (found || row.GetText(nameColumn) != name) return;
        found = TableDescription{descriptionColumn >= 0 ? row.GetText(descriptionColumn) : std::string(),
                                 flagsColumn >= 0 ? row.GetText(flagsColumn) : std::string()};
    });
    return found;
}

void CDataStorage::ReadReferenceBlock(CAutoBuffer& answer, bool& last, std::vector<std::string>& notes)
{
    std::string line;
    if (!answer.ReadLine(line)) {
        last = true;
        return;
    }
    if (IsEnd(line)) {
        last = line == kEndOfAll;
        return;
    }
    CTRowSet* set = GetReferenceSet(line);
    if (!set && m_factory) set = m_factory->FindDerivativesSet(line);
    if (!set) {
        // An unknown block: its rows are read and dropped.
        while (answer.ReadLine(line) && !IsEnd(line)) {}
        last = line == kEndOfAll;
        return;
    }
    std::lock_guard lock(set->GetRowsLock());
    set->Clear();
    const CTHeader& header = set->GetHeader();
    const int columns = header.GetColumnCount();
    const bool steps = HasInstrumentSteps(set->GetName());
    const int decimalsColumn = steps ? header.FindColumn("etc_decimals") : -1;
    const int minStepColumn = steps ? header.FindColumn("etc_minstep") : -1;
    std::vector<CTRowSet::NewRow> rows;
    while (answer.ReadLine(line)) {
        if (IsEnd(line)) break;
        auto row = std::make_unique<CTRow>(set);
        for (int column = 0; column < columns; ++column)
            row->SetText(column, CutToken(line, '^'));
        if (decimalsColumn >= 0) row->SetDecimals(kestra::AtoI(row->GetText(decimalsColumn)));
        if (minStepColumn >= 0) row->SetMinStep(kestra::AtoI(row->GetText(minStepColumn)));
        rows.push_back({std::string(), std::move(row)});
    }
    last = line == kEndOfAll;
    set->AddRows(std::move(rows));
    if (set == GetReferenceSet("securities")) {
        // Rebuilt under the same hold of the rows lock, so that no lookup meets
        // an index of rows that are gone.
        m_codeIndex.Clear();
        const int codeColumn = header.FindColumn("etc_seccode");
        if (codeColumn >= 0) set->BuildColumnIndex(m_codeIndex, codeColumn);
    }
    const std::string& name = set->GetName();
    if (m_setup.settings && name != "rts_paycond" && name != "tables") {
        // The marks are the user's filter choice, kept by the settings store.
        kestra::tables::RowSetSettingsView view(*set);
        std::vector<std::string> more = m_setup.settings->RestoreRowMarks(view);
        notes.insert(notes.end(), more.begin(), more.end());
    }
}

// ---------------------------------------------------------------- filters

bool CDataStorage::SendFilter(Filter filter, std::vector<std::string> args)
{
    auto* session = Session();
    if (!session) return false;
    auto command = std::make_shared<kestra::CNetCmd>(netcmd::kFilter);
    for (std::string& arg : args)
        command->AddArg(std::move(arg));
    command->SetAutoDelete(false);
    session->SendAndWait(command, std::chrono::milliseconds(-1));
    if (!command->GetAnswer()) return false;
    m_filters[filter].store(command->IsAnswerOk());
    return true;
}

void CDataStorage::SendFilters(bool force)
{
    const bool rts = m_rtsPresent.load();
    const bool forts = m_fortsPresent.load();
    if (!rts) {
        m_filters[kRtsListingsFilter].store(true);
        m_filters[kRtsClientsFilter].store(true);
    }
    if (!forts) {
        m_filters[kFortsSecuritiesFilter].store(true);
        m_filters[kFortsClientsFilter].store(true);
    }
    if (std::any_of(m_filters.begin(), m_filters.end(), [](const auto& f) { return !f.load(); })) {
        RefreshFilteredTables();
    }
    const auto due = [&](Filter filter) { return force || !m_filters[filter].load(); };
    if (due(kSecuritiesFilter) && !SendFilter(kSecuritiesFilter, {"SecBC", SecuritiesFilterText()})) return;
    if (rts && due(kRtsListingsFilter)) {
        const CTRowSet& listings = *GetReferenceSet("rts_securities");
        if (listings.GetHeader().FindColumn("issueid") >= 0 &&
            !SendFilter(kRtsListingsFilter, {"LstgName", RtsListingsFilterText(), "rts"})) {
            return;
        }
    }
    if (forts && due(kFortsSecuritiesFilter) &&
        !SendFilter(kFortsSecuritiesFilter, {"FortsSecurities", FortsSecuritiesFilterText(), "forts"})) {
        return;
    }
    if (due(kClientsFilter) &&
        !SendFilter(kClientsFilter, {"Clients", GetAccountsFilterText(*GetReferenceSet("accounts"))})) {
        return;
    }
    if (rts && due(kRtsClientsFilter) &&
        !SendFilter(kRtsClientsFilter,
                    {"RtsClients", GetAccountsFilterText(*GetReferenceSet("rts_accounts")), "rts"})) {
        return;
    }
    if (forts && due(kFortsClientsFilter)) {
        SendFilter(kFortsClientsFilter,
                   {"FortsClients", GetAccountsFilterText(*GetReferenceSet("forts_accounts")), "forts"});
    }
}

std::string CDataStorage::SecuritiesFilterText() const
{
    const CTRowSet& set = *GetReferenceSet("securities");
    std::lock_guard lock(set.GetRowsLock());
    std::vector<std::string> keys;
    set.ForEachRow([&](const CTRow& row) {
        if (row.GetMark() != 0) keys.push_back(row.GetKey());
    });
    if (set.GetCount() == 0 || static_cast<int>(keys.size()) == set.GetCount()) return "*";
    return QuotedList(keys);
}

std::string CDataStorage::RtsListingsFilterText() const
{
    const CTRowSet& set = *GetReferenceSet("rts_securities");
    std::lock_guard lock(set.GetRowsLock());
    const int column = set.GetHeader().FindColumn("issueid");
    std::string out;
    int marked = 0;
    set.ForEachRow([&](const CTRow& row) {
        if (row.GetMark() == 0) return;
        ++marked;
        if (!out.empty()) out += ',';
        out += row.GetText(column);
    });
    if (set.GetCount() == 0 || marked == set.GetCount()) return "*";
    return out;
}

std::string CDataStorage::FortsSecuritiesFilterText() const
{
    const CTRowSet& set = *GetReferenceSet("forts_securities");
    std::lock_guard lock(set.GetRowsLock());
    std::vector<std::string> keys;
    set.ForEachRow([&](const CTRow& row) {
        if (row.GetMark() != 0) keys.push_back(row.GetKey());
    });
    return QuotedList(keys);
}

std::string CDataStorage::GetAccountsFilterText(const CTRowSet& accounts) const
{
    const std::string mode = m_setup.settings ? m_setup.settings->GetClientFilterMode() : std::string();
    auto* session = Session();
    const std::string role = session ? session->GetParameter("MemberType") : std::string();
    const std::string& name = accounts.GetName();
    const bool rts = name == "rts_accounts";
    const bool forts = name == "forts_accounts";
    std::lock_guard lock(accounts.GetRowsLock());
    const CTHeader& header = accounts.GetHeader();
    const int code = header.FindColumn(rts ? "extid" : forts ? "forts_memberid" : "memberid");
    const int account = header.FindColumn(forts ? "member_account" : "firmaccount");
    const bool pairs = rts || forts || (mode == "FUND+" && (role == "ADMIN" || role == "BROKR"));
    const bool byCode = mode == "FUND" || mode == "FO";
    const auto cell = [](const CTRow& row, int column) { return column >= 0 ? row.GetText(column) : std::string(); };
    std::vector<std::string> items;
    accounts.ForEachRow([&](const CTRow& row) {
        if (row.GetMark() == 0) return;
        if (pairs) {
            items.push_back(cell(row, code) + "~" + cell(row, account));
        } else {
            items.push_back(cell(row, byCode ? code : account));
        }
    });
    return items.empty() ? std::string("*") : QuotedList(items);
}

void CDataStorage::RefreshFilteredTables()
{
    const auto clear = [this](Filter filter) { return !m_filters[filter].load(); };
    auto* session = Session();
    const bool grain = session && session->IsGrainMarket();
    std::vector<std::string> names;
    const auto add = [&names](std::initializer_list<const char*> list) {
        names.insert(names.end(), list.begin(), list.end());
    };
    if (clear(kSecuritiesFilter) || clear(kClientsFilter)) {
        add({"AUCTSTATS", "DPAUCTIONS", "SHORDERS", "STOPORDERS", "MEMBERSPOSITIONS", "DEALS_TIME", "DEALS_COURSE",
             "DEALS_VOLUME", "RECVNEGDEALS", "RECVREPORTS", "RPTRADES", "SENDNEGDEALS", "SENDREPORTS", "LIMITS",
             "PORTFOL"});
        if (grain) add({"ZORDERS", "ZTRADES", "ZGENACTIVE", "ZGENPOSSIBLE"});
        if (clear(kSecuritiesFilter)) {
            add({"SECURITIES", "ALL_DEALS", "RPQUOTES"});
            if (grain) add({"ZALL_TRADES"});
        }
    }
    if (clear(kRtsListingsFilter) || clear(kRtsClientsFilter)) {
        add({"QUOTE", "RTSPOSITIONS", "TRADE"});
        if (clear(kRtsListingsFilter)) add({"ISSUE", "ALL_TRADES"});
    }
    if (clear(kFortsSecuritiesFilter) || clear(kFortsClientsFilter)) {
        add({"FUTSESSIONVCBISIN", "FUTSESSIONTIME", "FUTCOMMON", "FUTCOMMONFUT", "FUTCOMMONOPT", "FUTPOSITIONISIN",
             "FUTMONEY", "FUTCLIENTMONEY", "FUTCLIENTMONEYCLEARING", "FUTORDER", "FUTSTOPORDERS", "FUTDEAL",
             "FUTMULTILEGDEALS", "FUTDEALALL", "FUTINDEXRTS", "FUTEXPORDER", "FUTVOLAT", "FUTVM", "FUTVOLATCOEFF"});
    }
    // Runs inside the cycle, before the tables are synchronised: waking the
    // worker here would repeat a refused filter without pause.
    MarkParameterRefresh(&names);
}
