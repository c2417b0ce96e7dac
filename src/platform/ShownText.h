#pragma once
// Characters as a terminal, a console or a log is given them: what every byte the program
// shows is made of, so outside text (file names) never reaches one as a control character, an
// invisible format character or an undecodable sequence.
#include <string>
#include <string_view>

/// True for C0 controls, DEL and C1 controls: never sent to a terminal or a log.
inline bool IsControlChar(char32_t ch) { return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F); }

/// True for invisible format characters that could hide or reorder text (bidirectional
/// overrides and isolates, zero-width space, line and paragraph separators, byte-order mark):
/// never sent to a terminal as they are.
bool IsHiddenFormat(char32_t ch);

/// The character a terminal is sent for `ch`: '?' for controls and for invisible format and
/// bidirectional characters, U+FFFD for surrogates and noncharacters, else `ch` itself.
char32_t ShownChar(char32_t ch);

/// Program text as plain UTF-8 for a stream: line feeds kept, every other character as
/// ShownChar shows it.
std::string ShownBytes(std::u16string_view text);
