#pragma once
// Every option of tarvik-decode once: its name, its value, where the value goes, the modes in
// which it does something and its line of --help. Parsing, --help and the rules that say which
// options a mode takes all read it; a test holds the man page to it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Options.h"

namespace tarvik {

constexpr std::uint32_t ModeBit(CliMode mode) { return 1u << static_cast<unsigned>(mode); }

struct OptionEntry {
    std::string_view name;   // "--csv"
    std::string_view alias;  // "-q", or empty
    std::string_view value;  // "PATH"; empty for a flag
    // Where the option goes: a flag sets a bool, an option with a value sets a text or, repeated,
    // adds to a list. Exactly one of them is set, except for --version and --help (none).
    bool* (*flag)(CliOptions&, GivenOptions&) = nullptr;
    std::string* (*text)(CliOptions&, GivenOptions&) = nullptr;
    std::vector<std::string>* (*list)(CliOptions&, GivenOptions&) = nullptr;
    std::uint32_t modes = 0;  // ModeBit of each mode the option does something in
    // Its --help text, lines after the first indented by the caller; empty: told with the one before.
    std::string_view help;
    // How --help names it, when not "name[, alias] value".
    std::string_view shown = {};
};

const std::vector<OptionEntry>& OptionTable();
// The option of that name or alias; nullptr for none.
const OptionEntry* FindOption(std::string_view name);

// The text of --help: every form of the command, then every option of the table, a line each.
std::string HelpText();

}  // namespace tarvik
