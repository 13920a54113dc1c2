// Scripted prices: tests move an instrument's last price to a value of their
// own instead of waiting for the simulator's random walk.
#include "testing/trading/Market.h"

namespace kestra::testing {

bool Market::SetLastPrice(std::string_view board, std::string_view code, std::int64_t last)
{
    for (Instrument& in : instruments_)
        if (in.board == board && in.code == code) {
            in.last = last;
            PublishInstrument(in);
            return true;
        }
    return false;
}

}  // namespace kestra::testing
