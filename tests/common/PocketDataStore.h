// A data store as the settings store sees it that keeps only the order
// pocket: for tests of the order window and the pocket.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "terminal/core/ConfigServices.h"

namespace kestra::test {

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
    // its readers read again.
    mutable std::size_t textsRead = 0;

    std::vector<std::string> GetPocketTexts() const override
    {
        textsRead += texts.size();
        return texts;
    }
    std::size_t PocketSize() const override { return texts.size(); }
    std::vector<kestra::PocketEntry> GetPocketEntriesFrom(std::size_t first) const override
    {
        std::vector<kestra::PocketEntry> entries;
        for (std::size_t i = first; i < texts.size(); ++i) {
            entries.push_back(std::make_shared<const std::string>(texts[i]));
            ++textsRead;
        }
        return entries;
    }
    void ClearPocket() override { texts.clear(); }
    bool AddPocketText(const std::string& text) override
    {
        texts.push_back(text);
        return true;
    }
};

}  // namespace kestra::test
