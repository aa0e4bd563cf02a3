/*
 * Defines the product name and version text as shared compile-time constants.
 */
#pragma once

namespace parvonel {
inline constexpr const char* kProductName = "Parvonel";
inline constexpr const char* kVersion = "1.0.0";
}  // namespace parvonel
