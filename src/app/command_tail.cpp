/*
 * Trims leading blanks from the command-line tail, upper-cases its ASCII letters and cuts it at
 * the first carriage return or NUL.
 */
#include "app/command_tail.h"

namespace boxel {

std::string commandTail(std::string_view rawTail) {
  std::size_t start = 0;
  while (start < rawTail.size() && rawTail[start] == ' ') ++start;
  std::string tail;
  for (char c : rawTail.substr(start)) {
    // Everything after the stop is dropped, so " ab\rcd" gives "AB".
    if (c == '\r' || c == '\0') break;
    tail += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return tail;
}

}  // namespace boxel
