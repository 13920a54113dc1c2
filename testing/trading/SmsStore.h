// The SMS notifications the trading-server double keeps per user: the phones
// that may receive messages, the user's SMS alerts and the messages sent, and
// the JSON requests that read them and add, change and delete alerts.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <json/value.h>

#include "testing/trading/LiveTable.h"

namespace kestra::testing {

class SmsStore {
public:
    // The alert columns in the order the data texts carry them.
    static const std::vector<std::string>& AlertColumns();

    // The answer to one JSON request of the user; null for a request that is
    // not about SMS notifications.
    Json::Value Answer(std::string_view user, const Json::Value& request);

    // Texts are UTF-8. A user seen for the first time gets two phones and two
    // sent messages.
    std::vector<RowValues> Alerts(std::string_view user);
    void AddPhone(std::string_view user, std::string phone);
    void ClearPhones(std::string_view user);
    void AddSent(std::string_view user, RowValues message);
    // Requests answered so far, in order.
    const std::vector<Json::Value>& Requests() const { return requests_; }

private:
    struct UserData {
        std::vector<std::string> phones;
        std::vector<RowValues> alerts;
        std::vector<RowValues> sent;
    };
    UserData& Of(std::string_view user);
    void ApplyAlert(std::string_view user, UserData& data, const Json::Value& request);

    std::map<std::string, UserData, std::less<>> users_;
    std::vector<Json::Value> requests_;
    int nextId_ = 101;
};

// The answer payload of a code-17 command ("j" arguments: the byte count, LF,
// the document, LF): "j", the byte count of the answer, LF, the answer.
std::string AnswerJsonCommand(SmsStore& sms, std::string_view user, std::string_view args);

}  // namespace kestra::testing
