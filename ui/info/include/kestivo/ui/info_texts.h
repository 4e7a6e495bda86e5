// The texts of the Info window.
#pragma once

#include <QString>

namespace kestivo::ui::info {

// "Version 0.2    (30 September 2017)": the version, four blanks, and the
// date in parentheses.
QString VersionText();

// The warranty disclaimer: one paragraph without line breaks.
QString DisclaimerText();

// Single-line texts of the labels.
inline constexpr const char* kProgramName = "Kestivo";
inline constexpr const char* kAuthorCallSign = "Pelmar";
inline constexpr const char* kCopyright = "Copyright (C) 2017 the Kestivo authors";
inline constexpr const char* kHomepage = "kestivo.example.org";
inline constexpr const char* kEmail = "pelmar@example.org";

} // namespace kestivo::ui::info
