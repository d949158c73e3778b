// The game whose files the setup program works on: BRIMVALE.CFG, BRIMVALE.SLB.
#pragma once

#include <string_view>

namespace services {

inline constexpr std::string_view kGameBaseName = "BRIMVALE";

}  // namespace services
