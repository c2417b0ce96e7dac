#pragma once
// The system's reason for a failure, in the words the program shows.
#include <string>

/// The system's text for an errno value, starting in lower case as the library's reasons do
/// ("permission denied").
std::u16string ErrorText(int error);
