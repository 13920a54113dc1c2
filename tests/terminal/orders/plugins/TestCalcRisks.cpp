// A risk plug-in for the tests: the C entry point the terminal looks up,
// answering by what the transaction text holds.
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

struct Record {
    const char* name;
    double limit;
    double actual;
    double excess;
};

const Record kRecords[] = {{"position", 100.0, 150.5, 50.5}, {"money", 1000.0, 1200.0, 200.0}};

}  // namespace

extern "C" __attribute__((visibility("default"))) const Record* CalcRisks(const char* name, const char* text,
                                                                          std::int32_t* code)
{
    if (std::strstr(text, "RISKFAIL")) throw std::runtime_error("risk engine down");
    if (std::strstr(text, "RISKNONE")) {
        *code = -1;
        return nullptr;
    }
    if (std::strstr(text, "RISKBAD")) {
        *code = 3;
        return nullptr;
    }
    *code = std::strcmp(name, "ORDER") == 0 ? 2 : 0;
    return kRecords;
}
