/*
 * Answers JSON requests about SMS data from per-user records held in memory. AnswerJsonCommand
 * strips the framing and parses the document, SmsStore::Answer picks the branch by "msg", and the
 * result is framed again with its byte count. Reads turn rows into table texts through DataText,
 * while "sms_alert" goes to ApplyAlert, which adds, replaces or erases a row. Each access to a
 * user's data goes through Of, which creates and fills the record on first use.
 */
#include "testing/trading/SmsStore.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <memory>

namespace kestra::testing {
namespace {

const std::vector<std::string> kPhoneColumns = {"id", "phone"};
const std::vector<std::string> kSentColumns = {"id", "ddate", "message", "phone"};

// A missing column reads as an empty string, so a row that lacks one still has its place between
// the separators in DataText.
std::string Get(const RowValues& row, const std::string& column)
{
    const auto it = row.find(column);
    return it == row.end() ? std::string() : it->second;
}

// Rows as a table block of the update format: values '^'-joined in column
// order, one line each, then the end-of-data line.
std::string DataText(const std::vector<RowValues>& rows, const std::vector<std::string>& columns)
{
    std::string text;
    for (const RowValues& row : rows) {
        // The separator goes before each value but the first: id "1" and phone "A" give "1^A" and
        // a line feed.
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) text += '^';
            text += Get(row, columns[i]);
        }
        text += '\n';
    }
    // Written for an empty table too, so its text is this one line.
    text += "\x01\n";
    return text;
}

Json::Value TableAnswer(std::string_view name, std::string data)
{
    Json::Value table(Json::objectValue);
    table["table"] = std::string(name);
    table["data"] = std::move(data);
    return table;
}

}  // namespace

// The list also serves as the filter in ApplyAlert: a request member not named here is dropped.
const std::vector<std::string>& SmsStore::AlertColumns()
{
    static const std::vector<std::string> columns = {"sms_id", "user_id",    "alert_type", "ddate",
                                                     "dpause", "target_val", "sub_type",   "clause",
                                                     "phone",  "secboard",   "seccode",    "stat"};
    return columns;
}

SmsStore::UserData& SmsStore::Of(std::string_view user)
{
    auto it = users_.find(user);
    if (it != users_.end()) return it->second;
    UserData data;
    // These entries are made once, when the record is created, so phones removed by ClearPhones do
    // not come back. The reference returned stays valid as users are added, because std::map does
    // not move its elements.
    data.phones = {"+79990000001", "+79990000002"};
    data.sent.push_back(
        {{"id", "1"}, {"ddate", "10.12.2009 10:30"}, {"message", "Цена открытия 145.3"}, {"phone", "+79990000001"}});
    data.sent.push_back({{"id", "2"},
                         {"ddate", "10.12.2009 19:00"},
                         {"message", "Оценка на закрытие 1000"},
                         {"phone", "+79990000002"}});
    return users_.emplace(std::string(user), std::move(data)).first->second;
}

std::vector<RowValues> SmsStore::Alerts(std::string_view user) { return Of(user).alerts; }

void SmsStore::AddPhone(std::string_view user, std::string phone) { Of(user).phones.push_back(std::move(phone)); }

void SmsStore::ClearPhones(std::string_view user) { Of(user).phones.clear(); }

void SmsStore::AddSent(std::string_view user, RowValues message) { Of(user).sent.push_back(std::move(message)); }

// Chooses between delete, replace and add by the "delete" flag and "sms_id". A delete with an
// unknown id changes nothing.
void SmsStore::ApplyAlert(std::string_view user, UserData& data, const Json::Value& request)
{
    RowValues values;
    for (const std::string& column : AlertColumns())
        if (request.isMember(column) && request[column].isString()) values[column] = request[column].asString();
    const std::string id = Get(values, "sms_id");
    const bool remove = request.isMember("delete") && request["delete"].isBool() && request["delete"].asBool();
    // An empty id must match no row, or a request without one could not add an alert.
    auto found = std::find_if(data.alerts.begin(), data.alerts.end(),
                              [&](const RowValues& row) { return !id.empty() && Get(row, "sms_id") == id; });
    if (remove) {
        if (found != data.alerts.end()) data.alerts.erase(found);
        return;
    }
    // The server owns the id, the owner and the status.
    values["user_id"] = std::string(user);
    values.insert_or_assign("stat", std::string(1, '0'));
    // The row is replaced as a whole, not merged: a column the request leaves out reads as empty
    // afterwards. The id survives because the match means values already holds it.
    if (found != data.alerts.end()) {
        *found = std::move(values);
        return;
    }
    if (!id.empty()) return;  // a change of an alert that is not there
    // The counter is shared by all users and does not go back after a delete: one user's first
    // alert may get 101 and another user's next one 102.
    values["sms_id"] = std::to_string(nextId_++);
    data.alerts.push_back(std::move(values));
}

Json::Value SmsStore::Answer(std::string_view user, const Json::Value& request)
{
    if (!request.isObject() || !request.isMember("msg") || !request["msg"].isString()) return Json::Value();
    const std::string msg = request["msg"].asString();
    UserData& data = Of(user);
    Json::Value answer(Json::objectValue);
    if (msg == "get" && request.isMember("tables")) {
        // Requests are recorded inside the branches that answer them, so one that ends in a null
        // value leaves no trace in Requests().
        requests_.push_back(request);
        answer["tables"] = Json::Value(Json::arrayValue);
        for (const Json::Value& wanted : request["tables"]) {
            const std::string name = wanted.isObject() ? wanted.get("table", "").asString() : std::string();
            if (name == "SMS_PHONES") {
                std::vector<RowValues> rows;
                // Phone ids are positions counted from 1, made afresh for each answer, so they
                // start at 1 again after ClearPhones.
                for (std::size_t i = 0; i < data.phones.size(); ++i)
                    rows.push_back({{"id", std::to_string(i + 1)}, {"phone", data.phones[i]}});
                answer["tables"].append(TableAnswer(name, DataText(rows, kPhoneColumns)));
            } else if (name == "SMS_ALERTS") {
                answer["tables"].append(TableAnswer(name, DataText(data.alerts, AlertColumns())));
            }
        }
        return answer;
    }
    if (msg == "get" && request.get("table", "").asString() == "SMS_SENT") {
        requests_.push_back(request);
        answer["data"] = DataText(data.sent, kSentColumns);
        return answer;
    }
    if (msg == "sms_alert") {
        requests_.push_back(request);
        ApplyAlert(user, data, request);
        // The result is the same whether ApplyAlert changed anything or not.
        answer["result"] = "ok";
        return answer;
    }
    return Json::Value();
}

std::string AnswerJsonCommand(SmsStore& sms, std::string_view user, std::string_view args)
{
    // The byte count before the line feed is skipped, not compared with the text. Arguments
    // without a line feed are taken as the document itself.
    const std::size_t lf = args.find('\n');
    std::string_view text = lf == std::string_view::npos ? args : args.substr(lf + 1);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    Json::Value request;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    Json::Value answer;
    if (reader->parse(text.data(), text.data() + text.size(), &request, &errors)) answer = sms.Answer(user, request);
    // A document that does not parse and a request Answer does not know both end here; 2 is the
    // length of "{}".
    if (answer.isNull()) return "j2\n{}";
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    const std::string out = Json::writeString(writer, answer);
    std::string payload = "j";
    // The count is that of the written text: {"result":"ok"} gives "j15", a line feed and those 15
    // bytes.
    payload.append(std::to_string(out.size()));
    payload.push_back('\n');
    payload.append(out);
    return payload;
}

}  // namespace kestra::testing
