// The double's side of the member positions: uploaded files of positions
// (or derivatives-market limits) kept in temporary tables, their load and
// apply progress, and the set-up of one client's position. A line of a
// positions file is "MEMBERID^CURRCODE^ETC_SECCODE^OPENBAL^LIMIT1"; a file
// with a line of fewer fields is refused as badly formatted. Applying a
// positions file writes its rows into "MEMBERSPOSITIONS" (the
// the positions it started with or wrote deleted first when the clear letter
// came); limits are only acknowledged.
#include <map>

#include "terminal/core/StrUtils.h"
#include "testing/trading/Market.h"

namespace kestra::testing {

struct Market::MembersUploads {
    struct Upload {
        std::vector<std::string> lines;
        bool limits = false;
        int applied = -1;  // percent; -1 before the apply
    };
    std::map<std::string, Upload, std::less<>> uploads;
    int next = 0;
    // The positions this double wrote or started with, for a clearing apply
    // to delete them one by one (their readers learn of each delete).
    std::vector<RowValues> known;
};

namespace {

constexpr std::string_view kAnswered = "OKK\n";

std::vector<std::string> Arguments(std::string_view text)
{
    std::vector<std::string> args;
    if (!text.empty() && text.front() == '\n') text.remove_prefix(1);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        args.emplace_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return args;
}

RowValues PositionRow(const std::vector<std::string_view>& fields)
{
    RowValues row{{"MEMBERID", std::string(fields[0])},
                  {"CURRCODE", std::string(fields[1])},
                  {"ETC_SECCODE", std::string(fields[2])},
                  {"OPENBAL", std::string(fields[3])}};
    if (fields.size() > 4) row["LIMIT1"] = std::string(fields[4]);
    return row;
}

}  // namespace

std::string Market::MembersCommand(std::string_view text)
{
    if (!members_) {
        members_ = std::make_shared<MembersUploads>();
        if (const TableDef* def = data_.FindTable(tables::kPositions))
            for (const std::string& line : def->rows) {
                RowValues row;
                const auto values = SplitAt(line, '^');
                for (std::size_t i = 0; i < values.size() && i < def->columns.size(); ++i)
                    row[def->columns[i].name] = std::string(values[i]);
                members_->known.push_back(std::move(row));
            }
    }
    const std::vector<std::string> args = Arguments(text);
    if (args.empty() || args[0].empty()) return {};
    std::string_view first = args[0];
    const bool limits = first.front() == 'd';
    if (limits) first.remove_prefix(1);
    if (first.empty()) return {};
    const char step = first.front();
    first.remove_prefix(1);
    LiveTable* positions = FindTable(tables::kPositions);
    if (step == 't') {
        const std::string id = std::to_string(++members_->next);
        auto& upload = members_->uploads[id];
        upload.lines.assign(args.begin() + 1, args.end());
        upload.limits = limits;
        return id + "\n";
    }
    if (step == 'c' && !limits) {
        // One client's opening position and credit.
        const auto fields = SplitAt(first, '^');
        if (fields.size() < 5 || !positions) return "EEE\n";
        members_->known.push_back(PositionRow(fields));
        positions->Put(members_->known.back(), Next());
        return std::string(kAnswered);
    }
    if (step == 'a' && !first.empty()) {
        const bool clear = first.front() == 'c';
        const auto it = members_->uploads.find(first.substr(1));
        if (it == members_->uploads.end()) return "EEE\n";
        it->second.applied = 100;
        if (it->second.limits || !positions) return std::string(kAnswered);
        std::vector<RowValues> rows;
        for (const std::string& line : it->second.lines)
            if (const auto fields = SplitAt(line, '^'); fields.size() >= 4) rows.push_back(PositionRow(fields));
        const std::uint64_t seq = Next();
        if (clear) {
            for (const RowValues& row : members_->known)
                positions->Remove(row, seq);
            members_->known.clear();
        }
        for (const RowValues& row : rows) {
            positions->Put(row, seq);
            members_->known.push_back(row);
        }
        return std::string(kAnswered);
    }
    const auto it = members_->uploads.find(first);
    if (it == members_->uploads.end()) return "-2\n";
    if (step == 'p') {
        for (const std::string& line : it->second.lines)
            if (SplitAt(line, '^').size() < 4) return "-1\n";
        return std::to_string(it->second.lines.size()) + "\n";
    }
    if (step == 's') return std::to_string(it->second.applied < 0 ? 0 : it->second.applied) + "\n";
    return {};
}

}  // namespace kestra::testing
