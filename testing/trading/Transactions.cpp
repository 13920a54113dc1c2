// The double's own reading of the transaction texts: for each transaction
// name the layouts of the trading system's interface, as fixed-width fields,
// and the one whose width the text has. It does not use the terminal's
// builder, so what it records is what a server would read.
#include "testing/trading/Transactions.h"

#include <initializer_list>
#include <vector>

#include "terminal/core/StrUtils.h"

namespace kestra::testing {

namespace {

// A field of a layout; a width of 0 takes the rest of the text.
struct FieldSpec {
    // The key under which the field's text is stored in Transaction::fields. The pointer is kept
    // without a copy, so it must outlive the layouts, as the string literals used here do.
    const char* name;
    // Counted in bytes of the text. A field of width 0 has to be the last of its layout, since it
    // leaves nothing for a field after it.
    std::size_t width;
};
using Layout = std::vector<FieldSpec>;

// Layouts that end with a part of another layout.
Layout Join(std::initializer_list<Layout> parts)
{
    // Parts are appended in the order given, and that order is the position of the fields in the
    // text: a part put elsewhere shifts the fields behind it. Parts are copied, so one layout can
    // be joined into several others.
    Layout out;
    for (const Layout& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The stock-market order up to its comment.
const Layout kOrderHead = {{"FirmAccount", 12}, {"BuySell", 1}, {"MarketLimit", 1}, {"Split", 1},
                           {"ImmCancel", 1},    {"Place", 1},   {"Board", 4},       {"Code", 12},
                           {"Price", 9},        {"Volume", 10}, {"Client", 12},     {"Comment", 8}};
// What follows the comment of a plain order, as far as the interface sends it.
const Layout kOrderTail = {{"MMaker", 1}, {"Hidden", 10}, {"Sum", 16}, {"ActivationType", 1}, {"ActivationTime", 6}};
// These fields take 119 bytes, so a stop order is the 72 of kOrderHead plus 119, which makes 191.
const Layout kStopPart = {{"StopCondition", 1}, {"StopPrice", 9}, {"StopAction", 1},
                          {"StopDate", 8},      {"StopMsg", 50},  {"StopEmail", 50}};
// The linked order of a bound or trailing stop order, and of an order on execution.
const Layout kLinkPart = {{"LinkCondition", 1}, {"LinkPrice", 9}, {"LinkBuySell", 1}, {"LinkVolume", 10}};
// Same widths as kLinkPart, 21 in all, but under names of their own: fields are stored by name,
// and a name repeated within one layout would overwrite its first value.
const Layout kLinkPart2 = {{"LinkCondition2", 1}, {"LinkPrice2", 9}, {"LinkBuySell2", 1}, {"LinkVolume2", 10}};
const Layout kStepPart = {{"PriceStep", 9}, {"StopPriceStep", 9}};
const Layout kKey = {{"Board", 4}, {"Code", 12}};

// 25 + 3 + 10 + 10 + 10 + 17 + 20 + 8 makes 103, a number ReadTransaction compares with. A width
// changed here also changes the 123 and 150 of the two layouts built on this one, and the three
// numbers there must follow.
const Layout kFortsOrder = {{"ISIN", 25},   {"ClientCode", 3}, {"FortsType", 10}, {"Direction", 10},
                            {"Volume", 10}, {"Price", 17},     {"Comment", 20},   {"StopDate", 8}};
// Not kFortsOrder with a tail: StopCondition and StopPrice stand between Comment and StopDate, so
// the fields are listed in full, 121 bytes. StopPrice takes 17 here, against 9 in kStopPart.
const Layout kFortsStop = {{"ISIN", 25},  {"ClientCode", 3}, {"FortsType", 10},    {"Direction", 10}, {"Volume", 10},
                           {"Price", 17}, {"Comment", 20},   {"StopCondition", 1}, {"StopPrice", 17}, {"StopDate", 8}};
// 103 + 20 makes 123. Join runs while the file's constants are initialised, from top to bottom, so
// a part must be defined above the layouts that use it.
const Layout kFortsAddressed = Join({kFortsOrder, {{"Partner", 20}}});
// 123 + 17 + 10 makes 150.
const Layout kFortsMultiLeg = Join({kFortsAddressed, {{"Rate", 17}, {"MultiLegMode", 10}}});

// Negotiated deals and REPO: the head up to the partner.
const Layout kDealHead = Join({{{"FirmAccount", 12}, {"BuySell", 1}}, kKey, {{"Partner", 12}}});
// The client code and comment, or a firm's long comment, of the REPO layouts.
const Layout kRepoComment = {{"ClientComment", 20}};

// One candidate layout of a name: all its fields must be there and nothing after.
struct Candidate {
    const char* name;
    Layout fields;
};

// Builds the table that ReadByWidth searches from the top. A name may be listed more than once,
// and then the width decides: NEGDEAL has layouts of 91, 102, 178, 114, 126 and 135 bytes. Fixed
// layouts of one name must differ in width, because the later of two equal ones would never be
// reached.
std::vector<Candidate> Candidates()
{
    std::vector<Candidate> c;
    auto add = [&](const char* name, Layout fields) { c.push_back({name, std::move(fields)}); };
    // 3b: stop orders.
    add("STOP_ORDER", Join({kOrderHead, kStopPart}));
    // 72 + 119 + 21 makes 212. EXTD_ORDER has the very same fields, so the name alone tells the
    // two apart.
    add("BIND_ORDER", Join({kOrderHead, kStopPart, kLinkPart}));
    add("STEP_ORDER", Join({kOrderHead, kStopPart, kLinkPart, kStepPart}));
    add("EXTD_ORDER", Join({kOrderHead, kStopPart, kLinkPart}));
    // The second linked order adds another 21 bytes, 233 in all.
    add("COMB_ORDER", Join({kOrderHead, kStopPart, kLinkPart, kLinkPart2}));
    // 3c, 3g, 3r: negotiated deals, told apart by their widths.
    add("NEGDEAL", Join({{{"FirmAccount", 12}, {"BuySell", 1}, {"Place", 1}},
                         kKey,
                         {{"Price", 9},
                          {"Volume", 10},
                          {"Account", 5},
                          {"Slash", 1},
                          {"BrokerRef", 14},
                          {"Blank", 10},
                          {"CpFirmId", 12}}}));
    // 102 bytes against the 91 of the layout above: there is no Place, Blank is two wider, and
    // MatchRef stands before the partner.
    add("NEGDEAL", Join({{{"FirmAccount", 12}, {"BuySell", 1}},
                         kKey,
                         {{"Price", 9},
                          {"Volume", 10},
                          {"Account", 5},
                          {"Slash", 1},
                          {"BrokerRef", 14},
                          {"Blank", 12},
                          {"MatchRef", 10},
                          {"Partner", 12}}}));
    // 41 for the head and 73 for the rest make 114. Two NEGDEAL layouts and REPO_NEGDEAL are built
    // on it, so a change here moves the width of all three.
    const Layout deal = Join({kDealHead,
                              {{"Price", 9},
                               {"Volume", 10},
                               {"Client", 12},
                               {"Comment", 8},
                               {"MatchRef", 10},
                               {"SettleCode", 3},
                               {"Blank", 12},
                               {"Compensation", 9}}});
    // 114 + 12 + 36 + 16 makes 178. Layouts without an open field need their exact width, so it
    // does not matter that the bare deal comes after this longer form.
    add("NEGDEAL", Join({deal, {{"SettleCode2", 12}, {"Blank2", 36}, {"Sum", 16}}}));
    add("NEGDEAL", deal);
    const Layout currencyDeal = Join({kDealHead,
                                      {{"Price", 9},
                                       {"Volume", 10},
                                       {"Client", 12},
                                       {"Comment", 8},
                                       {"MatchRef", 10},
                                       {"SettleCode", 12},
                                       {"Blank", 24}}});
    add("NEGDEAL", currencyDeal);
    // 126 + 9 makes 135, still different from the other NEGDEAL widths.
    add("NEGDEAL", Join({currencyDeal, {{"BasePrice", 9}}}));
    add("REPO_NEGDEAL", Join({deal, {{"Rate", 9}, {"Blank2", 9}}}));
    // 3f: quotes.
    const Layout quote =
        Join({{{"BuySell", 1}}, kKey, {{"Price", 9}, {"Volume", 10}, {"SettleCode", 3}, {"Negotiated", 1}}});
    add("QUOTE", Join({quote, {{"Blank", 12}}}));
    add("REPO_QUOTE", Join({quote, {{"Rate", 9}, {"Blank2", 9}, {"Blank", 12}}}));
    // 3b: a non-competitive order of an auction (kind 11).
    add("AUCTION_MKT_ORDER",
        Join({{{"FirmAccount", 12}}, kKey, {{"Client", 12}, {"Comment", 8}, {"Sum", 16}, {"Blank", 12}}}));
    // 3e: RTS orders.
    add("ORDER", {{"Type", 1},
                  {"IssueId", 10},
                  {"IssueName", 7},
                  {"FirmId", 10},
                  {"FirmName", 7},
                  {"Price", 16},
                  {"Qty", 16},
                  {"PayCond", 1},
                  {"Memo", 31},
                  {"ExtId", 10},
                  {"SettlPair", 7},
                  {"Fixed", 3},
                  {"OrderType", 3},
                  {"ChangeCatalyst", 1},
                  {"TypeCatalyst", 1},
                  {"Catalyst", 3},
                  {"AON", 3},
                  {"ActPrice", 16},
                  {"MaxAsset", 26}});
    // 3i: trade cancellation, its entries read apart (see ReadEntries).
    add("CANCEL_TRADE", {{"Count", 2}, {"CompVal", 16}, {"CompBuySell", 1}, {"Entries", 0}});
    // 3j, 3k, 3l, 3m: REPO.
    add("EXT_REPO_NEGDEAL", Join({kDealHead,
                                  {{"Volume", 10}},
                                  kRepoComment,
                                  {{"MatchRef", 10},
                                   {"SettleCode", 3},
                                   {"Blank", 12},
                                   {"Compensation", 9},
                                   {"Rate", 9},
                                   {"RepoValue", 16},
                                   {"Term", 4},
                                   {"Discount", 9},
                                   {"DiscountMin", 9},
                                   {"DiscountMax", 9},
                                   {"BlockSecurities", 1},
                                   {"SettleCode2", 12}}}));
    // 153 bytes. MMaker stands before the board here, not after the comment as in kOrderTail, so
    // the stock order's parts cannot be reused.
    const Layout ccpOrder = Join({{{"FirmAccount", 12},
                                   {"BuySell", 1},
                                   {"MarketLimit", 1},
                                   {"Split", 1},
                                   {"ImmCancel", 1},
                                   {"Place", 1},
                                   {"MMaker", 1}},
                                  kKey,
                                  {{"Price", 9},
                                   {"Volume", 10},
                                   {"Client", 12},
                                   {"Comment", 8},
                                   {"Sum", 16},
                                   {"Blank", 12},
                                   {"Account", 12},
                                   {"Volume2", 16},
                                   {"Blank2", 12},
                                   {"LSecCode", 12}}});
    add("CCP_REPO_ORDER", ccpOrder);
    // Its change: the order's number and lots, then the order as it is to be.
    add("CHANGE_CCP_REPO_ORDER", Join({{{"OrderNum", 12}, {"OldVolume", 10}}, ccpOrder}));
    // 158 bytes as it stands, or 167 with the Discount that the first of the two entries below
    // adds at the end.
    const Layout ccpDeal = Join({kDealHead,
                                 {{"Volume", 10}},
                                 kRepoComment,
                                 {{"MatchRef", 10},
                                  {"SettleCode", 12},
                                  {"Blank", 12},
                                  {"Rate", 9},
                                  {"RepoValue", 16},
                                  {"Term", 4},
                                  {"Blank2", 12},
                                  {"Account", 12}}});
    add("CCP_REPO_NEGDEAL", Join({ccpDeal, {{"Discount", 9}}}));
    add("CCP_REPO_NEGDEAL", ccpDeal);
    // Close to ccpDeal, but with no Volume between the head and the comment, and with LSecCode at
    // the end: 160 bytes.
    add("BKT_REPO_NEGDEAL", Join({kDealHead,
                                  kRepoComment,
                                  {{"MatchRef", 10},
                                   {"SettleCode", 12},
                                   {"Blank", 12},
                                   {"Rate", 9},
                                   {"RepoValue", 16},
                                   {"Term", 4},
                                   {"Blank2", 12},
                                   {"Account", 12},
                                   {"LSecCode", 12}}}));
    // 3n, 3q: transfers (interfaces from 20, and from 24 for 3q's remarks).
    add("COMPLEX_TRANSFER", Join({{{"FirmAccount", 12}, {"Side", 1}},
                                  kKey,
                                  {{"LoginFirm", 12},
                                   {"Volume", 10},
                                   {"BrokerRef", 20},
                                   {"CPAccount", 12},
                                   {"Blank", 44},
                                   {"TransferType", 0}}}));
    add("TRANSFER", Join({{{"FirmAccount", 12}}, kKey, {{"Partner", 12}, {"Qty", 10}, {"PartnerAccount", 12}}}));
    // 126 bytes against 62. Remark stands before PartnerAccount, so this is not the short layout
    // with a tail; reading it as such would take the first 12 bytes of the remark for the account.
    add("TRANSFER", Join({{{"FirmAccount", 12}},
                          kKey,
                          {{"Partner", 12},
                           {"Qty", 10},
                           {"Remark", 20},
                           {"PartnerAccount", 12},
                           {"CpRemark", 20},
                           {"ClientCode", 12},
                           {"CpClientCode", 12}}}));
    // 3o: firm limits, with and without their optional amounts.
    add("SET_LIMIT2",
        {{"Currency", 4}, {"Tag", 4}, {"BankAccID", 12}, {"Limit2Set", 1}, {"Limit2", 17}, {"AllowBreach", 1}});
    // 22 bytes against 39. Limit2 is then not stored at all, so Field("Limit2") gives an empty
    // string and not a zero amount.
    add("SET_LIMIT2", {{"Currency", 4}, {"Tag", 4}, {"BankAccID", 12}, {"Limit2Set", 1}, {"AllowBreach", 1}});
    add("SET_BANKACC_FULLCOVERED", {{"BankAccID", 12}, {"FullCoveredBuy", 1}});
    add("SET_HOLD_FCLIMIT2", {{"TrdAccID", 12}, {"Seccode", 12}, {"Limit2Set", 1}, {"Limit2", 16}, {"AllowBreach", 1}});
    add("SET_HOLD_FCLIMIT2", {{"TrdAccID", 12}, {"Seccode", 12}, {"Limit2Set", 1}, {"AllowBreach", 1}});
    add("SET_TRDACC_FULLCOVERED", {{"TrdAccID", 12}, {"FullCoveredSell", 1}});
    add("SET_RM_PRICERANGE_FIRM", {{"TrdAccID", 12}, {"Asset", 12}, {"Kuser", 16}});
    add("SET_RM_PRICERANGE_FIRM", {{"TrdAccID", 12}, {"Asset", 12}});
    // 3s: derivatives limits.
    add("SET_POSLIMIT_TRDACC", {{"Firm", 12},
                                {"FirmAccount", 12},
                                {"Code", 12},
                                {"LimitBuy", 12},
                                {"LimitSell", 12},
                                {"Control", 1},
                                {"ForceReduce", 1}});
    add("SET_CBPLIMIT_TRDACC", {{"FirmAccount", 12},
                                {"Amount", 16},
                                {"Control", 1},
                                {"ControlVM", 1},
                                {"ControlForceReduce", 1},
                                {"ControlAbsValue", 1}});
    add("SET_DMCASHREQUESTED", {{"FirmAccount", 12}, {"Curr", 4}, {"Amount", 16}});
    // 3p: grain orders.
    const Layout grainTail = {{"Price", 9}, {"Volume", 10}, {"Elevator", 12}, {"BrokerRef", 0}};
    const Layout grainHead = {{"FirmAccount", 12}, {"BuySell", 1}, {"PostBasis", 1},
                              {"CarOrder", 1},     {"AON", 1},     {"PostCond", 1}};
    // 17 + 16 + 31 makes 64, the least width. Whatever follows goes to BrokerRef, which is empty
    // when the text has exactly 64 bytes. grainTail must stay the last part because of that open
    // field.
    add("ZERNO_ORDER", Join({grainHead, kKey, grainTail}));
    add("ZERNO_A_ORDER", Join({grainHead, kKey, {{"Partner", 12}}, grainTail}));
    add("ZERNO_NA_ORDER", Join({grainHead, kKey, grainTail}));
    // FORTS.
    add("OPT_CHANGE_EXPIRATION", {{"Operation", 2}, {"OrderNum", 10}, {"ClientCode", 3}, {"ISIN", 25}, {"Volume", 10}});
    add("CHANGE_CLIENT_MONEY",
        {{"FutMoneyOper", 10}, {"ClientCode", 3}, {"FutAmountMn", 17}, {"FutAmountPl", 17}, {"FutKfl", 17}});
    add("FUT_DEL_USER_ORDERS", {{"FutDelOrdersFlags", 10}});
    add("OPT_DEL_USER_ORDERS", {{"FutDelOrdersFlags", 10}});
    return c;
}

// Cuts a text from left to right into the fields of a transaction. Each call goes on where the
// previous one stopped, so callers chain layouts and finish with AtEnd to refuse text left over.
// Values are copied out, but the transaction and the text are merely referred to and must outlive
// the reader.
class Reader {
public:
    Reader(Transaction& t, std::string_view fields) : t_(t), rest_(fields) {}

    // Every field of the layout must be there.
    bool Read(const Layout& layout)
    {
        // name and width are copies, so an open field can have its width set to what is left
        // without touching the shared layout.
        for (auto [name, width] : layout) {
            if (width == 0) width = rest_.size();
            // Fields cut before the failure stay stored in the transaction. Callers must go by the
            // result, not by the presence of a field.
            if (rest_.size() < width) return false;
            t_.fields[name] = std::string(rest_.substr(0, width));
            rest_.remove_prefix(width);
        }
        return true;
    }
    // Fields read while the text lasts.
    void ReadOptional(const Layout& layout)
    {
        for (auto [name, width] : layout) {
            // A field that is cut short is not stored and stays in rest_, so a following AtEnd
            // refuses the text. With kOrderTail, 11 bytes give MMaker and Hidden, while 5 bytes
            // give MMaker and leave 4 unread.
            if (rest_.size() < width) return;
            t_.fields[name] = std::string(rest_.substr(0, width));
            rest_.remove_prefix(width);
        }
    }
    bool AtEnd() const { return rest_.empty(); }

private:
    Transaction& t_;
    std::string_view rest_;
};

// Adds up the fixed widths and tells through `rest` whether the layout has an open field. The sum
// is then the least width, otherwise the exact one: CANCEL_TRADE gives 2 + 16 + 1 = 19 with `rest`
// set.
std::size_t Width(const Layout& layout, bool* rest)
{
    std::size_t sum = 0;
    *rest = false;
    for (const FieldSpec& f : layout) {
        sum += f.width;
        if (f.width == 0) *rest = true;
    }
    return sum;
}

// The first layout of the name that the text fills exactly.
bool ReadByWidth(Transaction& t, std::string_view fields)
{
    // Built at the first call and kept, so later calls search the same table.
    static const std::vector<Candidate> candidates = Candidates();
    for (const Candidate& c : candidates) {
        if (t.name != c.name) continue;
        bool rest = false;
        const std::size_t width = Width(c.fields, &rest);
        if (rest ? fields.size() < width : fields.size() != width) continue;
        // The candidate is read into a transaction of its own, and its fields are moved to the
        // caller's once the whole text has matched. A candidate that fails leaves nothing behind
        // in t.
        Transaction read;
        Reader r(read, fields);
        if (!r.Read(c.fields) || !r.AtEnd()) continue;
        for (auto& [name, value] : read.fields)
            t.fields[name] = std::move(value);
        return true;
    }
    return false;
}

// The entries of a report or a cancellation: a trade number of 12 and a flag,
// as many as the count says; "Entry1" to "EntryN" and "Flag1" to "FlagN".
bool ReadEntries(Transaction& t, std::string_view entries, std::size_t count)
{
    // The size must match exactly, which also keeps the offsets below inside the text. A count of
    // 2 needs 26 bytes; a count of 0 with no entries succeeds and stores nothing.
    if (entries.size() != count * 13) return false;
    for (std::size_t i = 0; i < count; ++i) {
        // Numbers in the names start at 1, offsets at 0: for i = 1, bytes 13 to 24 become Entry2
        // and byte 25 becomes Flag2.
        t.fields["Entry" + std::to_string(i + 1)] = std::string(entries.substr(i * 13, 12));
        t.fields["Flag" + std::to_string(i + 1)] = std::string(entries.substr(i * 13 + 12, 1));
    }
    return true;
}

bool AllDigits(std::string_view text)
{
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// 3h from interface 15: the count, the clearing type (of any width) and the entries.
bool ReadReport(Transaction& t, std::string_view fields)
{
    // The size is tested first because substr shortens silently: a text of the single byte "5"
    // would otherwise pass as a count.
    if (fields.size() < 2 || !AllDigits(fields.substr(0, 2))) return false;
    const auto count = static_cast<std::size_t>(kestra::AtoI(fields.substr(0, 2)));
    // Has to come before the subtraction below. Sizes are unsigned, so a text too short for its
    // entries would wrap round to a huge type width.
    if (fields.size() < 2 + count * 13) return false;
    // The clearing type gets what the count and the entries leave over. With "02" in a text of 31
    // bytes that is 31 - 2 - 26 = 3, so the entries start at byte 5. With "00" the whole rest is
    // the type.
    const std::size_t typeWidth = fields.size() - 2 - count * 13;
    t.fields["Count"] = std::string(fields.substr(0, 2));
    t.fields["ClearingType"] = std::string(fields.substr(2, typeWidth));
    return ReadEntries(t, fields.substr(2 + typeWidth), count);
}

}  // namespace

const std::string& Transaction::Field(std::string_view field) const
{
    // One empty string serves for every missing field, so the result can be a reference. A caller
    // cannot tell a missing field from an empty one this way.
    static const std::string none;
    auto it = fields.find(field);
    return it == fields.end() ? none : it->second;
}

std::string Transaction::Trimmed(std::string_view field) const { return kestra::Trim(Field(field)); }

// Splits off the aspect and the name, then picks a layout by aspect, name and, where these do not
// settle it, width. Failure is reported through `ok` alone: aspect, name, text and any fields
// already cut remain filled in.
Transaction ReadTransaction(std::string_view text)
{
    Transaction t;
    // Empty text gives a transaction with aspect 0 and `ok` false.
    if (text.empty()) return t;
    t.aspect = text[0];
    text.remove_prefix(1);
    // The first blank ends the name. Later blanks belong to the fields and are kept, since they
    // count towards the widths. Without a blank the name stays empty and `ok` false.
    const auto blank = text.find(' ');
    if (blank == std::string_view::npos) return t;
    t.name = std::string(text.substr(0, blank));
    t.text = std::string(text.substr(blank + 1));
    // This reader writes straight into t. The branches that call ReadByWidth or ReadReport leave
    // it unused and start from `fields`, which is the same text.
    Reader r(t, text.substr(blank + 1));
    const bool forts = t.aspect == 'f' || t.aspect == 'g';
    const std::string& n = t.name;
    const std::string_view fields = text.substr(blank + 1);
    // Aspect 'c' does not tell the market, so the width has to: 103, 123 and 150 are the FORTS
    // order layouts. A stock ORDER can have 72, 73, 83, 99, 100 or 106 bytes and does not collide
    // with them.
    if (forts || (t.aspect == 'c' && (fields.size() == 103 || fields.size() == 123 || fields.size() == 150))) {
        // The width is already known to be exact here, so AtEnd is not asked. Any other ORDER must
        // be the 123 bytes of the addressed one. A CHANGE_ORDER puts 10 bytes of order number in
        // front and may end with the partner, so it has 113 or 133.
        if (n == "ORDER" && fields.size() == 103)
            t.ok = r.Read(kFortsOrder);
        else if (n == "ORDER")
            t.ok = r.Read(kFortsAddressed) && r.AtEnd();
        else if (n == "MULTILEG_ORDER")
            t.ok = r.Read(kFortsMultiLeg) && r.AtEnd();
        else if (n == "STOP_ORDER")
            t.ok = r.Read(kFortsStop) && r.AtEnd();
        else if (n == "CHANGE_ORDER")
            t.ok = r.Read({{"OrderNum", 10}}) && r.Read(kFortsOrder) && (r.ReadOptional({{"Partner", 20}}), r.AtEnd());
        else if (n == "WD_ORDER_BY_NUMBER" || n == "WD_STOP_ORDER")
            t.ok = r.Read({{"OrderNum", 10}, {"ISIN", 25}}) && r.AtEnd();
        else
            t.ok = ReadByWidth(t, fields);
        return t;
    }
    // The RTS order shares the name ORDER with the stock order but not its fields. It goes through
    // the candidate table, where ORDER has a single layout of 172 bytes.
    if (n == "ORDER" && t.aspect == 'r') {
        t.ok = ReadByWidth(t, fields);
    } else if (n == "ORDER") {
        // A validated order carries its own number first.
        t.ok = (t.aspect != 'v' || r.Read({{"ValidatedNum", 12}})) && r.Read(kOrderHead);
        // The tail may stop after any of its fields, so the head's 72 bytes can grow to 73, 83,
        // 99, 100 or 106. Any other length leaves bytes unread and is refused by AtEnd.
        r.ReadOptional(kOrderTail);
        t.ok = t.ok && r.AtEnd();
    } else if (n == "CHANGE_ORDER") {
        t.ok = r.Read({{"OrderNum", 12}, {"OldVolume", 10}});
        // A validated change carries its extra number after the order number and the old volume,
        // not at the front as a validated order does. The order itself then starts at byte 34
        // instead of 22.
        if (t.aspect == 'v') t.ok = t.ok && r.Read({{"EntryNum", 12}});
        t.ok = t.ok && r.Read(kOrderHead);
        r.ReadOptional(kOrderTail);
        t.ok = t.ok && r.AtEnd();
    } else if (n == "CHANGE_STOP_ORDER") {
        // No optional fields here: 12 + 72 + 119 makes 203 bytes, and the text must have exactly
        // that.
        t.ok = r.Read({{"OrderNum", 12}}) && r.Read(kOrderHead) && r.Read(kStopPart) && r.AtEnd();
    } else if (n == "WD_ORDER_BY_NUMBER" || n == "WD_STOP_ORDER" || n == "EXEC_STOP_ORDER") {
        t.ok = r.Read({{"OrderNum", 12}}) && r.AtEnd();
    } else if (n == "REPORT" || n == "COMPLEX_REPORT") {
        t.ok = ReadReport(t, fields);
    } else if (n == "CANCEL_TRADE") {
        // The steps depend on this order: ReadByWidth stores Count and Entries, the digits are
        // checked, and then the entries are cut. Entries is read as a view of the stored value
        // while new fields are added, which works because inserting into a std::map does not move
        // its elements.
        t.ok = ReadByWidth(t, fields) && AllDigits(t.Field("Count")) &&
               ReadEntries(t, t.Field("Entries"), static_cast<std::size_t>(kestra::AtoI(t.Field("Count"))));
    } else {
        // The remaining names are found in the table by name and width; a name that is not there
        // leaves `ok` false.
        t.ok = ReadByWidth(t, fields);
    }
    return t;
}

}  // namespace kestra::testing
