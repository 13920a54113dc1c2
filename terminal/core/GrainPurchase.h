// What the grain purchase-form window chose: the settings store keeps these
// while the program runs and never saves them.
#pragma once
#include <string>

struct SGrainPurchase {
    // The instrument and trade account a purchase order made from a grain
    // offer ("ZGENACTIVE", "ZGENPOSSIBLE") starts with; empty: the row's own.
    std::string securityKey;
    std::string firmAccount;
    // The code of the destination station; empty when none is set.
    std::string destinationStation;

    bool operator==(const SGrainPurchase&) const = default;
};
