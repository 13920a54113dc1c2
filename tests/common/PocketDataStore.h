// A data store as the settings store sees it that keeps only the order
// pocket: for tests of the order window and the pocket.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "terminal/core/ConfigServices.h"

namespace kestra::test {

// Pocket texts that a test holds and changes as it likes, handed out as the
// data store hands out its entries: the same entry for a place while its
// text stays, a text changed there a new entry.
class HandedPocketEntries {
public:
    std::vector<kestra::PocketEntry> From(const std::vector<std::string>& texts, std::size_t first)
    {
        handed_.resize(texts.size());
        std::vector<kestra::PocketEntry> entries;
        for (std::size_t i = first; i < texts.size(); ++i) {
            if (!handed_[i] || *handed_[i] != texts[i]) handed_[i] = std::make_shared<const std::string>(texts[i]);
            entries.push_back(handed_[i]);
        }
        return entries;
    }
    // Each entry handed out that is still where it was goes, or takes the text given with it.
    void Change(std::vector<std::string>& texts,
                const std::vector<std::pair<kestra::PocketEntry, std::optional<std::string>>>& changes)
    {
        handed_.resize(texts.size());
        std::vector<std::string> keptTexts;
        std::vector<kestra::PocketEntry> keptHanded;
        std::vector<bool> used(changes.size(), false);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            std::size_t c = 0;
            while (c < changes.size() &&
                   (used[c] || !handed_[i] || changes[c].first != handed_[i] || *handed_[i] != texts[i]))
                ++c;
            if (c == changes.size()) {
                keptTexts.push_back(texts[i]);
                keptHanded.push_back(handed_[i]);
                continue;
            }
            used[c] = true;
            if (changes[c].second && !changes[c].second->empty()) {
                keptTexts.push_back(*changes[c].second);
                keptHanded.push_back(nullptr);
            }
        }
        texts = std::move(keptTexts);
        handed_ = std::move(keptHanded);
    }

private:
    std::vector<kestra::PocketEntry> handed_;
};

class PocketDataStore : public kestra::IConfigDataStore {
public:
    std::vector<std::string> texts;

    void Wake() override {}
    void ResendFilters() override {}
    void SetFastCycles(int) override {}
    void ProfileChanged() override {}
    kestra::ISettingsRowSet* FindRowSet(std::string_view) override { return nullptr; }
    void HoldReferenceSets(const std::function<void()>& read) override { read(); }
    std::map<std::string, std::string>* IndexOrderDefaults() override { return nullptr; }
    // How many texts the pocket has handed out, for tests that count what
    // its readers read again, and how often it was copied whole.
    mutable std::size_t textsRead = 0;
    mutable std::size_t copiedWhole = 0;

    std::vector<std::string> GetPocketTexts() const override
    {
        textsRead += texts.size();
        ++copiedWhole;
        return texts;
    }
    std::size_t PocketSize() const override { return texts.size(); }
    std::vector<kestra::PocketEntry> GetPocketEntriesFrom(std::size_t first) const override
    {
        std::vector<kestra::PocketEntry> entries = handed.From(texts, first);
        textsRead += entries.size();
        return entries;
    }
    void ChangePocketEntries(
        const std::vector<std::pair<kestra::PocketEntry, std::optional<std::string>>>& changes) override
    {
        handed.Change(texts, changes);
    }
    void ClearPocket() override { texts.clear(); }
    bool AddPocketText(const std::string& text) override
    {
        texts.push_back(text);
        return true;
    }
    void AddJournalLine(std::string_view) override {}

private:
    mutable HandedPocketEntries handed;
};

}  // namespace kestra::test
