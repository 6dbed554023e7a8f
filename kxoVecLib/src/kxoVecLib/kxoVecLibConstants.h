#pragma once

// Float constants shared by both variants, so that they compute bit-identical phases and
// windows.
constexpr float kxoPi = 3.1415927F;
constexpr float kxo2Pi = 6.2831855F;
constexpr float kxoInv2Pi = 0.15915494F;

// Start value of the maximum search: below every value a signal can hold.
constexpr float kxoFindMaxStartValue = -1e37F;
