#pragma once

// Texts from a file, made safe to print: nothing in them may break a line of output, reach the
// terminal as a control code, or turn the text around it (a right-to-left override in a caption
// could make a line read as another).

#include <string>
#include <string_view>

namespace zarqenta::brand {

// Whether a code point changes how the text around it shows rather than showing itself: the C1
// controls, the Arabic letter mark, the left-to-right and right-to-left marks, the line and
// paragraph separators, and the bidirectional embeddings, overrides and isolates.
bool IsDisplayControl(char32_t codePoint);

// The text form of a value for one line of output: control characters and bytes that start no
// UTF-8 sequence as \xNN, display controls as \uNNNN, a backslash doubled only where it would
// otherwise read as one of these escapes (before x and two hex digits, u and four, or a
// character written as an escape); everything else, a Windows path's backslashes included, as
// it is.
std::string Printable(std::string_view text);

// JSON text with every display control in its strings written as a \uNNNN escape. The JSON
// writer already escapes the C0 controls; a display control can stand only inside a string,
// so the result is the same JSON.
std::string EscapeDisplayControls(std::string_view json);

}  // namespace zarqenta::brand
