#pragma once

#include <string>

namespace brimlet::LocaleInfo {

// The user's locale for a POSIX category's environment variable
// (LC_ALL, then the category, then LANG), as an ICU locale id such as "en_US".
std::string currentLocaleID(const char* categoryVariable = "LC_MESSAGES");

// Whether the locale measures in the US system (miles, Fahrenheit).
bool usesUSMeasurementSystem(const std::string& localeID);
bool currentLocaleUsesUSMeasurementSystem();

}  // namespace brimlet::LocaleInfo
