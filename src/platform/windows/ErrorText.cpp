/*
 * Fetches the system's message, flattens and trims it, and falls back to the error number when
 * nothing is left.
 */
#include "platform/windows/ErrorText.h"

#include "platform/windows/WideText.h"

std::u16string ErrorText(DWORD error) {
  wchar_t* message = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::u16string text;
  if (n > 0 && message != nullptr) text = TextOf(std::wstring_view(message, n));
  // FormatMessageW allocated this buffer, so it is freed here, once its text is converted; a null
  // pointer is harmless.
  LocalFree(message);
  // One line: the system's messages may span several and end in CR LF and a full stop.
  for (char16_t& unit : text) {
    if (unit == u'\r' || unit == u'\n' || unit == u'\t') unit = u' ';
  }
  while (!text.empty() && (text.back() == u' ' || text.back() == u'.')) text.pop_back();
  if (text.empty()) return u"error " + TextOf(std::to_wstring(error));
  // A second capital marks an abbreviation, which keeps its case: "The file" becomes "the file",
  // but "DLL" stays.
  if (text[0] >= u'A' && text[0] <= u'Z' && (text.size() < 2 || text[1] < u'A' || text[1] > u'Z')) {
    text[0] = static_cast<char16_t>(text[0] - u'A' + u'a');
  }
  return text;
}
