#pragma once

#include <string>
#include <string_view>

// The line end that sent text carries: the choice "as before" keeps each place's own bytes (the pane's
// Enter-to-send sends none, its multi-line text CR LF, list items what they hold), the others put the
// chosen bytes at every line end and after a line sent with Enter.
enum class SendLineEnd { AsBefore = 0, Cr = 1, Lf = 2, CrLf = 3, None = 4 };

SendLineEnd SendLineEndFromSetting(int value);
std::string_view LineEndBytes(SendLineEnd end);
// `text` with each of its line ends ("\r\n" or a lone "\n") replaced by the chosen one; with AsBefore,
// by `asBefore`.
std::string WithLineEnds(std::string_view text, SendLineEnd end, std::string_view asBefore);
