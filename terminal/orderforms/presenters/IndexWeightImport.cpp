// The index form's weight import: the constituents of the latest date of a
// dBASE weight file, read from the last record backwards, with the file's
// codes translated through "idxsec_assoc.txt". The basket is replaced only
// when the whole file could be read.
#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/DbfTable.h"
#include "terminal/orderforms/presenters/FormRows.h"
#include "terminal/orderforms/presenters/IndexOrderPresenter.h"

namespace kestra::orderforms {

namespace {

// File code -> terminal security code; a later line for a code wins.
std::map<std::string, std::string> ReadAssociations(const std::string& path)
{
    std::map<std::string, std::string> out;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (in && std::getline(in, line)) {
        line = TrimRight(line);
        if (line.empty()) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            out[Trim(line)] = std::string();
        else
            out[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
    return out;
}

std::string WeightText(std::string text)
{
    std::replace(text.begin(), text.end(), ',', '.');
    std::erase(text, ' ');
    return text;
}

}  // namespace

void IndexOrderPresenter::ImportWeights(const std::string& path)
{
    orders::COrderData* order = Order();
    if (!order) return;
    const std::map<std::string, std::string> associations = ReadAssociations("idxsec_assoc.txt");
    // The files are read before the reference answer is held: a reload
    // never waits for a disk.
    DbfTable table;
    std::string error;
    const int date = table.Load(path, error) ? table.FieldIndex("date") : -1;
    const int secid = table.FieldIndex("secid"), weight = table.FieldIndex("weight");
    // The file's instruments are found, and the basket made and priced, in
    // one reference answer; the trader is told the outcome once it is let go.
    std::optional<tables::ReferenceReading> reading(order->Services().HoldReferenceSets(true));
    CTRowSet* reference = order->Services().ReferenceSet("securities");
    orders::IOrderCombo& instruments = m_view.Combo(ids::kSecurity);
    struct Found {
        std::string security;  // the instrument's key
        std::string weight;
    };
    std::vector<Found> found;
    int read = 0;
    bool failed = false;
    if (date < 0 || secid < 0 || weight < 0) {
        failed = true;
    } else {
        int last = table.RecordCount() - 1;
        while (last >= 0 && table.Deleted(last))
            --last;
        const std::string latest = last >= 0 ? table.Value(last, date) : std::string();
        for (int r = last; r >= 0; --r) {
            if (table.Deleted(r)) continue;
            if (table.Value(r, date) != latest) break;
            ++read;
            std::string code = TrimRight(table.Value(r, secid));
            auto a = associations.find(code);
            if (a != associations.end()) code = a->second;
            for (int i = 0; i < instruments.Count(); ++i) {
                const std::string security = instruments.ItemKey(i);
                bool listed = false;
                if (reference) {
                    std::lock_guard lock(reference->GetRowsLock());
                    const CTRow* row = reference->FindRow(security);
                    listed = row && cp1251::EqualNoCase(TrimRight(rows::Raw(*row, "etc_seccode")), code);
                }
                if (!listed) continue;
                bool known = false;
                for (const Found& f : found)
                    known = known || f.security == security;
                if (!known) found.push_back({security, WeightText(table.Value(r, weight))});
                break;
            }
        }
    }
    int imported = 0;
    if (!failed) {
        // Only a file read to its end replaces what the basket held.
        m_basket.Clear();
        for (const Found& f : found) {
            int row = -1;
            if (!AddConstituent(f.security, row)) continue;
            m_basket.rows[static_cast<std::size_t>(row)].cells[idx::kFileWeight] = f.weight;
            ++imported;
        }
    }
    RefreshFromMarket();
    reading.reset();
    Show();
    if (failed)
        m_controls.ShowError(
            FormatStr(W("Ошибка при доступе к файлу!\n\nИмпортировано %d из %d строк.").c_str(), imported, read));
    else
        m_controls.ShowInformation(FormatStr(W("Импортировано %d из %d строк.").c_str(), imported, read));
}

}  // namespace kestra::orderforms
