// Test doubles for what the settings store talks to: files, windows, data
// store, session, alert engine, feed and row sets. Each records its calls.
#pragma once
#include "terminal/core/Config.h"
#include "tests/common/PocketDataStore.h"
#include "tests/common/TestSupport.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kestra::test {

// WriteFile that first makes the folders the file goes into.
inline void WriteNew(const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    WriteFile(file, bytes);
}

// The real locked files, except that chosen paths answer "busy", and every
// attempt and pause is counted instead of slept.
class FakeFiles : public ISettingsFileAccess {
public:
    FileAccessResult Read(const std::filesystem::path& file, std::string& bytes) override
    {
        // Logged before the busy check, so a refused attempt counts too, and a busy path never
        // reaches the disk.
        reads.push_back(file);
        if (busy.contains(file)) return FileAccessResult::Busy;
        return real.Read(file, bytes);
    }
    FileAccessResult Write(const std::filesystem::path& file, std::string_view bytes, unsigned mode) override
    {
        writes.push_back(file);
        if (busy.contains(file)) return FileAccessResult::Busy;
        return real.Write(file, bytes, mode);
    }
    void Sleep(std::chrono::milliseconds pause) override { sleeps.push_back(pause); }

    // Counts attempts, including those answered "busy", so a retried write shows up once per try.
    int CountWrites(const std::filesystem::path& file) const
    {
        return static_cast<int>(std::count(writes.begin(), writes.end(), file));
    }

    // Given a pause function that does nothing, so a pause taken inside the real access costs no
    // time and does not appear in sleeps.
    LockedSettingsFiles real{[](std::chrono::milliseconds) {}};
    // Paths are compared as spelled, so an entry must be written the same way as the store builds
    // it.
    std::set<std::filesystem::path> busy;
    std::vector<std::filesystem::path> reads;
    std::vector<std::filesystem::path> writes;
    std::vector<std::chrono::milliseconds> sleeps;
};

// A call log shared by the fakes, so tests can check the order of steps.
struct CallLog {
    // The shell and data fakes write into this one list, which makes their steps comparable in
    // order. The session, alerts and feed fakes keep records of their own.
    std::vector<std::string> calls;
    void Add(std::string call) { calls.push_back(std::move(call)); }
};

// Plays the main window in three ways: steps whose order matters go to the shared log, settings
// are kept as the last value given, and calls such as RecalcMainLayout are ignored. The log is
// held by reference and must outlive the fake.
class FakeShell : public IConfigShell {
public:
    explicit FakeShell(CallLog& log) : log_(log) {}
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void CloseAllWindows() override { log_.Add("CloseAllWindows"); }
    bool IsExtraAccountWindowOpen() const override { return extraOpen; }
    void RefreshExtraAccountWindow() override { log_.Add("RefreshExtraAccountWindow"); }
    void SaveExtraAccountPlacement() override { log_.Add("SaveExtraAccountPlacement"); }
    void OpenExtraAccountWindow() override { log_.Add("OpenExtraAccountWindow"); }
    void RefreshWindowMenu() override { log_.Add("RefreshWindowMenu"); }
    void ShowBar(MainBar bar, bool show) override { bars[static_cast<int>(bar)] = show; }
    // Has no answer whatever ShowBar was told; a test reads the bars map instead.
    std::optional<bool> IsBarVisible(MainBar) const override { return std::nullopt; }
    void RecalcMainLayout() override {}
    void SetBusyCursor(bool) override {}
    void SetWindowSnapping(bool on) override { snapping = on; }
    void RefreshPocketView() override {}
    void ShowSettingsWindow(std::string_view page) override { log_.Add("ShowSettingsWindow " + std::string(page)); }
    void MaximizeMainWindow() override { log_.Add("MaximizeMainWindow"); }
    void SetSpeedIndicator(int low, int high, int position) override { speed = {low, high, position}; }
    // The call is logged before the callback runs, so steps the callback causes stand after
    // "SelectCertificate" in the log.
    int SelectCertificate() override
    {
        log_.Add("SelectCertificate");
        // The dialog's event loop runs whatever else was posted meanwhile.
        if (duringCertificateChoice) duringCertificateChoice();
        // Read after the callback, which may therefore still change the answer.
        return certificate;
    }
    bool GetFeedDecisionFlag() const override { return feedDecision; }
    void SetFeedDecisionFlag(bool set) override { feedDecision = set; }
    void BringSettingsWindowToTop() override { log_.Add("BringSettingsWindowToTop"); }
    std::vector<ILayoutDocument*> GetChildDocumentsTopFirst() override { return children; }
    void OpenJournalWindow() override { log_.Add("OpenJournal"); }
    void OpenComputedTableWindow(const std::string& name) override { log_.Add("OpenComputed " + name); }
    void OpenTableWindow(const std::string& name) override { log_.Add("OpenTable " + name); }
    void OpenChartWindow(const std::string& name, char source) override
    {
        // A zero source leaves the suffix out: name "X" with source 'A' logs "OpenChart X A", with
        // zero "OpenChart X".
        log_.Add("OpenChart " + name + (source ? std::string(" ") + source : std::string()));
    }
    void StackLayoutWindows(const std::vector<LayoutItem>& bottomFirst) override { stacked.push_back(bottomFirst); }
    IPlacementWindow* GetMainWindow() override { return mainWindow; }

    std::vector<std::string> messages;
    bool extraOpen = false;
    std::map<int, bool> bars;
    std::array<int, 3> speed{};
    int certificate = 0;
    std::function<void()> duringCertificateChoice;
    bool feedDecision = false;
    // Returned in the order the test put them in, so the topmost document must come first. The
    // pointers are not owned.
    std::vector<ILayoutDocument*> children;
    // Each layout the store stacked, bottom-most first.
    std::vector<std::vector<LayoutItem>> stacked;
    IPlacementWindow* mainWindow = nullptr;
    // Stays empty until the store sets snapping, which tells "never called" from "switched off".
    std::optional<bool> snapping;

private:
    CallLog& log_;
};

// A table held in memory. Row and column numbers are used unchecked, so callers must stay within
// the counts and test FindColumn's -1 before using it. AddRow and FindOrAddRow give a row one cell
// per column; rows pushed straight into the public vector must keep to that as well.
class FakeRowSet : public ISettingsRowSet {
public:
    FakeRowSet(std::string name, std::vector<std::string> columns)
        : name_(std::move(name)), columns_(std::move(columns))
    {
    }
    struct Row {
        std::string key;
        bool marked = false;
        std::vector<std::string> cells;
    };
    std::string GetName() const override { return name_; }
    int GetRowCount() const override { return static_cast<int>(rows.size()); }
    std::string GetRowKey(int row) const override { return rows[row].key; }
    bool IsRowMarked(int row) const override { return rows[row].marked; }
    void SetRowMarked(int row, bool marked) override { rows[row].marked = marked; }
    std::vector<std::string> GetMarkedKeys() const override
    {
        std::vector<std::string> keys;
        for (const Row& row : rows)
            if (row.marked) keys.push_back(row.key);
        return keys;
    }
    // Sets the mark of each row anew, so a row the predicate turns down loses an earlier mark. The
    // result is the number marked now, not the number changed: with A marked and a predicate that
    // accepts B alone, A is cleared, B is marked and 1 is returned.
    int MarkRowsByKey(const std::function<bool(const std::string& key)>& marked) override
    {
        int count = 0;
        for (Row& row : rows) {
            row.marked = marked(row.key);
            count += row.marked ? 1 : 0;
        }
        return count;
    }
    int GetColumnCount() const override { return static_cast<int>(columns_.size()); }
    int FindColumn(std::string_view name) const override
    {
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            if (columns_[i] == name) return static_cast<int>(i);
        }
        return -1;
    }
    std::string GetCellText(int row, int column) const override { return rows[row].cells[column]; }
    void SetCellText(int row, int column, std::string text) override { rows[row].cells[column] = std::move(text); }
    void RemoveAllRows() override { rows.clear(); }
    // An existing row comes back with its cells and mark untouched. A new key is appended unmarked
    // with empty cells, so in a set of two rows it gets number 2.
    int FindOrAddRow(std::string_view key) override
    {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].key == key) return static_cast<int>(i);
        }
        rows.push_back({std::string(key), false, std::vector<std::string>(columns_.size())});
        return static_cast<int>(rows.size()) - 1;
    }
    void AddRow(std::string key, std::vector<std::string> cells, bool marked = false)
    {
        // Short rows are filled up with empty cells and surplus cells are cut off. The key is not
        // checked for duplicates; FindOrAddRow later finds the first row that has it.
        cells.resize(columns_.size());
        rows.push_back({std::move(key), marked, std::move(cells)});
    }

    std::vector<Row> rows;

private:
    std::string name_;
    std::vector<std::string> columns_;
};

// Plays the data store with plain containers that a test fills beforehand and inspects afterwards.
// Wake, filter, cycle and profile calls go to the shared log, while pocket and journal changes
// show in their own vectors.
class FakeData : public IConfigDataStore {
public:
    explicit FakeData(CallLog& log) : log_(log) {}
    void Wake() override { log_.Add("Wake"); }
    void ResendFilters() override { log_.Add("ResendFilters"); }
    void SetFastCycles(int count) override { log_.Add("SetFastCycles " + std::to_string(count)); }
    void ProfileChanged() override { log_.Add("ProfileChanged"); }
    ISettingsRowSet* FindRowSet(std::string_view name) override
    {
        // The map is keyed by std::string, hence the copy of the view. A name the test did not
        // register gives null, as for a table that does not exist.
        const auto it = rowSets.find(std::string(name));
        return it == rowSets.end() ? nullptr : it->second;
    }
    // Counts the holds under way, for the tables to check what they are read under.
    void HoldReferenceSets(const std::function<void()>& read) override
    {
        // The reader runs inside the call, so code it reaches sees holding at 1 or more, and at 2
        // when holds are nested.
        ++holding;
        read();
        --holding;
    }
    // Hands out the fake's own map, so what the store writes through the pointer is at once
    // visible in indexDefaults.
    std::map<std::string, std::string>* IndexOrderDefaults() override { return &indexDefaults; }
    std::vector<std::string> GetPocketTexts() const override { return pocket; }
    std::size_t PocketSize() const override { return pocket.size(); }
    std::vector<PocketEntry> GetPocketEntriesFrom(std::size_t first) const override
    {
        return handed.From(pocket, first);
    }
    void ChangePocketEntries(const std::vector<std::pair<PocketEntry, std::optional<std::string>>>& changes) override
    {
        handed.Change(pocket, changes);
    }
    void ClearPocket() override { pocket.clear(); }
    bool AddPocketText(const std::string& text) override
    {
        // Lets a test bring about a refused entry: "bad order" returns false and leaves the pocket
        // as it was, while other texts, even an empty one, are added.
        if (text.starts_with("bad")) return false;
        pocket.push_back(text);
        return true;
    }
    void AddJournalLine(std::string_view text) override { journal.emplace_back(text); }
    // The journal's lines, in order.
    std::vector<std::string> journal;

    // The row sets belong to the test and must live as long as the store may look them up.
    std::map<std::string, ISettingsRowSet*> rowSets;
    int holding = 0;
    std::map<std::string, std::string> indexDefaults;
    std::vector<std::string> pocket;

private:
    CallLog& log_;
    // Reading entries and changing them go through this same object, together with the pocket
    // vector. It is mutable because the reading side is a const method.
    mutable HandedPocketEntries handed;
};

class FakeSession : public IConfigSession {
public:
    std::optional<std::string> RequestStoredSettings(const std::string& name) override
    {
        // The name is recorded but does not choose the answer: each request gets storedSettings,
        // which is empty until a test sets it.
        requested.push_back(name);
        return storedSettings;
    }
    std::string GetServerHost() const override { return host; }
    std::optional<std::string> GetMessageStamp(MessageStamp which) const override
    {
        const auto it = stamps.find(static_cast<int>(which));
        return it == stamps.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    void OfferMessageStamp(MessageStamp which, const std::string& text) override
    {
        // Offered stamps are kept apart from those GetMessageStamp returns, so an offer does not
        // change later answers unless the test copies it into stamps.
        offered[static_cast<int>(which)] = text;
    }

    std::optional<std::string> storedSettings;
    std::vector<std::string> requested;
    std::string host = "trade.example";
    std::map<int, std::string> offered;
    std::map<int, std::string> stamps;
};

class FakeAlerts : public IConfigAlerts {
public:
    std::string GetRulesText() const override { return rules; }
    void LoadRules(const std::string& text) override { rules = text; }
    void ClearRules() override
    {
        rules.clear();
        // Counted apart from the text, because loading an empty text also leaves rules empty.
        ++clears;
    }
    std::string rules;
    int clears = 0;
};

class FakeFeed : public IMetaStockFeed {
public:
    std::optional<std::uint64_t> StartServer() override
    {
        ++starts;
        // A fixed result that a test can recognise; this fake never reports a failed start.
        return 77;
    }
    void StopServer() override { ++stops; }
    int starts = 0;
    int stops = 0;
};

// A program folder with its own settings store and a full set of fakes.
struct ConfigFixture {
    TempDir dir;
    // Declared before shell and data, which keep references to it, so it is built first and
    // destroyed last of the three.
    CallLog log;
    FakeFiles files;
    FakeShell shell{log};
    FakeData data{log};
    FakeSession session;
    FakeAlerts alerts;
    FakeFeed feed;

    // The environment points into this fixture, so a CConfig built from it must not outlive the
    // fixture. Without services, env.services keeps its default value, for tests of a store that
    // has none of these partners.
    CConfig::Environment Env(bool withServices = true)
    {
        CConfig::Environment env;
        env.programFolder = dir.path();
        env.files = &files;
        // A path inside the private folder, which is not created here.
        env.tempFolder = dir.path() / "tmp";
        env.loadRiskPlugin = false;
        if (withServices) env.services = {&shell, &data, &session, &alerts, &feed};
        return env;
    }
    // Each call builds a new store over the same folder and fakes, so a second one can read what
    // the first wrote, and logs and counters run on across both.
    std::unique_ptr<CConfig> Make(bool withServices = true, std::string user = "ivan")
    {
        auto config = std::make_unique<CConfig>(Env(withServices));
        config->SetUserName(std::move(user));
        return config;
    }
};

}  // namespace kestra::test
