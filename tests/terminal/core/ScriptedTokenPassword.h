// The token's password dialog as the signing tests answer it: each ask takes
// the next scripted answer (nullopt: the trader cancelled), an ask with none
// left is a cancel too, and every ask is counted.
#pragma once
#include <deque>
#include <optional>
#include <string>

#include "terminal/core/Signer.h"

namespace kestra::test {

class ScriptedTokenPassword : public PasswordPrompt {
public:
    std::deque<std::optional<std::string>> answers;
    int asked = 0;
    std::optional<std::string> AskTokenPassword() override
    {
        ++asked;
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

}  // namespace kestra::test
