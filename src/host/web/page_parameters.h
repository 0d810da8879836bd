#pragma once
// The parameters in the address of the browser page (?time-of-day=12:00:00.00&keys=0:x&headless)
// as the command line of a run: each is named like the option without its dashes, and is read
// by the same parser, so that the page accepts and refuses exactly what the program does.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/command_line.h"

namespace boxel {

// The page takes the switches headless, fps and mute, the options time-of-day, keys, frames
// and frame-rate with their values, and tail, the command tail. The command line (without the program name) that the
// query asks for: "--name=value" for each option, "--name" for each switch, and the tails last after "--". The query is
// the address's part after '?' (a leading '?' is allowed), its values percent-encoded, '+' a blank.
//
// packed-keys is unpacked by the page before the program starts: `unpacked` is what came of it
// (null when there was nothing to unpack or it could not be unpacked: then the parameter is
// refused). A key script, plain or unpacked, may hold as much as a key file on the desktop.
struct UnpackedKeys {
  std::string script;
  bool overLimit = false;  // the page stopped unpacking at the limit: the script is longer
};
std::variant<std::vector<std::string>, UsageError> pageCommandLine(std::string_view query,
                                                                   const UnpackedKeys* unpacked = nullptr);

// The options of the run the query asks for, or what is wrong with it, worded for the page
// (parameter names without dashes).
std::variant<Options, UsageError> pageOptions(std::string_view query, const UnpackedKeys* unpacked = nullptr);

// The value as it goes into an address: every byte but letters, digits and "-._~:,/" as %XX
// (the characters left as they are mean nothing special in a query's value).
std::string percentEncoded(std::string_view value);

// The parameters the page takes, one a line: the name, its value's form after '=', two blanks,
// and what it does. The options' descriptions are those of --help, so that both say the same.
std::string pageParameterHelp();

}  // namespace boxel
